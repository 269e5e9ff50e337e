// The routine record every host I/O object answers, and its open routine.
#include "host/io/io_object.h"

#include <cstring>
#include <new>

#include "host/io/host_io.h"

namespace kord::io {
namespace {

// Frees both the object and its handle, so io is dangling afterwards. The address of this routine
// is also the mark by which Unwrap knows the host's own records.
int32_t CloseRoutine(VwIo* io) {
    Object* object = Unwrap(io);
    if (!object) return kIoBadArgument;
    delete object;
    delete reinterpret_cast<Handle*>(io);
    return kIoOk;
}

int32_t ReadRoutine(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
    uint32_t dummy = 0;
    // Callers may pass no got. The count is cleared before the checks, so a refused call reports
    // zero bytes.
    if (!got) got = &dummy;
    *got = 0;
    Object* object = Unwrap(io);
    if (!object || (!buffer && count > 0)) return kIoBadArgument;
    if (count == 0) return kIoOk;
    // Nothing may unwind into the filter, which is called from C-style code.
    try {
        return object->Read(static_cast<uint8_t*>(buffer), count, got);
    } catch (const std::bad_alloc&) {
        return kIoReadFailed;
    }
}

int32_t SeekRoutine(VwIo* io, int32_t origin, int32_t offset) {
    Object* object = Unwrap(io);
    if (!object) return kIoBadArgument;
    try {
        // Only the low 16 bits of origin choose the seek mode; higher bits are dropped.
        return object->Seek(origin & 0xFFFF, offset);
    } catch (const std::bad_alloc&) {
        return kIoBadSeek;
    }
}

int32_t TellRoutine(VwIo* io, uint32_t* position) {
    Object* object = Unwrap(io);
    if (!object || !position) return kIoBadArgument;
    return object->Tell(position);
}

int32_t GetInfoRoutine(VwIo* io, int32_t id, void* buffer) {
    Object* object = Unwrap(io);
    if (!object || !buffer) return kIoBadArgument;
    return object->GetInfo(id, buffer);
}

// A file of the given base name in the parent file's directory. Only a bare
// name is accepted, so that a name taken from a document cannot reach
// outside that directory.
std::unique_ptr<Object> OpenBeside(const VwIoBesideRecord& record, int32_t* status) {
    Object* parent = Unwrap(record.parent);
    const std::string* dir = parent ? parent->Directory() : nullptr;
    if (!dir) {
        *status = parent ? kIoNotSupported : kIoBadArgument;
        return nullptr;
    }
    // strnlen returns the full array size when there is no terminator, and such a name is refused
    // below rather than cut short.
    size_t length = strnlen(record.name, sizeof record.name);
    std::string name(record.name, length);
    if (length == sizeof record.name || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos) {
        *status = kIoBadArgument;
        return nullptr;
    }
    auto object = OpenFileObject(*dir + "/" + name);
    if (!object) *status = kIoOpenFailed;
    return object;
}

// Writes *out only on success. A maker that returns null without setting status leaves
// kIoOpenFailed as the answer.
int32_t OpenKind(VwIo** out, int32_t kind, void* record) {
    if (!record) return kIoBadArgument;
    std::unique_ptr<Object> object;
    int32_t status = kIoOpenFailed;
    switch (kind) {
        case VW_OPEN_FILE:
            // For this kind the record is the path string itself, not a struct.
            object = OpenFileObject(static_cast<const char*>(record));
            break;
        case VW_OPEN_BESIDE:
            object = OpenBeside(*static_cast<const VwIoBesideRecord*>(record), &status);
            break;
        case VW_OPEN_RANGE: {
            const auto& range = *static_cast<const VwIoRangeRecord*>(record);
            // The parent must be one of the host's own objects; a foreign record is a bad
            // argument, not a failed open.
            if (!Unwrap(range.parent)) return kIoBadArgument;
            object = OpenRangeObject(range.parent, range.first, range.last);
            break;
        }
        case VW_OPEN_DECODER:
            object = OpenDecodeLayer(*static_cast<const VwIoDecoderRecord*>(record), &status);
            break;
        default:
            return kIoUnknownKind;
    }
    if (!object) return status;
    // What is opened below an object keeps its bound on decoded bytes.
    VwIo* parent = kind == VW_OPEN_RANGE     ? static_cast<VwIoRangeRecord*>(record)->parent
                   : kind == VW_OPEN_DECODER ? static_cast<VwIoDecoderRecord*>(record)->source
                   : kind == VW_OPEN_BESIDE  ? static_cast<VwIoBesideRecord*>(record)->parent
                                             : nullptr;
    // The bound is copied after the object is built, so its constructor still finds 0 in
    // decode_budget. A file opened by name has no parent here and stays unbounded.
    if (Object* above = Unwrap(parent)) object->decode_budget = above->decode_budget;
    *out = Wrap(std::move(object));
    return kIoOk;
}

// Clears *out first, so the caller sees null after any failure, and turns an allocation failure
// into a status because exceptions must not reach the caller.
int32_t OpenRoutine(VwIo** out, int32_t kind, void* record, int32_t /*flags*/) {
    if (!out) return kIoBadArgument;
    *out = nullptr;
    try {
        return OpenKind(out, kind, record);
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return kIoOpenFailed;
    }
}

}  // namespace

VwIo* Wrap(std::unique_ptr<Object> object) {
    if (!object) return nullptr;
    // Allocated while the unique_ptr still owns the object, so if this throws the object is freed.
    // Ownership passes to the handle only at release().
    auto* handle = new Handle{};
    handle->routines.close = CloseRoutine;
    handle->routines.read = ReadRoutine;
    handle->routines.reserved3 = nullptr;
    handle->routines.seek = SeekRoutine;
    handle->routines.tell = TellRoutine;
    handle->routines.getinfo = GetInfoRoutine;
    handle->routines.open = OpenRoutine;
    handle->object = object.release();
    // routines is the first member of Handle, so this address is also the handle's. Unwrap and
    // CloseRoutine cast back on that basis, and moving the member would break them.
    return &handle->routines;
}

Object* Unwrap(VwIo* io) {
    // The close pointer is compared before the cast, since a record made elsewhere has no Handle
    // around it. io must still be open, because its memory is read here.
    if (!io || io->close != CloseRoutine) return nullptr;
    return reinterpret_cast<Handle*>(io)->object;
}

// Works in 64 bits so that size plus offset cannot overflow. With size 100, an end seek of -30
// gives 70, and -101 gives kIoBadSeek with *position untouched. An end seek of +50 gives 150,
// which is accepted although it lies past the data.
int32_t SeekTarget(int32_t origin, int32_t offset, uint64_t size, uint64_t* position) {
    int64_t target;
    if (origin == VW_SEEK_SET)
        target = offset;
    else if (origin == VW_SEEK_END)
        target = static_cast<int64_t>(size) + offset;
    else
        return kIoBadArgument;
    if (target < 0 || static_cast<uint64_t>(target) > kMaxPosition) return kIoBadSeek;
    *position = static_cast<uint64_t>(target);
    return kIoOk;
}

}  // namespace kord::io

extern "C" {

VwIo* KordOpenFile(const char* path) {
    if (!path) return nullptr;
    try {
        return kord::io::Wrap(kord::io::OpenFileObject(path));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VwIo* KordOpenMemory(const void* data, size_t size) {
    // Null data with size 0 is allowed and makes an empty object.
    if (!data && size > 0) return nullptr;
    try {
        return kord::io::Wrap(kord::io::OpenMemoryObject(data, size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* KordDecodeFailure(VwIo* io) {
    const char* why = nullptr;
    // Asks through the record's own getinfo instead of Unwrap. Objects that don't know the id
    // answer with an error, which becomes null here.
    if (!io || !io->getinfo || io->getinfo(io, kord::io::kInfoDecodeFailure, &why) != 0)
        return nullptr;
    return why;
}

void KordSetDecodeBudget(VwIo* io, unsigned long long bytes) {
    // Does nothing for null or for a record the host did not make.
    if (kord::io::Object* object = kord::io::Unwrap(io)) object->decode_budget = bytes;
}

void KordClose(VwIo* io) {
    if (io && io->close) io->close(io);
}

}  // extern "C"
