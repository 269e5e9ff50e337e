// Glyph names to Unicode text: the glyph list (Adobe and TeX names), uniXXXX
// and uXXXX[XX] names, ligatures joined by "_", suffixes after "." and, for
// fonts whose names count glyphs, numeric names.
#include <string.h>

#include "filters/pdf/text/text.h"
#include "filters/pdf/vsd_pdf_glyphs.h"

namespace {

// Longer names are no glyph names anyone writes; they give no text.
constexpr size_t kMaxName = 127;

struct Text {
    uint16_t* out;
    uint32_t max;
    uint32_t count;

    // Appends a character; false when it does not fit or is no text.
    bool Put(uint32_t value) {
        uint32_t n = PutUtf16(value, out + count, max - count);
        count += n;
        return n > 0;
    }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of n hex digits; false when one is not a digit.
bool HexValue(const char* s, size_t n, uint32_t* value) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = HexDigit(s[i]);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

const PdfGlyphListEntry* FindListed(const char* name) {
    int32_t low = -1, high = PDF_GLYPH_LIST_COUNT;
    while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        int d = strcmp(PdfGlyphListNames + PdfGlyphList[mid].name, name);
        if (d < 0)
            low = mid;
        else if (d > 0)
            high = mid;
        else
            return &PdfGlyphList[mid];
    }
    return nullptr;
}

// "uni" followed by groups of four hex digits, each a character.
bool UniName(const char* s, size_t n, Text* text) {
    if (n < 7 || strncmp(s, "uni", 3) != 0 || (n - 3) % 4 != 0) return false;
    Text attempt = *text;
    for (size_t i = 3; i < n; i += 4) {
        uint32_t v = 0;
        if (!HexValue(s + i, 4, &v) || !attempt.Put(v)) return false;
    }
    *text = attempt;
    return true;
}

// "u" followed by four to six hex digits, one character.
bool UName(const char* s, size_t n, Text* text) {
    uint32_t v = 0;
    return n >= 5 && n <= 7 && s[0] == 'u' && HexValue(s + 1, n - 1, &v) && text->Put(v);
}

// "aNN", "gNN", "cNN", "cidNN" or "NN": the code NN, decimal, or hex when
// hex letters appear.
bool NumericName(const char* s, size_t n, Text* text) {
    static constexpr const char* kPrefixes[] = {"cid", "a", "g", "c", ""};
    for (const char* prefix : kPrefixes) {
        size_t p = strlen(prefix);
        if (n <= p || n - p > 6 || strncmp(s, prefix, p) != 0) continue;
        const char* digits = s + p;
        size_t count = n - p;
        bool decimal = true;
        uint32_t v = 0;
        for (size_t i = 0; i < count; ++i) {
            if (digits[i] < '0' || digits[i] > '9') decimal = false;
            if (decimal) v = v * 10 + static_cast<uint32_t>(digits[i] - '0');
        }
        if (decimal) return text->Put(v);
        if (HexValue(digits, count, &v)) return text->Put(v);
    }
    return false;
}

// One name without "_" and suffix.
bool Component(const char* s, size_t n, uint32_t flags, Text* text) {
    char name[kMaxName + 1];
    memcpy(name, s, n);
    name[n] = 0;
    if (const PdfGlyphListEntry* entry = FindListed(name)) {
        Text attempt = *text;
        for (uint16_t i = 0; i < entry->count; ++i)
            if (!attempt.Put(PdfGlyphListUnits[entry->units + i])) return false;
        *text = attempt;
        return true;
    }
    if (UniName(name, n, text) || UName(name, n, text)) return true;
    return (flags & PDF_GLYPH_NUMERIC) && NumericName(name, n, text);
}

}  // namespace

uint32_t PutUtf16(uint32_t value, uint16_t* out, uint32_t max) {
    if (value < 0x20 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (value <= 0xFFFF) {
        if (max < 1) return 0;
        out[0] = static_cast<uint16_t>(value);
        return 1;
    }
    if (max < 2) return 0;
    value -= 0x10000;
    out[0] = static_cast<uint16_t>(0xD800 + (value >> 10));
    out[1] = static_cast<uint16_t>(0xDC00 + (value & 0x3FF));
    return 2;
}

uint32_t GlyphNameText(const char* name, uint32_t flags, uint16_t* out, uint32_t max) {
    if (!name) return 0;
    size_t length = strnlen(name, kMaxName + 1);
    if (length > kMaxName) return 0;
    // A suffix after the first "." names a variant of the same glyph.
    if (const char* dot = static_cast<const char*>(memchr(name, '.', length)))
        length = static_cast<size_t>(dot - name);
    Text text{out, max, 0};
    if (!memchr(name, '_', length)) return Component(name, length, flags, &text) ? text.count : 0;
    // A ligature: each component's text in turn; a component without text
    // adds nothing.
    for (size_t start = 0; start < length;) {
        const char* end = static_cast<const char*>(memchr(name + start, '_', length - start));
        size_t stop = end ? static_cast<size_t>(end - name) : length;
        if (stop > start) Component(name + start, stop - start, 0, &text);
        start = stop + 1;
    }
    return text.count;
}
