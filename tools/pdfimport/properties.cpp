// Document properties from the trace of the first section.
#include "tools/pdfimport/properties.h"

#include <cstdlib>
#include <cstring>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "filters/pdf/vsd_pdf.h"

namespace pdfimport {

namespace {

// PDFDocEncoding where it differs from Latin-1: 0x18-0x1F and 0x80-0xA0
// (0 marks an undefined code).
constexpr uint16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by the code minus 0x80: 0x80 gives U+2022, 0x9F is undefined, and 0xA0, the last of the
// 33, gives U+20AC.
constexpr uint16_t kHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC,
};

// Appends the UTF-8 form of a Unicode code point (U+FFFD for invalid ones).
void AppendUtf8(std::string* out, uint32_t cp) {
    // Surrogates are not characters and have no valid UTF-8 form. As an example of the branches
    // below, U+20AC takes the three-byte one and becomes E2 82 AC.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-8 of a PDFDocEncoding byte string.
std::string PdfDocToUtf8(const std::vector<uint32_t>& bytes) {
    std::string out;
    for (uint32_t b : bytes) {
        b &= 0xFF;
        uint32_t cp = b;
        if (b >= 0x18 && b <= 0x1F)
            cp = kLow[b - 0x18];
        else if (b >= 0x80 && b <= 0xA0)
            cp = kHigh[b - 0x80];
        else if (b == 0xAD)
            cp = 0;
        // A zero from the table or from 0xAD means undefined and becomes U+FFFD, while a real zero
        // byte stays U+0000.
        AppendUtf8(&out, cp == 0 && b != 0 ? 0xFFFD : cp);
    }
    return out;
}

// UTF-8 of UTF-16 code units; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::vector<uint32_t>& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i] & 0xFFFF;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
            uint32_t lo = units[i + 1] & 0xFFFF;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                AppendUtf8(&out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                // Steps over the low half, which would otherwise be emitted again as U+FFFD. A
                // high surrogate without a low one does not get here, so the unit after it is
                // still decoded by itself.
                ++i;
                continue;
            }
        }
        AppendUtf8(&out, u);  // an unpaired surrogate becomes U+FFFD
    }
    return out;
}

// The integer after "key": in a trace line; false when absent.
bool LineField(const std::string& line, const char* key, int64_t* value) {
    // The quotes keep a key from matching the tail of a longer name, and exactly one space must
    // follow the colon.
    std::string needle = std::string("\"") + key + "\": ";
    size_t at = line.find(needle);
    if (at == std::string::npos) return false;
    const char* start = line.c_str() + at + needle.size();
    if (*start == '[') ++start;  // a one-element record such as [62]
    char* end = nullptr;
    long long v = std::strtoll(start, &end, 10);
    // No digits were found; *value keeps what the caller had in it.
    if (end == start) return false;
    *value = v;
    return true;
}

}  // namespace

// Works as a state machine, so lines must arrive in the order they were traced. The begin tag of a
// property clears the buffers, characters then go to value_, or to key_ while a key name is open,
// and the end tag turns both into one entry of props_. A property begun before the last one ended
// discards what was gathered so far.
void PropertyCollector::Take(int32_t id, const std::string& line) {
    int64_t v = 0;
    switch (id) {
        case SO_BEGIN_TAG:
            if (!LineField(line, "tag", &v)) return;
            if (v == PDF_TAG_PROPERTY) {
                in_property_ = true;
                in_key_ = false;
                property_id_ = 0;
                // Without a record the id stays 0, not the id of the property before.
                if (LineField(line, "record", &v)) property_id_ = static_cast<uint32_t>(v);
                key_.clear();
                value_.clear();
            } else if (v == PDF_TAG_KEY_NAME && in_property_) {
                in_key_ = true;
            }
            return;
        case SO_END_TAG:
            if (!LineField(line, "tag", &v)) return;
            if (v == PDF_TAG_KEY_NAME) {
                in_key_ = false;
            } else if (v == PDF_TAG_PROPERTY && in_property_) {
                // Keys of the filter's property table come by id only, other
                // keys with their name.
                std::string key;
                // strnlen bounds the read to the name array, which need not end in a zero byte.
                // When the id has no name here, the collected key characters are used.
                for (const PdfPropertyEntry& k : PdfInit.properties)
                    if (k.id == property_id_) key.assign(k.name, strnlen(k.name, sizeof k.name));
                if (key.empty()) key = PdfDocToUtf8(key_);
                // The charset in force at the end tag decodes the whole value, and it carries over
                // from one property to the next. The key is decoded as PDFDocEncoding whatever the
                // charset.
                props_.emplace_back(key, charset_ == PDF_CHARSET_UTF16 ? Utf16ToUtf8(value_)
                                                                       : PdfDocToUtf8(value_));
                in_property_ = false;
            }
            return;
        case SO_SELECT_CHAR_SET:
            if (LineField(line, "charset", &v)) charset_ = static_cast<uint32_t>(v);
            return;
        case SO_EMIT_CHAR:
            // Characters outside a property, such as page text, are dropped.
            if (in_property_ && LineField(line, "code", &v))
                (in_key_ ? key_ : value_).push_back(static_cast<uint32_t>(v));
            return;
        default:
            return;
    }
}

}  // namespace pdfimport
