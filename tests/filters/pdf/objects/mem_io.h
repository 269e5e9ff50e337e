// Test helpers for the object layer: host memory files, an I/O object that
// fails on demand, and a per-document record with a recorder for fatal
// reports.
#ifndef TESTS_FILTERS_PDF_OBJECTS_MEM_IO_H
#define TESTS_FILTERS_PDF_OBJECTS_MEM_IO_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "tests/support/pdf_writer.h"

namespace kord::test {

// A host memory file over a copy of the bytes (closed at the end of the
// scope); data keeps the bytes for comparisons.
struct MemFile {
    std::string data;
    VwIo* file;

    explicit MemFile(std::string bytes = "")
        : data(std::move(bytes)), file(KordOpenMemory(data.data(), data.size())) {}
    ~MemFile() { KordClose(file); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    VwIo* Io() { return file; }
};

// A VwIo over bytes in memory for what the host object cannot do: seeks and
// reads fail on demand, the position can be read directly and the open
// routine can be replaced. Reads past the end deliver fewer bytes.
struct MemIo {
    VwIo io;  // first, so the handle is the object
    std::string data;
    uint32_t pos = 0;
    int32_t seek_error = 0;  // nonzero: every seek fails with it
    int32_t read_error = 0;  // nonzero: every read fails with it

    explicit MemIo(std::string bytes = "") : data(std::move(bytes)) {
        memset(&io, 0, sizeof io);
        io.close = [](VwIo*) -> int32_t { return 0; };
        io.read = [](VwIo* self, void* buffer, uint32_t count, uint32_t* got) -> int32_t {
            MemIo* m = From(self);
            *got = 0;
            if (m->read_error) return m->read_error;
            if (m->pos >= m->data.size()) return 0;
            uint32_t n = static_cast<uint32_t>(m->data.size()) - m->pos;
            if (n > count) n = count;
            memcpy(buffer, m->data.data() + m->pos, n);
            m->pos += n;
            *got = n;
            return 0;
        };
        io.seek = [](VwIo* self, int32_t origin, int32_t offset) -> int32_t {
            MemIo* m = From(self);
            if (m->seek_error) return m->seek_error;
            int64_t base =
                (origin & 0xFFFF) == VW_SEEK_END ? static_cast<int64_t>(m->data.size()) : 0;
            int64_t target = base + offset;
            if (target < 0) return 1;
            m->pos = static_cast<uint32_t>(target);
            return 0;
        };
        io.tell = [](VwIo* self, uint32_t* position) -> int32_t {
            *position = From(self)->pos;
            return 0;
        };
        // Tests that open through the object put their own routine here.
        io.open = [](VwIo**, int32_t, void*, int32_t) -> int32_t { return 1; };
    }
    static MemIo* From(VwIo* io) { return reinterpret_cast<MemIo*>(io); }
    VwIo* Io() { return &io; }
};

// A per-document record made as a host makes one, with the format version
// that reads # escapes in names. Fatal reports are recorded; with
// throw_on_fatal the report abandons the call as a host would.
struct TestProc {
    PdfProc* proc;
    std::vector<int32_t> fatals;
    bool throw_on_fatal = false;

    TestProc() {
        proc = VwAllocProc();
        proc->res.version = 4;
        VwSetUser(reinterpret_cast<VwUser>(this), 0, proc);
        SOReportFatalFn fatal = [](int32_t code, VwUser u1, VwUser) -> int32_t {
            auto* self = reinterpret_cast<TestProc*>(u1);
            self->fatals.push_back(code);
            if (self->throw_on_fatal) throw kord::BailOut{code};
            return 0;
        };
        VwSetSoRtn(SO_REPORT_FATAL,
                   reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fatal)), proc);
    }
    ~TestProc() { VwFreeProc(proc); }
    TestProc(const TestProc&) = delete;
    TestProc& operator=(const TestProc&) = delete;

    PdfProc* operator->() { return proc; }
    operator PdfProc*() { return proc; }
    uint32_t Blocks() const { return proc->res.heap.blocks; }
};

inline bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// A stream over a MemFile or MemIo, positioned at offset.
template <typename File>
InputStream StreamAt(File& file, int32_t offset = 0) {
    InputStream s;
    s.file = file.Io();
    IOSetInputStreamPos(&s, offset);
    return s;
}

// Parses one object from the start of the text.
inline PdfStatus ParseText(const std::string& text, PDFObj* obj, PdfProc* proc) {
    MemFile file(text);
    InputStream s = StreamAt(file);
    memset(obj, 0, sizeof *obj);
    return GetPDFObj(obj, &s, proc);
}

// The text of a string, name or keyword object.
inline std::string Text(PDFObj* obj) {
    const char* t = PDFObjText(obj);
    if (!t) return "";
    if (obj->type == PDF_STRING) return std::string(t, PDFObjLength(obj));
    return std::string(t);
}

// A compact description of a parsed object: 5, 2.5, true, null, (text),
// /Name, kw, 3 0 R, [a b], <<K=v>>, stream@offset<<K=v>>.
inline std::string Describe(PDFObj* obj) {
    char buf[64];
    switch (obj->type) {
        case PDF_NONE:
            return "none";
        case PDF_BOOLEAN:
            return obj->value.boolean ? "true" : "false";
        case PDF_INTEGER:
            return std::to_string(obj->value.integer);
        case PDF_REAL:
            snprintf(buf, sizeof buf, "%g", obj->value.real);
            return buf;
        case PDF_STRING:
            return "(" + Text(obj) + ")";
        case PDF_NAME:
            return "/" + Text(obj);
        case PDF_NULL:
            return "null";
        case PDF_KEYWORD:
            return Text(obj);
        case PDF_REFERENCE:
            return std::to_string(obj->value.ref.number) + " " +
                   std::to_string(obj->value.ref.generation) + " R";
        case PDF_ARRAY: {
            std::string out = "[";
            PDFObjList* list = PDFObjArray(obj);
            auto* items = static_cast<PDFObj*>(list->block);
            for (uint32_t i = 0; i < list->count; ++i) out += (i ? " " : "") + Describe(&items[i]);
            return out + "]";
        }
        case PDF_DICTIONARY:
        case PDF_STREAM: {
            std::string out;
            if (obj->type == PDF_STREAM)
                out = "stream@" + std::to_string(PDFObjStream(obj)->data_offset);
            out += "<<";
            PDFDictEntryList* list = PDFObjDict(obj);
            auto* entries = static_cast<PDFDictEntry*>(list->block);
            for (uint32_t i = 0; i < list->count; ++i)
                out += std::string(i ? " " : "") + PDFDictEntryKey(&entries[i]) + "=" +
                       Describe(&entries[i].value);
            return out + ">>";
        }
        default:
            return "type" + std::to_string(obj->type);
    }
}

// A file of numbered objects with the cross-reference table in proc, built
// directly (offsets exact). Generation 0 unless given.
struct TestDoc {
    struct Obj {
        uint32_t number;
        std::string body;
        uint32_t generation = 0;
    };
    std::unique_ptr<MemFile> file;

    TestDoc(TestProc& proc, const std::vector<Obj>& objects, uint32_t size = 0) {
        PdfWriter writer("%PDF-1.4\n");
        uint32_t count = size;
        for (const Obj& o : objects) {
            writer.Object(o.number, o.body, o.generation);
            count = o.number + 1 > count ? o.number + 1 : count;
        }
        file = std::make_unique<MemFile>(writer.Build());
        std::vector<XrefEntry> table(count, XrefEntry{0, 65535, 0});
        for (const Obj& o : objects)
            table[o.number] =
                XrefEntry{static_cast<uint32_t>(writer.Offset(o.number)), o.generation, 1};
        proc->res.file = file->Io();
        List* xref = &proc->res.xref;
        DestroyList(xref, proc);
        SetListSize(xref, sizeof(XrefEntry), count, proc);
        for (uint32_t i = 0; i < count; ++i)
            SetListElement(xref, &table[i], i, sizeof(XrefEntry), proc);
        xref->count = count;
    }
};

}  // namespace kord::test

#endif
