#include "host/text/text_assembler.h"

#include "core/common/vw_host.h"

namespace kord {

void TextAssembler::SelectCharSet(uint32_t charset) {
    FlushSurrogate();
    charset_ = charset;
}

void TextAssembler::Put(uint32_t cp) {
    AppendUtf8(cp, &text_);
}

void TextAssembler::FlushSurrogate() {
    if (high_surrogate_ == 0) return;
    high_surrogate_ = 0;
    Put(kReplacement);
}

void TextAssembler::Char(uint32_t code) {
    uint32_t cp = decoder_->Decode(charset_, code);
    if (charset_ == PDF_CHARSET_UTF16) {
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            FlushSurrogate();
            high_surrogate_ = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (high_surrogate_ == 0) {
                Put(kReplacement);
                return;
            }
            cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
            high_surrogate_ = 0;
            Put(cp);
            return;
        }
    }
    FlushSurrogate();
    Put(cp);
}

bool TextAssembler::EndsInWhiteSpace() const {
    if (text_.empty()) return true;
    char c = text_.back();
    return c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
}

void TextAssembler::EndLine() {
    FlushSurrogate();
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\f') text_ += '\n';
}

void TextAssembler::SpecialChar(uint32_t kind) {
    if (kind == SO_CHAR_WORD_GAP) {
        FlushSurrogate();
        if (!EndsInWhiteSpace()) text_ += ' ';
    } else if (kind == SO_CHAR_LINE_BREAK || kind == SO_CHAR_HYPHEN_BREAK) {
        FlushSurrogate();
        text_ += '\n';
    }
}

void TextAssembler::Break(uint32_t kind) {
    if (kind == SO_BREAK_PARAGRAPH) {
        EndLine();
        // One empty line, however many paragraph ends meet.
        size_t n = text_.size();
        if (n > 0 && text_.back() == '\n' && (n < 2 || text_[n - 2] != '\n')) text_ += '\n';
    } else if (kind == SO_BREAK_SECTION || kind == SO_BREAK_DOCUMENT) {
        // Every page ends in a form feed, the last one too.
        EndLine();
        text_ += '\f';
    }
}

void TextAssembler::Finish() {
    FlushSurrogate();
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\f') text_ += '\n';
}

}  // namespace kord
