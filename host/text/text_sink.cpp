#include "host/text/text_sink.h"

#include <utility>

namespace kord {

TextSink::TextSink(Output output, std::function<void(const std::string&)> warn)
    : output_(std::move(output)), decoder_(std::move(warn)), assembler_(&decoder_) {}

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
    TextSink sink([text](std::string_view page) { text->append(page); });
    return Drive(file, TextOptions(options), sink);
}

DriveResult ExtractTextFile(const std::string& path, const DriveOptions& options,
                            std::string* text) {
    text->clear();
    TextSink sink([text](std::string_view page) { text->append(page); });
    return DriveFile(path, TextOptions(options), sink);
}

}  // namespace kord
