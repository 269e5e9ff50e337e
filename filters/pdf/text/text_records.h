// Records of the text subsystem that stay inside the filter: the declared-font
// table, the Differences map, the ToUnicode CMap, the per-font tables with the
// code text of simple fonts, the widths-id cache and the line record.
#ifndef FILTERS_PDF_TEXT_TEXT_RECORDS_H
#define FILTERS_PDF_TEXT_TEXT_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/objects/object_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Entry of the declared-font table: font id 0x80000000 + entry index.
typedef struct FontKey {
    uint32_t number;
    uint32_t generation;
} FontKey;

// The document's loaded Differences map of a simple font's codes. The 256
// codes belong to the per-font tables of the font that loaded them.
typedef struct FontDifferences {
    uint8_t* map;            // map[c] is the code to report; null before the first load
    uint32_t loaded[2];      // Encoding dictionary (number, generation) the map holds
    uint16_t macroman_used;  // a name had to take its MacRoman code (in any map so far)
} FontDifferences;

// Code-space range of a CMap: first and second byte of the bounds.
typedef struct CMapCodeSpaceRange {
    uint8_t low[2];
    uint8_t high[2];
    uint8_t byte_count;  // 1 or 2
} CMapCodeSpaceRange;

// Mapping entry of a CMap (bfchar or bfrange).
typedef struct CMapMapping {
    uint16_t low;
    uint16_t high;
    uint8_t output_count;
    uint32_t output_index;  // first output unit in the output block
} CMapMapping;

// Output block while a CMap is being read.
typedef struct CMapOutputWork {
    uint16_t* block;
    uint16_t* data;
    uint32_t used;      // units
    uint32_t capacity;  // units, one at the start
} CMapOutputWork;

// Code-space range of a CMap read as tokens: codes of byte_count bytes (1
// to 4), each byte within its bounds.
typedef struct CMapTokenRange {
    uint8_t low[4];
    uint8_t high[4];
    uint8_t byte_count;
} CMapTokenRange;

// Mapping of a CMap read as tokens: the codes low to high take the
// output_count units at output_index, the last one plus the code's distance
// from origin. The mappings of a map are sorted and disjoint.
typedef struct CMapTokenMapping {
    uint32_t low;
    uint32_t high;
    uint32_t origin;
    uint32_t output_index;
    uint16_t output_count;
} CMapTokenMapping;

// A ToUnicode CMap.
typedef struct CMap {
    uint32_t key;            // data offset of the stream it was read from
    List code_space;         // CMapCodeSpaceRange
    List mappings;           // CMapMapping, sorted by low code
    uint16_t* output_block;  // 16-bit output units of all mappings
    uint16_t* output_data;   // valid while locked
    uint16_t lock;
    uint32_t code_length_mode;  // 0 per range, 1 all one byte, 2 all two bytes
    uint32_t output_capacity;   // units in the output block
    // A map read as tokens (VW_OPEN_EXT_CMAP_TOKENS) keeps its ranges and
    // mappings here instead of in the two lists above.
    uint16_t tokens;
    List token_space;     // CMapTokenRange
    List token_mappings;  // CMapTokenMapping
} CMap;

// Units of text a code of a simple font can have (a ligature's letters).
enum { PDF_CODE_TEXT_MAX = 4 };

// The text of a simple font's 256 codes, UTF-16 units each, ended by a zero
// unit when shorter than PDF_CODE_TEXT_MAX; a code without text has none.
typedef struct FontCodeText {
    uint16_t units[256][PDF_CODE_TEXT_MAX];
} FontCodeText;

// What reading a font's Differences gave (FontTables.diff_read).
enum {
    PDF_DIFF_UNREAD = 0,
    PDF_DIFF_MAP = 1,       // the map was built (diff_status: 0, or 18 for an odd element)
    PDF_DIFF_NOT_USED = 2,  // no Encoding dictionary, or a base that takes none
    PDF_DIFF_ABSENT = 3,    // the dictionary has no Differences array
};

// The tables the text output reads for one font, built when the font first
// needs them and kept for the document, so that switching between fonts
// costs a lookup: the ToUnicode CMap, the Differences map, and the Unicode
// values of the codes a simple font's ToUnicode leaves unmapped. One entry
// per font object and ToUnicode stream (fonts given directly in a resource
// dictionary share the entry of font object 0). The widths are the font
// record's block of the width-block table.
typedef struct FontTables FontTables;
struct FontTables {
    uint32_t font_obj[2];  // the font dictionary (number, generation)
    uint32_t tounicode;    // data offset of its ToUnicode stream, 0: none
    // ToUnicode CMap: read once, with the status of the parse (a map that
    // failed to parse is empty).
    uint16_t cmap_read;
    int32_t cmap_status;
    CMap cmap;
    // Differences map, for one Encoding key and base code.
    uint16_t diff_read;  // PDF_DIFF_*
    uint16_t diff_macroman;
    uint32_t diff_key[2];
    uint32_t diff_base;
    int32_t diff_status;
    uint8_t diff_map[256];
    // Unicode value of each one-byte code through the font's own encoding
    // and Differences, 0: none.
    uint16_t fallback_read;
    uint16_t fallback[256];
    // Text of each one-byte code of a simple font through its glyph names
    // and embedded program (VW_OPEN_EXT_FONT_PROGRAM), built once; null
    // when it could not be built.
    uint16_t code_text_read;
    FontCodeText* code_text;
    // The cache's bookkeeping: heap bytes held, hash chain, use order.
    uint64_t bytes;
    FontTables* next;
    FontTables* newer;
    FontTables* older;
};

// The document's per-font tables: a hash of entries by key, kept in order
// of use and bounded in bytes; the least recently used entries go first,
// and are built again when needed. The entries whose CMap and Differences
// map are loaded are never evicted.
typedef struct FontTableCache {
    FontTables** buckets;
    uint32_t bucket_count;  // a power of two, 0 before the first entry
    uint32_t count;
    uint64_t bytes;
    FontTables* newest;
    FontTables* oldest;
    FontTables* cmap_font;  // the font whose CMap is loaded, or null
    FontTables* diff_font;  // the font whose Differences map is loaded, or null
    CMap empty;             // the loaded CMap when no font's is
} FontTableCache;

// Entry of the document's width-block table: the storage of one font's
// widths, kept until the document is closed. Font records name it by number.
typedef struct FontWidthBlock {
    uint16_t* widths;  // simple fonts: 256 widths by code
    WidthPair* pairs;  // CID fonts: code-width pairs sorted by code
    uint32_t pair_count;
    // CID fonts whose pairs went to Unicode values, read with glyph geometry:
    // the pairs by CID as W gives them, the glyphs' true advances.
    WidthPair* glyph_pairs;
    uint32_t glyph_pair_count;
} FontWidthBlock;

// Widths-id cache entry: a font whose widths the host already has, 16 bytes.
typedef struct WidthsCacheEntry {
    uint32_t number;
    uint32_t generation;
    uint32_t widths_id;
    uint16_t pair_count;
} WidthsCacheEntry;

// Line and paragraph geometry of the text being read, page units with y
// downwards; cleared at every paragraph start.
typedef struct LineRecord {
    double first_line_left;
    double line_left;
    double line_top;
    double line_right;
    double line_bottom;
    double paragraph_bottom;
    double paragraph_left;
    double paragraph_right;
    double first_indent;
    double later_indent;
    double widest_line;
    uint16_t line_count;
    uint16_t previous_char;  // the character before the last
    uint16_t last_char;      // the last character output
    uint16_t first_line_size;
    double non_space_width;
} LineRecord;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(WidthsCacheEntry) == 16, "widths-id cache entry size");
static_assert(sizeof(CMapCodeSpaceRange) == 5, "code-space range size");
#endif

#endif  // FILTERS_PDF_TEXT_TEXT_RECORDS_H
