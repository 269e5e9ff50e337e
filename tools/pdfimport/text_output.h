// What `text` does to the UTF-8 of a document before it is printed, as
// pdftotext's options have it: page breaks dropped (-nopgbrk), line ends
// changed (-eol), the characters converted to another encoding (-enc,
// through iconv).
#ifndef TOOLS_PDFIMPORT_TEXT_OUTPUT_H
#define TOOLS_PDFIMPORT_TEXT_OUTPUT_H

#include <iconv.h>

#include <string>
#include <string_view>

namespace pdfimport {

class TextOutput {
  public:
    // `encoding` empty or UTF-8: no conversion; Latin1 and ASCII7 are
    // pdftotext's names (ASCII7 transliterates), any other goes to iconv.
    TextOutput(const std::string& encoding, std::string eol, bool page_breaks);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // False when iconv knows no such encoding.
    bool ok() const { return ok_; }
    // Whether the text passes through unchanged.
    bool plain() const { return !cd_open_ && eol_ == "\n" && page_breaks_; }
    // The output of the next piece of UTF-8; a character cut at the end of
    // `text` waits for the next piece.
    std::string Convert(std::string_view text);

  private:
    std::string Encode(std::string_view utf8);

    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
    bool cd_open_ = false;
    bool ok_ = true;
    std::string eol_;
    bool page_breaks_;
    std::string pending_;  // the start of a character cut at a piece's end
};

// Sets the locale's character type that iconv's transliteration follows;
// called once, before any thread starts.
void PrepareTransliteration();

// The iconv name of a -enc name: Latin1 and ASCII7 as pdftotext has them.
std::string IconvName(const std::string& encoding);

}  // namespace pdfimport

#endif
