// Document properties from the calls of the first section.
#include "host/info/property_sink.h"

#include <cstring>

#include "host/text/charset_decoder.h"

namespace kord {

namespace {

// PDFDocEncoding where it differs from Latin-1: 0x18-0x1F and 0x80-0xA0
// (0 marks an undefined code).
constexpr uint16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by code minus 0x80: the 0 is the undefined 0x9F, and the last entry is 0xA0, the euro
// sign.
constexpr uint16_t kHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC,
};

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
        // A 0 from the tables or from 0xAD means undefined and becomes the replacement character,
        // while a real zero byte stays U+0000.
        AppendUtf8(cp == 0 && b != 0 ? kReplacement : cp, &out);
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
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is then skipped
                // so that it is not decoded again.
                AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), &out);
                ++i;
                continue;
            }
        }
        AppendUtf8(u, &out);  // an unpaired surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace

const char* PropertyName(uint32_t id) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {PDF_PROPERTY_TITLE, "Title"},
        {PDF_PROPERTY_SUBJECT, "Subject"},
        {PDF_PROPERTY_AUTHOR, "Author"},
        {PDF_PROPERTY_KEYWORDS, "Keywords"},
        {PDF_PROPERTY_CREATOR, "Creator"},
        {PDF_PROPERTY_PRODUCER, "Producer"},
        {PDF_PROPERTY_CREATION_DATE, "CreationDate"},
        {PDF_PROPERTY_MOD_DATE, "ModDate"},
    };
    for (const auto& [known, name] : kNames)
        if (known == id) return name;
    return nullptr;
}

// A property tag opens a fresh record, and a key name tag inside it diverts characters to the key
// until it ends. Key name tags outside a property are ignored.
void PropertySink::BeginTag(uint32_t tag, int32_t, const void* record) {
    if (tag == PDF_TAG_PROPERTY) {
        in_property_ = true;
        in_key_ = false;
        property_id_ = 0;
        // Without a record the id stays 0. Copying the leading bytes avoids any demand on the
        // record's alignment.
        if (record != nullptr) std::memcpy(&property_id_, record, sizeof property_id_);
        key_.clear();
        value_.clear();
    } else if (tag == PDF_TAG_KEY_NAME && in_property_) {
        in_key_ = true;
    }
}

void PropertySink::EndTag(uint32_t tag, int32_t) {
    if (tag == PDF_TAG_KEY_NAME) {
        in_key_ = false;
    } else if (tag == PDF_TAG_PROPERTY && in_property_) {
        // Keys of the filter's property table come by id only, other keys
        // with their name.
        const char* name = PropertyName(property_id_);
        // A known id wins over collected key characters, which are read as PDFDocEncoding whatever
        // character set is selected.
        std::string key = name ? name : PdfDocToUtf8(key_);
        // The character set in force when the property ends decides how the whole value is
        // decoded, so one selected partway through also applies to the characters before it.
        props_.emplace_back(
            key, charset_ == PDF_CHARSET_UTF16 ? Utf16ToUtf8(value_) : PdfDocToUtf8(value_));
        in_property_ = false;
    }
}

void PropertySink::SelectCharSet(uint32_t charset) {
    // BeginTag does not reset this, so a selection carries over to later properties.
    charset_ = charset;
}

void PropertySink::Char(uint32_t code) {
    // Codes are stored undecoded until EndTag, and characters outside a property are dropped.
    if (in_property_) (in_key_ ? key_ : value_).push_back(code);
}

}  // namespace kord
