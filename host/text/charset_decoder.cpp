// Character codes to Unicode. Code pages and the Asian multi-byte sets go
// through iconv, one code at a time, and are remembered per code; the CID
// collections are read from their tables on first use.
#include "host/text/charset_decoder.h"

#include <iconv.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace kord {

namespace {

// Marks a multi-byte slot not looked up yet. It lies outside Unicode, so it can't be mistaken for
// a decoded character or for kReplacement, which is itself a remembered answer.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// The missing-table message is given once per process.
std::atomic<bool> g_warned{false};

// A zero entry means the code has no character; SingleByte turns it into kReplacement. The 16-bit
// entries limit this table to code points up to U+FFFF.
const uint16_t kSymbol[256] = {
#include "host/text/symbol_table.inc"
};

// ZapfDingbats codes: the Dingbats block follows the font's order, except
// where a glyph already had a code elsewhere in Unicode.
uint32_t Dingbat(uint32_t c) {
    // The exceptions must come before the ranges below, which would take some of them too: 0x25
    // would become U+2705 instead of U+260E.
    switch (c) {
        case 0x20:
            return 0x0020;
        case 0x25:
            return 0x260E;
        case 0x2A:
            return 0x261B;
        case 0x2B:
            return 0x261E;
        case 0x48:
            return 0x2605;
        case 0x6C:
            return 0x25CF;
        case 0x6E:
            return 0x25A0;
        case 0x73:
            return 0x25B2;
        case 0x74:
            return 0x25BC;
        case 0x75:
            return 0x25C6;
        case 0x77:
            return 0x25D7;
        case 0xA8:
            return 0x2663;
        case 0xA9:
            return 0x2666;
        case 0xAA:
            return 0x2665;
        case 0xAB:
            return 0x2660;
        case 0xD5:
            return 0x2192;
        case 0xD6:
            return 0x2194;
        case 0xD7:
            return 0x2195;
        // Listed because the last range would otherwise give it U+27B0.
        case 0xF0:
            return kReplacement;
        default:
            break;
    }
    // Each range keeps the distance from its first code: 0x21 gives U+2701 and 0x7E gives U+275E.
    // Codes in no range, such as 0x7F and 0xFF, end as kReplacement.
    if (c >= 0x21 && c <= 0x7E) return 0x2700 + (c - 0x20);
    if (c >= 0x80 && c <= 0x8D) return 0x2768 + (c - 0x80);
    if (c >= 0xA1 && c <= 0xA7) return 0x2761 + (c - 0xA1);
    if (c >= 0xAC && c <= 0xB5) return 0x2460 + (c - 0xAC);
    if (c >= 0xB6 && c <= 0xFE) return 0x2776 + (c - 0xB6);
    return kReplacement;
}

// The names are the ones iconv_open takes. A set without a case of its own is read as CP1252.
const char* CodePage(uint32_t charset) {
    switch (charset) {
        case PDF_CHARSET_STANDARD:
            return "MACINTOSH";
        case PDF_CHARSET_SHIFT_JIS:
            return "CP932";
        case PDF_CHARSET_BIG5:
            return "CP950";
        case PDF_CHARSET_CNS_EUC:
            return "EUC-TW";
        case PDF_CHARSET_GB_EUC:
        case PDF_CHARSET_GB_PC_EUC:
            return "GBK";
        case PDF_CHARSET_KOREAN:
            return "CP949";
        default:
            return "CP1252";
    }
}

// A null result also tells Decode that the set is not a CID collection. The _V sets read the same
// file as their plain counterparts.
const char* CollectionName(uint32_t charset) {
    switch (charset) {
        case PDF_CHARSET_JAPAN1:
        case PDF_CHARSET_JAPAN1_V:
            return "Adobe-Japan1";
        case PDF_CHARSET_GB1:
            return "Adobe-GB1";
        case PDF_CHARSET_CNS1:
        case PDF_CHARSET_CNS1_V:
            return "Adobe-CNS1";
        case PDF_CHARSET_KOREA1:
            return "Adobe-Korea1";
        default:
            return nullptr;
    }
}

// Must agree with CodePage: a set left out here goes through the 256-entry tables, and its codes
// above 0xFF become kReplacement.
bool IsMultiByte(uint32_t charset) {
    switch (charset) {
        case PDF_CHARSET_SHIFT_JIS:
        case PDF_CHARSET_BIG5:
        case PDF_CHARSET_CNS_EUC:
        case PDF_CHARSET_GB_EUC:
        case PDF_CHARSET_GB_PC_EUC:
        case PDF_CHARSET_KOREAN:
            return true;
        default:
            return false;
    }
}

// The converters of one thread, one per code page, kept while the thread
// lives: a descriptor keeps state between calls, so threads never share
// one, and no lock is taken per character.
class Converters {
  public:
    ~Converters() {
        for (auto& [name, cd] : open_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    // A failed iconv_open is stored as well, so an unsupported code page is tried once per thread;
    // the destructor skips such entries.
    iconv_t For(const char* code_page) {
        auto it = open_.find(code_page);
        if (it == open_.end())
            it = open_.emplace(code_page, iconv_open("UTF-32LE", code_page)).first;
        return it->second;
    }

  private:
    std::map<std::string, iconv_t> open_;
};

// One character of the code page (1 or 2 bytes) as a code point,
// kReplacement when the converter refuses it.
uint32_t Convert(const char* code_page, const char* bytes, size_t size) {
    thread_local Converters converters;
    iconv_t cd = converters.For(code_page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return kReplacement;
    // Puts the converter back in its initial state, so that a code refused earlier can't affect
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    memcpy(in, bytes, size);
    char* inp = in;
    size_t inleft = size;
    // UTF-32LE names its byte order, so no byte order mark is written first. Reading out[0]
    // directly relies on a little-endian host.
    uint32_t out[2] = {0, 0};
    char* outp = reinterpret_cast<char*>(out);
    size_t outleft = sizeof out;
    // Success needs all the input used and something written; an error, leftover bytes or empty
    // output counts as a refusal.
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0 ||
        outleft == sizeof out)
        return kReplacement;
    return out[0];
}

}  // namespace

void AppendUtf8(uint32_t cp, std::string* out) {
    // Done before the length is chosen, so the four-byte branch never sees more than U+10FFFF.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then 6, then 6.
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string CidToUnicodeDir() {
    const char* dir = std::getenv("KORD_CID_TO_UNICODE");
    // A variable that is set but empty counts as unset.
    return dir && *dir ? dir : "/usr/share/poppler/cidToUnicode";
}

CharsetDecoder::CharsetDecoder(std::function<void(const std::string&)> warn)
    : warn_(std::move(warn)) {}

// Builds all 256 entries on first use. The returned reference outlives later insertions, since
// unordered_map doesn't move its elements; Decode depends on this for last_table_.
const std::vector<uint32_t>& CharsetDecoder::SingleByte(uint32_t charset) {
    auto it = single_.find(charset);
    if (it != single_.end()) return it->second;
    std::vector<uint32_t> table(256);
    if (charset == PDF_CHARSET_SYMBOL) {
        for (uint32_t c = 0; c < 256; ++c) table[c] = kSymbol[c] ? kSymbol[c] : kReplacement;
    } else if (charset == PDF_CHARSET_DINGBATS) {
        for (uint32_t c = 0; c < 256; ++c) table[c] = Dingbat(c);
    } else {
        for (uint32_t c = 0; c < 256; ++c) {
            char b = static_cast<char>(c);
            // Codes below 0x80 are taken as ASCII without asking the converter. In CP1252, 0x80
            // gives U+20AC.
            table[c] = c < 0x80 ? c : Convert(CodePage(charset), &b, 1);
        }
    }
    return single_.emplace(charset, std::move(table)).first->second;
}

uint32_t CharsetDecoder::MultiByte(uint32_t charset, uint32_t code) {
    std::vector<uint32_t>& slots = multi_[charset];
    // 65536 slots of four bytes take 256 KB, so they are allocated only for a set that is used.
    if (slots.empty()) slots.assign(65536, kUnknown);
    uint32_t& slot = slots[code & 0xFFFF];
    if (slot != kUnknown) return slot;
    char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    // The high byte goes first: 0x82A0 in CP932 is sent as 82 A0 and gives U+3042. A code up to
    // 0xFF is sent as its low byte alone. Refusals are stored too and not tried again.
    slot = code > 0xFF ? Convert(CodePage(charset), bytes, 2)
                       : Convert(CodePage(charset), bytes + 1, 1);
    return slot;
}

// charset must have a CollectionName, which Decode checks first. Null means the table could not be
// opened.
const std::vector<uint32_t>* CharsetDecoder::Collection(uint32_t charset) {
    const char* name = CollectionName(charset);
    auto it = collections_.find(charset);
    if (it != collections_.end()) return it->second.get();
    std::unique_ptr<std::vector<uint32_t>> table;
    std::string path = CidToUnicodeDir() + "/" + name;
    std::ifstream in(path);
    if (in) {
        table = std::make_unique<std::vector<uint32_t>>();
        std::string line;
        while (std::getline(in, line)) {
            char* end = nullptr;
            unsigned long v = std::strtoul(line.c_str(), &end, 16);
            // The line's position is the CID, counted from 0, so a blank, unreadable or zero line
            // must still add an entry or all later CIDs would shift.
            table->push_back(end != line.c_str() && v != 0 ? static_cast<uint32_t>(v)
                                                           : kReplacement);
        }
    } else if (warn_ && !g_warned.exchange(true)) {
        warn_("the CID-to-Unicode table " + path +
              " is missing (install the poppler-data package); such text is shown as U+FFFD");
    }
    // A missing table is stored as null, so its file isn't looked for again by this decoder.
    return collections_.emplace(charset, std::move(table)).first->second.get();
}

uint32_t CharsetDecoder::Decode(uint32_t charset, uint32_t code) {
    if (charset == PDF_CHARSET_UTF16) return code & 0xFFFF;
    if (charset == PDF_CHARSET_IDENTITY) return kReplacement;
    if (CollectionName(charset)) {
        const std::vector<uint32_t>* table = Collection(charset);
        // CIDs past the table's last line have no character.
        return table && code < table->size() ? (*table)[code] : kReplacement;
    }
    if (IsMultiByte(charset)) return MultiByte(charset, code);
    // Keeps the index below within the 256 entries.
    if (code > 0xFF) return kReplacement;
    // Text tends to stay in one set, so this saves a map lookup per character. The null test
    // covers the first call, when last_charset_ is 0 without any table behind it.
    if (charset != last_charset_ || !last_table_) {
        last_table_ = &SingleByte(charset);
        last_charset_ = charset;
    }
    return (*last_table_)[code];
}

}  // namespace kord
