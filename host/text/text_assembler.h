// Running text from the filter's text calls: characters in the selected
// character set become UTF-8, word gaps spaces, line breaks newlines,
// paragraph ends empty lines, and every page ends in a form feed.
#ifndef HOST_TEXT_TEXT_ASSEMBLER_H
#define HOST_TEXT_TEXT_ASSEMBLER_H

#include <cstdint>
#include <string>

#include "host/text/charset_decoder.h"

namespace kord {

class TextAssembler {
  public:
    explicit TextAssembler(CharsetDecoder* decoder) : decoder_(decoder) {}

    void SelectCharSet(uint32_t charset);
    void Char(uint32_t code);
    void SpecialChar(uint32_t kind);
    void Break(uint32_t kind);
    // Ends the text of a document that stopped before its last page ended
    // with a newline.
    void Finish();

    std::string& text() { return text_; }

  private:
    void Put(uint32_t cp);
    void FlushSurrogate();
    bool EndsInWhiteSpace() const;
    void EndLine();

    CharsetDecoder* decoder_;
    uint32_t charset_ = PDF_CHARSET_WIN_ANSI;
    uint32_t high_surrogate_ = 0;  // a UTF-16 high surrogate waiting for its pair
    std::string text_;
};

}  // namespace kord

#endif
