// Text placement: the text transform and word gaps, line and paragraph
// detection, text labels and character style, and the ToUnicode CMap.
#ifndef FILTERS_PDF_TEXT_TEXT_LAYOUT_H
#define FILTERS_PDF_TEXT_TEXT_LAYOUT_H

#include <stdint.h>

#include "core/common/vw_io.h"
#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/pdf_status.h"

// ---- Text transform and word gaps (text_matrix.cpp) -----------------------
// Takes M (text matrix x CTM) apart into the text scale, a skew-free
// rotation-and-scale matrix (left in M) and the line start, and sends the text
// transform. 974 when a coefficient exceeds 65535 (nothing is sent).
PdfStatus ApplyCurrentTransforms(Matrix* m, Shape* shape, double* scale, PdfProc* proc);
// Replaces a, b, c, d of M by the same rotation and axis scales without skew.
void EliminateSkew(Matrix* m, PdfProc* proc);
// Sends the reset transform and clears the page-rotation offsets.
void ResetTransformation(PdfProc* proc);
// 1 when a word separator is present or was just sent for a Td move.
uint16_t ApplyWordDelimeterTd(double dx, double dy, Shape* shape, PdfProc* proc);
// Sends a word gap when the new line start continues the previous line.
void ApplyWordDelimeterTm(Shape* shape, PdfProc* proc);
// Runs a word-gap test that waited for the font size, once it is set.
void ApplyPendingWordDelimeter(Shape* shape, PdfProc* proc);

// Word gaps from glyph geometry (extension VW_OPEN_EXT_WORD_GEOMETRY); glyph
// positions are kept for it and for accents (VW_OPEN_EXT_ACCENTS).
bool WordGeometry(const PdfProc* proc);
bool GlyphGeometry(const PdfProc* proc);
// The text line matrix: set by BT and Tm, moved by (tx, ty) in text space by
// Td, TD and T*.
void SetLineMatrix(Shape* shape, const Matrix* m);
void MoveLineMatrix(Shape* shape, double tx, double ty);
// The glyph just shown ends at `end` along the line (text space).
void NoteGlyphEnd(double end, Shape* shape);
// Where the next glyph starts, in default user space.
void PenPoint(const Shape* shape, double out[2]);
// The move from one point of default user space to another in the current
// text space, in em: along the baseline, and across it (absolute). False
// when the text space has collapsed or the font has no size.
bool MoveInEm(const Shape* shape, const double from[2], const double to[2], double* along,
              double* across);
// Whether a glyph starting at `start` begins another word than the one that
// ended at `end` (default user space).
bool IsWordGap(const Shape* shape, const double end[2], const double start[2]);
// Before character `code` is sent: a word gap when its glyph starts farther
// from where the last one ended than the threshold allows.
void ApplyWordGapFromGeometry(uint16_t code, Shape* shape, PdfProc* proc);

// ---- Lines and paragraphs (line_breaks.cpp) -------------------------------
// positioning 1: a text run is placed at (x, y); 0: text was shown, the line
// extends to the pen.
void FindLineBreaks(double x, double y, Shape* shape, uint16_t positioning, PdfProc* proc);
int TestNewLine(double x, double y, PdfProc* proc);
int TestNewParagraph(double x, double y, PdfProc* proc);

// ---- Labels and character style (text_frames.cpp) -------------------------
void BeginLabel(Shape* shape, PdfProc* proc);
void EndShape(Shape* shape, PdfProc* proc);
void SetTextAtPoint(double x, double y, Shape* shape, PdfProc* proc);
void DescribePDFFont(FontRecord* font, PdfProc* proc);
void DescribeCharacterStyle(FontRecord* font, PdfProc* proc);

// ---- ToUnicode CMap (cmap_parse.cpp, cmap_translate.cpp) ------------------
// Line buffer of the CMap reader.
typedef struct CMapLine {
    char* block;
    char* data;
    uint32_t capacity;
    uint32_t lines;  // lines read so far
    // Bytes read ahead from the file: the stream is read in blocks, not a
    // call per byte. Without a block the reader reads byte by byte.
    uint8_t* ahead;
    uint32_t ahead_used;
    uint32_t ahead_count;
    uint16_t ahead_end;  // the file has no more bytes
} CMapLine;

enum { PDF_CMAP_READ_AHEAD = 4096 };

// Longest line kept; the rest of a longer line is read and dropped.
enum { PDF_CMAP_MAX_LINE = 1 << 20 };
// Widest bfrange that gets output units.
enum { PDF_CMAP_MAX_RANGE = 4096 };

extern const uint16_t PdfMapArray[32];

// Reads a CMap into map: as tokens when the document has the extension
// VW_OPEN_EXT_CMAP_TOKENS, else line by line.
PdfStatus CMapParse(VwIo* file, CMap* map, PdfProc* proc);
// The token reader: 0, or 13 when memory ran out (the map is then empty).
PdfStatus CMapParseTokens(VwIo* file, CMap* map, PdfProc* proc);
// A token map's code space: 1 and the code and its length (1 to 4) when the
// first bytes of `bytes` (4 readable) fall in a range; 0 and the length to
// skip otherwise.
int CMapTokenCodeSpace(const CMap* map, const uint8_t bytes[4], uint8_t* code_length,
                       uint32_t* code);
// A token map's mapping of a code, as CMapSearchOutCode.
PdfStatus CMapTokenSearch(const CMap* map, uint32_t code, const uint16_t** output, uint16_t* count,
                          uint16_t* offset);
// Makes room for `units` more output units, at least doubling the block.
PdfStatus CMapReserveUnits(CMapOutputWork* work, uint32_t units, PdfProc* proc);
PdfStatus CMapReadLine(VwIo* file, CMapLine* line, PdfProc* proc);
PdfStatus CMapParseCodeSpaceRanges(VwIo* file, CMapLine* line, CMap* map, PdfProc* proc);
PdfStatus CMapParseBeginBFChar(VwIo* file, CMapLine* line, CMapOutputWork* work, CMap* map,
                               PdfProc* proc);
PdfStatus CMapParseBeginBFRange(VwIo* file, CMapLine* line, CMapOutputWork* work, CMap* map,
                                PdfProc* proc);
PdfStatus CMapReadHexOutCode(CMap* map, CMapMapping* entry, CMapOutputWork* work, const char* text,
                             PdfProc* proc);
PdfStatus CMapMemoryBlockRealloc(CMapOutputWork* work, uint32_t units, PdfProc* proc);
uint8_t CMapGetByteFromHex(char high, char low);
int CMapNullCharPresent(char high, char low);
uint16_t MapPrivateThaiToUnicode(uint16_t code);
void CMapSetIncodeLength(CMap* map, PdfProc* proc);
void CMapQSort(CMapMapping* entries, uint32_t left, uint32_t right);
// bytes: two readable, four for a map read as tokens.
int CMapCheckCodeSpace(CMap* map, const uint8_t* bytes, uint8_t* code_length, PdfProc* proc);
PdfStatus CMapSearchOutCode(CMap* map, uint16_t code, const uint16_t** output, uint16_t* count,
                            uint16_t* offset, PdfProc* proc);
PdfStatus CMapTranslate(CMap* map, const uint8_t* bytes, uint8_t* code_length,
                        const uint16_t** output, uint16_t* count, uint16_t* offset, PdfProc* proc);
uint16_t MakeUnicodeWord(uint8_t first, uint8_t second);
PdfStatus CMapLockBlock(CMap* map, PdfProc* proc);
PdfStatus CMapUnlockBlock(CMap* map);
PdfStatus CMapDestroy(CMap* map, PdfProc* proc);

#endif  // FILTERS_PDF_TEXT_TEXT_LAYOUT_H
