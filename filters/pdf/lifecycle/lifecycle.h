// Document lifecycle: open and close, the document properties and the
// embedded-object stream.
#ifndef FILTERS_PDF_LIFECYCLE_LIFECYCLE_H
#define FILTERS_PDF_LIFECYCLE_LIFECYCLE_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"

// ---- Open and close (open_close.cpp) --------------------------------------
// Reads trailer, cross-reference chain, encryption and page list.
PdfStatus GetContentInfo(PdfProc* proc);
// Reads the trailer dictionary of `file` and the offset of its cross-reference
// section; 9 when there is no file, no trailer or one that is no dictionary.
// The caller frees *trailer in every case.
PdfStatus ReadTrailerDict(VwFile file, PDFObj* trailer, uint32_t* offset, PdfProc* proc);
// Releases everything the document holds (host I/O objects, then every heap
// block); safe to call twice and on a block that never opened a document.
void ReleaseDocument(PdfProc* proc);

// ---- Document properties (properties.cpp) ---------------------------------
PdfStatus ProcessDocProperties(PdfProc* proc);
// Property id of an Info key (exact, case-sensitive), or 62 for any other key.
uint32_t GetPropertyType(const char* key);

// ---- Inspection (inspection.cpp) --------------------------------------------
// The VW_INFO_DOCUMENT ... VW_INFO_OPEN_OBJECT items of VwGetInfo: 1 with the
// record filled, 0 for an item the document has not.
int32_t InspectDocument(void* buffer, int32_t id, PdfProc* proc);

// ---- Embedded-object stream (embedded_stream.cpp) --------------------------
// The routines of the stream object VwDoSpecial hands out, in I/O-object
// positions 1, 2, 4, 5, 6 and 7.
extern "C" {
PDF_EXPORT int32_t PDFSpecialClose(VwIo* stream);
// *got holds the selector on entry and the count read on return.
PDF_EXPORT int32_t PDFSpecialRead(VwIo* stream, void* buffer, uint32_t count, uint32_t* got);
PDF_EXPORT int32_t PDFSpecialSeek(VwIo* stream, int32_t origin, int32_t offset);
PDF_EXPORT int32_t PDFSpecialTell(VwIo* stream, uint32_t* position);
PDF_EXPORT int32_t PDFSpecialGetInfo(VwIo* stream, int32_t id, void* buffer);
// `stream` is the stream object itself or the address of a handle holding it.
PDF_EXPORT int32_t PDFSpecialOpen(VwIo** stream, int32_t kind, void* record, int32_t flags);
}

#endif  // FILTERS_PDF_LIFECYCLE_LIFECYCLE_H
