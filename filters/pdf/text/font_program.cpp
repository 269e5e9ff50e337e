// The text of a simple font's codes beyond what its encoding names say: the
// glyph names of its Differences read by the glyph-name rules, and the glyphs
// its embedded program's own encoding selects, read through the host's
// font-program service. Built once per font object and kept with the font's
// other tables.
#include <ctype.h>
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

constexpr const char* kProgramKeys[] = {"FontFile", "FontFile2", "FontFile3"};

// The single-byte encoding a name gives (Standard, MacRoman, WinAnsi,
// MacExpert, PDFDoc), or -1.
int32_t SingleByteEncoding(const char* name) {
    const void* found = nullptr;
    if (!name || FindTableEntry(PdfFontInit.encodings, name, sizeof(PdfEncodingName),
                                PDF_ENCODING_NAME_COUNT, &found) != PDF_OK)
        return -1;
    const auto* row = static_cast<const PdfEncodingName*>(found);
    return row->two_byte ? -1 : static_cast<int32_t>(row->encoding);
}

// What the font dictionary says about its codes.
struct FontEncoding {
    int32_t base = -1;            // encoding code of a base encoding name, -1 none
    const char* names[256] = {};  // Differences names, in differences' storage
    PDFObj differences{};
    bool symbolic = false;  // Symbol, ZapfDingbats or MacExpert: no Latin base
    uint32_t scheme = 0;    // numeric names' scheme (Type 3, subsets), 0 none
    bool type3 = false;
};

void ReadFontEncoding(PDFObj* font, const FontRecord* record, FontEncoding* out, PdfProc* proc) {
    PDFObj encoding{}, base{}, base_font{};
    if (GetDictObj(font, "Encoding", &encoding, proc) == PDF_OK) {
        if (encoding.type == PDF_DICTIONARY) {
            if (GetDictObj(&encoding, "BaseEncoding", &base, proc) == PDF_OK)
                out->base = SingleByteEncoding(FontNameText(&base));
            GetDictObj(&encoding, "Differences", &out->differences, proc);
        } else {
            out->base = SingleByteEncoding(FontNameText(&encoding));
        }
    }
    DifferencesNames(&out->differences, out->names);
    out->type3 = (record->ext & PDF_FONT_EXT_TYPE3_TEXT) != 0;
    out->symbolic = out->base == static_cast<int32_t>(PDF_ENC_MACEXPERT) ||
                    (out->base < 0 &&
                     (record->encoding == PDF_ENC_SYMBOL || record->encoding == PDF_ENC_DINGBATS));
    // Numeric names are codes in Type 3 and subset fonts, by the scheme the
    // font's names follow; the Dingbats glyphs are named a1, a2, ... for
    // what they are.
    const bool numeric =
        out->type3 ||
        (GetDictObj(font, "BaseFont", &base_font, proc) == PDF_OK && FontNameText(&base_font) &&
         IsSubsetName(FontNameText(&base_font)) && !strstr(record->name, "Dingbats"));
    out->scheme = numeric ? NumericNameScheme(out->names) : 0;
    FreePDFObj(&base_font, proc);
    FreePDFObj(&base, proc);
    FreePDFObj(&encoding, proc);
}

// The font's embedded program's codes; false when it has none that reads.
bool ReadProgramCodes(PDFObj* font, UTFontCodes* codes, PdfProc* proc) {
    PDFObj descriptor{}, stream{};
    if (GetDictObj(font, "FontDescriptor", &descriptor, proc) == PDF_OK &&
        descriptor.type == PDF_DICTIONARY) {
        for (const char* key : kProgramKeys) {
            FreePDFObj(&stream, proc);
            if (GetDictObj(&descriptor, key, &stream, proc) == PDF_OK && stream.type == PDF_STREAM)
                break;
        }
    }
    bool read = false;
    if (stream.type == PDF_STREAM) {
        KeptFilePosition kept(proc->res.file);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        if (PdfReadStreamBytes(&stream, UT_FONT_PROGRAM_MAX, &data, &size, proc) == PDF_OK) {
            read = UTFontProgramCodes(data, size, codes) == 0;
            PdfFree(proc, data);
        }
    }
    FreePDFObj(&stream, proc);
    FreePDFObj(&descriptor, proc);
    return read;
}

// Whether the Differences map of a font without code text carries a name: a
// glyph of the name table with a code in one of the Latin encodings.
bool InNameTable(const char* name) {
    uint16_t mac = 0;
    uint8_t code = FindDifferencesCode(name, PDF_ENC_WINANSI, &mac, nullptr);
    return code != 0 && code != 32;
}

// The character a Latin base encoding gives a code, 0 none. WinAnsiEncoding
// maps its unused codes above 32 to the bullet.
uint16_t BaseText(const FontEncoding& encoding, uint8_t code) {
    if (encoding.base < 0 || encoding.symbolic) return 0;
    uint16_t text = BaseUnicode(static_cast<uint32_t>(encoding.base), code);
    if (encoding.base == static_cast<int32_t>(PDF_ENC_WINANSI) && code > 0x20 &&
        (text == 0 || code == 0x7F))
        return 0x2022;
    return text >= 0x20 ? text : 0;
}

// Whether the font gives code c a width: a code it shows.
bool HasWidth(const uint16_t* widths, const FontWidthsSimple* simple, uint32_t c) {
    return widths && c >= simple->first_char && c <= simple->last_char && widths[c] != 0 &&
           widths[c] != simple->missing_width;
}

// Whether the font shows a code that neither its Differences nor its base
// encoding give a glyph: a code its program alone can name.
bool UsesCodesBaseLacks(const FontRecord* record, const FontEncoding& encoding,
                        const uint16_t* widths) {
    if (encoding.symbolic) return false;
    for (uint32_t c = 0; c < 256; ++c)
        if (!encoding.names[c] && HasWidth(widths, &record->widths.simple, c) &&
            BaseText(encoding, static_cast<uint8_t>(c)) == 0)
            return true;
    return false;
}

// Text of a code through its program's glyph: the character a Unicode cmap
// gives it, else its name's.
uint32_t ProgramText(const UTFontCodes* program, uint32_t c, uint16_t* out) {
    uint32_t n = PutUtf16(program->unicode[c], out, PDF_CODE_TEXT_MAX);
    if (n == 0 && program->name[c])
        n = GlyphNameText(program->names + program->name[c] - 1, 0, out, PDF_CODE_TEXT_MAX);
    return n;
}

// Builds the text of every code; *fresh is set when some code has text the
// font's encoding and Differences map could not carry.
void BuildCodeText(PDFObj* font, const FontRecord* record, FontCodeText* text, bool* fresh,
                   PdfProc* proc) {
    memset(text, 0, sizeof *text);
    *fresh = false;
    FontEncoding encoding;
    ReadFontEncoding(font, record, &encoding, proc);
    UTFontCodes* program = nullptr;
    // Widths of the font's own, not those of a standard font it was given.
    const uint16_t* widths =
        IsDictEntryPresent(font, "Widths", proc) == PDF_OK ? FontWidthsOf(record, proc) : nullptr;
    if (encoding.base < 0 || UsesCodesBaseLacks(record, encoding, widths)) {
        program = static_cast<UTFontCodes*>(PdfAlloc(proc, sizeof(UTFontCodes)));
        if (program && !ReadProgramCodes(font, program, proc)) {
            PdfFree(proc, program);
            program = nullptr;
        }
    }
    const uint32_t max = PDF_CODE_TEXT_MAX;
    for (uint32_t c = 0; c < 256; ++c) {
        uint16_t* out = text->units[c];
        const uint8_t code = static_cast<uint8_t>(c);
        if (const char* name = encoding.names[c]) {
            if (GlyphNameText(name, encoding.scheme, out, max) > 0) {
                if (!InNameTable(name) && !encoding.symbolic) *fresh = true;
                continue;
            }
            // A Type 3 glyph of an unknown name has no known text, unless
            // the font names a base encoding: its codes are then read so
            // (Ghostscript names the glyphs of such fonts /BA, /C7, ...),
            // where the Differences map would have dropped them.
            if (encoding.type3) {
                if ((out[0] = BaseText(encoding, code)) != 0) *fresh = true;
                continue;
            }
        }
        if ((out[0] = BaseText(encoding, code)) != 0) {
            // The host reads the byte itself, but not WinAnsi's bullets.
            if (out[0] == 0x2022 && code != 0x95 && HasWidth(widths, &record->widths.simple, c))
                *fresh = true;
            continue;
        }
        if (program && ProgramText(program, c, out) > 0) {
            // Text the font would not have had without its program.
            const uint16_t before =
                encoding.base >= 0 || encoding.symbolic ? 0 : WinAnsiToUnicode(code);
            if (out[1] || out[0] != before) *fresh = true;
            continue;
        }
        if (encoding.base >= 0) continue;
        if (!encoding.symbolic) PutUtf16(WinAnsiToUnicode(code), out, max);
    }
    if (program) PdfFree(proc, program);
    FreePDFObj(&encoding.differences, proc);
}

// Builds the font's code text; null when memory ran out.
FontCodeText* NewCodeText(PDFObj* font, const FontRecord* record, bool* fresh, PdfProc* proc) {
    auto* text = static_cast<FontCodeText*>(PdfAlloc(proc, sizeof(FontCodeText)));
    if (text) BuildCodeText(font, record, text, fresh, proc);
    return text;
}

bool IsSimpleType(uint32_t type) {
    return type == PDF_FONT_TYPE1 || type == PDF_FONT_MMTYPE1 || type == PDF_FONT_TRUETYPE ||
           type == PDF_FONT_BASE14;
}

}  // namespace

bool IsSubsetName(const char* base_font) {
    if (strlen(base_font) < 8 || base_font[6] != '+') return false;
    for (int i = 0; i < 6; ++i)
        if (!isupper(static_cast<unsigned char>(base_font[i]))) return false;
    return true;
}

bool FontHasProgram(PDFObj* font, PdfProc* proc) {
    PDFObj descriptor{};
    bool found = false;
    if (GetDictObj(font, "FontDescriptor", &descriptor, proc) == PDF_OK &&
        descriptor.type == PDF_DICTIONARY)
        for (const char* key : kProgramKeys)
            if (IsDictEntryPresent(&descriptor, key, proc) == PDF_OK) found = true;
    FreePDFObj(&descriptor, proc);
    return found;
}

void SetFontCodeText(PDFObj* font, FontRecord* record, PdfProc* proc) {
    if (!(proc->res.options & VW_OPEN_EXT_FONT_PROGRAM) || record->has_tounicode ||
        record->two_byte || !IsSimpleType(record->font_type) || record->font_obj[0] == 0)
        return;
    bool fresh = false;
    FontCodeText* text = NewCodeText(font, record, &fresh, proc);
    FontTables* tables = text && fresh ? GetFontTables(record, proc) : nullptr;
    if (!tables) {
        // Its encoding carries every code (or memory ran out): the font
        // stays as it is.
        if (text) PdfFree(proc, text);
        return;
    }
    if (tables->code_text) PdfFree(proc, tables->code_text);
    tables->code_text = text;
    tables->code_text_read = 1;
    AccountFontTables(tables, proc);
    record->charset = PDF_CHARSET_UTF16;
    record->ext |= PDF_FONT_EXT_CODE_TEXT;
}

uint32_t FontCodeTextOf(const FontRecord* record, uint8_t code, uint16_t* out, PdfProc* proc) {
    if (record->font_obj[0] == 0) return 0;
    FontTables* tables = GetFontTables(record, proc);
    if (!tables) return 0;
    if (!tables->code_text_read) {
        // Built at the first code that needs it, again after the tables
        // were dropped.
        KeptFilePosition kept(proc->res.file);
        PDFObj ref{}, font{};
        ref.type = PDF_REFERENCE;
        ref.value.ref.number = record->font_obj[0];
        ref.value.ref.generation = record->font_obj[1];
        bool fresh = false;
        PdfStatus status = ResolveFontObj(&ref, &font, proc);
        if (status == PDF_OK && font.type == PDF_DICTIONARY) {
            tables->code_text = NewCodeText(&font, record, &fresh, proc);
            if (!tables->code_text) status = PDF_ERR_MEMORY;
        }
        FreePDFObj(&font, proc);
        // A lack of memory is no outcome to keep: the next code tries again.
        tables->code_text_read =
            status != PDF_ERR_MEMORY && status != PDF_ERR_LOCK && status != PDF_ERR_LIST_MEMORY;
        AccountFontTables(tables, proc);
    }
    if (!tables->code_text) return 0;
    const uint16_t* units = tables->code_text->units[code];
    uint32_t n = 0;
    while (n < PDF_CODE_TEXT_MAX && units[n]) {
        out[n] = units[n];
        ++n;
    }
    return n;
}
