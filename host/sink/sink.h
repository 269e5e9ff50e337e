// What a host does with the filter's output, as typed calls: the driver turns
// every output routine the filter calls into one call of a Sink, and tells
// it of the document's open, its entry-point results and the points between
// calls into the filter where images can be read back. A trace, the text,
// the SVG pages, the image files and the font listing are each a sink; a
// TeeSink hands the same calls to several.
//
// The graphic objects and attributes and the tagged values arrive raw
// (item, size, record) first; the base class decodes them into the typed
// calls below, so a sink overrides whichever level it needs. Records passed
// by pointer live only during the call.
#ifndef HOST_SINK_SINK_H
#define HOST_SINK_SINK_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"

namespace kord {

class Document;

// Entry points whose result the driver reports.
enum class Entry {
    kSection,   // VwStreamSection
    kRead,      // VwStreamRead
    kClose,     // VwStreamClose
    kRestored,  // the saved position was put back (no call, no status)
};

class Sink {
  public:
    virtual ~Sink() = default;

    // ---- The driver's calls ----------------------------------------------
    // After VwStreamOpen, whatever its status: the open record as the filter
    // left it. `doc` stays valid until Closed.
    virtual void Opened(Document& doc, int32_t status, const VwOpenRecord& record) {
        (void)doc, (void)status, (void)record;
    }
    // After an entry point returned (or was abandoned: `status` is then the
    // bail-out's code); `has_status` is false for VwStreamClose unless it
    // was abandoned.
    virtual void EntryDone(Entry entry, int32_t status, bool has_status) {
        (void)entry, (void)status, (void)has_status;
    }
    // Between calls into the filter, after each section and read call: the
    // images announced in it can be read back through `doc`.
    virtual void BetweenCalls(Document& doc) { (void)doc; }
    // After VwStreamClose: the document is gone.
    virtual void Closed() {}
    // The output routines the sink needs (SO_* ids); the driver installs the
    // union over its sinks, with the break and fatal-report routines always.
    virtual bool Wants(int32_t id) const {
        (void)id;
        return true;
    }
    // True once the sink wants no more: the driver answers the next object
    // boundary with a stop and reads no further.
    virtual bool Stopped() const { return false; }

    // ---- Text ------------------------------------------------------------
    virtual void Char(uint32_t code) { (void)code; }
    virtual void SpecialChar(uint32_t kind) { (void)kind; }                     // SO_CHAR_*
    virtual void Break(uint32_t kind, uint32_t arg) { (void)kind, (void)arg; }  // SO_BREAK_*
    virtual void SelectCharSet(uint32_t charset) { (void)charset; }             // PDF_CHARSET_*
    virtual void TextColor(uint32_t arg, uint32_t color) { (void)arg, (void)color; }

    // ---- Sections and errors ---------------------------------------------
    virtual void SectionType(uint32_t a, uint32_t b, uint32_t c) { (void)a, (void)b, (void)c; }
    virtual void SectionCharSet(uint32_t charset, uint32_t a, uint32_t b) {
        (void)charset, (void)a, (void)b;
    }
    virtual void PageGeometry(const PageGeometryRecord* record) { (void)record; }
    virtual void Fatal(int32_t code) { (void)code; }

    // ---- Fonts -------------------------------------------------------------
    virtual void SelectFontById(uint32_t font) { (void)font; }
    virtual void SelectFontByRecord(uint32_t flags, const FontRecord* record) {
        (void)flags, (void)record;
    }
    virtual void DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) {
        (void)font, (void)flags, (void)record;
    }
    // `widths_id` is the id the host handed back for the table.
    virtual void FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                            uint32_t widths_id) {
        (void)pairs, (void)count, (void)default_width, (void)widths_id;
    }

    // ---- Graphic objects and attributes, raw -----------------------------
    // The defaults decode the items of vw_records.h into the typed calls;
    // other items, and records shorter than their item's, go to Other*.
    virtual void GraphicObject(uint32_t item, uint32_t size, const void* data);
    virtual void GraphicAttribute(uint32_t item, uint32_t size, const void* data);

    // ---- Paths (graphic objects) -----------------------------------------
    virtual void PathBegin(const PathGroupHeader& header) { (void)header; }
    virtual void RunBegin(const PathRunHeader& header) { (void)header; }
    virtual void RunPoints(const PathPoint* points, size_t count) { (void)points, (void)count; }
    virtual void RunEnd() {}
    virtual void RunClosed() {}
    virtual void PathEnd() {}
    virtual void Paint(uint32_t mode) { (void)mode; }  // PDF_PAINT_*
    virtual void TextAtPoint(const TextAtPointRecord& point) { (void)point; }
    virtual void CharacterBox(const CharacterBoxRecord& box) { (void)box; }
    virtual void CharacterBoxMark() {}
    virtual void OtherGraphicObject(uint32_t item, uint32_t size, const void* data) {
        (void)item, (void)size, (void)data;
    }

    // ---- Drawing state (graphic attributes) -------------------------------
    // The entries that fit in the record, at most its count.
    virtual void Transform(const TransformEntry* entries, uint32_t count) {
        (void)entries, (void)count;
    }
    virtual void Pen(const PenRecord& pen) { (void)pen; }
    virtual void Brush(const BrushRecord& brush) { (void)brush; }
    virtual void FillRule(uint32_t rule) { (void)rule; }  // PDF_FILL_*
    virtual void ClipMode(uint32_t mode) { (void)mode; }  // PDF_CLIP_*
    virtual void ClipSelect(const ClipSelectRecord& select) { (void)select; }
    virtual void LabelBegin() {}
    virtual void LabelEnd() {}
    virtual void OtherGraphicAttribute(uint32_t item, uint32_t size, const void* data) {
        (void)item, (void)size, (void)data;
    }

    // ---- Tags and tagged values ------------------------------------------
    virtual void BeginTag(uint32_t tag, int32_t index, const void* record) {
        (void)tag, (void)index, (void)record;
    }
    virtual void EndTag(uint32_t tag, int32_t index) { (void)tag, (void)index; }
    // Raw; the default decodes the groups of vw_records.h.
    virtual void TaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2);
    virtual void FontSize(int32_t points) { (void)points; }
    virtual void TextAttribute(int32_t attribute, bool on) { (void)attribute, (void)on; }
    virtual void ImageFromFile(uint32_t offset, uint32_t length) { (void)offset, (void)length; }
    virtual void ImageFirstFilter(int32_t code) { (void)code; }
    virtual void ImageThroughStream(int32_t object_type, int32_t index) {
        (void)object_type, (void)index;
    }
    virtual void OtherTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) {
        (void)group, (void)item, (void)v1, (void)v2;
    }

    // ---- Brushes, objects and frames ---------------------------------------
    // `brush` and `object_id` are the ids the host handed back.
    virtual void CreateBrush(const GradientBrushRecord* record, uint32_t brush) {
        (void)record, (void)brush;
    }
    virtual void ObjectId(uint32_t object_id) { (void)object_id; }
    virtual void EmbeddedObject(const EmbeddedObjectRecord* record) { (void)record; }
    virtual void Frame(uint32_t arg, int32_t index, const FrameRecord* record) {
        (void)arg, (void)index, (void)record;
    }
};

// Hands every call to each of its sinks, in order; raw calls stay raw, so
// each sink decodes them at its own level.
class TeeSink : public Sink {
  public:
    TeeSink() = default;
    explicit TeeSink(std::vector<Sink*> sinks) : sinks_(std::move(sinks)) {}
    void Add(Sink* sink) { sinks_.push_back(sink); }

    void Opened(Document& doc, int32_t status, const VwOpenRecord& record) override;
    void EntryDone(Entry entry, int32_t status, bool has_status) override;
    void BetweenCalls(Document& doc) override;
    void Closed() override;
    bool Wants(int32_t id) const override;
    bool Stopped() const override;

    void Char(uint32_t code) override;
    void SpecialChar(uint32_t kind) override;
    void Break(uint32_t kind, uint32_t arg) override;
    void SelectCharSet(uint32_t charset) override;
    void TextColor(uint32_t arg, uint32_t color) override;
    void SectionType(uint32_t a, uint32_t b, uint32_t c) override;
    void SectionCharSet(uint32_t charset, uint32_t a, uint32_t b) override;
    void PageGeometry(const PageGeometryRecord* record) override;
    void Fatal(int32_t code) override;
    void SelectFontById(uint32_t font) override;
    void SelectFontByRecord(uint32_t flags, const FontRecord* record) override;
    void DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) override;
    void FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                    uint32_t widths_id) override;
    void GraphicObject(uint32_t item, uint32_t size, const void* data) override;
    void GraphicAttribute(uint32_t item, uint32_t size, const void* data) override;
    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    void TaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) override;
    void CreateBrush(const GradientBrushRecord* record, uint32_t brush) override;
    void ObjectId(uint32_t object_id) override;
    void EmbeddedObject(const EmbeddedObjectRecord* record) override;
    void Frame(uint32_t arg, int32_t index, const FrameRecord* record) override;

  private:
    std::vector<Sink*> sinks_;
};

}  // namespace kord

#endif  // HOST_SINK_SINK_H
