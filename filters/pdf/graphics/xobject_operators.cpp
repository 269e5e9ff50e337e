// Do: an image XObject gets its record (or finds it again when the host has
// restored an earlier position) and is announced; a form XObject runs.
#include <string.h>

#include "filters/pdf/graphics/images.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Resolves the name in the XObject resource category, then branches on its Subtype. Both local
// objects are freed on the one exit path, so every failure travels in status instead of returning
// early.
PdfStatus DoXObject(PDFObj* name, Shape* shape, PdfProc* proc) {
    PDFObj xobject, subtype;
    // Zeroed because both are freed at the end, even when the lookup fails before filling them.
    memset(&xobject, 0, sizeof xobject);
    memset(&subtype, 0, sizeof subtype);
    PdfResourceCategory xobjects;
    PdfStatus status = BorrowResourceCategory("XObject", &xobjects, proc);
    if (status == PDF_OK) {
        const char* key = name->type == PDF_NAME ? PDFObjText(name) : nullptr;
        if (xobjects.dict->type != PDF_DICTIONARY || !key ||
            GetResourceEntry(&xobjects, key, &xobject, proc) != PDF_OK ||
            xobject.type != PDF_STREAM)
            status = PDF_ERR_MALFORMED;
        // The text behind key is needed until GetResourceEntry has run, so the unlock comes after
        // the lookup, found or not.
        if (key) UnlockPDFObj(name);
    }
    ReleaseResourceCategory(&xobjects, proc);
    if (status == PDF_OK) status = GetDictObj(&xobject, "Subtype", &subtype, proc);
    if (status == PDF_OK) {
        // A Subtype that is not a name becomes the empty string, matches neither kind and ends as
        // malformed.
        const char* kind = subtype.type == PDF_NAME ? PDFObjText(&subtype) : "";
        const bool image = strcmp(kind, "Image") == 0;
        const bool form = strcmp(kind, "Form") == 0;
        if (subtype.type == PDF_NAME) UnlockPDFObj(&subtype);
        uint32_t* counter = &proc->doc.f.embedded_counter;
        if (image) {
            // With 3 records held, a counter of 1 reuses record 1 and becomes 2; a counter of 3
            // needs a new record first. In text-only mode the counter stays put.
            if (!(proc->res.options & VW_OPEN_TEXT_ONLY)) {
                // Below the list's count the image was met before a restore.
                if (*counter >= proc->res.images.count) status = GetXObjImgDictInfo(&xobject, proc);
                if (status == PDF_OK) {
                    PutEmbeddedObj(shape, PDF_EMBEDDED_XOBJECT, *counter, proc);
                    ++*counter;
                }
            }
        } else if (form) {
            status = DoForm(&xobject, shape, proc);
        } else {
            status = PDF_ERR_MALFORMED;
        }
    }
    FreePDFObj(&subtype, proc);
    FreePDFObj(&xobject, proc);
    return status;
}

}  // namespace

PdfStatus cmdDo(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    if (count < 1) return PDF_ERR_MALFORMED;
    VwIo* file = proc->res.file;
    uint32_t position = 0;
    if (file) file->tell(file, &position);
    PdfStatus status = DoXObject(&operands[count - 1], shape, proc);
    // Done on failure too, so the caller finds the file at the position it had before the lookup
    // or form run.
    if (file) file->seek(file, VW_SEEK_SET, static_cast<int32_t>(position));
    return status;
}
