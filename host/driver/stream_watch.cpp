#include "host/driver/stream_watch.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "host/io/host_io.h"
#include "host/io/io_object.h"

namespace kord {

namespace {

// Candidates tried, nearest first, when an offset is matched to an object.
constexpr size_t kMaxCandidates = 16;

// The stand-in for one host object. The routine record comes first, so the
// record's address is the handle.
struct Stand {
    VwIo routines;
    VwIo* inner;
    StreamWatch::State* state;
    bool root;        // the document file itself
    bool decoder;     // a decoding layer
    bool in_file;     // its data comes from the document file, at origin
    uint32_t origin;  // file offset where that data begins
};

Stand* AsStand(VwIo* io);

}  // namespace

struct StreamWatch::State {
    Stand root{};
    int page = 0;
    std::vector<StreamFailure> failures;

    // Notes a failing layer once per stream.
    void Note(const Stand& s, int32_t status) {
        for (const StreamFailure& f : failures)
            if (f.in_file == s.in_file && (!s.in_file || f.data_offset == s.origin)) return;
        try {
            StreamFailure f;
            f.page = page;
            f.in_file = s.in_file;
            f.data_offset = s.origin;
            const char* why = KordDecodeFailure(s.inner);
            f.cause =
                why ? why : "the data could not be read (status " + std::to_string(status) + ")";
            failures.push_back(std::move(f));
        } catch (const std::bad_alloc&) {
            // Noting is best effort; the read's answer stands.
        }
    }
};

namespace {

int32_t CloseRoutine(VwIo* io) {
    Stand* s = AsStand(io);
    if (s->decoder && KordDecodeFailure(s->inner)) s->state->Note(*s, 0);
    int32_t status = s->inner->close(s->inner);
    if (!s->root) delete s;
    return status;
}

int32_t ReadRoutine(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
    Stand* s = AsStand(io);
    int32_t status = s->inner->read(s->inner, buffer, count, got);
    if (status != 0 && s->decoder) s->state->Note(*s, status);
    return status;
}

int32_t SeekRoutine(VwIo* io, int32_t origin, int32_t offset) {
    Stand* s = AsStand(io);
    return s->inner->seek(s->inner, origin, offset);
}

int32_t TellRoutine(VwIo* io, uint32_t* position) {
    Stand* s = AsStand(io);
    return s->inner->tell(s->inner, position);
}

int32_t GetInfoRoutine(VwIo* io, int32_t id, void* buffer) {
    Stand* s = AsStand(io);
    return s->inner->getinfo(s->inner, id, buffer);
}

// Opens through the host object behind `parent` a record whose parent field
// names it, and gives the result a stand-in.
template <typename Record>
int32_t OpenBelow(VwIo** out, int32_t kind, const Record& record, VwIo* Record::*parent_field,
                  int32_t flags, bool decoder, bool in_file, uint32_t origin) {
    Stand* parent = AsStand(record.*parent_field);
    if (!parent) {
        // Not one of ours: the host's object answers as it would.
        VwIo* host = record.*parent_field;
        if (!host) return io::kIoBadArgument;
        Record copy = record;
        return host->open(out, kind, &copy, flags);
    }
    Record copy = record;
    copy.*parent_field = parent->inner;
    VwIo* opened = nullptr;
    int32_t status = parent->inner->open(&opened, kind, &copy, flags);
    if (status != 0 || !opened) return status != 0 ? status : io::kIoOpenFailed;
    Stand* s = new (std::nothrow) Stand{};
    if (!s) {
        KordClose(opened);
        return io::kIoOpenFailed;
    }
    s->routines = parent->routines;
    s->inner = opened;
    s->state = parent->state;
    s->decoder = decoder;
    s->in_file = in_file;
    s->origin = origin;
    *out = &s->routines;
    return 0;
}

int32_t OpenRoutine(VwIo** out, int32_t kind, void* record, int32_t flags) {
    if (!out || !record) return io::kIoBadArgument;
    *out = nullptr;
    switch (kind) {
        case VW_OPEN_RANGE: {
            const auto& r = *static_cast<const VwIoRangeRecord*>(record);
            const Stand* parent = AsStand(r.parent);
            // A window on the file starts the stream's data; a window on
            // decoded data belongs to the stream below.
            bool in_file = parent && (parent->root || parent->in_file);
            uint32_t origin = parent && !parent->root ? parent->origin : r.first;
            return OpenBelow(out, kind, r, &VwIoRangeRecord::parent, flags, false, in_file, origin);
        }
        case VW_OPEN_DECODER: {
            const auto& r = *static_cast<const VwIoDecoderRecord*>(record);
            const Stand* source = AsStand(r.source);
            return OpenBelow(out, kind, r, &VwIoDecoderRecord::source, flags, true,
                             source && source->in_file, source ? source->origin : 0);
        }
        case VW_OPEN_BESIDE:
            return OpenBelow(out, kind, *static_cast<const VwIoBesideRecord*>(record),
                             &VwIoBesideRecord::parent, flags, false, false, 0);
        case VW_OPEN_FILE:
            // A file by name has no parent: the host opens it unwatched.
            *out = KordOpenFile(static_cast<const char*>(record));
            return *out ? 0 : io::kIoOpenFailed;
        default:
            return io::kIoUnknownKind;
    }
}

Stand* AsStand(VwIo* io) {
    if (!io || io->close != CloseRoutine) return nullptr;
    return reinterpret_cast<Stand*>(io);
}

// Whether "number generation obj" begins at `offset` of the file.
bool ObjectAt(VwIo* file, uint32_t offset, uint32_t number, uint32_t generation) {
    char buf[48] = {};
    uint32_t got = 0;
    if (offset > INT32_MAX || file->seek(file, VW_SEEK_SET, static_cast<int32_t>(offset)) != 0 ||
        file->read(file, buf, sizeof buf - 1, &got) != 0)
        return false;
    got = std::min<uint32_t>(got, sizeof buf - 1);
    size_t i = 0;
    auto white = [&] {
        size_t start = i;
        while (i < got && (buf[i] == ' ' || buf[i] == '\r' || buf[i] == '\n' || buf[i] == '\t' ||
                           buf[i] == '\f' || buf[i] == 0))
            ++i;
        return i > start;
    };
    auto number_is = [&](uint32_t want) {
        uint64_t v = 0;
        size_t start = i;
        while (i < got && buf[i] >= '0' && buf[i] <= '9' && i - start < 12)
            v = v * 10 + (buf[i++] - '0');
        return i > start && v == want;
    };
    white();
    return number_is(number) && white() && number_is(generation) && white() && i + 3 <= got &&
           buf[i] == 'o' && buf[i + 1] == 'b' && buf[i + 2] == 'j';
}

}  // namespace

StreamWatch::StreamWatch(VwIo* file) : state_(std::make_unique<State>()) {
    Stand& r = state_->root;
    r.routines = VwIo{CloseRoutine, ReadRoutine,    nullptr,    SeekRoutine,
                      TellRoutine,  GetInfoRoutine, OpenRoutine};
    r.inner = file;
    r.state = state_.get();
    r.root = true;
}

StreamWatch::~StreamWatch() = default;

VwIo* StreamWatch::io() {
    return &state_->root.routines;
}

void StreamWatch::SetPage(int page) {
    state_->page = page;
}

const std::vector<StreamFailure>& StreamWatch::failures() const {
    return state_->failures;
}

// A stream object's data follows its "N G obj" header: the nearest object
// of the table at or before the data that really begins there is the
// stream's. Offsets the filter corrects on reading are tried both ways.
void StreamWatch::NameObjects(const std::function<int32_t(void*, int32_t)>& get_info) {
    bool unnamed = false;
    for (const StreamFailure& f : state_->failures) unnamed |= !f.named && f.in_file;
    if (!unnamed) return;
    VwDocumentInfo doc{};
    doc.size = sizeof doc;
    if (get_info(&doc, VW_INFO_DOCUMENT) != 1 || doc.xref_count == 0) return;
    auto entry = [&](uint32_t n, VwXrefInfo* e) {
        e->size = sizeof *e;
        e->number = n;
        return get_info(e, VW_INFO_XREF_ENTRY) == 1;
    };
    VwIo* file = state_->root.inner;
    uint32_t position = 0;
    bool restore = file->tell(file, &position) == 0;
    const int64_t correction = doc.offset_correction;
    for (StreamFailure& f : state_->failures) {
        if (f.named || !f.in_file) continue;
        std::vector<std::pair<uint32_t, uint32_t>> candidates;  // (offset, object)
        for (uint32_t n = 1; n < doc.xref_count; ++n) {
            VwXrefInfo e{};
            if (!entry(n, &e) || e.kind != VW_XREF_IN_FILE) continue;
            const int64_t tries[2] = {e.offset, e.offset + correction};
            for (int t = 0; t < (correction != 0 ? 2 : 1); ++t)
                if (tries[t] >= 0 && tries[t] <= f.data_offset)
                    candidates.emplace_back(static_cast<uint32_t>(tries[t]), n);
        }
        size_t keep = std::min(candidates.size(), kMaxCandidates);
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(keep),
                          candidates.end(), std::greater<>());
        for (size_t k = 0; k < keep; ++k) {
            auto [at, n] = candidates[k];
            VwXrefInfo e{};
            if (entry(n, &e) && ObjectAt(file, at, n, e.generation)) {
                f.named = true;
                f.object = n;
                f.generation = e.generation;
                break;
            }
        }
    }
    if (restore) file->seek(file, VW_SEEK_SET, static_cast<int32_t>(position));
}

std::string DescribeStreamFailure(const StreamFailure& f) {
    std::string where = f.page > 0 ? "page " + std::to_string(f.page) + ", " : "";
    if (f.named)
        return where + "object " + std::to_string(f.object) + " " + std::to_string(f.generation);
    if (f.in_file) return where + "the stream at byte " + std::to_string(f.data_offset);
    return where + "a stream of another file";
}

}  // namespace kord
