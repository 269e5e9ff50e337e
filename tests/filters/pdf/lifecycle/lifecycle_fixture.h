// Test host for the lifecycle tests: an in-memory file that opens byte
// windows, output routines that record each call as a short text line, and
// a document helper that drives alloc, routines, open, close and free.
#ifndef TESTS_FILTERS_PDF_LIFECYCLE_LIFECYCLE_FIXTURE_H
#define TESTS_FILTERS_PDF_LIFECYCLE_LIFECYCLE_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/pdf_records.h"
#include "filters/pdf/vs_pdf.h"

namespace lifecycle_test {

// A file over a byte string; kind 8 opens windows on it (and on windows).
struct MemFile {
    VwIo io{};
    std::string bytes;
    uint32_t pos = 0;
    int* open_count = nullptr;  // live objects, shared with windows

    static MemFile* Of(VwIo* io) { return reinterpret_cast<MemFile*>(io); }

    static int32_t Close(VwIo* io) {
        MemFile* f = Of(io);
        if (f->open_count) --*f->open_count;
        delete f;
        return 0;
    }
    static int32_t Read(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
        MemFile* f = Of(io);
        uint32_t n = 0;
        if (f->pos < f->bytes.size())
            n = std::min<uint32_t>(count, static_cast<uint32_t>(f->bytes.size() - f->pos));
        memcpy(buffer, f->bytes.data() + f->pos, n);
        f->pos += n;
        *got = n;
        return 0;
    }
    static int32_t Seek(VwIo* io, int32_t origin, int32_t offset) {
        MemFile* f = Of(io);
        int64_t base = (origin & 0xFFFF) == VW_SEEK_END ? static_cast<int64_t>(f->bytes.size()) : 0;
        int64_t p = base + offset;
        if (p < 0) return -1;
        f->pos = static_cast<uint32_t>(p);
        return 0;
    }
    static int32_t Tell(VwIo* io, uint32_t* position) {
        *position = Of(io)->pos;
        return 0;
    }
    static int32_t Open(VwIo** out, int32_t kind, void* record, int32_t) {
        if (kind != VW_OPEN_RANGE) return -1;
        auto* r = static_cast<VwIoRangeRecord*>(record);
        MemFile* parent = Of(r->parent);
        if (r->first > parent->bytes.size()) return -1;
        std::string window;
        if (r->last >= r->first)
            window = parent->bytes.substr(r->first, static_cast<size_t>(r->last) - r->first + 1);
        *out = &Make(window, parent->open_count)->io;
        return 0;
    }
    static MemFile* Make(std::string bytes, int* open_count = nullptr) {
        auto* f = new MemFile;
        f->io.close = &Close;
        f->io.read = &Read;
        f->io.seek = &Seek;
        f->io.tell = &Tell;
        f->io.open = &Open;
        f->bytes = std::move(bytes);
        f->open_count = open_count;
        if (open_count) ++*open_count;
        return f;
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

    explicit Doc(std::string bytes) {
        file = MemFile::Make(std::move(bytes), &live_files);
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
