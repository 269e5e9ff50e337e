// Character codes of the filter's character sets as Unicode: single-byte
// code pages, UTF-16, the Asian multi-byte sets through the C library's
// converters, CID collections through their CID-to-Unicode tables, Symbol
// and ZapfDingbats through their standard glyph mappings.
#ifndef HOST_TEXT_CHARSET_DECODER_H
#define HOST_TEXT_CHARSET_DECODER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/vw_records.h"

namespace kord {

constexpr uint32_t kReplacement = 0xFFFD;

// Appends code point cp as UTF-8 (surrogates and values past U+10FFFF as
// U+FFFD).
void AppendUtf8(uint32_t cp, std::string* out);

// Where the CID-to-Unicode tables are: $KORD_CID_TO_UNICODE, else the
// directory Debian's poppler-data installs them to.
std::string CidToUnicodeDir();

class CharsetDecoder {
  public:
    // warn receives a message when a table the text needs is missing (once
    // per process).
    explicit CharsetDecoder(std::function<void(const std::string&)> warn = {});

    // The code point of one code of the character set; kReplacement when it
    // has none. UTF-16 code units come back as they are (surrogates
    // included): the caller pairs them.
    uint32_t Decode(uint32_t charset, uint32_t code);

  private:
    const std::vector<uint32_t>& SingleByte(uint32_t charset);
    uint32_t MultiByte(uint32_t charset, uint32_t code);
    const std::vector<uint32_t>* Collection(uint32_t charset);

    std::function<void(const std::string&)> warn_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> single_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> multi_;  // 65536 slots, lazily filled
    std::unordered_map<uint32_t, std::unique_ptr<std::vector<uint32_t>>> collections_;
    // The single-byte table used last (the map keeps its address).
    uint32_t last_charset_ = 0;
    const std::vector<uint32_t>* last_table_ = nullptr;
};

}  // namespace kord

#endif
