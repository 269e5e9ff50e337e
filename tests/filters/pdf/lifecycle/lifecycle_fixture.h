// Test host for the lifecycle tests: the host's memory file with a count of
// live objects, output routines that record each call as a short text line,
// and a document helper that drives alloc, routines, open, close and free.
#ifndef TESTS_FILTERS_PDF_LIFECYCLE_LIFECYCLE_FIXTURE_H
#define TESTS_FILTERS_PDF_LIFECYCLE_LIFECYCLE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"

namespace lifecycle_test {

// A host memory file (KordOpenMemory) that counts its live objects: the file
// and every window and decoding layer opened on it, or on those, is wrapped
// so that its close brings the shared count down again.
struct MemFile {
    VwIo io{};
    VwIo* inner = nullptr;      // the host's object
    int* open_count = nullptr;  // live objects, shared with windows and layers

    static MemFile* Of(VwIo* io) { return reinterpret_cast<MemFile*>(io); }

    static int32_t Close(VwIo* io) {
        MemFile* f = Of(io);
        const int32_t status = f->inner->close(f->inner);
        if (f->open_count) --*f->open_count;
        delete f;
        return status;
    }
    static int32_t Read(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
        VwIo* inner = Of(io)->inner;
        return inner->read(inner, buffer, count, got);
    }
    static int32_t Seek(VwIo* io, int32_t origin, int32_t offset) {
        VwIo* inner = Of(io)->inner;
        return inner->seek(inner, origin, offset);
    }
    static int32_t Tell(VwIo* io, uint32_t* position) {
        VwIo* inner = Of(io)->inner;
        return inner->tell(inner, position);
    }
    static int32_t GetInfo(VwIo* io, int32_t id, void* buffer) {
        VwIo* inner = Of(io)->inner;
        return inner->getinfo(inner, id, buffer);
    }
    // The record names a wrapped object; the host opens on the one inside.
    template <typename Record>
    static int32_t OpenOn(VwIo** out, int32_t kind, Record record, VwIo* Record::*named,
                          int32_t flags) {
        MemFile* parent = Of(record.*named);
        record.*named = parent->inner;
        VwIo* opened = nullptr;
        const int32_t status = parent->inner->open(&opened, kind, &record, flags);
        if (status == 0) *out = &Wrap(opened, parent->open_count)->io;
        return status;
    }
    // The end of an object, its position left as it was.
    static uint32_t SizeOf(VwIo* io) {
        uint32_t saved = 0, size = 0;
        io->tell(io, &saved);
        io->seek(io, VW_SEEK_END, 0);
        io->tell(io, &size);
        io->seek(io, VW_SEEK_SET, static_cast<int32_t>(saved));
        return size;
    }
    static int32_t Open(VwIo** out, int32_t kind, void* record, int32_t flags) {
        if (kind == VW_OPEN_RANGE) {
            auto* range = static_cast<VwIoRangeRecord*>(record);
            // The host would make this window empty; refusing it lets the
            // tests reach the filter's handling of a failed open.
            if (range->first > SizeOf(range->parent)) return -1;
            return OpenOn(out, kind, *range, &VwIoRangeRecord::parent, flags);
        }
        if (kind == VW_OPEN_DECODER)
            return OpenOn(out, kind, *static_cast<VwIoDecoderRecord*>(record),
                          &VwIoDecoderRecord::source, flags);
        return -1;
    }
    static MemFile* Wrap(VwIo* inner, int* open_count) {
        auto* f = new MemFile;
        f->io.close = &Close;
        f->io.read = &Read;
        f->io.seek = &Seek;
        f->io.tell = &Tell;
        f->io.getinfo = &GetInfo;
        f->io.open = &Open;
        f->inner = inner;
        f->open_count = open_count;
        if (open_count) ++*open_count;
        return f;
    }
    static MemFile* Make(const std::string& bytes, int* open_count = nullptr) {
        return Wrap(KordOpenMemory(bytes.data(), bytes.size()), open_count);
    }
};

// Output routines recording their calls. The first user word is the log.
struct CallLog {
    std::vector<std::string> lines;
    std::function<void(const std::string&)> on_call;  // may throw kord::BailOut
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char line[160];
        va_list args;
        va_start(args, fmt);
        vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
        lines.emplace_back(line);
        if (on_call) on_call(lines.back());
    }
    std::string Joined() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

inline CallLog* LogOf(VwUser u) {
    return reinterpret_cast<CallLog*>(u);
}

inline int32_t RecChar(uint32_t code, VwUser u, VwUser) {
    LogOf(u)->Add("char %04x", code);
    return 0;
}
inline int32_t RecBreak(uint32_t kind, uint32_t arg, VwUser u, VwUser) {
    LogOf(u)->Add("break %u %u", kind, arg);
    return 0;
}
inline int32_t RecFatal(int32_t code, VwUser u, VwUser) {
    LogOf(u)->Add("fatal %d", code);
    return 0;
}
inline int32_t RecBeginTag(uint32_t tag, int32_t index, const void* record, VwUser u, VwUser) {
    if (record)
        LogOf(u)->Add("begin %08x %d %u", tag, index, *static_cast<const uint32_t*>(record));
    else
        LogOf(u)->Add("begin %08x %d -", tag, index);
    return 0;
}
inline int32_t RecEndTag(uint32_t tag, int32_t index, VwUser u, VwUser) {
    LogOf(u)->Add("end %08x %d", tag, index);
    return 0;
}
inline int32_t RecCharSet(uint32_t charset, VwUser u, VwUser) {
    LogOf(u)->Add("charset %08x", charset);
    return 0;
}

template <typename Fn>
SORtn AsSo(Fn fn) {
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

inline void InstallRecorder(PdfProc* proc, CallLog* log) {
    uint32_t slot = 0;
    VwLocalUp(7, &slot, proc);
    VwSetSoRtn(SO_EMIT_CHAR, AsSo(&RecChar), proc);
    VwSetSoRtn(SO_EMIT_BREAK, AsSo(&RecBreak), proc);
    VwSetSoRtn(SO_REPORT_FATAL, AsSo(&RecFatal), proc);
    VwSetSoRtn(SO_BEGIN_TAG, AsSo(&RecBeginTag), proc);
    VwSetSoRtn(SO_END_TAG, AsSo(&RecEndTag), proc);
    VwSetSoRtn(SO_SELECT_CHAR_SET, AsSo(&RecCharSet), proc);
    VwSetUser(reinterpret_cast<VwUser>(log), 0, proc);
}

// One document: its file, its PdfProc with recording routines, the log.
struct Doc {
    int live_files = 0;
    MemFile* file = nullptr;
    PdfProc* proc = nullptr;
    CallLog log;
    VwOpenRecord record{};
    int32_t status = 0;

    explicit Doc(const std::string& bytes) {
        file = MemFile::Make(bytes, &live_files);
        proc = VwAllocProc();
        InstallRecorder(proc, &log);
    }
    int32_t Open(int32_t type_id = VW_TYPE_PDF, uint32_t options = 0) {
        record = VwOpenRecord{};
        record.word0 = options;
        status = VwStreamOpen(&file->io, type_id, 0, &record, proc);
        return status;
    }
    ~Doc() {
        VwStreamClose(&file->io, proc);
        EXPECT_EQ(proc->res.heap.blocks, 0u) << "blocks left after close";
        VwFreeProc(proc);
        MemFile::Close(&file->io);
        EXPECT_EQ(live_files, 0) << "host I/O objects left open";
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
};

}  // namespace lifecycle_test

#endif
