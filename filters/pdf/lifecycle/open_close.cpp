// Opening a document (type check, header version, trailer, cross-reference
// chain, file key, page list) and releasing everything it holds at close.
#include <stddef.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"

namespace {

static_assert(sizeof(VwOpenRecord) == 48, "the designed open record");
static_assert(offsetof(VwOpenRecordExt, size) == sizeof(VwOpenRecord),
              "the extension area follows the designed record");
static_assert(int{PDF_ERR_NEEDS_PASSWORD} == int{VW_STATUS_NEEDS_PASSWORD} &&
                  int{PDF_ERR_BAD_PASSWORD} == int{VW_STATUS_BAD_PASSWORD},
              "password statuses as the host knows them");

// What ReadPDFTrailer answers when it finds no trailer.
constexpr uint32_t kNoTrailer = 0xFFFFFFFFu;
// Pages' Count only presizes the page list; a damaged Count must not ask for
// an absurd block. Sections are numbered in 16 bits, so no more can be read.
constexpr uint32_t kMaxPagePresize = 0x10000;

// Absent keys answer 15 (or 25 for an empty dictionary).
bool IsAbsent(PdfStatus status) {
    return status == PDF_ERR_NOT_FOUND || status == PDF_ERR_DICT_EMPTY;
}

// Derives the file key when the trailer names an encryption dictionary and
// the document has an ID. 0 when nothing needs to be done.
PdfStatus SetUpDecryption(PDFObj* trailer, PdfProc* proc) {
    PDFObj encrypt{};
    PdfStatus status = GetDictObj(trailer, "Encrypt", &encrypt, proc);
    if (IsAbsent(status) ||
        (status == PDF_OK && (encrypt.type == PDF_NULL || encrypt.type == PDF_NONE))) {
        FreePDFObj(&encrypt, proc);
        return PDF_OK;
    }
    if (status != PDF_OK) {
        // An Encrypt entry that cannot be resolved gives no key either.
        FreePDFObj(&encrypt, proc);
        return PDF_ERR_NO_KEY;
    }
    PDFObj id{};
    status = GetDictObj(trailer, "ID", &id, proc);
    if (IsAbsent(status)) {
        // Without an ID no key is made; the document is read undecrypted.
        status = PDF_OK;
    } else if (status == PDF_OK) {
        status = MakeFileKey(&encrypt, &id, nullptr, proc);
        // Memory exhaustion and the password statuses keep their own status;
        // every other failure is -4.
        if (status != PDF_OK && status != PDF_ERR_MEMORY && status != PDF_ERR_NEEDS_PASSWORD &&
            status != PDF_ERR_BAD_PASSWORD)
            status = PDF_ERR_NO_KEY;
    } else {
        status = PDF_ERR_NO_KEY;
    }
    FreePDFObj(&id, proc);
    FreePDFObj(&encrypt, proc);
    return status;
}

// With the password bit, the passwords of the record's extension area, for
// the time of the open.
void TakePasswords(const VwOpenRecord* record, PdfProc* proc) {
    if (!(record->word0 & VW_OPEN_EXT_PASSWORD)) return;
    const auto* ext = reinterpret_cast<const VwOpenRecordExt*>(record);
    const size_t size = ext->size;
    if (size >= offsetof(VwOpenRecordExt, user) + sizeof ext->user)
        proc->res.user_password = ext->user;
    if (size >= offsetof(VwOpenRecordExt, owner) + sizeof ext->owner)
        proc->res.owner_password = ext->owner;
}

// Count as a page-list capacity: integers and reals count, anything <= 0 is 0.
PdfStatus PageCountHint(const PDFObj* count, uint32_t* hint) {
    double value;
    if (count->type == PDF_INTEGER)
        value = count->value.integer;
    else if (count->type == PDF_REAL)
        value = count->value.real;
    else
        return PDF_ERR_NOT_FOUND;
    if (!(value > 0))
        *hint = 0;
    else if (value >= kMaxPagePresize)
        *hint = kMaxPagePresize;
    else
        *hint = static_cast<uint32_t>(value);
    return PDF_OK;
}

PdfStatus LoadPageList(PDFObj* trailer, PdfProc* proc) {
    PDFObj root{}, pages{}, count{};
    PdfStatus status = GetDictObj(trailer, "Root", &root, proc);
    if (status == PDF_OK) status = GetDictObj(&root, "Pages", &pages, proc);
    if (status == PDF_OK) status = GetDictObj(&pages, "Count", &count, proc);
    uint32_t hint = 0;
    if (status == PDF_OK) status = PageCountHint(&count, &hint);
    if (status == PDF_OK && hint != 0) {
        status = SetListSize(&proc->res.pages, sizeof(PDFObj), hint, proc);
        if (status == PDF_OK) status = ParsePagesSubTree(&proc->res.pages, &pages, proc);
        proc->res.page_count = proc->res.pages.count;
    }
    FreePDFObj(&count, proc);
    FreePDFObj(&pages, proc);
    FreePDFObj(&root, proc);
    return status;
}

// Clears regions 1 to 3. The allocator's test settings survive the clear.
void ClearDocument(PdfProc* proc) {
    const uint64_t limit = proc->res.heap.limit;
    const int32_t fail_after = proc->res.heap.fail_after;
    memset(&proc->doc, 0, sizeof proc->doc);
    memset(&proc->section, 0, sizeof proc->section);
    memset(&proc->res, 0, sizeof proc->res);
    PdfHeapInit(proc);
    proc->res.heap.limit = limit;
    proc->res.heap.fail_after = fail_after;
}

}  // namespace

PdfStatus ReadTrailerDict(VwFile file, PDFObj* trailer, uint32_t* offset, PdfProc* proc) {
    if (!file) return PDF_ERR_NO_TRAILER;
    // The trailer the modern reader settled on, when it read the document.
    if (proc->res.modern.trailer.type == PDF_DICTIONARY) {
        *offset = 0;
        return CopyPDFObj(trailer, &proc->res.modern.trailer, proc);
    }
    *offset = ReadPDFTrailer(file, trailer, proc);
    if (*offset == kNoTrailer || trailer->type != PDF_DICTIONARY) return PDF_ERR_NO_TRAILER;
    return PDF_OK;
}

PdfStatus GetContentInfo(PdfProc* proc) {
    VwFile file = proc->res.file;
    PDFObj trailer{};
    uint32_t offset = 0;
    PdfStatus status = PDF_OK;
    if (proc->res.options & VW_OPEN_EXT_MODERN) {
        status = file ? ReadModernRefTable(file, &trailer, proc) : PDF_ERR_NO_TRAILER;
    } else {
        status = ReadTrailerDict(file, &trailer, &offset, proc);
        if (status == PDF_OK) status = ReadRefTable(file, offset, &trailer, proc);
    }
    if (status == PDF_OK) status = SetUpDecryption(&trailer, proc);
    if (status == PDF_OK) status = LoadPageList(&trailer, proc);
    if (status != PDF_OK && status != PDF_ERR_MEMORY && status != PDF_ERR_LIST_MEMORY &&
        (proc->res.options & VW_OPEN_EXT_MODERN) && !proc->res.modern.repaired && file) {
        // A table that reads but does not lead to the pages: rebuild it.
        DestroyList(&proc->res.pages, proc);
        proc->res.page_count = 0;
        status = RebuildModernRefTable(file, &trailer, proc);
        if (status == PDF_OK) status = SetUpDecryption(&trailer, proc);
        if (status == PDF_OK) status = LoadPageList(&trailer, proc);
    }
    FreePDFObj(&trailer, proc);
    return status;
}

// Host I/O objects are the only resources outside the document's heap, so
// they are closed first; then every heap block goes at once (this also frees
// what a call abandoned by UTBailOut left half built, which a walk through the
// lists could not trust), and the records that pointed into the heap are
// emptied so that a second close, or a free after a close, finds nothing.
void ReleaseDocument(PdfProc* proc) {
    PdfResources* res = &proc->res;
    CloseStream(&res->content, proc);
    memset(&res->content, 0, sizeof res->content);
    for (StreamRecord& saved : res->form_saved_content) CloseStream(&saved, proc);
    res->content_valid = 0;
    proc->doc.f.stream_pos = 0;
    proc->doc.f.gs_depth = 0;

    memset(&res->xref, 0, sizeof res->xref);
    memset(&res->obj_cache, 0, sizeof res->obj_cache);
    memset(&res->key_indexes, 0, sizeof res->key_indexes);
    memset(&res->pages, 0, sizeof res->pages);
    res->page_count = 0;
    memset(&res->page_fonts, 0, sizeof res->page_fonts);
    memset(&res->page_font_index, 0, sizeof res->page_font_index);
    memset(&res->font_cache_index, 0, sizeof res->font_cache_index);
    memset(&res->widths_cache, 0, sizeof res->widths_cache);
    memset(&res->widths_cache_index, 0, sizeof res->widths_cache_index);
    memset(&res->width_blocks, 0, sizeof res->width_blocks);
    memset(&res->images, 0, sizeof res->images);
    memset(&res->differences, 0, sizeof res->differences);
    memset(&res->font_tables, 0, sizeof res->font_tables);
    memset(&proc->doc.f.shape.saved.stroke_cs, 0, sizeof(ColorSpace));
    memset(&proc->doc.f.shape.saved.fill_cs, 0, sizeof(ColorSpace));
    memset(&res->font_cache, 0, sizeof res->font_cache);
    memset(res->cur_widths, 0, sizeof res->cur_widths);
    memset(res->cur_widths_key, 0, sizeof res->cur_widths_key);
    memset(&res->form_stack, 0, sizeof res->form_stack);
    memset(res->form_slots, 0, sizeof res->form_slots);
    memset(res->form_serials, 0, sizeof res->form_serials);
    memset(&proc->doc.f.shape.work.path_list, 0, sizeof(HandleArray));
    memset(&res->path_list, 0, sizeof res->path_list);
    memset(&res->annot, 0, sizeof res->annot);
    memset(&res->modern, 0, sizeof res->modern);
    memset(&res->deep, 0, sizeof res->deep);
    memset(&res->functions, 0, sizeof res->functions);
    memset(&res->gradients, 0, sizeof res->gradients);
    memset(&res->pattern_cells, 0, sizeof res->pattern_cells);
    proc->doc.f.deep_top = 0;
    // An open abandoned by UTBailOut may have left the host's passwords.
    memset(&res->user_password, 0, sizeof res->user_password);
    memset(&res->owner_password, 0, sizeof res->owner_password);
    PdfHeapReleaseAll(proc);
}

extern "C" {

int32_t VwStreamOpen(VwFile file, int32_t type_id, int32_t /*ignored*/, void* open_record,
                     PdfProc* proc) {
    if (!proc) return PDF_ERR_REPORTED;
    // A document still open in this block is released first.
    ReleaseDocument(proc);
    ClearDocument(proc);
    proc->res.file = file;
    proc->res.props_reported = 0;
    proc->res.loaded_fonts_page = PDF_NO_PAGE;
    proc->res.entry_format = -1;

    PdfStatus status = PDF_OK;
    const uint16_t type = static_cast<uint16_t>(type_id);
    auto* record = static_cast<VwOpenRecord*>(open_record);
    if (type != VW_TYPE_PDF && type != VW_TYPE_AI9) {
        status = PDF_ERR_REPORTED;
    } else {
        if (record) {
            TakePasswords(record, proc);
            memset(record->name, 0, 4);
            memcpy(record->name, "PDF", 3);
            proc->res.options = record->word0;
            record->word0 = PDF_SECTION_TYPE;
            record->word1 = PDF_CHARSET_WIN_ANSI;
        }
        proc->res.version = static_cast<int16_t>(file ? GetPDFVersion(file) : -1);
        status = GetContentInfo(proc);
    }
    // The host's passwords are not kept past the open.
    memset(&proc->res.user_password, 0, sizeof proc->res.user_password);
    memset(&proc->res.owner_password, 0, sizeof proc->res.owner_password);
    if (status == PDF_OK) {
        // The file is read: objects parsed from now on are kept for reuse.
        EnableObjCache(proc);
        return PDF_OK;
    }
    VwStreamClose(file, proc);
    HostReportFatal(proc, status);
    return status;
}

void VwStreamClose(VwFile /*file*/, PdfProc* proc) {
    if (!proc) return;
    ReleaseDocument(proc);
}

}  // extern "C"
