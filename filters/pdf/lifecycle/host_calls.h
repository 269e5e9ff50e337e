// Calls to the host's output routines.
#ifndef FILTERS_PDF_LIFECYCLE_HOST_CALLS_H
#define FILTERS_PDF_LIFECYCLE_HOST_CALLS_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_host.h"

// ---- Calls to the host's output routines (host_calls.cpp) -----------------
// Each passes the two user words last. Slots holding SODummy are skipped and
// answer 0 (out-parameters are then set to 0).
int32_t HostEmitChar(PdfProc* proc, uint32_t code);
// May flush a held accent first, so one call here can lead to more than the one host call. The
// accent stays held while held_keep is set.
int32_t HostEmitSpecialChar(PdfProc* proc, uint32_t kind);
// Flushes any held accent before the break, whatever held_keep says.
int32_t HostEmitBreak(PdfProc* proc, uint32_t kind, uint32_t arg);
int32_t HostDeclareSectionType(PdfProc* proc, uint32_t a, uint32_t b, uint32_t c);
int32_t HostReportFatal(PdfProc* proc, int32_t code);
int32_t HostSelectFontById(PdfProc* proc, uint32_t font);
// The record goes to the host as an untyped address without a size, so its layout must be the one
// the host's routine expects.
int32_t HostSelectFontByRecord(PdfProc* proc, uint32_t flags, const void* record);
int32_t HostDeclareFont(PdfProc* proc, uint32_t font, uint32_t flags, const void* record);
int32_t HostDeclarePageGeometry(PdfProc* proc, const void* record);
// Size and data are passed on as given; nothing here checks that they agree.
int32_t HostEmitGraphicObject(PdfProc* proc, uint32_t item, uint32_t size, const void* data);
int32_t HostSetGraphicAttribute(PdfProc* proc, uint32_t item, uint32_t size, const void* data);
int32_t HostEmitEmbeddedObject(PdfProc* proc, const void* record);
int32_t HostBeginTag(PdfProc* proc, uint32_t tag, int32_t index, const void* record);
int32_t HostEndTag(PdfProc* proc, uint32_t tag, int32_t index);
int32_t HostEmitFrame(PdfProc* proc, uint32_t arg, int32_t index, const void* record);
int32_t HostSetTextColor(PdfProc* proc, uint32_t arg, uint32_t color);
int32_t HostSelectCharSet(PdfProc* proc, uint32_t charset);
// Needs a valid brush pointer: it is written even when the host set no routine.
int32_t HostCreateBrush(PdfProc* proc, const void* record, uint32_t* brush);
// Needs a valid object_id pointer, written before the host is called.
int32_t HostObtainObjectId(PdfProc* proc, uint32_t* object_id);
int32_t HostSetTaggedValue(PdfProc* proc, int32_t group, int32_t item, int32_t v1, int32_t v2);
int32_t HostSetSectionCharSet(PdfProc* proc, uint32_t charset, uint32_t a, uint32_t b);
int32_t HostDeclareFontWidths(PdfProc* proc, const void* pairs, uint32_t count,
                              uint32_t default_width);

#endif  // FILTERS_PDF_LIFECYCLE_HOST_CALLS_H
