// Entry points of the module that touch no document content: the routine
// table, the PdfProc block, output routines and user words, information
// items and the copying of the saved position in and out.
#include <stdlib.h>
#include <string.h>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/vs_pdf.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// Information item 2: regions 1 to 3 as the host knows them. Region 3 is
// larger in this build (native pointers), the documented figure stays.
constexpr uint16_t kReportedRegionsSize = 6104;

template <typename Fn>
VwRtn AsRtn(Fn fn) {
    return reinterpret_cast<VwRtn>(fn);
}

void ResetRoutines(PdfProc* proc) {
    for (int id = 0; id <= SO_ROUTINE_COUNT; ++id) proc->rtns[id] = &SODummy;
}

void PutU16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}

void PutU32(uint8_t* out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v >> 16));
    PutU16(out + 2, static_cast<uint16_t>(v));
}

}  // namespace

extern "C" {

int32_t SODummy(void) {
    return 0;
}

void VwGetRtns(VwRtn* table, int32_t version) {
    if (!table) return;
    const int16_t v = static_cast<int16_t>(version);
    table[VW_RTN_STREAM_OPEN] = AsRtn(&VwStreamOpen);
    table[VW_RTN_STREAM_SECTION] = AsRtn(&VwStreamSection);
    table[VW_RTN_STREAM_READ] = AsRtn(&VwStreamRead);
    table[VW_RTN_STREAM_TELL] = AsRtn(&VwStreamTell);
    table[VW_RTN_STREAM_SEEK] = AsRtn(&VwStreamSeek);
    table[VW_RTN_GET_INFO] = AsRtn(&VwGetInfo);
    table[VW_RTN_GET_DATA] = AsRtn(&VwGetData);
    table[VW_RTN_SET_DATA] = AsRtn(&VwSetData);
    table[VW_RTN_LOCAL_UP] = AsRtn(&VwLocalUp);
    table[VW_RTN_LOCAL_DOWN] = AsRtn(&VwLocalDown);
    table[VW_RTN_ALLOC_PROC] = AsRtn(&VwAllocProc);
    table[VW_RTN_FREE_PROC] = AsRtn(&VwFreeProc);
    table[VW_RTN_SET_USER] = AsRtn(&VwSetUser);
    table[VW_RTN_SET_SO_RTN] = AsRtn(&VwSetSoRtn);
    table[VW_RTN_STREAM_CLOSE] = AsRtn(&VwStreamClose);
    table[VW_RTN_GET_SECTION_DATA] = AsRtn(&VwGetSectionData);
    table[VW_RTN_SET_SECTION_DATA] = AsRtn(&VwSetSectionData);
    table[VW_RTN_STREAM_READ_RECORD] = AsRtn(&VwStreamReadRecord);
    if (v >= 19) table[VW_RTN_DO_SPECIAL] = AsRtn(&VwDoSpecial);
    if (v >= 22)
        for (int i = 19; i < 22; ++i) table[i] = nullptr;
    if (v >= 29)
        for (int i = 22; i < VW_RTNS_MAX; ++i) table[i] = nullptr;
}

// The block is zeroed, its allocator set up and every output slot given
// SODummy, so that a close, a free or a failing open before VwLocalUp never
// touches undefined memory or calls through an undefined routine.
PdfProc* VwAllocProc(void) {
    auto* proc = static_cast<PdfProc*>(calloc(1, sizeof(PdfProc)));
    if (!proc) return nullptr;
    PdfHeapInit(proc);
    ResetRoutines(proc);
    return proc;
}

void VwFreeProc(PdfProc* proc) {
    if (!proc) return;
    // A document the host did not close still holds host I/O objects.
    ReleaseDocument(proc);
    free(proc);
}

void VwLocalUp(uint32_t value, uint32_t* slot, PdfProc* proc) {
    if (slot) *slot = value;
    if (proc) ResetRoutines(proc);
}

void VwLocalDown(uint32_t value, uint32_t* slot) {
    if (slot) *slot = value;
}

void VwSetSoRtn(int32_t id, SORtn routine, PdfProc* proc) {
    const int16_t n = static_cast<int16_t>(id);
    if (!proc || n < 1 || n > SO_ROUTINE_COUNT) return;
    proc->rtns[n] = routine ? routine : &SODummy;
}

void VwSetUser(VwUser word1, VwUser word2, PdfProc* proc) {
    if (!proc) return;
    proc->user[0] = word1;
    proc->user[1] = word2;
}

int32_t VwGetInfo(void* buffer, int32_t id, PdfProc* proc) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (!out) return 0;
    switch (static_cast<int16_t>(id)) {
        case VW_INFO_DOC_DATA_SIZE:
            PutU16(out, PDF_DOC_DATA_SIZE);
            break;
        case 2:
            PutU16(out, kReportedRegionsSize);
            break;
        case 3:
            PutU16(out, PDF_INIT_REPORTED_SIZE);
            break;
        case 4:
            PutU16(out, 400);
            break;
        case 5:
            PutU16(out, 440);
            break;
        case 6:
            PutU16(out, 2);
            break;
        case 7:
            PutU16(out, pdf_id_name[0].type_id);
            PutU16(out + 2, pdf_id_name[1].type_id);
            break;
        case 8:
            memcpy(out, "Mar 25 2005", sizeof "Mar 25 2005");
            break;
        case 9:
            memcpy(out, "22:32:20", sizeof "22:32:20");
            break;
        case 10:
            PutU16(out, 0);
            break;
        case VW_INFO_SECTION_DATA_SIZE:
            PutU16(out, PDF_SECTION_DATA_SIZE);
            break;
        case 12:
            PutU32(out, 0x12345678u);
            break;
        case 13:
            PutU32(out, 0);
            break;
        default:
            return InspectDocument(buffer, static_cast<int16_t>(id), proc);
    }
    return 1;
}

void VwGetData(void* buffer, PdfProc* proc) {
    if (!buffer || !proc) return;
    memcpy(buffer, proc->doc.bytes, PDF_DOC_DATA_SIZE);
    if (proc->res.options & VW_OPEN_EXT_DEEP_STATE) HoldDeepLevels(proc);
}

void VwSetData(const void* buffer, PdfProc* proc) {
    if (!buffer || !proc) return;
    const uint32_t top = proc->doc.f.deep_top, serial = proc->doc.f.deep_serial;
    memcpy(proc->doc.bytes, buffer, PDF_DOC_DATA_SIZE);
    if (proc->res.options & VW_OPEN_EXT_DEEP_STATE) AdoptDeepLevels(top, serial, proc);
}

void VwGetSectionData(void* buffer, PdfProc* proc) {
    if (buffer && proc) memcpy(buffer, proc->section.bytes, PDF_SECTION_DATA_SIZE);
}

void VwSetSectionData(const void* buffer, PdfProc* proc) {
    if (buffer && proc) memcpy(proc->section.bytes, buffer, PDF_SECTION_DATA_SIZE);
}

int32_t VwStreamSeek(VwFile /*file*/, PdfProc* /*proc*/) {
    return 0;
}

int32_t VwStreamTell(VwFile /*file*/, PdfProc* /*proc*/) {
    return 0;
}

void VwStreamReadRecord(void) {}

}  // extern "C"
