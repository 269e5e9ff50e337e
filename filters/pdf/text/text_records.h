// Records of the text subsystem that stay inside the filter: the declared-font
// table, the Differences map, the ToUnicode CMap, the widths-id cache and the
// line record.
#ifndef FILTERS_PDF_TEXT_TEXT_RECORDS_H
#define FILTERS_PDF_TEXT_TEXT_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Entry of the declared-font table: font id 0x80000000 + entry index.
typedef struct FontKey {
    uint32_t number;
    uint32_t generation;
} FontKey;

// The document's Differences map of a simple font's codes.
typedef struct FontDifferences {
    uint8_t* block;          // 256 bytes, allocated on first use, kept until close
    uint8_t* map;            // the block while in use: map[c] is the code to report
    uint32_t loaded[2];      // Encoding dictionary (number, generation) the map holds
    uint16_t macroman_used;  // a name had to take its MacRoman code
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

// The document's one loaded ToUnicode CMap.
typedef struct CMap {
    uint32_t key;            // data offset of the stream it was read from
    List code_space;         // CMapCodeSpaceRange
    List mappings;           // CMapMapping, sorted by low code
    uint16_t* output_block;  // 16-bit output units of all mappings
    uint16_t* output_data;   // valid while locked
    uint16_t lock;
    uint32_t code_length_mode;  // 0 per range, 1 all one byte, 2 all two bytes
} CMap;

// Entry of the document's width-block table: the storage of one font's
// widths, kept until the document is closed. Font records name it by number.
typedef struct FontWidthBlock {
    uint16_t* widths;  // simple fonts: 256 widths by code
    WidthPair* pairs;  // CID fonts: code-width pairs sorted by code
    uint32_t pair_count;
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
