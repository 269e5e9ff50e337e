// Running text from the filter's text calls: characters in the selected
// character set become UTF-8, word gaps spaces, line breaks newlines,
// paragraph ends empty lines, and every page ends in a form feed. With the accents
// extension a combining mark is composed with the character before it
// (NFC); with the right-to-left extension each line holding right-to-left
// text is put in logical order from the places of its text runs; with the
// hyphens extension a word broken at a line-end hyphen is joined again.
#ifndef HOST_TEXT_TEXT_ASSEMBLER_H
#define HOST_TEXT_TEXT_ASSEMBLER_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/text/charset_decoder.h"

namespace kord {

class TextAssembler {
  public:
    // extensions: the VW_OPEN_EXT_* bits the text was read with.
    explicit TextAssembler(CharsetDecoder* decoder, uint32_t extensions = 0);

    void SelectCharSet(uint32_t charset);
    void Char(uint32_t code);
    void SpecialChar(uint32_t kind);
    void Break(uint32_t kind);
    // A text run begins at x (page units) on the current line.
    void RunAt(int32_t x);
    // Ends the text of a document that stopped before its last page ended
    // with a newline.
    void Finish();

    std::string& text() { return text_; }

  private:
    void Put(uint32_t cp);
    void FlushSurrogate();
    bool EndsInWhiteSpace() const;
    void EndLine();
    // Everything that ends a line comes here first.
    void LineEnds();
    void ReorderLine();
    // After a line break: notes a line that ended in a hyphen after a letter.
    void NoteHyphen();

    CharsetDecoder* decoder_;
    uint32_t charset_ = PDF_CHARSET_WIN_ANSI;
    uint32_t high_surrogate_ = 0;  // a UTF-16 high surrogate waiting for its pair
    bool compose_ = false;
    bool bidi_ = false;
    bool join_hyphens_ = false;
    // A line that ended in a word's hyphen: where the hyphen begins, and the
    // end of the text after its line break (0: none). The next character
    // joins the word again when it comes right there and is a lower-case
    // letter.
    size_t hyphen_at_ = 0;
    size_t hyphen_end_ = 0;
    // The last code point put, and where its bytes begin (0: none).
    uint32_t last_cp_ = 0;
    size_t last_pos_ = 0;
    // The current line: where it begins, and its runs (byte offset, x).
    struct Run {
        size_t offset;
        int32_t x;
    };
    size_t line_start_ = 0;
    std::vector<Run> runs_;
    std::string text_;
};

}  // namespace kord

#endif
