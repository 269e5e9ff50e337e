// Document lifecycle: the per-document allocator, the calls to the host's
// output routines, open and close, sections and the read loop, the
// embedded-object stream and the document properties.
#ifndef FILTERS_PDF_LIFECYCLE_LIFECYCLE_H
#define FILTERS_PDF_LIFECYCLE_LIFECYCLE_H

#include "filters/pdf/pdf_records.h"
#include "filters/pdf/vs_pdf.h"

// Host ids the document is described with: the type of every section (also
// handed back in the open record), the default single-byte character set,
// the character set of UTF-16 text, and the tags of one document property and
// of the name of a key outside the property table.
enum : uint32_t {
    PDF_SECTION_TYPE = 6,
    PDF_CHARSET_SINGLE_BYTE = 0x14E40100u,
    PDF_CHARSET_UTF16 = 0x14B00000u,
    PDF_TAG_PROPERTY = 0xA0010004u,
    PDF_TAG_KEY_NAME = 0x201C0000u,
};

// ---- Per-document memory (heap.cpp) ----------------------------------------
// Every block the filter allocates for a document is chained in proc->res.heap,
// so a call abandoned by UTBailOut leaks nothing: PdfHeapReleaseAll frees what
// is left at close. Null on failure (or when an injected failure is due).
void* PdfAlloc(PdfProc* proc, size_t size);
void* PdfCalloc(PdfProc* proc, size_t size);
void* PdfRealloc(PdfProc* proc, void* block, size_t size);
void PdfFree(PdfProc* proc, void* block);
void PdfHeapInit(PdfProc* proc);
void PdfHeapReleaseAll(PdfProc* proc);
// Test hook: the next n allocations succeed, the one after fails and so do all
// later ones (n < 0: none fail).
void PdfHeapFailAfter(PdfProc* proc, int32_t n);

// ---- Calls to the host's output routines (host_calls.cpp) -----------------
// Each passes the two user words last. Slots holding SODummy are skipped and
// answer 0 (out-parameters are then set to 0).
int32_t HostEmitChar(PdfProc* proc, uint32_t code);
int32_t HostEmitSpecialChar(PdfProc* proc, uint32_t kind);
int32_t HostEmitBreak(PdfProc* proc, uint32_t kind, uint32_t arg);
int32_t HostDeclareSectionType(PdfProc* proc, uint32_t a, uint32_t b, uint32_t c);
int32_t HostReportFatal(PdfProc* proc, int32_t code);
int32_t HostSelectFontById(PdfProc* proc, uint32_t font);
int32_t HostSelectFontByRecord(PdfProc* proc, uint32_t flags, const void* record);
int32_t HostDeclareFont(PdfProc* proc, uint32_t font, uint32_t flags, const void* record);
int32_t HostDeclarePageGeometry(PdfProc* proc, const void* record);
int32_t HostEmitGraphicObject(PdfProc* proc, uint32_t item, uint32_t size, const void* data);
int32_t HostSetGraphicAttribute(PdfProc* proc, uint32_t item, uint32_t size, const void* data);
int32_t HostEmitEmbeddedObject(PdfProc* proc, const void* record);
int32_t HostBeginTag(PdfProc* proc, uint32_t tag, int32_t index, const void* record);
int32_t HostEndTag(PdfProc* proc, uint32_t tag, int32_t index);
int32_t HostEmitFrame(PdfProc* proc, uint32_t arg, int32_t index, const void* record);
int32_t HostSetTextColor(PdfProc* proc, uint32_t arg, uint32_t color);
int32_t HostSelectCharSet(PdfProc* proc, uint32_t charset);
int32_t HostCreateBrush(PdfProc* proc, const void* record, uint32_t* brush);
int32_t HostObtainObjectId(PdfProc* proc, uint32_t* object_id);
int32_t HostSetTaggedValue(PdfProc* proc, int32_t group, int32_t item, int32_t v1, int32_t v2);
int32_t HostSetSectionCharSet(PdfProc* proc, uint32_t charset, uint32_t a, uint32_t b);
int32_t HostDeclareFontWidths(PdfProc* proc, const void* pairs, uint32_t count,
                              uint32_t default_width);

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

// ---- Embedded-object stream (embedded_stream.cpp) --------------------------
// The routines of the stream object VwDoSpecial hands out, in I/O-object
// positions 1, 2, 4, 5, 6 and 7.
enum {
    PDF_SPECIAL_OPEN_KIND = VW_OPEN_SPECIAL,
    PDF_SPECIAL_SEEK_DATA = 20481,  // seek origin: the image data, from its start
    PDF_SPECIAL_SELECT_RECORD = 0x1001,
    PDF_SPECIAL_SELECT_MASK = 0x1002,
    PDF_SPECIAL_SELECT_DATA = 0x1003,
    PDF_SPECIAL_SHORT_READ = -9,  // fewer bytes than asked were read
};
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

// ---- Sections and the read loop (sections.cpp) ----------------------------
PdfStatus GetNextSectionElement(Shape* shape, uint16_t* kind, PdfProc* proc);
PdfStatus EndSection(Shape* shape, PdfProc* proc);

#endif
