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

// Prefixes of numeric names, in the order of the scheme bits: cidNN, aNN,
// gNN, cNN, xNN and bare NN. Longer prefixes come first, so that "cid65" is
// never read as "c" and the hex digits "id65".
constexpr const char* kPrefixes[] = {"cid", "a", "g", "c", "x", ""};
constexpr uint32_t kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];
constexpr size_t kMaxDigits = 6;

uint32_t PrefixOf(uint32_t flags) {
    return (flags & PDF_GLYPH_PREFIX_MASK) >> PDF_GLYPH_PREFIX_SHIFT;
}

// The digits after prefix: their count, 0 when the name has another form.
size_t NumericDigits(const char* s, size_t n, const char* prefix) {
    size_t p = strlen(prefix);
    if (n <= p || n - p > kMaxDigits || strncmp(s, prefix, p) != 0) return 0;
    for (size_t i = p; i < n; ++i)
        if (HexDigit(s[i]) < 0) return 0;
    return n - p;
}

// Value of n decimal digits; false when a hex letter is among them.
bool DecimalValue(const char* s, size_t n, uint32_t* value) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + static_cast<uint32_t>(s[i] - '0');
    }
    *value = v;
    return true;
}

// A name of the font's numeric scheme: the code NN, decimal or hex as the
// scheme says.
bool NumericName(const char* s, size_t n, uint32_t flags, Text* text) {
    uint32_t index = PrefixOf(flags);
    if (index >= kPrefixCount) return false;
    const char* prefix = kPrefixes[index];
    size_t count = NumericDigits(s, n, prefix);
    if (count == 0) return false;
    const char* digits = s + strlen(prefix);
    uint32_t v = 0;
    bool read =
        (flags & PDF_GLYPH_HEX) ? HexValue(digits, count, &v) : DecimalValue(digits, count, &v);
    return read && text->Put(v);
}

// Whether the rules that need no scheme give a name text.
bool Readable(const char* name) {
    uint16_t out[PDF_CODE_TEXT_MAX];
    return GlyphNameText(name, 0, out, PDF_CODE_TEXT_MAX) > 0;
}

// How the names of one prefix fit the font: whether all of them have the
// form, and whether their values are their codes, read either way.
struct Fit {
    bool all = true, decimal = true, decimal_agrees = true, hex_agrees = true;
};

Fit FitPrefix(const char* const names[256], const char* prefix) {
    Fit fit;
    for (uint32_t c = 0; c < 256 && fit.all; ++c) {
        const char* name = names[c];
        if (!name || !name[0] || name[0] == '.' || Readable(name)) continue;
        size_t n = strnlen(name, kMaxName + 1);
        if (const char* dot = static_cast<const char*>(memchr(name, '.', n)))
            n = static_cast<size_t>(dot - name);
        size_t count = NumericDigits(name, n, prefix);
        if (count == 0) {
            fit.all = false;
            break;
        }
        const char* digits = name + strlen(prefix);
        uint32_t dec = 0, hex = 0;
        HexValue(digits, count, &hex);
        if (!DecimalValue(digits, count, &dec)) fit.decimal = false;
        fit.decimal_agrees = fit.decimal_agrees && fit.decimal && dec == c;
        fit.hex_agrees = fit.hex_agrees && hex == c;
    }
    return fit;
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
    return (flags & PDF_GLYPH_NUMERIC) && NumericName(name, n, flags, text);
}

}  // namespace

uint32_t NumericNameScheme(const char* const names[256]) {
    bool any = false;
    for (uint32_t c = 0; c < 256 && !any; ++c)
        any = names[c] && names[c][0] && names[c][0] != '.' && !Readable(names[c]);
    if (!any) return 0;
    for (uint32_t index = 0; index < kPrefixCount; ++index) {
        Fit fit = FitPrefix(names, kPrefixes[index]);
        if (!fit.all) continue;
        const uint32_t scheme = PDF_GLYPH_NUMERIC | (index << PDF_GLYPH_PREFIX_SHIFT);
        // Names that are their codes are read so, whatever the prefix.
        if (fit.decimal_agrees) return scheme;
        if (fit.hex_agrees) return scheme | PDF_GLYPH_HEX;
        // Names keep the codes of the font they were taken from: aNN, gNN,
        // cNN and cidNN, decimal, or hex when a hex letter appears in one of
        // them. Bare and x names that are not their codes are no codes
        // (Ghostscript names glyphs /BA, /C7, ... by count).
        if (index < 4) return fit.decimal ? scheme : scheme | PDF_GLYPH_HEX;
    }
    return 0;
}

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
