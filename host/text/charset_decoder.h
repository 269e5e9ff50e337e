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

namespace kord {

// Character-set ids the filter selects.
enum : uint32_t {
    kCharsetIdentity = 0x00000000u,
    kCharsetStandard = 0x00020100u,  // StandardEncoding, MacRoman, MacExpert codes
    kCharsetDefault = 0x00030100u,
    kCharsetWinAnsi = 0x14E40100u,
    kCharsetUtf16 = 0x14B00000u,
    kCharsetShiftJis = 0x13A40000u,
    kCharsetBig5 = 0x13B60000u,
    kCharsetCnsEuc = 0x0F070000u,
    kCharsetGbEuc = 0x13A80000u,
    kCharsetGbPcEuc = 0x0F050000u,
    kCharsetKorean = 0x13B50000u,
    kCharsetJapan1 = 0x17D10000u,
    kCharsetJapan1V = 0x17D20000u,
    kCharsetGb1 = 0x17D40000u,
    kCharsetCns1 = 0x17D50000u,
    kCharsetCns1V = 0x17D60000u,
    kCharsetKorea1 = 0x17D70000u,
    kCharsetSymbol = 0x20000100u,
    kCharsetDingbats = 0x20040100u,
};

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
