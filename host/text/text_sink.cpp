#include "host/text/text_sink.h"

#include <utility>

namespace kord {

TextSink::TextSink(Output output, std::function<void(const std::string&)> warn, uint32_t extensions)
    : output_(std::move(output)),
      extensions_(extensions & VW_OPEN_EXTENSIONS),
      decoder_(std::move(warn)),
      assembler_(&decoder_, extensions_) {}

bool TextSink::Wants(int32_t id) const {
    switch (id) {
        case SO_EMIT_CHAR:
        case SO_EMIT_SPECIAL_CHAR:
        case SO_EMIT_BREAK:
        case SO_SELECT_CHAR_SET:
        case SO_REPORT_FATAL:
        case SO_BEGIN_TAG:
        case SO_END_TAG:
            return true;
        // With the right-to-left extension the filter tells where each text
        // run begins, so that lines can be put in reading order.
        case SO_EMIT_GRAPHIC_OBJECT:
            return (extensions_ & VW_OPEN_EXT_RTL) != 0;
        default:
            return false;
    }
}

void TextSink::Char(uint32_t code) {
    if (in_property_ == 0) assembler_.Char(code);
}

void TextSink::SpecialChar(uint32_t kind) {
    assembler_.SpecialChar(kind);
}

void TextSink::Break(uint32_t kind, uint32_t) {
    assembler_.Break(kind);
    if (kind == SO_BREAK_SECTION || kind == SO_BREAK_DOCUMENT) Flush();
}

void TextSink::SelectCharSet(uint32_t charset) {
    if (in_property_ == 0) assembler_.SelectCharSet(charset);
}

void TextSink::BeginTag(uint32_t tag, int32_t, const void*) {
    if (tag == PDF_TAG_PROPERTY) in_property_++;
}

void TextSink::EndTag(uint32_t tag, int32_t) {
    if (tag == PDF_TAG_PROPERTY && in_property_ > 0) in_property_--;
}

void TextSink::TextAtPoint(const TextAtPointRecord& point) {
    if (in_property_ == 0) assembler_.RunAt(point.x);
}

void TextSink::Closed() {
    assembler_.Finish();
    Flush();
}

// Called after a page's form feed (or at the end): the assembler treats an
// empty text as it treats one ending in a form feed, so what it does next
// does not depend on the text handed out.
void TextSink::Flush() {
    std::string& text = assembler_.text();
    if (text.empty()) return;
    output_(text);
    text.clear();
}

DriveOptions TextOptions(const DriveOptions& base) {
    DriveOptions o;
    o.filter = base.filter;
    o.text_only = true;
    o.extensions = base.extensions;
    o.passwords = base.passwords;
    o.max_decoded = base.max_decoded;
    o.refuse_lzw = base.refuse_lzw;
    o.refuse_dct = base.refuse_dct;
    o.first_page = base.first_page;
    o.last_page = base.last_page;
    o.max_read_calls = base.max_read_calls;
    o.start_pages_after_range = false;
    o.progress = base.progress;
    return o;
}

DriveResult ExtractText(VwIo* file, const DriveOptions& options, std::string* text) {
    text->clear();
    TextSink sink([text](std::string_view page) { text->append(page); }, {}, options.extensions);
    return Drive(file, TextOptions(options), sink);
}

DriveResult ExtractTextFile(const std::string& path, const DriveOptions& options,
                            std::string* text) {
    text->clear();
    TextSink sink([text](std::string_view page) { text->append(page); }, {}, options.extensions);
    return DriveFile(path, TextOptions(options), sink);
}

}  // namespace kord
