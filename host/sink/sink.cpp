// The typed calls of the raw graphic items and tagged values, and the tee.
#include "host/sink/sink.h"

#include <cstring>

namespace kord {

namespace {

// The record of an item, when the data holds all of it.
template <typename Record>
bool Take(uint32_t size, const void* data, Record* out) {
    // More bytes than the record needs are accepted and the rest ignored; fewer leave `out`
    // untouched, so the caller must not use it after false. Copying means the data needs no
    // particular alignment.
    if (data == nullptr || size < sizeof(Record)) return false;
    std::memcpy(out, data, sizeof(Record));
    return true;
}

}  // namespace

// Splits a raw item into one typed call. A typed case returns, while an unknown item or one whose
// data is missing or too short breaks out of the switch to OtherGraphicObject, so each call ends
// in exactly one method and no half-filled record is passed on.
void Sink::GraphicObject(uint32_t item, uint32_t size, const void* data) {
    switch (item) {
        case PDF_OBJ_GROUP: {
            PathGroupHeader h;
            if (!Take(size, data, &h)) break;
            PathBegin(h);
            return;
        }
        case PDF_OBJ_RUN: {
            PathRunHeader h;
            if (!Take(size, data, &h)) break;
            RunBegin(h);
            return;
        }
        case PDF_OBJ_POINTS:
            // No pointer with size 0 is a valid empty run and is passed on as zero points; no
            // pointer with a nonzero size goes to the fallback.
            if (data == nullptr && size != 0) break;
            // The division drops an incomplete last point: room for two and a half points gives a
            // count of 2. The points are handed on in place, so a sink that needs them later must
            // copy them.
            RunPoints(static_cast<const PathPoint*>(data), size / sizeof(PathPoint));
            return;
        case PDF_OBJ_RUN_END:
            RunEnd();
            return;
        case PDF_OBJ_RUN_CLOSED:
            RunClosed();
            return;
        case PDF_OBJ_GROUP_END:
            PathEnd();
            return;
        case PDF_OBJ_PAINT: {
            uint32_t mode;
            if (!Take(size, data, &mode)) break;
            Paint(mode);
            return;
        }
        case PDF_OBJ_TEXT_AT_POINT: {
            TextAtPointRecord r;
            if (!Take(size, data, &r)) break;
            TextAtPoint(r);
            return;
        }
        case PDF_OBJ_CHAR_BOX: {
            CharacterBoxRecord r;
            if (!Take(size, data, &r)) break;
            CharacterBox(r);
            return;
        }
        case PDF_OBJ_CHAR_BOX_MARK:
            CharacterBoxMark();
            return;
        default:
            break;
    }
    OtherGraphicObject(item, size, data);
}

// Works like GraphicObject, with OtherGraphicAttribute as the fallback; the transform list is the
// one item here of variable length.
void Sink::GraphicAttribute(uint32_t item, uint32_t size, const void* data) {
    switch (item) {
        case PDF_ATTR_TRANSFORM: {
            TransformList list;
            if (data == nullptr || size < sizeof list.count) break;
            // Just the count of the local list is filled; its entries stay unset and must not be
            // read. The real entries are reached through the pointer into the data below.
            std::memcpy(&list.count, data, sizeof list.count);
            const auto* entries = reinterpret_cast<const TransformEntry*>(
                static_cast<const uint8_t*>(data) + offsetof(TransformList, entries));
            // The number of whole entries that the bytes after the header can hold. The smaller of
            // this and the stated count is passed on, so a sink never reads past the data: a count
            // of 5 with room for 3 gives 3, and a count of 2 with room for 3 gives 2.
            const uint32_t fit = (size - offsetof(TransformList, entries)) / sizeof(TransformEntry);
            Transform(entries, list.count < fit ? list.count : fit);
            return;
        }
        case PDF_ATTR_PEN: {
            PenRecord r;
            if (!Take(size, data, &r)) break;
            Pen(r);
            return;
        }
        case PDF_ATTR_BRUSH: {
            BrushRecord r;
            if (!Take(size, data, &r)) break;
            Brush(r);
            return;
        }
        case PDF_ATTR_FILL_RULE: {
            uint32_t rule;
            if (!Take(size, data, &rule)) break;
            FillRule(rule);
            return;
        }
        case PDF_ATTR_CLIP_MODE: {
            uint32_t mode;
            if (!Take(size, data, &mode)) break;
            ClipMode(mode);
            return;
        }
        case PDF_ATTR_CLIP_SELECT: {
            ClipSelectRecord r;
            if (!Take(size, data, &r)) break;
            ClipSelect(r);
            return;
        }
        case PDF_ATTR_LABEL_BEGIN:
            LabelBegin();
            return;
        case PDF_ATTR_LABEL_END:
            LabelEnd();
            return;
        default:
            break;
    }
    OtherGraphicAttribute(item, size, data);
}

// What the numbers mean depends on the group. For a font size the item itself is the value and v1
// and v2 are dropped; for an attribute the item names it and any nonzero v1 turns it on; for image
// data the item chooses how v1 and v2 are read.
void Sink::TaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) {
    switch (group) {
        case PDF_GROUP_FONT_SIZE:
            FontSize(item);
            return;
        case PDF_GROUP_ATTRIBUTE:
            TextAttribute(item, v1 != 0);
            return;
        case PDF_GROUP_IMAGE_DATA:
            if (item == PDF_IMAGE_DATA_FROM_FILE) {
                // The values travel as signed words but are unsigned here, so -1 arrives as
                // 4294967295.
                ImageFromFile(static_cast<uint32_t>(v1), static_cast<uint32_t>(v2));
                return;
            }
            if (item == PDF_IMAGE_DATA_FIRST_FILTER) {
                ImageFirstFilter(v1);
                return;
            }
            if (item == PDF_IMAGE_DATA_THROUGH_STREAM) {
                ImageThroughStream(v1, v2);
                return;
            }
            // An image-data item other than the three above goes to OtherTaggedValue with all four
            // numbers, like an unknown group.
            break;
        default:
            break;
    }
    OtherTaggedValue(group, item, v1, v2);
}

// ---- TeeSink -----------------------------------------------------------------

void TeeSink::Opened(Document& doc, int32_t status, const VwOpenRecord& record) {
    // Sinks are called in list order, here and in the methods below, and all receive the same
    // document, status and record. The pointers in the list are used without a check, so none may
    // be null.
    for (Sink* s : sinks_) s->Opened(doc, status, record);
}
void TeeSink::EntryDone(Entry entry, int32_t status, bool has_status) {
    for (Sink* s : sinks_) s->EntryDone(entry, status, has_status);
}
void TeeSink::BetweenCalls(Document& doc) {
    for (Sink* s : sinks_) s->BetweenCalls(doc);
}
void TeeSink::Closed() {
    for (Sink* s : sinks_) s->Closed();
}
// One interested sink is enough, since the filter holds one routine per id. A child can therefore
// receive calls for ids it does not want itself and must tolerate them. An empty tee wants
// nothing.
bool TeeSink::Wants(int32_t id) const {
    for (const Sink* s : sinks_)
        if (s->Wants(id)) return true;
    return false;
}
// One stopped child makes the whole tee report stopped, so the other children lose the rest of the
// output too.
bool TeeSink::Stopped() const {
    for (const Sink* s : sinks_)
        if (s->Stopped()) return true;
    return false;
}
void TeeSink::Char(uint32_t code) {
    for (Sink* s : sinks_) s->Char(code);
}
void TeeSink::SpecialChar(uint32_t kind) {
    for (Sink* s : sinks_) s->SpecialChar(kind);
}
void TeeSink::Break(uint32_t kind, uint32_t arg) {
    for (Sink* s : sinks_) s->Break(kind, arg);
}
void TeeSink::SelectCharSet(uint32_t charset) {
    for (Sink* s : sinks_) s->SelectCharSet(charset);
}
void TeeSink::TextColor(uint32_t arg, uint32_t color) {
    for (Sink* s : sinks_) s->TextColor(arg, color);
}
void TeeSink::SectionType(uint32_t a, uint32_t b, uint32_t c) {
    for (Sink* s : sinks_) s->SectionType(a, b, c);
}
void TeeSink::SectionCharSet(uint32_t charset, uint32_t a, uint32_t b) {
    for (Sink* s : sinks_) s->SectionCharSet(charset, a, b);
}
void TeeSink::PageGeometry(const PageGeometryRecord* record) {
    for (Sink* s : sinks_) s->PageGeometry(record);
}
void TeeSink::Fatal(int32_t code) {
    for (Sink* s : sinks_) s->Fatal(code);
}
void TeeSink::SelectFontById(uint32_t font) {
    for (Sink* s : sinks_) s->SelectFontById(font);
}
void TeeSink::SelectFontByRecord(uint32_t flags, const FontRecord* record) {
    for (Sink* s : sinks_) s->SelectFontByRecord(flags, record);
}
void TeeSink::DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) {
    for (Sink* s : sinks_) s->DeclareFont(font, flags, record);
}
// The children share one pointer to the pairs and one id, so a child that keeps the table has to
// make its own copy.
void TeeSink::FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                         uint32_t widths_id) {
    for (Sink* s : sinks_) s->FontWidths(pairs, count, default_width, widths_id);
}
// Forwards the raw item, not the typed calls: each child then does its own splitting, or none if
// it overrides this method. The typed methods of the tee itself are not reached this way.
void TeeSink::GraphicObject(uint32_t item, uint32_t size, const void* data) {
    for (Sink* s : sinks_) s->GraphicObject(item, size, data);
}
void TeeSink::GraphicAttribute(uint32_t item, uint32_t size, const void* data) {
    for (Sink* s : sinks_) s->GraphicAttribute(item, size, data);
}
void TeeSink::BeginTag(uint32_t tag, int32_t index, const void* record) {
    for (Sink* s : sinks_) s->BeginTag(tag, index, record);
}
void TeeSink::EndTag(uint32_t tag, int32_t index) {
    for (Sink* s : sinks_) s->EndTag(tag, index);
}
// Passed on undecoded, as with graphic items, so each child chooses between the typed calls and
// the four raw numbers.
void TeeSink::TaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) {
    for (Sink* s : sinks_) s->TaggedValue(group, item, v1, v2);
}
// The number was assigned once, before the tee, so all children know the brush by the same id.
void TeeSink::CreateBrush(const GradientBrushRecord* record, uint32_t brush) {
    for (Sink* s : sinks_) s->CreateBrush(record, brush);
}
void TeeSink::ObjectId(uint32_t object_id) {
    for (Sink* s : sinks_) s->ObjectId(object_id);
}
void TeeSink::EmbeddedObject(const EmbeddedObjectRecord* record) {
    for (Sink* s : sinks_) s->EmbeddedObject(record);
}
void TeeSink::Frame(uint32_t arg, int32_t index, const FrameRecord* record) {
    for (Sink* s : sinks_) s->Frame(arg, index, record);
}

}  // namespace kord
