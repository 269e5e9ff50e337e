// Fonts and text: font records, encodings, widths, the text operators' helpers
// and character output, and the routines other subsystems call.
#ifndef FILTERS_PDF_TEXT_TEXT_H
#define FILTERS_PDF_TEXT_TEXT_H

#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/text/text_layout.h"
#include "filters/pdf/vsd_pdf_fonts.h"

// Accents (accents.cpp, extension VW_OPEN_EXT_ACCENTS).
bool Accents(const PdfProc* proc);
// Sends a character of the current font; with the extension a spacing accent
// waits for its letter or follows the letter it was drawn over as its
// combining mark.
void EmitTextChar(uint16_t code, Shape* shape, PdfProc* proc);
// Where the glyph before a character ended, for the word-gap test: with
// accents, the glyph before the accent a letter lies under; none for an
// accent itself, whose gap is tested at its letter.
const double* GapReference(uint16_t code, const Shape* shape, const PdfProc* proc);
// The glyph of an accent waiting ends: drawn over the letter before it, it
// follows that letter as its mark.
void AccentEnded(Shape* shape, PdfProc* proc);
// Sends an accent that waits for its letter as it came.
void FlushHeldAccent(PdfProc* proc);

// Font record ext bits: a Type 3 font whose Differences name known glyphs,
// shown as a simple font (extension VW_OPEN_EXT_TYPE3_TEXT); a simple font
// without ToUnicode whose codes go out as Unicode text, read through glyph
// names and its embedded program (extension VW_OPEN_EXT_FONT_PROGRAM); the
// space width is the width of the font's own space glyph, not a default.
enum {
    PDF_FONT_EXT_TYPE3_TEXT = 0x01,
    PDF_FONT_EXT_CODE_TEXT = 0x02,
    PDF_FONT_EXT_OWN_SPACE = 0x04,
};
// Added to a base encoding code: codes whose Differences name is unknown map
// to 0 (nothing is output), not to themselves.
enum { PDF_ENC_DROP_UNKNOWN = 0x80 };
// Type 3 text: whether the font's Differences name a glyph of the glyph table
// (with the font-program extension: a name the glyph-name rules read, or a
// Latin BaseEncoding that gives the other codes their text).
bool Type3HasKnownGlyphs(PDFObj* font, PdfProc* proc);
// The names a Differences array gives the codes 0 to 255 (null: none), in
// the array's storage.
void DifferencesNames(PDFObj* differences, const char* names[256]);
// Type 3 text: whether the font has a ToUnicode stream.
bool Type3HasToUnicode(PDFObj* font, PdfProc* proc);

// ---- Font resources and records (page_fonts.cpp, font_names.cpp) ----------
PdfStatus ReadPageFonts(void* unused, PdfProc* proc);
PdfStatus AddFormFonts(PDFObj* resources, uint32_t* first, PdfProc* proc);
PdfStatus AddFont(PDFDictEntry* entry, uint16_t index, PdfProc* proc);
PdfStatus FindCachedFontByKey(List* cache, const uint32_t key[2], FontRecord* record,
                              PdfProc* proc);
PdfStatus FindCachedValueByKey(List* list, const uint32_t key[2], uint32_t* value, PdfProc* proc);
void DestroyPageFonts(List* fonts, PdfProc* proc);
PdfStatus ReadFontDescriptor(PDFObj* font, FontRecord* record, PdfProc* proc);
void SetFontNameEffects(FontRecord* record, const char* text);
PdfStatus BuildFontName(PDFObj* base_font, uint32_t type, char out[32], PdfProc* proc);
int FindBase14Index(const char* name);
PdfStatus FindTableEntry(const void* table, const char* key, uint32_t entry_size, uint16_t count,
                         const void** entry);
void ConstructTTAdaptedFontName(const FontRecord* record, char* out);
// The default font record of slot 0.
void MakeDefaultFontRecord(FontRecord* record);
// The slot (above 0) of the page font list whose resource name is `name`
// (compared in its first 15 characters), or 0 when there is none.
uint16_t FindFontSlot(const char* name, PdfProc* proc);
// Extension: a form's own fonts (and an annotation appearance's) are found
// before those of the page and of the forms around it.
bool FormFontsFirst(const PdfProc* proc);

// ---- Encodings and Differences (encodings.cpp) ----------------------------
PdfStatus SetFontCharSet(PDFObj* font, FontRecord* record, PdfProc* proc);
PdfStatus SetFontEncoding(PDFObj* font, FontRecord* record, bool* decided, bool* stop,
                          PdfProc* proc);
// The glyph-name table's row for a name, or null.
const PdfGlyphName* FindGlyphName(const char* name);
PdfStatus GetDescendantFont(PDFObj* font, PDFObj* out, PdfProc* proc);
// Reads the Differences of Encoding dictionary (number, generation) for a
// base code into the font's tables (diff_*); the lookup or walk status.
PdfStatus LoadDifferences(uint32_t number, uint32_t generation, uint32_t base, FontTables* tables,
                          PdfProc* proc);
// Fills map from a Differences array; 0, or 18 for an element that is
// neither integer nor name (the entries before it stay).
PdfStatus GetFontDifferencesArray(PDFObj* array, uint32_t base, uint8_t map[256],
                                  uint16_t* macroman_used, PdfProc* proc);
uint8_t FindDifferencesCode(const char* name, uint32_t base, uint16_t* macroman_used,
                            PdfProc* proc);
// The base code LoadDifferences takes for a font record.
uint32_t DifferencesBase(const FontRecord* record);
uint8_t TranslateStdToMacEnc(uint8_t code);

// ---- Per-font tables (font_table_cache.cpp) -------------------------------
// The document's tables of a font, or null when it has none yet.
FontTables* FindFontTables(const FontRecord* record, PdfProc* proc);
// The tables of a font, made empty when it has none yet; null when memory
// ran out.
FontTables* GetFontTables(const FontRecord* record, PdfProc* proc);
// Counts what the tables hold now, and drops the least recently used other
// fonts' tables while the document keeps more than its budget.
void AccountFontTables(FontTables* tables, PdfProc* proc);
// Makes the font's ToUnicode CMap the loaded one, parsing it on the font's
// first use; the status of the parse.
PdfStatus LoadFontCMap(const FontRecord* record, PdfProc* proc);
// The loaded CMap; an empty map when the last load found none.
CMap* LoadedCMap(PdfProc* proc);
// Makes the font's Differences map the loaded one, unless the loaded map has
// the font's Differences key already.
void LoadFontDifferences(const FontRecord* record, PdfProc* proc);

// ---- Codes a simple font's ToUnicode leaves unmapped (encoding_fallback.cpp)
// Builds, once per font, the Unicode value of every one-byte code through
// the font's own encoding and Differences (0: none).
PdfStatus LoadEncodingFallback(const FontRecord* record, PdfProc* proc);
// The fallback Unicode value of a code of the font, 0 when none.
uint16_t EncodingFallback(const FontRecord* record, uint8_t code, PdfProc* proc);
// Unicode value of a WinAnsiEncoding code, 0 where the code page has none.
uint16_t WinAnsiToUnicode(uint8_t code);
// The Unicode value of code c in a base encoding (0 Standard, 1 MacRoman,
// anything else WinAnsi), found through the glyph-name table; 0 when none.
uint16_t BaseUnicode(uint32_t base, uint8_t c);
// Unicode value of a glyph-name table row, 0 when unknown.
uint16_t GlyphUnicode(const PdfGlyphName* glyph);

// ---- Glyph names and font programs (glyph_names.cpp, font_program.cpp) ----
// Flags of GlyphNameText: a numeric scheme, by which names of one form (cidNN,
// aNN, gNN, cNN, xNN or bare NN, by the prefix bits in that order) stand for
// the code NN, decimal or hex, as Type 3 and subset fonts name glyphs.
enum {
    PDF_GLYPH_NUMERIC = 0x01,
    PDF_GLYPH_HEX = 0x02,
    PDF_GLYPH_PREFIX_SHIFT = 4,
    PDF_GLYPH_PREFIX_MASK = 0x70,
};
// The numeric scheme a font's glyph names (names[c]: the name of code c, or
// null) follow, 0 for none: every name the other rules cannot read has the
// same prefix and digits, and the values are their codes (read decimal, else
// hex) or, for aNN, gNN, cNN and cidNN, decimal unless a hex letter appears.
uint32_t NumericNameScheme(const char* const names[256]);
// The Unicode text of a glyph name into out (at most max UTF-16 units); the
// units written, 0 when the name gives no text.
uint32_t GlyphNameText(const char* name, uint32_t flags, uint16_t* out, uint32_t max);
// A character as UTF-16 units into out (at most max); the units written, 0
// for control characters, surrogates, values beyond Unicode or no room.
uint32_t PutUtf16(uint32_t value, uint16_t* out, uint32_t max);
// Whether a BaseFont text starts with a subset prefix ("ABCDEF+").
bool IsSubsetName(const char* base_font);
// Whether the font's descriptor holds an embedded program (FontFile,
// FontFile2 or FontFile3).
bool FontHasProgram(PDFObj* font, PdfProc* proc);
// Extension VW_OPEN_EXT_FONT_PROGRAM, at font load: a simple font without
// ToUnicode whose codes have text its encoding cannot carry (a glyph of its
// embedded program, a name beyond the glyph-name table) gets the Unicode
// character set and the code-text ext bit.
void SetFontCodeText(PDFObj* font, FontRecord* record, PdfProc* proc);
// The text of a code of a simple font into out (PDF_CODE_TEXT_MAX units):
// its Differences name, else its base encoding's glyph, else its embedded
// program's, built once per font object; the units written, 0 for none.
uint32_t FontCodeTextOf(const FontRecord* record, uint8_t code, uint16_t* out, PdfProc* proc);

// ---- Glyph widths (widths.cpp) --------------------------------------------
PdfStatus SetFontWidths(PDFObj* font, FontRecord* record, PdfProc* proc);
PdfStatus SetFontWidthsAdapted(PDFObj* font, FontRecord* record, const char* base_font,
                               PdfProc* proc);
PdfStatus SetFontWidthsCID(PDFObj* font, FontRecord* record, PdfProc* proc);
void CIDWidthsQSort(WidthPair* pairs, int32_t first, int32_t last);
uint32_t GetCharacterWidthCID(uint16_t code, const FontWidthsCid* widths, PdfProc* proc);
double GetCharacterWidth(uint16_t code, const FontRecord* record, PdfProc* proc);
void DestroyFontWidths(void* unused, PdfProc* proc);
int FindFontWidthsId(const uint32_t key[2], uint32_t* widths_id, uint16_t* count, PdfProc* proc);
PdfStatus DescribeFontWidths(FontRecord* record, PdfProc* proc);
void UpdateWidths(uint16_t code, const FontRecord* record, uint16_t half, PdfProc* proc);
// The pen moves past a glyph w wide (a fraction of the font size): runs,
// labels and the line's non-space width follow it (the part UpdateWidths
// shares).
void AdvancePen(double w, const FontRecord* record, PdfProc* proc);
// With glyph geometry a CID font whose widths went to Unicode values keeps
// them by CID too; UpdateWidthsOfGlyph advances by a CID's own width.
bool KeepsGlyphWidths(const FontRecord* record, PdfProc* proc);
void UpdateWidthsOfGlyph(uint16_t cid, const FontRecord* record, PdfProc* proc);
// The 256 widths of a simple font's block, or null.
uint16_t* FontWidthsOf(const FontRecord* record, PdfProc* proc);
// Stores a new block of 256 widths; its number (0 when memory ran out).
uint32_t NewWidthBlock(const uint16_t* source, PdfProc* proc);

// ---- Text operators' helpers (text_operators.cpp) -------------------------
uint16_t SetFontByName(const char* name, FontRecord* record, PdfProc* proc);
void TranslateTc(int16_t spacing, PdfProc* proc);
int IsTranslateInProgress(const Shape* shape);
// Rounding of text positions: half away from zero, then truncation.
int32_t RoundText(double v);

// ---- Character decoding and output (char_output.cpp) ----------------------
PdfStatus DescribeTextContent(PDFObj* string, FontRecord* font, uint16_t* word_separator,
                              uint16_t wider_gap, PdfProc* proc);
uint16_t DescribeCharacterW(uint16_t code, uint16_t is_space, uint16_t wider_gap, PdfProc* proc);
int IsLeadByte(uint32_t encoding, uint8_t* byte);
int IsUnicodeInRange(uint32_t encoding, uint16_t* code);
int IsCharInRange(uint16_t code, uint32_t charset);
void Jis2SJis(uint8_t* first, uint8_t* second);
void Euc2SJis(uint8_t* first, uint8_t* second);
int ShouldRotate(uint32_t charset, uint16_t code);
int FindRotate(const uint16_t* table, int32_t count, uint16_t code);

#endif
