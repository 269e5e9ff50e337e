// The font listing: new records of the filter's font cache, read through its
// inspection items when the calls that follow their reading come.
#include "host/fonts/font_list.h"

namespace kord {

void FontListSink::Opened(Document& doc, int32_t status, const VwOpenRecord&) {
    if (status == 0 && !doc.stopped()) doc_ = &doc;
}

void FontListSink::SectionType(uint32_t, uint32_t, uint32_t) {
    ++page_;
}

void FontListSink::PageGeometry(const PageGeometryRecord*) {
    TakeNew();
}

void FontListSink::Break(uint32_t, uint32_t) {
    TakeNew();
}

void FontListSink::TakeNew() {
    if (doc_ == nullptr) return;
    for (;;) {
        VwFontInfo font{};
        font.index = seen_;
        if (!doc_->Inspect(VW_INFO_FONT, &font)) return;
        ++seen_;
        FontRow row;
        row.page = page_;
        row.record = font.record;
        row.embedded = font.embedded != 0;
        row.font_id = font.font_id != 0 ? static_cast<long>(font.font_id) : -1;
        output_(row);
    }
}

}  // namespace kord
