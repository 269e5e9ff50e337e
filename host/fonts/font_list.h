// The fonts of a document as a sink: every font record the filter builds, in
// the order it builds them, with the page it was first seen on, whether the
// font carries its glyph program and the font id it was declared under.
#ifndef HOST_FONTS_FONT_LIST_H
#define HOST_FONTS_FONT_LIST_H

#include <cstdint>
#include <functional>
#include <utility>

#include "host/driver/driver.h"
#include "host/sink/sink.h"

namespace kord {

struct FontRow {
    int page = 0;  // 1-based section the font was first seen on
    FontRecord record{};
    bool embedded = false;  // a font program (or Type 3 glyph procedures) in the file
    long font_id = -1;      // declared font id, -1 when not declared
};

class FontListSink : public Sink {
  public:
    using Output = std::function<void(const FontRow& row)>;
    explicit FontListSink(Output output) : output_(std::move(output)) {}

    void Opened(Document& doc, int32_t status, const VwOpenRecord& record) override;
    void Closed() override { doc_ = nullptr; }
    void SectionType(uint32_t a, uint32_t b, uint32_t c) override;
    void PageGeometry(const PageGeometryRecord* record) override;
    void Break(uint32_t kind, uint32_t arg) override;

  private:
    // New font records are taken when the host hears of the page geometry
    // (fonts are read just before it) or of a break.
    void TakeNew();

    Output output_;
    Document* doc_ = nullptr;
    int page_ = 0;
    uint32_t seen_ = 0;  // font records handed out
};

}  // namespace kord

#endif  // HOST_FONTS_FONT_LIST_H
