// Cross-reference streams and the chain of sections that mixes them with
// classic tables (including the XRefStm sections of hybrid files). When the
// chain cannot be read, or its offsets do not lead to their objects, the table
// is rebuilt by scanning the file.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"

namespace {

// Loads the table by going from "startxref" to the newest section and on through older ones,
// filling slots that are still empty so that newer entries win. ReadModernRefTable drives this:
// ReadChain reads classic sections with ReadOneRefTable and stream sections with
// ReadXrefStreamSection, and the result is checked against the file before it is accepted. If the
// chain or the check fails, RebuildRefTable starts over, using the newest dictionary as a hint.
// RebuildModernRefTable forces that same recovery for a trailer the caller already holds. The
// steps share proc->res, above all the table, the offset correction and the saved trailer.
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;
// Longest chain of sections followed; a section read twice ends it sooner.
constexpr uint32_t kMaxSections = 4096;
// How far after a classic section its trailer may be (covers 2^23 entries).
constexpr uint32_t kMaxTableBytes = 192u << 20;

bool IsWhite(uint8_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The offset "startxref" names near the end of the file, or kNoOffset.
uint32_t FindStartXref(VwIo* file) {
    uint32_t size = PdfFileSize(file);
    // A file of 1024 bytes or less is read from its start, since the subtraction would wrap.
    uint32_t start = size > 1024 ? size - 1024 : 0;
    uint8_t tail[1025];
    int32_t got = PdfReadAt(file, start, tail, 1024);
    if (got <= 0) return kNoOffset;
    static const char kKey[] = "startxref";
    const int32_t n = sizeof kKey - 1;
    // The search runs backwards because each incremental update appends its own "startxref", and
    // the last one names the newest section.
    for (int32_t i = got - n; i >= 0; --i) {
        if (memcmp(tail + i, kKey, n) != 0) continue;
        int32_t k = i + n;
        while (k < got && IsWhite(tail[k])) ++k;
        uint64_t v = 0;
        bool any = false;
        for (; k < got && IsDigit(tail[k]); ++k) {
            v = v * 10 + (tail[k] - '0');
            // Checked after each digit, so a long run of digits cannot overflow v, and kNoOffset
            // itself is not accepted as an offset.
            if (v >= kNoOffset) return kNoOffset;
            any = true;
        }
        return any ? static_cast<uint32_t>(v) : kNoOffset;
    }
    return kNoOffset;
}

// What the bytes at offset begin with.
enum class Section { kNone, kClassic, kObject };

Section SectionAt(VwIo* file, uint32_t offset) {
    // An object header says nothing about the kind of object. ReadXrefStreamSection checks later
    // that it is a cross-reference stream.
    uint8_t b[64];
    int32_t got = PdfReadAt(file, offset, b, sizeof b);
    if (got <= 0) return Section::kNone;
    int32_t i = 0;
    while (i < got && IsWhite(b[i])) ++i;
    if (i + 4 <= got && memcmp(b + i, "xref", 4) == 0) return Section::kClassic;
    // "N G obj"
    int32_t d = i;
    while (i < got && IsDigit(b[i])) ++i;
    // The end is tested before b[i] is read, because the digits may fill the window.
    if (i == d || i == got || !IsWhite(b[i])) return Section::kNone;
    while (i < got && IsWhite(b[i])) ++i;
    d = i;
    while (i < got && IsDigit(b[i])) ++i;
    if (i == d) return Section::kNone;
    while (i < got && IsWhite(b[i])) ++i;
    return i + 3 <= got && memcmp(b + i, "obj", 3) == 0 ? Section::kObject : Section::kNone;
}

// The trailer dictionary of the classic section at offset: the first
// "trailer" after it.
PdfStatus ClassicTrailerAfter(VwIo* file, uint32_t offset, PDFObj* dict, PdfProc* proc) {
    memset(dict, 0, sizeof *dict);
    uint8_t chunk[4096 + 8];
    uint64_t pos = offset;
    const uint64_t end = static_cast<uint64_t>(offset) + kMaxTableBytes;
    while (pos < end) {
        int32_t got = PdfReadAt(file, pos, chunk, 4096);
        if (got < 7) return PDF_ERR_NOT_FOUND;
        for (int32_t i = 0; i + 7 <= got; ++i) {
            if (chunk[i] != 't' || memcmp(chunk + i, "trailer", 7) != 0) continue;
            InputStream in;
            memset(&in, 0, sizeof in);
            in.file = file;
            if (IOSetInputStreamPos(&in, static_cast<int32_t>(pos + i + 7)) != PDF_OK)
                return PDF_ERR_NOT_FOUND;
            // The first keyword decides: a dictionary that cannot be parsed is reported, and no
            // later "trailer" is tried.
            PdfStatus st = GetPDFObj(dict, &in, proc);
            if (st == PDF_OK && dict->type != PDF_DICTIONARY) {
                FreePDFObj(dict, proc);
                st = PDF_ERR_NOT_FOUND;
            }
            return st;
        }
        if (got < 4096) return PDF_ERR_NOT_FOUND;
        // The next chunk repeats the last 6 bytes, one less than the keyword. A "trailer" starting
        // at byte 4090 does not fit in this chunk and is found at index 0 of the next.
        pos += static_cast<uint64_t>(got) - 6;
    }
    return PDF_ERR_NOT_FOUND;
}

// Big-endian field of width bytes (0 to 8).
uint64_t Field(const uint8_t* p, int width) {
    // The bytes 01 2C give 1 * 256 + 44 = 300. A width of 0 reads nothing and gives 0.
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// Slots not yet filled are all zero. The usual entry for object 0, with generation 65535,
// therefore counts as filled.
bool EntryEmpty(const XrefEntry& e) {
    return e.offset == 0 && e.generation == 0;
}

// The W array: three widths of 0 to 8 bytes, not all 0.
bool ReadWidths(PDFObj* dict, int widths[3], PdfProc* proc) {
    PDFObj w;
    memset(&w, 0, sizeof w);
    bool ok = GetDictObj(dict, "W", &w, proc) == PDF_OK && w.type == PDF_ARRAY;
    PDFObjList* list = ok ? PDFObjArray(&w) : nullptr;
    // The list is locked last, so ok also tells whether there is a lock to release.
    ok = list && list->count >= 3 && LockList(list);
    if (ok) {
        const PDFObj* e = static_cast<const PDFObj*>(list->data);
        for (int i = 0; i < 3 && ok; ++i) {
            ok = e[i].type == PDF_INTEGER && e[i].value.integer >= 0 && e[i].value.integer <= 8;
            if (ok) widths[i] = e[i].value.integer;
        }
        UnLockList(list);
    }
    FreePDFObj(&w, proc);
    // A sum above 0 is what allows FillFromStream to divide by the entry width. The largest
    // possible sum is 24.
    return ok && widths[0] + widths[1] + widths[2] > 0;
}

// The Index ranges as (first, count) pairs, [0 Size] by default. False for
// an Index that is not an array of non-negative integer pairs.
bool ReadRanges(PDFObj* dict, int64_t size, uint64_t** ranges, uint32_t* count, PdfProc* proc) {
    *ranges = nullptr;
    *count = 0;
    PDFObj index;
    memset(&index, 0, sizeof index);
    PdfStatus st = GetDictObj(dict, "Index", &index, proc);
    if (st != PDF_OK) {
        FreePDFObj(&index, proc);
        // The array is handed to the caller, who frees it. With a Size of 50 the default is the
        // single pair 0, 50.
        uint64_t* one = static_cast<uint64_t*>(PdfAlloc(proc, 2 * sizeof(uint64_t)));
        if (!one) return false;
        one[0] = 0;
        one[1] = static_cast<uint64_t>(size);
        *ranges = one;
        *count = 1;
        return true;
    }
    bool ok = index.type == PDF_ARRAY;
    PDFObjList* list = ok ? PDFObjArray(&index) : nullptr;
    // An empty Index is valid and gives no ranges at all: the function returns true with a null
    // pointer and a count of 0.
    ok = list && list->count % 2 == 0 && (list->count == 0 || LockList(list));
    if (ok && list->count) {
        uint64_t* pairs = static_cast<uint64_t*>(PdfAlloc(proc, list->count * sizeof(uint64_t)));
        ok = pairs != nullptr;
        const PDFObj* e = static_cast<const PDFObj*>(list->data);
        for (uint32_t i = 0; ok && i < list->count; ++i) {
            ok = e[i].type == PDF_INTEGER && e[i].value.integer >= 0;
            if (ok) pairs[i] = static_cast<uint64_t>(e[i].value.integer);
        }
        UnLockList(list);
        if (ok) {
            *ranges = pairs;
            *count = list->count / 2;
        } else {
            // On failure the caller gets neither pointer nor count, so the partly filled array has
            // to be released here.
            PdfFree(proc, pairs);
        }
    }
    FreePDFObj(&index, proc);
    return ok;
}

// Sections arrive newest first, so a filled slot is kept. The exception is a hybrid section, which
// may replace a free entry: hybrid files mark objects as free in the classic table to hide them
// from older readers. If object 12 is free there and the stream gives type 2, fields 11 and 3, the
// slot becomes index 3 of object stream 11.
void StoreEntry(XrefEntry* slot, uint64_t type, uint64_t f2, uint64_t f3, bool hybrid) {
    if (!EntryEmpty(*slot) && !(hybrid && slot->in_use == 0)) return;
    // Values wider than 32 bits are held at the maximum, because cutting off the high bits could
    // turn them into a plausible wrong offset.
    const uint32_t a = f2 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(f2);
    const uint32_t b = f3 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(f3);
    if (type == 0) {
        // The next-free number in f2 is not kept. A hybrid section's free entries are ignored,
        // since it is there to add objects.
        if (!hybrid) *slot = XrefEntry{0, b, 0};
    } else if (type == 1) {
        *slot = XrefEntry{a, b, 1};
    } else if (type == 2) {
        *slot = XrefEntry{a, b, PDF_XREF_COMPRESSED};
    }
    // Other types are null references: the slot stays as it was.
}

PdfStatus FillFromStream(VwIo* file, PDFObj* dict, const uint8_t* data, uint32_t size,
                         const int widths[3], const uint64_t* ranges, uint32_t range_count,
                         bool hybrid, PdfProc* proc) {
    const uint32_t width = static_cast<uint32_t>(widths[0] + widths[1] + widths[2]);
    const uint64_t bound = PdfTableBound(file);
    (void)dict;
    uint64_t pos = 0;
    for (uint32_t r = 0; r < range_count; ++r) {
        const uint64_t first = ranges[2 * r];
        uint64_t count = ranges[2 * r + 1];
        // A range starting past the bound ends the whole fill, including the ranges after it.
        if (first >= bound) break;
        // Comparing with bound - first avoids the sum first + count, which a large count could
        // push past the bound unnoticed.
        if (count > bound - first) count = bound - first;
        // Only the entries the data holds.
        const uint64_t available = (size - pos) / width;
        // With 50 bytes left and 5 bytes per entry, a range of 20 is cut to 10, so no read goes
        // past the data.
        if (count > available) count = available;
        if (count == 0) continue;
        // Growing may move the entries, so the lock and the slots pointer are taken afterwards,
        // anew for each range.
        PdfStatus st = PdfGrowRefTable(static_cast<uint32_t>(first + count), proc);
        if (st != PDF_OK) return st;
        List* table = &proc->res.xref;
        if (!LockList(table)) return PDF_ERR_MEMORY;
        XrefEntry* slots = static_cast<XrefEntry*>(table->data);
        for (uint64_t i = 0; i < count; ++i, pos += width) {
            const uint8_t* p = data + pos;
            // A type width of 0 means type 1 by the PDF format. With widths 1, 2, 1 the bytes 01
            // 01 2C 00 describe an object at offset 300 with generation 0.
            uint64_t type = widths[0] ? Field(p, widths[0]) : 1;
            uint64_t f2 = Field(p + widths[0], widths[1]);
            uint64_t f3 = Field(p + widths[0] + widths[1], widths[2]);
            StoreEntry(&slots[first + i], type, f2, f3, hybrid);
        }
        UnLockList(table);
    }
    return PDF_OK;
}

// Reads the chain from offset; dict_out receives the newest section's
// dictionary. 0, a memory status, or 9 when a section cannot be read.
PdfStatus ReadChain(VwIo* file, uint32_t offset, Section kind, PDFObj* newest, PdfProc* proc) {
    uint32_t* seen = static_cast<uint32_t*>(PdfAlloc(proc, kMaxSections * sizeof(uint32_t)));
    if (!seen) return PDF_ERR_MEMORY;
    uint32_t seen_count = 0;
    PdfStatus status = PDF_OK;
    for (;;) {
        bool repeat = false;
        // The list of offsets read is what ends a circular chain, because nothing in the sections
        // themselves would.
        for (uint32_t k = 0; k < seen_count && !repeat; ++k) repeat = seen[k] == offset;
        if (repeat) break;  // a Prev loop: every section of it has been read
        if (seen_count == kMaxSections) {
            status = PDF_ERR_NO_TRAILER;
            break;
        }
        seen[seen_count++] = offset;
        PDFObj dict;
        memset(&dict, 0, sizeof dict);
        bool more = false;
        uint32_t next = 0;
        if (kind == Section::kClassic) {
            uint16_t found = 0;
            uint32_t at = offset;
            // On success at is replaced by the position of the previous section, which is why
            // offset is kept separately.
            int prev = ReadOneRefTable(file, &at, &found, proc);
            if (!found && proc->res.offset_correction != 0) {
                at = offset + static_cast<uint32_t>(proc->res.offset_correction);
                prev = ReadOneRefTable(file, &at, &found, proc);
            }
            // ReadOneRefTable fills the table but does not hand back its dictionary, so the
            // trailer is located and parsed again here.
            if (!found || ClassicTrailerAfter(file, offset, &dict, proc) != PDF_OK) {
                status = PDF_ERR_NO_TRAILER;
                break;
            }
            // The XRefStm section of a hybrid file comes before older sections.
            int64_t stm = 0;
            if (PdfDictInt(&dict, "XRefStm", &stm, proc) && stm >= 0 && stm < kNoOffset) {
                PDFObj sdict;
                // Runs after the classic entries, whose free slots it may replace, and before Prev
                // is followed, so it wins over older sections. The dictionary serves no further
                // purpose.
                PdfStatus st = ReadXrefStreamSection(
                    file, static_cast<uint32_t>(stm + proc->res.offset_correction), true, &sdict,
                    proc);
                FreePDFObj(&sdict, proc);
                // Other failures are ignored, and the chain goes on with the classic entries
                // alone.
                if (st == PDF_ERR_MEMORY || st == PDF_ERR_LIST_MEMORY) {
                    FreePDFObj(&dict, proc);
                    status = st;
                    break;
                }
            }
            more = prev != 0;
            // ReadOneRefTable has already added the offset correction to this value.
            next = at;
        } else {
            PdfStatus st = ReadXrefStreamSection(file, offset, false, &dict, proc);
            if (st != PDF_OK) {
                status =
                    st == PDF_ERR_MEMORY || st == PDF_ERR_LIST_MEMORY ? st : PDF_ERR_NO_TRAILER;
                break;
            }
            int64_t prev = 0;
            if (PdfDictInt(&dict, "Prev", &prev, proc) && prev >= 0 && prev < kNoOffset) {
                more = true;
                next = static_cast<uint32_t>(prev);
            }
        }
        // The first section read is the newest, and its dictionary becomes the trailer; those of
        // older sections are dropped. It stays in newest even if the chain fails later, so the
        // rebuild can still try it.
        if (newest->type == PDF_NONE)
            MovePDFObj(newest, &dict, proc);
        else
            FreePDFObj(&dict, proc);
        if (!more) break;
        offset = next;
        // Determined anew for each section, because a classic table may point back to a stream and
        // the reverse.
        kind = SectionAt(file, offset);
        if (kind == Section::kNone && proc->res.offset_correction != 0)
            kind = SectionAt(file, offset + static_cast<uint32_t>(proc->res.offset_correction));
        if (kind == Section::kNone) {
            status = PDF_ERR_NO_TRAILER;
            break;
        }
    }
    PdfFree(proc, seen);
    return status;
}

bool IsMemory(PdfStatus st) {
    return st == PDF_ERR_MEMORY || st == PDF_ERR_LIST_MEMORY;
}

}  // namespace

PdfStatus ReadXrefStreamSection(VwIo* file, uint32_t offset, bool hybrid, PDFObj* dict,
                                PdfProc* proc) {
    // On success the caller owns dict, which still holds the stream object. The error paths
    // release it.
    memset(dict, 0, sizeof *dict);
    uint32_t number = 0, generation = 0;
    PdfStatus st = PdfReadObjectAt(offset, &number, &generation, dict, proc);
    if (st != PDF_OK) return st;
    if (dict->type != PDF_STREAM || !PdfDictNameIs(dict, "Type", "XRef", proc)) {
        FreePDFObj(dict, proc);
        return PDF_ERR_NOT_FOUND;
    }
    int widths[3] = {0, 0, 0};
    int64_t size = 0;
    uint64_t* ranges = nullptr;
    uint32_t range_count = 0;
    // The order matters: ReadRanges needs Size for its default, and it comes last because it
    // allocates, so a failure in this condition leaves no array behind.
    if (!ReadWidths(dict, widths, proc) || !PdfDictInt(dict, "Size", &size, proc) || size < 0 ||
        !ReadRanges(dict, size, &ranges, &range_count, proc)) {
        FreePDFObj(dict, proc);
        return PDF_ERR_STRUCTURE;
    }
    // The data needs no more bytes than the ranges name entries, each range
    // bounded by the table's limit.
    const uint64_t width = static_cast<uint64_t>(widths[0] + widths[1] + widths[2]);
    const uint64_t bound = PdfTableBound(file);
    uint64_t wanted = 0;
    for (uint32_t r = 0; r < range_count; ++r) {
        uint64_t c = ranges[2 * r + 1];
        wanted += (c > bound ? bound : c) * width;
        // 24 bytes is the widest entry, three fields of 8. Applying the cap inside the loop also
        // stops many ranges from adding up to an overflow.
        if (wanted > bound * 24) wanted = bound * 24;
    }
    uint8_t* data = nullptr;
    uint32_t data_size = 0;
    st = PdfReadStreamBytes(dict, static_cast<uint32_t>(wanted) + 4096, &data, &data_size, proc);
    if (st == PDF_OK) {
        // The stream's own Size also sizes the table, within the file's bound.
        uint64_t entries = static_cast<uint64_t>(size) < bound ? static_cast<uint64_t>(size) : 0;
        // A Size at or above the bound asks for 0 entries here, and FillFromStream then grows the
        // table as far as the ranges and the data require.
        st = PdfGrowRefTable(static_cast<uint32_t>(entries), proc);
        if (st == PDF_OK)
            st = FillFromStream(file, dict, data, data_size, widths, ranges, range_count, hybrid,
                                proc);
    }
    PdfFree(proc, data);
    PdfFree(proc, ranges);
    if (st != PDF_OK) FreePDFObj(dict, proc);
    return st;
}

PdfStatus ReadModernRefTable(VwIo* file, PDFObj* trailer, PdfProc* proc) {
    memset(trailer, 0, sizeof *trailer);
    List* table = &proc->res.xref;
    DestroyList(table, proc);
    InitList(table, proc);

    PdfStatus status = PDF_ERR_NO_TRAILER;
    // ReadChain recognises the first section by newest still having no type, so it must start out
    // cleared.
    PDFObj newest;
    memset(&newest, 0, sizeof newest);
    const uint32_t claimed = FindStartXref(file);
    Section kind = claimed == kNoOffset ? Section::kNone : SectionAt(file, claimed);
    uint32_t start = claimed;
    // A stream section is used where "startxref" points. In the other cases ReadPDFTrailer
    // searches near that place and records the offset correction and entry format that the classic
    // reader depends on.
    if (kind != Section::kObject) {
        // A classic table, possibly away from where startxref says.
        PDFObj classic;
        memset(&classic, 0, sizeof classic);
        uint32_t offset = ReadPDFTrailer(file, &classic, proc);
        // Just the offset and the recorded settings are needed, since ReadChain parses the trailer
        // itself.
        FreePDFObj(&classic, proc);
        if (offset != kNoOffset) {
            kind = Section::kClassic;
            start = offset;
        }
    }
    // Without any section the status stays PDF_ERR_NO_TRAILER, which leads to the rebuild below.
    if (kind != Section::kNone) {
        status = ReadChain(file, start, kind, &newest, proc);
        // A rebuild would need memory as well, so this status is returned at once instead of being
        // treated as damage.
        if (IsMemory(status)) {
            FreePDFObj(&newest, proc);
            return status;
        }
    }
    if (status == PDF_OK && (newest.type == PDF_DICTIONARY || newest.type == PDF_STREAM)) {
        int64_t size = 0;
        if (PdfDictInt(&newest, "Size", &size, proc) && size > 0) {
            uint64_t bound = PdfTableBound(file);
            // The newest Size may exceed what the sections listed. Growing to it, within the
            // bound, gives those numbers empty slots.
            PdfStatus st = PdfGrowRefTable(
                static_cast<uint32_t>(static_cast<uint64_t>(size) < bound ? size : bound), proc);
            if (st != PDF_OK) {
                FreePDFObj(&newest, proc);
                return st;
            }
        }
    }
    // The check against the file runs only if the chain was read, and a chain that reads well can
    // still fail it when its offsets are stale.
    if (status != PDF_OK || !RefTableMatchesFile(file, proc)) {
        status = RebuildRefTable(file, &newest, trailer, proc);
        FreePDFObj(&newest, proc);
        if (status == PDF_OK) proc->res.modern.repaired = 1;
    } else {
        // The dictionary of a cross-reference stream serves as the trailer.
        status = PdfCopyAsDict(&newest, trailer, proc);
        FreePDFObj(&newest, proc);
    }
    if (status != PDF_OK) {
        FreePDFObj(trailer, proc);
        return status;
    }
    // ReadOneRefTable locks the table to store entries and returns without unlocking it, so a lock
    // may still be held here.
    if (table->lock) UnLockList(table);
    // The saved copy is separate from the caller's trailer, which the caller still has to free.
    return CopyPDFObj(&proc->res.modern.trailer, trailer, proc);
}

PdfStatus RebuildModernRefTable(VwIo* file, PDFObj* trailer, PdfProc* proc) {
    PDFObj known;
    // The old trailer moves aside because RebuildRefTable clears its output first and would
    // otherwise lose the dictionary it is meant to try.
    MovePDFObj(&known, trailer, proc);
    memset(trailer, 0, sizeof *trailer);
    FreePDFObj(&proc->res.modern.trailer, proc);
    // Reset before the scan, so objects read during the rebuild are not handled under the old
    // setting.
    proc->res.encrypted = 0;
    PdfStatus status = RebuildRefTable(file, &known, trailer, proc);
    FreePDFObj(&known, proc);
    // The saved trailer was freed above, so it is filled again only from a successful rebuild.
    if (status == PDF_OK) {
        proc->res.modern.repaired = 1;
        status = CopyPDFObj(&proc->res.modern.trailer, trailer, proc);
    }
    List* table = &proc->res.xref;
    if (table->lock) UnLockList(table);
    return status;
}
