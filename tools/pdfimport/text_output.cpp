/*
 * Turns UTF-8 text into the bytes to print, piece by piece. Convert first drops form feeds and
 * swaps line ends while the text is still UTF-8, then Encode runs the result through iconv if the
 * constructor opened a descriptor. A character split between two pieces is carried over in
 * pending_, so one object must see the pieces of a text in order.
 */
#include "tools/pdfimport/text_output.h"

#include <strings.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <utility>

namespace pdfimport {

std::string IconvName(const std::string& encoding) {
    if (strcasecmp(encoding.c_str(), "Latin1") == 0) return "ISO-8859-1//TRANSLIT";
    if (strcasecmp(encoding.c_str(), "ASCII7") == 0) return "ASCII//TRANSLIT";
    return encoding + "//TRANSLIT";
}

void PrepareTransliteration() {
    // iconv transliterates by the character type of the locale: the
    // environment's, else C.UTF-8 (the C locale has no transliterations).
    const char* ctype = std::setlocale(LC_CTYPE, "");
    // A null result means the environment names a locale that is not installed.
    if (!ctype || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

TextOutput::TextOutput(const std::string& encoding, std::string eol, bool page_breaks)
    : eol_(std::move(eol)), page_breaks_(page_breaks) {
    if (encoding.empty() || strcasecmp(encoding.c_str(), "UTF-8") == 0 ||
        strcasecmp(encoding.c_str(), "UTF8") == 0)
        return;
    cd_ = iconv_open(IconvName(encoding).c_str(), "UTF-8");
    cd_open_ = cd_ != reinterpret_cast<iconv_t>(-1);
    ok_ = cd_open_;
}

TextOutput::~TextOutput() {
    if (cd_open_) iconv_close(cd_);
}

std::string TextOutput::Convert(std::string_view text) {
    if (plain()) return std::string(text);
    std::string utf8 = std::move(pending_);
    pending_.clear();
    utf8.reserve(utf8.size() + text.size());
    // Comparing bytes is enough: in UTF-8 no byte of a multibyte character is below 0x80.
    for (char c : text) {
        if (c == '\f' && !page_breaks_) continue;
        if (c == '\n')
            utf8 += eol_;
        else
            utf8 += c;
    }
    if (!cd_open_) return utf8;
    return Encode(utf8);
}

std::string TextOutput::Encode(std::string_view utf8) {
    std::string out;
    char buf[4096];
    char* in = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        char* to = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd_, &in, &left, &to, &room);
        out.append(buf, static_cast<size_t>(to - buf));
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer is full; iconv has advanced in and left, so the next round resumes there.
        if (errno == E2BIG) continue;
        if (errno == EINVAL) {
            // A character cut at the end: the rest comes with the next piece.
            pending_.assign(in, left);
            break;
        }
        // A character the encoding cannot hold, even transliterated.
        out += '?';
        ++in;
        --left;
        // Skip the continuation bytes too, so E2 82 AC gives one '?' and not three.
        while (left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --left;
        }
    }
    return out;
}

}  // namespace pdfimport
