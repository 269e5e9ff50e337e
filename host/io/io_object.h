// Internals shared by the host's I/O objects: the C++ object behind each
// routine record, the handle that joins them, status codes and the private
// information ids the tests and tools use to look inside an object.
#ifndef HOST_IO_IO_OBJECT_H
#define HOST_IO_IO_OBJECT_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/vw_io.h"

namespace kord::io {

// Nonzero results of the I/O routines.
enum IoStatus : int32_t {
    kIoOk = 0,
    kIoBadArgument = 1,  // null pointer, bad origin, unknown object
    kIoBadSeek = 2,      // position before the start or past 4 GiB
    kIoReadFailed = 3,   // the operating system reported an error
    kIoOpenFailed = 4,   // the file or window could not be opened
    kIoUnknownKind = 5,  // open kind not served
    kIoUnknownFilter = 6,
    kIoBadParameters = 7,  // decoder parameters out of range
    kIoNotSupported = 8,   // e.g. a file beside an object that has no directory
    kIoDecodeFailed = 9,   // decoding layers: the data ended on damage or a limit
};

// getinfo ids (position 6, never called by the filter). The buffer receives
// one uint64_t, or for kInfoDecodeFailure one const char* (valid while the
// object is open; null when the layer has not failed).
enum : int32_t {
    kInfoSystemReads = 0x4B01,      // files: read system calls made so far
    kInfoDecoderRestarts = 0x4B02,  // decoding layers: restarts from the source start
    kInfoSourceBytes = 0x4B03,      // decoding layers: encoded bytes read from the source
    kInfoDecodeFailure = 0x4B04,    // decoding layers: why the data ended early
};

// Largest position an object reports (tell is 32-bit).
constexpr uint64_t kMaxPosition = UINT32_MAX;

class Object {
  public:
    virtual ~Object() = default;
    virtual int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* got) = 0;
    virtual int32_t Seek(int32_t origin, int32_t offset) = 0;
    virtual int32_t Tell(uint32_t* position) = 0;
    virtual int32_t GetInfo(int32_t /*id*/, void* /*buffer*/) { return kIoBadArgument; }
    // The directory of a file opened by name; null for other objects.
    virtual const std::string* Directory() const { return nullptr; }

    // Bytes a decoding layer delivers at most (0: no bound); objects opened
    // below this one take it over.
    uint64_t decode_budget = 0;
};

// The routine record first, so the record's address is the handle.
struct Handle {
    VwIo routines;
    Object* object;
};

// Gives the object a routine record; null when object is null.
VwIo* Wrap(std::unique_ptr<Object> object);
// The object behind a handle made by Wrap; null for any other record.
Object* Unwrap(VwIo* io);

// New position for a seek over data of the given size (which a seek from the
// end needs; others ignore it). kIoOk and *position set, or an error.
int32_t SeekTarget(int32_t origin, int32_t offset, uint64_t size, uint64_t* position);

// Object makers behind the open routine.
std::unique_ptr<Object> OpenFileObject(const std::string& path);
std::unique_ptr<Object> OpenMemoryObject(const void* data, size_t size);
std::unique_ptr<Object> OpenRangeObject(VwIo* parent, uint32_t first, uint32_t last);
// *status receives the reason when the layer cannot be made.
std::unique_ptr<Object> OpenDecodeLayer(const VwIoDecoderRecord& record, int32_t* status);

}  // namespace kord::io

#endif
