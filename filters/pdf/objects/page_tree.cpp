// The page tree, flattened once into the page list, and the attributes of
// one page read into the section data at the start of its section.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Deepest Pages nesting walked; real trees are a few levels deep.
constexpr uint32_t kMaxDepth = 256;

struct Walk {
    uint32_t path[kMaxDepth];  // object numbers of the Pages nodes above
    uint32_t depth;
    uint64_t visits;  // kids resolved so far
    uint64_t max_visits;
};

bool OnPath(const Walk& w, uint32_t number) {
    for (uint32_t i = 0; i < w.depth; ++i)
        if (w.path[i] == number) return true;
    return false;
}

// Frees page list entries from count on, after a walk that is taken back.
void TruncatePages(PDFObjList* pages, uint32_t count, PdfProc* proc) {
    if (pages->count <= count || !LockList(pages)) return;
    PDFObj* objs = static_cast<PDFObj*>(pages->data);
    for (uint32_t i = count; i < pages->count; ++i) FreePDFObj(&objs[i], proc);
    pages->count = count;
    UnLockList(pages);
}

PdfStatus WalkNode(PDFObjList* pages, PDFObj* node, Walk& w, PdfProc* proc) {
    PDFObj kids;
    memset(&kids, 0, sizeof kids);
    PdfStatus st = GetDictObj(node, "Kids", &kids, proc);
    if (st != 0) {
        FreePDFObj(&kids, proc);
        return st;
    }
    if (kids.type != PDF_ARRAY) {
        FreePDFObj(&kids, proc);
        return PDF_ERR_MALFORMED;
    }
    PDFObjList* list = PDFObjArray(&kids);
    if (!list) {
        FreePDFObj(&kids, proc);
        return PDF_ERR_MEMORY;
    }
    const uint32_t n = list->count;
    for (uint32_t i = 0; i < n && st == 0; ++i) {
        if (!LockList(list)) {
            st = PDF_ERR_MEMORY;
            break;
        }
        PDFObj* element = static_cast<PDFObj*>(list->data) + i;
        // A tree visits each object once; a walk far beyond the number of
        // objects in the file is a shared subtree repeated over and over.
        if (++w.visits > w.max_visits) {
            st = PDF_ERR_MALFORMED;
            break;
        }
        PDFObj kid;
        memset(&kid, 0, sizeof kid);
        st = GetObjByRef(&proc->res.xref, element, &kid, proc);
        if (st != 0) {
            FreePDFObj(&kid, proc);
            break;
        }
        const uint32_t number = element->value.ref.number;
        PDFObj type;
        memset(&type, 0, sizeof type);
        const bool typed = GetDictObj(&kid, "Type", &type, proc) == 0;
        const char* name = type.type == PDF_NAME ? PDFObjText(&type) : "";
        const bool is_page = typed && strcmp(name, "Page") == 0;
        const bool is_pages = typed && strcmp(name, "Pages") == 0;
        if (typed && !is_page && !is_pages) {
            st = PDF_ERR_MALFORMED;
        } else if (is_page) {
            st = AddElementToPDFObjList(pages, element, proc);
        } else {
            // A Pages node, or a kid without Type tried as one. A node that
            // is its own ancestor, or a tree too deep, is refused.
            PdfStatus sub;
            const uint32_t before = pages->count;
            if (OnPath(w, number) || w.depth >= kMaxDepth) {
                sub = PDF_ERR_MALFORMED;
            } else {
                w.path[w.depth++] = number;
                sub = WalkNode(pages, &kid, w, proc);
                --w.depth;
            }
            if (sub != 0 && !typed) {
                // Not a node after all: the kid is a page.
                TruncatePages(pages, before, proc);
                sub = AddElementToPDFObjList(pages, element, proc);
            }
            st = sub;
        }
        FreePDFObj(&type, proc);
        FreePDFObj(&kid, proc);
    }
    UnLockList(list);
    FreePDFObj(&kids, proc);
    return st;
}

// A dictionary lookup with inheritance, references resolved.
bool Inherit(PDFObj* page, const char* key, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    if (GetInheritDictObj(page, key, out, proc) == 0) return true;
    FreePDFObj(out, proc);
    return false;
}

PdfStatus BoxFrom(PDFObj* array, int32_t rect[4], PdfProc* proc) {
    PDFObjList* list = PDFObjArray(array);
    if (!list) return PDF_ERR_MEMORY;
    PdfStatus st = Array2Rect(list, rect, proc);
    UnlockPDFObj(array);
    return st;
}

// high - low of a normalised box edge pair, in 64 bits so that the full
// 32-bit range cannot overflow, clamped to the record's unsigned word.
uint32_t BoxExtent(int32_t low, int32_t high) {
    const int64_t extent = static_cast<int64_t>(high) - static_cast<int64_t>(low);
    if (extent < 0) return 0;
    return extent > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(extent);
}

}  // namespace

PdfStatus ParsePagesSubTree(PDFObjList* pages, PDFObj* node, PdfProc* proc) {
    Walk* w = static_cast<Walk*>(PdfCalloc(proc, sizeof(Walk)));
    if (!w) return PDF_ERR_MEMORY;
    // Every kid is a reference into the table, so a tree has at most as many
    // kids as the table has entries; twice that tolerates a page listed twice.
    w->max_visits = 2 * static_cast<uint64_t>(proc->res.xref.count) + 16;
    if (node->obj_number != 0) w->path[w->depth++] = node->obj_number;
    PdfStatus st = WalkNode(pages, node, *w, proc);
    PdfFree(proc, w);
    if (pages == &proc->res.pages) proc->res.page_count = pages->count;
    return st;
}

PdfStatus BorrowPageObj(uint32_t index, PDFObj* owned, PDFObj** result, PdfProc* proc) {
    memset(owned, 0, sizeof *owned);
    *result = owned;
    PDFObjList* pages = &proc->res.pages;
    if (index >= proc->res.page_count || index >= pages->count) return PDF_ERR_NOT_FOUND;
    const bool was_locked = pages->lock != 0;
    if (!LockList(pages)) return PDF_ERR_MEMORY;
    PDFObj* entry = static_cast<PDFObj*>(pages->data) + index;
    PdfParseContext ctx{0, false};
    PdfStatus st = BorrowObjByRefIn(&proc->res.xref, entry, owned, result, proc, &ctx);
    if (!was_locked) UnLockList(pages);
    return st;
}

PdfStatus GetPageObj(PDFObj* out, uint32_t index, PdfProc* proc) {
    PDFObj* page = nullptr;
    PdfStatus st = BorrowPageObj(index, out, &page, proc);
    if (st != PDF_OK || page == out) return st;
    return CopyPDFObj(out, page, proc);
}

PdfStatus BorrowPageEntry(uint32_t index, const char* key, PDFObj* page_owned, PDFObj* owned,
                          PDFObj** result, PdfProc* proc) {
    memset(owned, 0, sizeof *owned);
    *result = owned;
    PDFObj* page = nullptr;
    PdfStatus st = BorrowPageObj(index, page_owned, &page, proc);
    if (st == PDF_OK) st = BorrowDictObj(page, key, owned, result, proc);
    return st;
}

PdfStatus GetPageAnnot(uint32_t index, uint32_t n, PDFObj* out, uint32_t* count, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    *count = 0;
    // Taken where the document's cache holds the page and its array, one
    // entry costs the same for the first annotation of a page as for the
    // hundred-thousandth.
    PDFObj page_owned, annots_owned, entry{};
    PDFObj* annots = nullptr;
    PdfStatus st = BorrowPageEntry(index, "Annots", &page_owned, &annots_owned, &annots, proc);
    if (st == PDF_OK && annots->type != PDF_ARRAY) st = PDF_ERR_NOT_FOUND;
    if (st == PDF_OK) {
        PDFObjList* list = PDFObjArray(annots);
        if (!list || !LockList(list)) {
            st = PDF_ERR_LOCK;
        } else {
            *count = list->count;
            st = n < list->count ? CopyPDFObj(&entry, static_cast<PDFObj*>(list->data) + n, proc)
                                 : PDF_ERR_NOT_FOUND;
            UnLockList(list);
        }
        UnlockPDFObj(annots);
    }
    FreePDFObj(&annots_owned, proc);
    FreePDFObj(&page_owned, proc);
    if (st == PDF_OK && entry.type == PDF_REFERENCE)
        st = GetObjByRef(&proc->res.xref, &entry, out, proc);
    else if (st == PDF_OK)
        MovePDFObj(out, &entry, proc);
    FreePDFObj(&entry, proc);
    return st;
}

PdfStatus GetPageInfo(uint32_t index, PdfProc* proc) {
    PdfSectionData* sec = &proc->section.f;
    sec->stream_count = 1;
    sec->page_index = proc->doc.f.section;
    proc->doc.f.stream_index = 0;

    PDFObj page, media, crop, rotate, contents;
    memset(&media, 0, sizeof media);
    memset(&crop, 0, sizeof crop);
    memset(&rotate, 0, sizeof rotate);
    memset(&contents, 0, sizeof contents);
    PdfStatus st = GetPageObj(&page, index, proc);
    if (st != 0) {
        FreePDFObj(&page, proc);
        return st;
    }

    static const int32_t kLetter[4] = {0, 0, 612, 792};
    // MediaBox: a failed conversion keeps what it had filled; default Letter.
    bool have_media = Inherit(&page, "MediaBox", &media, proc) && media.type == PDF_ARRAY;
    memcpy(sec->media_box, kLetter, sizeof kLetter);
    if (have_media) BoxFrom(&media, sec->media_box, proc);

    // CropBox, else the MediaBox array, else Letter.
    bool have_crop = Inherit(&page, "CropBox", &crop, proc) && crop.type == PDF_ARRAY;
    PDFObj* box = have_crop ? &crop : have_media ? &media : nullptr;
    memcpy(sec->page_box, kLetter, sizeof kLetter);
    if (box) st = BoxFrom(box, sec->page_box, proc);

    if (st == 0) {
        int32_t rotation = 0;
        if (Inherit(&page, "Rotate", &rotate, proc) && rotate.type == PDF_INTEGER)
            rotation = rotate.value.integer;
        if (rotation < 0) rotation = rotation % 360 + 360;
        sec->rotation = static_cast<int16_t>(rotation);
        if ((sec->rotation / 90) % 2 != 0) {
            int32_t* b = sec->page_box;
            int32_t t = b[0];
            b[0] = b[1];
            b[1] = t;
            t = b[2];
            b[2] = b[3];
            b[3] = t;
        }
        if (!(proc->res.options & VW_OPEN_TEXT_ONLY)) {
            const int32_t r = sec->rotation;
            const uint32_t width = BoxExtent(sec->page_box[0], sec->page_box[2]);
            const uint32_t height = BoxExtent(sec->page_box[1], sec->page_box[3]);
            uint32_t rec[11] = {1, PDF_TRANSFORM_PAGE, 0, 0, 0, 0, 0x10001, 0x10001, 1, 1, 0};
            rec[4] = r == 180 || r == 270 ? width : 0;
            rec[5] = r == 90 || r == 180 ? height : 0;
            rec[10] = static_cast<uint32_t>(-10 * r);
            HostSetGraphicAttribute(proc, PDF_ATTR_TRANSFORM, sizeof rec, rec);
        }

        // Contents: none, one stream, or an array whose first element resolves.
        PdfStatus found = GetDictObj(&page, "Contents", &contents, proc);
        if (found != 0) {
            sec->stream_count = 0;
        } else if (contents.type == PDF_ARRAY) {
            PDFObjList* list = PDFObjArray(&contents);
            if (!list || list->count == 0) {
                st = PDF_ERR_MALFORMED;
            } else {
                sec->stream_count =
                    static_cast<int16_t>(list->count > 0x7FFF ? 0x7FFF : list->count);
                PDFObj first;
                memset(&first, 0, sizeof first);
                if (LockList(list)) {
                    st = GetObjByRef(&proc->res.xref, static_cast<PDFObj*>(list->data), &first,
                                     proc);
                    UnLockList(list);
                } else {
                    st = PDF_ERR_MEMORY;
                }
                FreePDFObj(&first, proc);
            }
        } else if (contents.type != PDF_STREAM) {
            sec->stream_count = 0;
        }
    }

    FreePDFObj(&contents, proc);
    FreePDFObj(&rotate, proc);
    FreePDFObj(&crop, proc);
    FreePDFObj(&media, proc);
    FreePDFObj(&page, proc);
    return st;
}
