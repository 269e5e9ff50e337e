// Header version, trailer and the chain of classic cross-reference tables.
//
// The readers tolerate junk before the header, offsets that are all shifted
// by a constant, entries that are not 20 bytes long and a first subsection
// numbered from 1. Every count and offset taken from the file is bounded
// before it is used for an allocation or a seek, so a hostile file gets a
// status instead of a huge table or a seek from the wrong end.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Object numbers the table accepts: the PDF implementation limit. The table
// is further bounded by the file size (an object needs bytes of its own).
constexpr uint64_t kMaxObjects = 8388608;
// Longest Prev chain followed; a chain that revisits a table stops earlier.
constexpr uint32_t kMaxTables = 4096;
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
constexpr int32_t kMaxSeek = 0x7FFFFFFF;

bool IsWhite(uint8_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// First occurrence of needle in text[0..length). Zero bytes are searched
// too: the object before a table is often a compressed stream.
int32_t FindText(const uint8_t* text, int32_t length, const char* needle) {
    int32_t n = static_cast<int32_t>(strlen(needle));
    for (int32_t i = 0; i + n <= length; ++i)
        if (memcmp(text + i, needle, n) == 0) return i;
    return -1;
}

PdfStatus PositionStream(InputStream* in, VwIo* file, uint64_t offset) {
    memset(in, 0, sizeof *in);
    in->file = file;
    if (offset > static_cast<uint64_t>(kMaxSeek)) return PDF_ERR_NOT_FOUND;
    return IOSetInputStreamPos(in, static_cast<int32_t>(offset));
}

// Skips white space; 31 at the end of data.
PdfStatus SkipWhite(InputStream* in) {
    uint8_t c = 0;
    for (;;) {
        PdfStatus st = IOLookChar(in, &c);
        if (st != 0) return st;
        if (!IsWhite(c)) return 0;
        IOGetChar(in, &c);
    }
}

PdfStatus SkipBytes(InputStream* in, int n) {
    uint8_t c = 0;
    for (int i = 0; i < n; ++i) {
        PdfStatus st = IOGetChar(in, &c);
        if (st != 0) return st;
    }
    return 0;
}

// Walks the subsections of the table at offset (the byte after "xref") and
// returns the position of "trailer", or -1. Free-form when free_form is set.
int64_t WalkToTrailer(VwIo* file, uint64_t pos, bool free_form, bool* misaligned) {
    *misaligned = false;
    bool walked = false;
    uint8_t buf[121];
    for (;;) {
        int32_t got = PdfReadAt(file, pos, buf, 120);
        if (got <= 0) return -1;
        buf[got] = 0;
        if (got >= 7 && memcmp(buf, "trailer", 7) == 0) return static_cast<int64_t>(pos);
        if (walked && !IsDigit(buf[0])) {
            *misaligned = true;
            return -1;
        }
        int32_t i = 0;
        while (i < got && IsWhite(buf[i])) ++i;
        while (i < got && IsDigit(buf[i])) ++i;
        while (i < got && IsWhite(buf[i])) ++i;
        uint64_t count = 0;
        while (i < got && IsDigit(buf[i])) {
            count = count * 10 + (buf[i] - '0');
            if (count > kMaxObjects) count = kMaxObjects + 1;
            ++i;
        }
        while (i < got && IsWhite(buf[i])) ++i;
        if (i == 0) return -1;
        walked = true;
        if (!free_form) {
            pos += static_cast<uint64_t>(i) + 20 * count;
            if (pos > static_cast<uint64_t>(kMaxSeek)) return -1;
            continue;
        }
        InputStream in;
        if (PositionStream(&in, file, pos + i) != 0) return -1;
        for (uint64_t e = 0; e < count; ++e) {
            if (SkipWhite(&in) || SkipBytes(&in, 10) || SkipWhite(&in) || SkipBytes(&in, 5) ||
                SkipWhite(&in) || SkipBytes(&in, 1))
                return -1;
        }
        // White space at the very end of the file still leaves a position.
        SkipWhite(&in);
        uint64_t next = IOGetInputStreamPos(&in);
        if (next <= pos) return -1;
        pos = next;
    }
}

// Decimal value of the digits in bytes[0..n), skipping leading blanks.
uint32_t DecimalField(const uint8_t* bytes, int n) {
    int i = 0;
    while (i < n && bytes[i] == ' ') ++i;
    uint64_t v = 0;
    for (; i < n && IsDigit(bytes[i]); ++i) {
        v = v * 10 + (bytes[i] - '0');
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

// Up to 20 decimal digits, the byte ending them consumed. False without digit.
bool ReadNumber(InputStream* in, uint64_t* value) {
    uint8_t c = 0;
    int digits = 0;
    uint64_t v = 0;
    while (digits < 20) {
        if (IOGetChar(in, &c) != 0) break;
        if (!IsDigit(c)) break;
        if (v <= kMaxObjects * 10) v = v * 10 + (c - '0');
        ++digits;
    }
    *value = v;
    return digits > 0;
}

bool EntryEmpty(const XrefEntry* e) {
    return e->offset == 0 && e->generation == 0;
}

// Memory ran out: not a sign of a missing or damaged table.
bool IsMemoryStatus(PdfStatus st) {
    return st == PDF_ERR_MEMORY || st == PDF_ERR_LIST_MEMORY;
}

int ReadOneTable(VwIo* file, uint32_t* offset, uint16_t* found, PdfStatus* failure, PdfProc* proc);

}  // namespace

int32_t GetPDFVersion(VwIo* file) {
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = file;
    if (IOSetInputStreamPos(&in, 0) != 0) return -1;
    uint8_t buf[PDF_INPUT_WINDOW];
    uint32_t got = 0;
    if (IOGetBuffer(&in, buf, sizeof buf, &got) != 0 && got < 8) return -1;
    static const char kHeader[] = "%PDF-1.";
    const uint32_t n = sizeof kHeader - 1;
    for (uint32_t i = 0; i + n <= got; ++i) {
        if (memcmp(buf + i, kHeader, n) == 0) {
            if (i + n < got && IsDigit(buf[i + n])) return buf[i + n] - '0';
            return 9;
        }
    }
    return 9;
}

uint32_t ReadPDFTrailer(VwIo* file, PDFObj* trailer, PdfProc* proc) {
    // The tail of the file, searched backwards for "startxref".
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = file;
    if (IOSetInputStreamPos(&in, -1024) != 0 && IOSetInputStreamPos(&in, 0) != 0) return kNoOffset;
    uint8_t tail[1024];
    uint32_t got = 0;
    if (IOGetBuffer(&in, tail, 1023, &got) != 0 && got < 10) return kNoOffset;
    if (got == 0) return kNoOffset;
    int32_t length = static_cast<int32_t>(got) - 1;
    tail[length] = 0;
    static const char kStartXref[] = "startxref";
    const int32_t sn = sizeof kStartXref - 1;
    int32_t at = -1;
    for (int32_t i = length - sn; i >= 0; --i) {
        if (memcmp(tail + i, kStartXref, sn) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) return kNoOffset;
    int32_t i = at + sn;
    while (i < length && IsWhite(tail[i])) ++i;
    uint64_t claimed = 0;
    bool any = false;
    for (; i < length && IsDigit(tail[i]); ++i) {
        claimed = claimed * 10 + (tail[i] - '0');
        if (claimed > static_cast<uint64_t>(kMaxSeek)) return kNoOffset;
        any = true;
    }
    if (!any) return kNoOffset;

    // "xref" at or near the claimed offset; the distance becomes the offset
    // correction. Reading starts one byte early to catch an offset one too big.
    uint64_t start = claimed > 0 ? claimed - 1 : 0;
    uint8_t near[1024];
    int32_t n = PdfReadAt(file, start, near, 1024);
    if (n <= 0) return kNoOffset;
    int32_t x = FindText(near, n, "xref");
    if (x < 0) return kNoOffset;
    int64_t d = static_cast<int64_t>(start) + x - static_cast<int64_t>(claimed);
    uint64_t table = static_cast<uint64_t>(static_cast<int64_t>(claimed) + d);
    if (d != 0) proc->res.offset_correction = static_cast<int32_t>(d);

    // Find "trailer" by walking the subsections; entries that are not 20
    // bytes each switch the walk (and the entry reader) to free-form.
    bool misaligned = false;
    int64_t trailer_pos = WalkToTrailer(file, table + 4, proc->res.entry_format == 1, &misaligned);
    if (trailer_pos < 0 && proc->res.entry_format == -1) {
        proc->res.entry_format = 1;
        trailer_pos = WalkToTrailer(file, table + 4, true, &misaligned);
    }
    if (trailer_pos < 0) return kNoOffset;

    if (PositionStream(&in, file, static_cast<uint64_t>(trailer_pos) + 7) != 0) return kNoOffset;
    memset(trailer, 0, sizeof *trailer);
    if (GetPDFObj(trailer, &in, proc) != 0) return kNoOffset;
    if (trailer->type != PDF_DICTIONARY) {
        FreePDFObj(trailer, proc);
        return kNoOffset;
    }
    if (proc->res.entry_format == -1) proc->res.entry_format = 0;
    return static_cast<uint32_t>(table);
}

PdfStatus ReadRefTable(VwIo* file, uint32_t offset, PDFObj* trailer, PdfProc* proc) {
    PDFObj size;
    memset(&size, 0, sizeof size);
    PdfStatus st = GetDictEntry(trailer, "Size", &size, proc);
    if (st != 0 || size.type != PDF_INTEGER || size.value.integer < 0) {
        FreePDFObj(&size, proc);
        return PDF_ERR_NOT_FOUND;
    }
    // A Size beyond what the file can hold is damage: the table then starts
    // at the bound and grows to what the subsections actually name.
    uint64_t entries = static_cast<uint64_t>(size.value.integer);
    FreePDFObj(&size, proc);
    uint64_t bound = PdfTableBound(file);
    if (entries > bound) entries = bound;

    List* table = &proc->res.xref;
    DestroyList(table, proc);
    InitList(table, proc);
    if (entries > 0) {
        st = SetListSize(table, sizeof(XrefEntry), static_cast<uint32_t>(entries), proc);
        if (st != 0) return st;
        table->count = table->capacity;
    }

    // Newest table first; an offset already read stops a Prev loop.
    uint32_t* seen = static_cast<uint32_t*>(PdfAlloc(proc, kMaxTables * sizeof(uint32_t)));
    if (!seen) return PDF_ERR_MEMORY;
    uint32_t seen_count = 0;
    uint16_t found = 0;
    for (;;) {
        bool repeat = false;
        for (uint32_t k = 0; k < seen_count && !repeat; ++k) repeat = seen[k] == offset;
        if (repeat) break;
        if (seen_count == kMaxTables) {
            found = 0;
            break;
        }
        seen[seen_count++] = offset;
        uint32_t remembered = offset;
        PdfStatus failure = 0;
        int more = ReadOneTable(file, &offset, &found, &failure, proc);
        if (!found && !failure && proc->res.offset_correction != 0) {
            offset = remembered + static_cast<uint32_t>(proc->res.offset_correction);
            more = ReadOneTable(file, &offset, &found, &failure, proc);
        }
        // Memory ran out (a table that could not grow has been emptied): the
        // open fails with that status instead of going on with entries lost.
        if (failure != 0) {
            PdfFree(proc, seen);
            return failure;
        }
        if (!found || !more) break;
    }
    PdfFree(proc, seen);
    if (!found) return PDF_ERR_NO_TRAILER;
    UnLockList(table);
    return 0;
}

namespace {

// ReadOneRefTable, also telling when memory ran out (the table could not
// grow, or the trailer could not be parsed): *failure receives that status so
// that it is not taken for a missing table.
int ReadOneTable(VwIo* file, uint32_t* offset, uint16_t* found, PdfStatus* failure, PdfProc* proc) {
    *found = 0;
    *failure = 0;
    InputStream in;
    if (PositionStream(&in, file, *offset) != 0) return 0;
    if (SkipWhite(&in) != 0) return 0;
    uint8_t kw[4];
    for (uint8_t& c : kw)
        if (IOGetChar(&in, &c) != 0) return 0;
    if (memcmp(kw, "xref", 4) != 0) return 0;

    List* table = &proc->res.xref;
    const uint64_t bound = PdfTableBound(file);
    const int32_t correction = proc->res.offset_correction;
    for (;;) {
        uint8_t c = 0;
        if (SkipWhite(&in) != 0) return 0;
        if (IOLookChar(&in, &c) != 0) return 0;
        if (c == 't') break;
        uint64_t first = 0, count = 0;
        if (!ReadNumber(&in, &first)) return 0;
        if (SkipWhite(&in) != 0) return 0;
        if (!ReadNumber(&in, &count)) return 0;
        if (SkipWhite(&in) != 0) return 0;
        if (first + count > bound) return 0;
        if (first + count > table->count) {
            PdfStatus st =
                SetListSize(table, sizeof(XrefEntry), static_cast<uint32_t>(first + count), proc);
            if (st != 0) {
                *failure = st;
                return 0;
            }
            table->count = table->capacity;
        }
        if (!LockList(table)) return 0;
        XrefEntry* slots = static_cast<XrefEntry*>(table->data);

        uint64_t slot = first;
        for (uint64_t e = 0; e < count; ++e, ++slot) {
            uint8_t entry[20];
            memset(entry, ' ', sizeof entry);
            if (proc->res.entry_format == 1) {
                bool eod = SkipWhite(&in) != 0;
                for (int k = 0; k < 10 && !eod; ++k) eod = IOGetChar(&in, &entry[k]) != 0;
                eod = eod || SkipWhite(&in) != 0;
                for (int k = 11; k < 16 && !eod; ++k) eod = IOGetChar(&in, &entry[k]) != 0;
                eod = eod || SkipWhite(&in) != 0;
                eod = eod || IOGetChar(&in, &entry[17]) != 0;
                if (eod) return 0;
            } else {
                bool eol = false;
                for (int k = 0; k < 20; ++k) {
                    if (IOLookChar(&in, &c) != 0) return 0;
                    if (eol && !IsWhite(c)) break;
                    IOGetChar(&in, &c);
                    entry[k] = c;
                    if (c == '\n' || c == '\r') eol = true;
                }
            }
            uint8_t kind = entry[17];
            if (kind != 'n' && kind != 'f') {
                if (proc->res.entry_format == -1) return 0;
                proc->res.entry_format = 1;
                break;
            }
            uint32_t raw = DecimalField(entry, 10);
            uint32_t generation = DecimalField(entry + 11, 5);
            if (e == 0 && first == 1 && raw == 0 && generation == 65535 && kind == 'f') {
                // The first subsection numbered from 1 instead of 0.
                if (EntryEmpty(&slots[0])) slots[0] = {0, 65535, 0};
                slot = 0;
                continue;
            }
            if (EntryEmpty(&slots[slot])) {
                slots[slot].offset = raw + static_cast<uint32_t>(correction);
                slots[slot].generation = generation;
                slots[slot].in_use = kind == 'n' ? 1 : 0;
            }
        }
    }

    PDFObj token;
    memset(&token, 0, sizeof token);
    PdfStatus st = GetPDFToken(&token, &in, proc);
    if (st != 0 || !PdfIsKeyword(&token, "trailer")) {
        FreePDFObj(&token, proc);
        if (IsMemoryStatus(st)) *failure = st;
        return 0;
    }
    FreePDFObj(&token, proc);
    PDFObj dict;
    memset(&dict, 0, sizeof dict);
    st = GetPDFObj(&dict, &in, proc);
    if (st != 0 || dict.type != PDF_DICTIONARY) {
        FreePDFObj(&dict, proc);
        if (IsMemoryStatus(st)) *failure = st;
        return 0;
    }
    *found = 1;
    PDFObj prev;
    memset(&prev, 0, sizeof prev);
    int more = 0;
    if (GetDictEntry(&dict, "Prev", &prev, proc) == 0 && prev.type == PDF_INTEGER &&
        prev.value.integer >= 0) {
        *offset = static_cast<uint32_t>(prev.value.integer) + static_cast<uint32_t>(correction);
        more = 1;
    }
    FreePDFObj(&prev, proc);
    FreePDFObj(&dict, proc);
    return more;
}

}  // namespace

int ReadOneRefTable(VwIo* file, uint32_t* offset, uint16_t* found, PdfProc* proc) {
    PdfStatus failure = 0;
    return ReadOneTable(file, offset, found, &failure, proc);
}
