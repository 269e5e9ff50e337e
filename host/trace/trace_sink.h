// The trace: every output call and entry-point result as one line of the
// host trace format (JSON), handed to an output as it comes, and the images
// announced for the embedded-object stream read back with the digest of
// their decoded data.
#ifndef HOST_TRACE_TRACE_SINK_H
#define HOST_TRACE_TRACE_SINK_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/sink/output_routines.h"
#include "host/sink/sink.h"
#include "host/trace/json.h"

namespace kord {

class TraceSink : public Sink {
  public:
    using Output = std::function<void(std::string&& line)>;
    explicit TraceSink(Output output) : output_(std::move(output)) {}

    // Images announced through the embedded-object stream are read back
    // between calls (`--no-images` clears it).
    bool read_images = true;

    // Writes a line of the host's own.
    void Line(std::string line) { output_(std::move(line)); }
    // The images announced and not yet read back, as (object type, index).
    const std::vector<std::pair<int32_t, int32_t>>& pending_images() const { return pending_; }

    void Opened(Document& doc, int32_t status, const VwOpenRecord& record) override;
    void EntryDone(Entry entry, int32_t status, bool has_status) override;
    void BetweenCalls(Document& doc) override;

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

    // Reads image `index` of `object_type` back, with a line per call into
    // the filter and one with the decoded data's size and SHA-256.
    void ReadImage(Document& doc, int32_t object_type, int32_t index);

  private:
    Output output_;
    std::vector<std::pair<int32_t, int32_t>> pending_;
};

// The trace routines installed straight on a PdfProc, every line kept: for
// tests that call the filter's entry points themselves.
class Recorder {
  public:
    Recorder() : trace_([this](std::string&& l) { lines_.push_back(std::move(l)); }) {}
    void Install(PdfProc* proc, VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user) {
        routines_.Install(proc, set_so_rtn, set_user);
    }
    const std::vector<std::string>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    TraceSink& trace() { return trace_; }
    OutputRoutines& routines() { return routines_; }

  private:
    std::vector<std::string> lines_;
    TraceSink trace_;
    OutputRoutines routines_{&trace_};
};

}  // namespace kord

#endif  // HOST_TRACE_TRACE_SINK_H
