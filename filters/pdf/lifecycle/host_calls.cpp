// Calls into the host's output routine table. A slot still holding SODummy
// is not called through a cast pointer: the call is skipped and answers 0.
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/text.h"
#include "filters/pdf/vs_pdf.h"

namespace {

// Answers null both for an empty slot and for one still holding SODummy, so Call has a single test
// for a routine the host never set. The id indexes the table directly, so it must be one of the
// table's own slot numbers.
template <typename Fn>
Fn Slot(PdfProc* proc, int id) {
    SORtn rtn = proc->rtns[id];
    if (rtn == nullptr || rtn == &SODummy) return nullptr;
    // Through void (*)(void), the type that stands for any routine.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(rtn));
}

// Fn is chosen by hand in each wrapper and must be the signature that belongs to the slot id,
// because the cast in Slot hides a mismatch from the compiler. HostEmitBreak(proc, kind, arg), for
// example, reaches the host as (kind, arg, user[0], user[1]). The user words are read at each
// call, so words changed by VwSetUser apply from the next call on. A 0 may mean that the call was
// skipped or that the host itself answered 0.
template <typename Fn, typename... Args>
int32_t Call(PdfProc* proc, int id, Args... args) {
    Fn fn = Slot<Fn>(proc, id);
    return fn ? fn(args..., proc->user[0], proc->user[1]) : 0;
}

}  // namespace

// Does not look at the held accent, unlike the two routines below, so the order of an accent and
// its letter is left to the caller.
int32_t HostEmitChar(PdfProc* proc, uint32_t code) {
    return Call<SOEmitCharFn>(proc, SO_EMIT_CHAR, code);
}
// An accent waiting for its letter goes out before any break or gap, but
// the gap before that letter itself.
int32_t HostEmitSpecialChar(PdfProc* proc, uint32_t kind) {
    const ShapeWorking& work = proc->doc.f.shape.work;
    // With held_keep set the accent stays held and only the gap goes out now.
    if (work.held_accent && !work.held_keep) FlushHeldAccent(proc);
    return Call<SOEmitSpecialCharFn>(proc, SO_EMIT_SPECIAL_CHAR, kind);
}
int32_t HostEmitBreak(PdfProc* proc, uint32_t kind, uint32_t arg) {
    // held_keep is not asked here: an accent still waiting at a break is flushed in front of it in
    // either case.
    if (proc->doc.f.shape.work.held_accent) FlushHeldAccent(proc);
    return Call<SOEmitBreakFn>(proc, SO_EMIT_BREAK, kind, arg);
}
int32_t HostDeclareSectionType(PdfProc* proc, uint32_t a, uint32_t b, uint32_t c) {
    return Call<SODeclareSectionTypeFn>(proc, SO_DECLARE_SECTION_TYPE, a, b, c);
}
// Only passes the code on. The wrapper does no unwinding of its own, so a caller that has to stop
// must see to that itself.
int32_t HostReportFatal(PdfProc* proc, int32_t code) {
    return Call<SOReportFatalFn>(proc, SO_REPORT_FATAL, code);
}
int32_t HostSelectFontById(PdfProc* proc, uint32_t font) {
    return Call<SOSelectFontByIdFn>(proc, SO_SELECT_FONT_BY_ID, font);
}
int32_t HostSelectFontByRecord(PdfProc* proc, uint32_t flags, const void* record) {
    return Call<SOSelectFontByRecordFn>(proc, SO_SELECT_FONT_BY_RECORD, flags, record);
}
int32_t HostDeclareFont(PdfProc* proc, uint32_t font, uint32_t flags, const void* record) {
    return Call<SODeclareFontFn>(proc, SO_DECLARE_FONT, font, flags, record);
}
int32_t HostDeclarePageGeometry(PdfProc* proc, const void* record) {
    return Call<SODeclarePageGeometryFn>(proc, SO_DECLARE_PAGE_GEOMETRY, record);
}
int32_t HostEmitGraphicObject(PdfProc* proc, uint32_t item, uint32_t size, const void* data) {
    return Call<SOEmitGraphicObjectFn>(proc, SO_EMIT_GRAPHIC_OBJECT, item, size, data);
}
int32_t HostSetGraphicAttribute(PdfProc* proc, uint32_t item, uint32_t size, const void* data) {
    return Call<SOSetGraphicAttributeFn>(proc, SO_SET_GRAPHIC_ATTRIBUTE, item, size, data);
}
int32_t HostEmitEmbeddedObject(PdfProc* proc, const void* record) {
    return Call<SOEmitEmbeddedObjectFn>(proc, SO_EMIT_EMBEDDED_OBJECT, record);
}
int32_t HostBeginTag(PdfProc* proc, uint32_t tag, int32_t index, const void* record) {
    return Call<SOBeginTagFn>(proc, SO_BEGIN_TAG, tag, index, record);
}
int32_t HostEndTag(PdfProc* proc, uint32_t tag, int32_t index) {
    return Call<SOEndTagFn>(proc, SO_END_TAG, tag, index);
}
int32_t HostEmitFrame(PdfProc* proc, uint32_t arg, int32_t index, const void* record) {
    return Call<SOEmitFrameFn>(proc, SO_EMIT_FRAME, arg, index, record);
}
int32_t HostSetTextColor(PdfProc* proc, uint32_t arg, uint32_t color) {
    return Call<SOSetTextColorFn>(proc, SO_SET_TEXT_COLOR, arg, color);
}
int32_t HostSelectCharSet(PdfProc* proc, uint32_t charset) {
    return Call<SOSelectCharSetFn>(proc, SO_SELECT_CHAR_SET, charset);
}
// The brush is cleared before the slot is looked up, so a skipped call, or a routine that leaves
// the value alone, gives 0 and not what the caller's variable held before. The pointer must not be
// null.
int32_t HostCreateBrush(PdfProc* proc, const void* record, uint32_t* brush) {
    *brush = 0;
    return Call<SOCreateBrushFn>(proc, SO_CREATE_BRUSH, record, brush);
}
// Clears the id first for the same reason as HostCreateBrush, and likewise needs a valid pointer.
int32_t HostObtainObjectId(PdfProc* proc, uint32_t* object_id) {
    *object_id = 0;
    return Call<SOObtainObjectIdFn>(proc, SO_OBTAIN_OBJECT_ID, object_id);
}
int32_t HostSetTaggedValue(PdfProc* proc, int32_t group, int32_t item, int32_t v1, int32_t v2) {
    return Call<SOSetTaggedValueFn>(proc, SO_SET_TAGGED_VALUE, group, item, v1, v2);
}
int32_t HostSetSectionCharSet(PdfProc* proc, uint32_t charset, uint32_t a, uint32_t b) {
    return Call<SOSetSectionCharSetFn>(proc, SO_SET_SECTION_CHAR_SET, charset, a, b);
}
int32_t HostDeclareFontWidths(PdfProc* proc, const void* pairs, uint32_t count,
                              uint32_t default_width) {
    return Call<SODeclareFontWidthsFn>(proc, SO_DECLARE_FONT_WIDTHS, pairs, count, default_width);
}
