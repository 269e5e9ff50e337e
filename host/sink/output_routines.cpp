// The output routines: each takes its arguments and the two user words, the
// first of which is the OutputRoutines it belongs to.
#include "host/sink/output_routines.h"

#include <utility>

namespace kord {

namespace {

// Passes the filter's output calls on to a Sink as typed C++ calls. Each routine recovers its
// OutputRoutines object from the first user word, casts record pointers to their types and calls
// the matching Sink method; the pointers are handed on, not copied. The routines that create
// brushes, object ids and width tables also number them, and the break and fatal-report routines
// keep the state the driver reads. Install has to run before the filter emits anything, because
// the user word it sets is dereferenced unchecked.
OutputRoutines* Self(VwUser u1) {
    return reinterpret_cast<OutputRoutines*>(u1);
}

// For routines that need just the sink; those that also touch counters or flags fetch the object
// with Self.
Sink* To(VwUser u1) {
    return Self(u1)->sink();
}

int32_t EmitChar(uint32_t code, VwUser u1, VwUser) {
    To(u1)->Char(code);
    return 0;
}

int32_t EmitSpecialChar(uint32_t kind, VwUser u1, VwUser) {
    To(u1)->SpecialChar(kind);
    return 0;
}

int32_t EmitBreak(uint32_t kind, uint32_t arg, VwUser u1, VwUser) {
    OutputRoutines* r = Self(u1);
    // The sink hears of the break before Stopped is asked below, so a sink that decides to stop on
    // this very break is obeyed at once.
    r->sink()->Break(kind, arg);
    if (kind == SO_BREAK_DOCUMENT || kind == SO_BREAK_SECTION) {
        // The end of the document outranks a section end seen in the same call.
        if (r->end_break != SO_BREAK_DOCUMENT) r->end_break = kind;
    }
    const bool boundary = kind == SO_BREAK_OBJECT_PATH || kind == SO_BREAK_OBJECT_TEXT;
    // Just the two object boundaries can answer 1; a sink that stops in the middle of a section
    // break gets 0 here and is asked again at the next boundary. With yield_at_objects set,
    // Stopped is not consulted.
    return boundary && (r->yield_at_objects || r->sink()->Stopped()) ? 1 : 0;
}

int32_t DeclareSectionType(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser) {
    To(u1)->SectionType(a, b, c);
    return 0;
}

// Each report reaches the sink, but fatal_code keeps the first: codes 5 and then 9 leave
// fatal_code 5 and fatal_count 2.
int32_t ReportFatal(int32_t code, VwUser u1, VwUser) {
    OutputRoutines* r = Self(u1);
    r->sink()->Fatal(code);
    if (r->fatal_count++ == 0) r->fatal_code = code;
    return 0;
}

int32_t SelectFontById(uint32_t font, VwUser u1, VwUser) {
    To(u1)->SelectFontById(font);
    return 0;
}

// The cast leaves a null record null, so the sink method has to expect one if the filter can send
// it. The same goes for the other routines that pass a record.
int32_t SelectFontByRecord(uint32_t flags, const void* record, VwUser u1, VwUser) {
    To(u1)->SelectFontByRecord(flags, static_cast<const FontRecord*>(record));
    return 0;
}

int32_t DeclareFont(uint32_t font, uint32_t flags, const void* record, VwUser u1, VwUser) {
    To(u1)->DeclareFont(font, flags, static_cast<const FontRecord*>(record));
    return 0;
}

int32_t DeclarePageGeometry(const void* record, VwUser u1, VwUser) {
    To(u1)->PageGeometry(static_cast<const PageGeometryRecord*>(record));
    return 0;
}

// Item, size and bytes go on undecoded; the base Sink splits them into typed calls by item.
int32_t EmitGraphicObject(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser) {
    To(u1)->GraphicObject(item, size, data);
    return 0;
}

int32_t SetGraphicAttribute(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser) {
    To(u1)->GraphicAttribute(item, size, data);
    return 0;
}

int32_t EmitEmbeddedObject(const void* record, VwUser u1, VwUser) {
    To(u1)->EmbeddedObject(static_cast<const EmbeddedObjectRecord*>(record));
    return 0;
}

int32_t BeginTag(uint32_t tag, int32_t index, const void* record, VwUser u1, VwUser) {
    To(u1)->BeginTag(tag, index, record);
    return 0;
}

int32_t EndTag(uint32_t tag, int32_t index, VwUser u1, VwUser) {
    To(u1)->EndTag(tag, index);
    return 0;
}

int32_t EmitFrame(uint32_t arg, int32_t index, const void* record, VwUser u1, VwUser) {
    To(u1)->Frame(arg, index, static_cast<const FrameRecord*>(record));
    return 0;
}

int32_t SetTextColor(uint32_t arg, uint32_t color, VwUser u1, VwUser) {
    To(u1)->TextColor(arg, color);
    return 0;
}

int32_t SelectCharSet(uint32_t charset, VwUser u1, VwUser) {
    To(u1)->SelectCharSet(charset);
    return 0;
}

// The id is written back to the filter before the sink is called, and the sink gets the same
// number, so later uses of the brush can be matched to this record. A null `brush` still uses up
// an id.
int32_t CreateBrush(const void* record, uint32_t* brush, VwUser u1, VwUser) {
    OutputRoutines* r = Self(u1);
    uint32_t id = r->next_brush++;
    if (brush) *brush = id;
    r->sink()->CreateBrush(static_cast<const GradientBrushRecord*>(record), id);
    return 0;
}

// The sink is told the number as well, since it has no other way to learn what the filter was
// given.
int32_t ObtainObjectId(uint32_t* object_id, VwUser u1, VwUser) {
    OutputRoutines* r = Self(u1);
    uint32_t id = r->next_object_id++;
    if (object_id) *object_id = id;
    r->sink()->ObjectId(id);
    return 0;
}

int32_t SetTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2, VwUser u1, VwUser) {
    To(u1)->TaggedValue(group, item, v1, v2);
    return 0;
}

int32_t SetSectionCharSet(uint32_t charset, uint32_t a, uint32_t b, VwUser u1, VwUser) {
    To(u1)->SectionCharSet(charset, a, b);
    return 0;
}

// The filter learns the id from the return value, so this result must stay the number given to the
// sink. An id is used up for each call, whatever the pairs and count are.
int32_t DeclareFontWidths(const void* pairs, uint32_t count, uint32_t default_width, VwUser u1,
                          VwUser) {
    OutputRoutines* r = Self(u1);
    uint32_t id = r->next_widths_id++;
    r->sink()->FontWidths(static_cast<const WidthPair*>(pairs), count, default_width, id);
    return static_cast<int32_t>(id);
}

// Through void (*)(void), the generic routine type, which any routine may be
// cast to and from.
template <typename Fn>
SORtn AsRtn(Fn fn) {
    // After the cast nothing ties a routine to its id but the table in Install, so parameters and
    // id must be matched by hand.
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

void OutputRoutines::Install(PdfProc* proc, VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user) {
    const std::pair<int32_t, SORtn> routines[] = {
        {SO_EMIT_CHAR, AsRtn(&EmitChar)},
        {SO_EMIT_SPECIAL_CHAR, AsRtn(&EmitSpecialChar)},
        {SO_EMIT_BREAK, AsRtn(&EmitBreak)},
        {SO_DECLARE_SECTION_TYPE, AsRtn(&DeclareSectionType)},
        {SO_REPORT_FATAL, AsRtn(&ReportFatal)},
        {SO_SELECT_FONT_BY_ID, AsRtn(&SelectFontById)},
        {SO_SELECT_FONT_BY_RECORD, AsRtn(&SelectFontByRecord)},
        {SO_DECLARE_FONT, AsRtn(&DeclareFont)},
        {SO_DECLARE_PAGE_GEOMETRY, AsRtn(&DeclarePageGeometry)},
        {SO_EMIT_GRAPHIC_OBJECT, AsRtn(&EmitGraphicObject)},
        {SO_SET_GRAPHIC_ATTRIBUTE, AsRtn(&SetGraphicAttribute)},
        {SO_EMIT_EMBEDDED_OBJECT, AsRtn(&EmitEmbeddedObject)},
        {SO_BEGIN_TAG, AsRtn(&BeginTag)},
        {SO_END_TAG, AsRtn(&EndTag)},
        {SO_EMIT_FRAME, AsRtn(&EmitFrame)},
        {SO_SET_TEXT_COLOR, AsRtn(&SetTextColor)},
        {SO_SELECT_CHAR_SET, AsRtn(&SelectCharSet)},
        {SO_CREATE_BRUSH, AsRtn(&CreateBrush)},
        {SO_OBTAIN_OBJECT_ID, AsRtn(&ObtainObjectId)},
        {SO_SET_TAGGED_VALUE, AsRtn(&SetTaggedValue)},
        {SO_SET_SECTION_CHAR_SET, AsRtn(&SetSectionCharSet)},
        {SO_DECLARE_FONT_WIDTHS, AsRtn(&DeclareFontWidths)},
    };
    // Breaks and fatal reports are set even if the sink wants neither, because end_break, the
    // fatal fields and the stop answer depend on them. For other ids Wants is asked once, here; a
    // sink that changes its mind later needs another Install. An id left out also means its side
    // effects do not happen: without the brush routine, next_brush never advances.
    for (const auto& [id, rtn] : routines)
        if (id == SO_EMIT_BREAK || id == SO_REPORT_FATAL || sink_->Wants(id))
            set_so_rtn(id, rtn, proc);
    // The filter keeps this address, so the object must outlive the calls; its copy operations are
    // deleted, and the sink it points to is not owned and must live as long.
    set_user(reinterpret_cast<VwUser>(this), 0, proc);
}

}  // namespace kord
