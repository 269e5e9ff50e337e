// Exported interface of the PDF filter module: the entry points, the routine
// table, the exported data and the global handler names. C linkage.
#ifndef FILTERS_PDF_VS_PDF_H
#define FILTERS_PDF_VS_PDF_H

#include <stdint.h>

#include "core/common/vw_host.h"
#include "core/common/vw_io.h"

#if defined(VS_PDF_BUILD)
// Keeps a symbol visible outside the shared object even if the build hides symbols by default.
// Defined this way only while VS_PDF_BUILD is set; for other includers the macro is empty and
// leaves a plain declaration.
#define PDF_EXPORT __attribute__((visibility("default")))
#else
#define PDF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One served file type. With 2 + 1 + 41 bytes the record takes 44 bytes without padding, so
// changing a field's width moves the fields after it and the next array entry.
typedef struct PdfIdName {
    uint16_t type_id;
    // Holds 6 in both entries of pdf_id_name.
    uint8_t six;
    // Room for 40 characters and the terminating NUL.
    char name[41];
} PdfIdName;

PDF_EXPORT extern const PdfIdName pdf_id_name[2];
PDF_EXPORT extern const uint32_t _lib_version;

PDF_EXPORT void VwGetRtns(VwRtn* table, int32_t version);

PDF_EXPORT int32_t VwStreamOpen(VwFile file, int32_t type_id, int32_t ignored, void* open_record,
                                PdfProc* proc);
PDF_EXPORT int32_t VwStreamSection(VwFile file, PdfProc* proc);
PDF_EXPORT int32_t VwStreamRead(VwFile file, PdfProc* proc);
PDF_EXPORT int32_t VwStreamTell(VwFile file, PdfProc* proc);
PDF_EXPORT int32_t VwStreamSeek(VwFile file, PdfProc* proc);
PDF_EXPORT int32_t VwGetInfo(void* buffer, int32_t id, PdfProc* proc);
PDF_EXPORT void VwGetData(void* buffer, PdfProc* proc);
PDF_EXPORT void VwSetData(const void* buffer, PdfProc* proc);
PDF_EXPORT void VwLocalUp(uint32_t value, uint32_t* slot, PdfProc* proc);
PDF_EXPORT void VwLocalDown(uint32_t value, uint32_t* slot);
// The result can be null, so check it before use; hand a non-null one back through VwFreeProc once
// its maps and streams are released.
PDF_EXPORT PdfProc* VwAllocProc(void);
PDF_EXPORT void VwFreeProc(PdfProc* proc);
PDF_EXPORT void VwSetUser(VwUser word1, VwUser word2, PdfProc* proc);
PDF_EXPORT void VwSetSoRtn(int32_t id, SORtn routine, PdfProc* proc);
PDF_EXPORT void VwStreamClose(VwFile file, PdfProc* proc);
PDF_EXPORT void VwGetSectionData(void* buffer, PdfProc* proc);
PDF_EXPORT void VwSetSectionData(const void* buffer, PdfProc* proc);
PDF_EXPORT void VwStreamReadRecord(void);
PDF_EXPORT int32_t VwDoSpecial(int32_t word, int32_t object_type, VwIo** stream,
                               int32_t image_index, int32_t ignored1, int32_t ignored2,
                               PdfProc* proc);

// The routine installed in every output slot the host leaves empty.
PDF_EXPORT int32_t SODummy(void);

#ifdef __cplusplus
}
#endif

#endif
