// Codes that a simple font's ToUnicode CMap does not map are read through the
// font's own encoding instead, as if the font had no ToUnicode for them: the
// base encoding and Differences give a glyph, the glyph its Unicode value.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// WinAnsiEncoding 128 to 159; the rest of the code page is Latin-1.
constexpr uint16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Glyphs of the name table that WinAnsiEncoding lacks.
struct NamedUnicode {
    const char* name;
    uint16_t unicode;
};
constexpr NamedUnicode kNotInWinAnsi[] = {
    {"Lslash", 0x0141},       {"breve", 0x02D8},  {"caron", 0x02C7}, {"dotaccent", 0x02D9},
    {"dotlessi", 0x0131},     {"fi", 0xFB01},     {"fl", 0xFB02},    {"fraction", 0x2044},
    {"hungarumlaut", 0x02DD}, {"lslash", 0x0142}, {"minus", 0x2212}, {"ogonek", 0x02DB},
    {"ring", 0x02DA},
};

// "uniXXXX" and "uXXXX" glyph names: their value, 0 for any other name.
uint16_t HexGlyphName(const char* name) {
    // A name starting with "uni" is read in that form only: "union" leaves "on", two characters,
    // and gives 0. "uni0041" and "u0041" both give 0x0041.
    const char* digits = strncmp(name, "uni", 3) == 0 ? name + 3 : name[0] == 'u' ? name + 1 : "";
    if (strlen(digits) != 4) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = digits[i];
        // Only capital hex digits count; a lower-case one becomes 16 and the whole name gives 0.
        uint32_t d = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                     : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                            : 16;
        if (d > 15) return 0;
        value = value * 16 + d;
    }
    return static_cast<uint16_t>(value);
}

// The hex form is tried only for names missing from the table; a table glyph without a Unicode
// value gives 0 at once.
uint16_t NameUnicode(const char* name) {
    if (const PdfGlyphName* glyph = FindGlyphName(name)) return GlyphUnicode(glyph);
    return HexGlyphName(name);
}

// Entries that neither the base encoding nor Differences set keep what the caller passed in, and
// the last loop reads all 256, so the table must be initialized on entry.
void FillFallback(PDFObj* font, uint16_t table[256], PdfProc* proc) {
    // A scratch record is used because the font's own may already say PDF_ENC_TOUNICODE, which
    // hides the base encoding needed here.
    FontRecord record{};
    bool decided = false, stop = false;
    SetFontEncoding(font, &record, &decided, &stop, proc);
    if (!decided) record.encoding = PDF_ENC_WINANSI;
    const bool symbolic = record.encoding == PDF_ENC_SYMBOL ||
                          record.encoding == PDF_ENC_DINGBATS ||
                          record.encoding == PDF_ENC_MACEXPERT;
    // BaseUnicode would read a symbolic encoding as WinAnsi, so such fonts get values from
    // Differences alone.
    for (int c = 32; c < 256 && !symbolic; ++c)
        table[c] = BaseUnicode(record.encoding, static_cast<uint8_t>(c));

    PDFObj encoding{}, differences{};
    if (GetDictObj(font, "Encoding", &encoding, proc) == PDF_OK &&
        encoding.type == PDF_DICTIONARY &&
        GetDictObj(&encoding, "Differences", &differences, proc) == PDF_OK) {
        uint32_t count = 0;
        PDFObj* items = FontArrayItems(&differences, &count);
        int64_t k = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (items[i].type == PDF_INTEGER) {
                k = items[i].value.integer;
            } else if (items[i].type == PDF_NAME) {
                // [65 /A /B 97 /a] sets codes 65, 66 and 97. The number comes from the document,
                // so k is checked before it indexes. An unknown name stores 0 over the base value.
                if (k >= 0 && k < 256) table[k] = NameUnicode(PDFObjText(&items[i]));
                ++k;
            } else {
                break;
            }
        }
    }
    FreePDFObj(&differences, proc);
    FreePDFObj(&encoding, proc);
    // Control codes are not text: such codes keep the replacement character.
    for (int c = 0; c < 256; ++c)
        if (table[c] < 32) table[c] = 0;
}

}  // namespace

// Searches the name table backwards, from code to glyph, and gives 0 when no glyph has the code. A
// 0 in a column means the glyph has no code there, so c should not be 0 for these two encodings;
// FillFallback starts at 32.
uint16_t BaseUnicode(uint32_t base, uint8_t c) {
    if (base != PDF_ENC_STANDARD && base != PDF_ENC_MACROMAN) return WinAnsiToUnicode(c);
    int column = base == PDF_ENC_STANDARD ? PDF_GLYPH_STD : PDF_GLYPH_MAC;
    for (const PdfGlyphName& glyph : PdfFontInit.glyphs)
        if (glyph.codes[column] == c) return GlyphUnicode(&glyph);
    return 0;
}

uint16_t WinAnsiToUnicode(uint8_t code) {
    // 0x80 reads entry 0 and gives 0x20AC; 0x81 reads entry 1, which is 0 for no character.
    if (code >= 128 && code < 160) return kWinAnsiHigh[code - 128];
    return code;
}

uint16_t GlyphUnicode(const PdfGlyphName* glyph) {
    // A WinAnsi code already leads to the Unicode value, so names are compared only for glyphs
    // without one.
    if (glyph->codes[PDF_GLYPH_WIN]) return WinAnsiToUnicode(glyph->codes[PDF_GLYPH_WIN]);
    for (const NamedUnicode& entry : kNotInWinAnsi)
        if (strcmp(entry.name, glyph->name) == 0) return entry.unicode;
    return 0;
}

// Fills the font's table once and must run before EncodingFallback, which only reads it. For an
// unreadable font the first call returns the error and later ones PDF_OK, with nothing filled in.
// A memory error leaves fallback_read clear, so the next call tries again.
PdfStatus LoadEncodingFallback(const FontRecord* record, PdfProc* proc) {
    if (record->font_obj[0] == 0) return PDF_ERR_NOT_FOUND;
    FontTables* tables = GetFontTables(record, proc);
    if (!tables) return PDF_ERR_MEMORY;
    if (tables->fallback_read) return PDF_OK;
    KeptFilePosition kept(proc->res.file);
    PDFObj ref{}, font{};
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = record->font_obj[0];
    ref.value.ref.generation = record->font_obj[1];
    PdfStatus status = ResolveFontObj(&ref, &font, proc);
    if (status == PDF_OK && font.type == PDF_DICTIONARY)
        FillFallback(&font, tables->fallback, proc);
    FreePDFObj(&font, proc);
    // A font that cannot be read has no fallback, unless memory ran out.
    if (status != PDF_ERR_MEMORY && status != PDF_ERR_LIST_MEMORY) tables->fallback_read = 1;
    return status;
}

// The result 0 covers both a code without a value and a font whose table has not been loaded.
uint16_t EncodingFallback(const FontRecord* record, uint8_t code, PdfProc* proc) {
    if (record->font_obj[0] == 0) return 0;
    const FontTables* tables = FindFontTables(record, proc);
    return tables && tables->fallback_read ? tables->fallback[code] : 0;
}
