// Records of the PDF filter: objects, containers, input window, stream stacks,
// commands, fonts, colour spaces, paths, images, the page state `Shape` and
// the per-document block `PdfProc`.
//
// Field order and widths follow the records' definitions. Pointer-bearing
// fields take the native width, so records that hold pointers are larger on
// 64-bit hosts than their 32-bit layout; the document data block still has
// its fixed size of 5672 bytes and the section data 40 bytes, both checked
// below. Records whose bytes the host sees are checked for size, and for
// offsets where their layout fixes them.
#ifndef FILTERS_PDF_PDF_RECORDS_H
#define FILTERS_PDF_PDF_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_host.h"
#include "core/common/vw_io.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t PdfStatus;

// Status codes shared across the filter.
enum {
    PDF_OK = 0,
    PDF_ERR_END_OF_DATA = 31,
    PDF_ERR_MEMORY = 13,
    PDF_ERR_NOT_FOUND = 15,
    PDF_ERR_STRUCTURE = 18,
    PDF_ERR_DICT_EMPTY = 25,
    PDF_ERR_LIST_MEMORY = 30,
    PDF_ERR_LOCK = 259,
    PDF_ERR_SYNTAX = 4099,
    PDF_ERR_MALFORMED = 4100,
    PDF_ERR_NO_TRAILER = 9,
    PDF_ERR_NO_KEY = -4,
    PDF_ERR_REPORTED = -2,
    PDF_ERR_NO_PAGES = 136,
    PDF_ERR_REFUSED_DECODER = 270,
    PDF_ERR_STACK_FULL = 4106,  // also a fourth nested form
    PDF_ERR_STACK_EMPTY = 4107,
    // Codes of single subsystems.
    PDF_ERR_NO_CONVERSION = 14,  // colour space without an RGB conversion
    PDF_ERR_NOT_MAPPED = 4102,   // CMap syntax error or code without a mapping
    PDF_ERR_OUTSIDE_CODE_SPACE = 4103,
    PDF_ERR_NOT_CACHED = 4104,  // font not in the font cache
    PDF_ERR_COEFFICIENT = 974,  // text matrix coefficient above 65535
};

// ---- Objects and containers -------------------------------------------

enum {
    PDF_NONE = 0,
    PDF_BOOLEAN = 1,
    PDF_INTEGER = 2,
    PDF_REAL = 3,
    PDF_STRING = 4,
    PDF_NAME = 5,
    PDF_NULL = 6,
    PDF_ARRAY = 7,
    PDF_DICTIONARY = 8,
    PDF_STREAM = 9,
    PDF_REFERENCE = 10,
    PDF_KEYWORD = 11,
    PDF_END_OF_DATA = 12,
};

// Growable container of fixed-size elements. All-zero is a valid empty list.
typedef struct List {
    void* data;   // first element; valid while locked
    void* block;  // heap block of capacity * element size bytes
    uint32_t count;
    uint32_t capacity;
    uint16_t element_size;
    uint16_t lock;
} List;

typedef List PDFObjList;
typedef List PDFDictEntryList;

// Growable array of words. Words take the native width so that they can hold
// the pointers the path builder and the form stack keep in them.
typedef uintptr_t HandleWord;
typedef struct HandleArray {
    HandleWord* block;
    HandleWord* data;  // valid while locked
    uint32_t count;
    uint32_t capacity;  // in words
    uint16_t lock;
} HandleArray;

enum { PDF_INLINE_SIZE = 12 };

typedef struct PDFObj {
    union {
        int32_t integer;
        uint16_t boolean;
        double real;
        struct {
            uint32_t number;
            uint32_t generation;
        } ref;
        void* data;  // payload types, valid while locked
    } value;
    void* block;  // heap block owned by the object
    uint32_t type;
    uint16_t length;
    uint16_t lock;
    uint32_t obj_number;
    uint32_t obj_generation;
    uint8_t inline_storage[PDF_INLINE_SIZE];
} PDFObj;

// Block of a stream object: its dictionary entries, then the data offset.
typedef struct PDFStreamBlock {
    PDFDictEntryList dict;
    uint32_t data_offset;  // 0xFFFFFFFF while not known
} PDFStreamBlock;

typedef struct PDFDictEntry {
    char* key;  // re-derived on every use
    char inline_key[PDF_INLINE_SIZE];
    uint16_t key_on_heap;
    char* heap_key;
    PDFObj value;
} PDFDictEntry;

// ---- Input --------------------------------------------------------------

enum { PDF_INPUT_WINDOW = 1024 };

typedef struct InputStream {
    uint8_t* cursor;
    uint8_t* end;
    VwIo* file;
    uint8_t buffer[PDF_INPUT_WINDOW];
    uint32_t buffer_position;
} InputStream;

// ---- Cross-reference ----------------------------------------------------

typedef struct XrefEntry {
    uint32_t offset;
    uint32_t generation;
    uint16_t in_use;
} XrefEntry;

// ---- Streams ------------------------------------------------------------

enum { PDF_MAX_FILTERS = 4, PDF_MAX_LAYERS = 5 };

typedef struct StreamProps {
    uint32_t data_offset;
    uint32_t length;
    uint8_t filter_count;
    uint8_t codes[7];
    uint32_t params[PDF_MAX_FILTERS][3];
} StreamProps;

typedef struct StreamRecord {
    uint8_t layer_count;
    VwIo* layers[PDF_MAX_LAYERS];
    VwIo* top;
} StreamRecord;

// ---- Commands -----------------------------------------------------------

enum { PDF_MAX_OPERANDS = 8 };

typedef struct Cmd {
    PDFObj op;
    PDFObj operands[PDF_MAX_OPERANDS];
    uint8_t count;
} Cmd;

// ---- Fonts ----------------------------------------------------------------

// One code-width pair: the elements of a CID font's width list and of the
// width table handed to the host, 8 bytes.
typedef struct WidthPair {
    uint32_t code;
    uint32_t width;  // 1/1000 em
} WidthPair;

// Widths of a simple font (Type1, MMType1, TrueType, standard 14).
typedef struct FontWidthsSimple {
    uint16_t* widths;        // 256 widths by code, 1/1000 em, owned by the font cache
    uint16_t missing_width;  // FontDescriptor MissingWidth, default 0
    uint8_t first_char;      // default 0
    uint8_t last_char;       // default 255
    double adjustment;       // 1/1000 em added to every width
} FontWidthsSimple;

// Widths of a CID or Type 0 font.
typedef struct FontWidthsCid {
    List pairs;   // WidthPair, sorted by code
    uint16_t dw;  // default width, 1000 unless DW says otherwise
} FontWidthsCid;

// One font of the page font list and of the font cache; also the record the
// host receives when a font is declared or selected by record.
typedef struct FontRecord {
    // Naming: the host's name (from BaseFont, "Type3" for Type 3 fonts) and
    // the key in the Font resource dictionary, both zero-terminated.
    char name[32];
    char resource[16];
    // Character set and host font classification.
    uint32_t charset;  // host character-set id
    uint16_t family;   // 1 no descriptor, 2 serif, 3 sans serif, 4 fixed pitch, 5 script,
                       // 7 symbolic; | 0x8000 multi-byte without Unicode mapping
    uint8_t style;     // 0x01 bold, 0x02 italic, 0x04 small caps, 0x10 all caps,
                       // 0x20 superscript, 0x40 subscript
    uint8_t spare1;
    // How codes are read.
    uint16_t two_byte;       // codes go through a CMap or CID collection
    uint16_t has_tounicode;  // a ToUnicode stream exists
    uint16_t vertical;       // vertical writing
    uint32_t encoding;       // encoding code
    uint32_t font_type;      // 1 Type0, 2 Type1, 3 MMType1, 4 Type3, 5 TrueType,
                             // 6 CIDFontType0, 7 CIDFontType2, 8 standard 14
    StreamProps tounicode;   // where the ToUnicode CMap is
    // Object keys (number, generation): an indirect Encoding dictionary with
    // Differences, or 0; the font dictionary, key of the font and widths caches.
    uint32_t differences[2];
    uint32_t font_obj[2];
    // Widths: the space width, the host's width-table id and the number of
    // pairs declared with it, and the slot in the page font list.
    uint16_t space_width;  // 1/1000 em, default 500
    uint16_t spare2;
    uint32_t widths_id;
    uint16_t index;
    uint16_t width_pairs;
    uint32_t spare3;
    union {
        FontWidthsSimple simple;
        FontWidthsCid cid;
    } widths;
    uint16_t spare4;
} FontRecord;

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

// Widths-id cache entry: a font whose widths the host already has, 16 bytes.
typedef struct WidthsCacheEntry {
    uint32_t number;
    uint32_t generation;
    uint32_t widths_id;
    uint16_t pair_count;
} WidthsCacheEntry;

// ---- Colour -------------------------------------------------------------

enum { PDF_COLOR_SPACE_SIZE = 160 };

// Colour-space types.
enum {
    PDF_CS_NONE = 0x100,  // a name not in the table, or not identified yet
    PDF_CS_DEVICE_RGB = 0x101,
    PDF_CS_DEVICE_GRAY = 0x102,
    PDF_CS_DEVICE_CMYK = 0x103,
    PDF_CS_CAL_RGB = 0x104,
    PDF_CS_CAL_GRAY = 0x105,
    PDF_CS_LAB = 0x106,
    PDF_CS_ICC_BASED = 0x107,
    PDF_CS_DEVICE_N = 0x108,
    PDF_CS_SEPARATION = 0x109,
    PDF_CS_INDEXED = 0x10A,
    PDF_CS_PATTERN = 0x10B,
    PDF_CS_RESOURCE = 0x10C,  // a named resource space being read
};

typedef struct ColorSpace ColorSpace;

// Parameters of an Indexed space; the base record and the palette are owned.
typedef struct CsIndexed {
    ColorSpace* base_block;  // owned base colour-space record
    ColorSpace* base;        // valid while locked
    uint16_t count;          // hival + 1
    uint16_t lock;
    uint8_t* palette_block;  // owned, count * base components bytes
    uint8_t* palette;        // valid while locked
} CsIndexed;

// Colour-space record, 160 bytes. The type word lies at offset 8, which puts
// it at offset 16 of an image record; the parameters follow at offset 16.
struct ColorSpace {
    uint32_t lead[2];  // zero
    uint32_t type;     // PDF_CS_*
    uint32_t spare;
    union {
        // CalGray: defaults white 1 1 1, black 0 0 0, gamma 1.
        struct {
            double white[3];
            double black[3];
            double gamma;
        } cal_gray;
        // CalRGB: defaults white 1 1 1, black 0, gammas 1, identity matrix
        // (in the order of the Matrix entry).
        struct {
            double white[3];
            double black[3];
            double gamma[3];
            double matrix[9];
        } cal_rgb;
        // Lab: defaults white 1 1 1, black 0, range -100 100 -100 100.
        struct {
            double white[3];
            double black[3];
            double range[4];  // a min, a max, b min, b max
        } lab;
        uint16_t components;  // ICCBased N, DeviceN colorant count
        CsIndexed indexed;
        uint8_t raw[PDF_COLOR_SPACE_SIZE - 16];
    } params;
};

// Gradient brush record handed to the host when a brush is created, 20 bytes.
typedef struct GradientBrushRecord {
    uint32_t style;  // 0 axial (type 2), 1 radial (type 3), 0x80000002 others
    uint32_t word2;  // 0 axial, 50 otherwise
    uint32_t word3;  // 100 axial, 50 otherwise
    uint32_t word4;  // 0
    uint32_t word5;  // 0xFFFFFFFF
} GradientBrushRecord;

// Brush kinds of the graphics state.
enum { PDF_BRUSH_PLAIN = 0, PDF_BRUSH_TILING = 2, PDF_BRUSH_GRADIENT = 6 };

// ---- Transforms and paths -----------------------------------------------

// Row-vector convention: (x, y) maps to (a x + c y + e, b x + d y + f).
typedef struct Matrix {
    double a, b, c, d, e, f;
} Matrix;

// Host transform entry, 40 bytes. Ratios are (numerator << 16) |
// (denominator & 0xFFFF), both signed 16-bit.
typedef struct TransformEntry {
    uint32_t flags;    // 0x02 angle, 0x04/0x08 offsets, 0x10/0x20 scales,
                       // 0x40/0x80 shears; 0x01 alone resets
    int32_t origin_x;  // text entry: rounded text origin; CTM entry: 0
    int32_t origin_y;
    int32_t x_offset;  // user-space units
    int32_t y_offset;
    uint32_t x_scale;  // ratio
    uint32_t y_scale;  // ratio
    uint32_t shear1;   // ratio
    uint32_t shear2;   // ratio
    int32_t angle;     // tenths of a degree
} TransformEntry;

enum {
    PDF_TRANSFORM_RESET = 1,
    PDF_TRANSFORM_ROTATION = 14,
    PDF_TRANSFORM_PAGE = 62,
    PDF_TRANSFORM_MATRIX = 252,
    PDF_TRANSFORM_MAX_ENTRIES = 2,
};

// Host transform list: a count and that many entries (4 + 40 * count bytes
// are sent); at most the matrix entry and the page-rotation entry.
typedef struct TransformList {
    uint32_t count;
    TransformEntry entries[PDF_TRANSFORM_MAX_ENTRIES];
} TransformList;

// A path point in user space, rounded; also the host's point format.
typedef struct PathPoint {
    int32_t x;
    int32_t y;
} PathPoint;

// One run of a path, owned by the path list.
typedef struct GraphicalShape {
    uint32_t kind;      // 1 polyline, 3 Bezier
    PathPoint* points;  // heap block
    PathPoint* cursor;  // send position; points after each append, null when sent
    uint32_t capacity;  // points; 8 at creation, grows by 16
    uint32_t count;     // points in use
    uint16_t closed;    // h closed the subpath this run ends
} GraphicalShape;

// Host records of path painting, 32-bit fields.
typedef struct PenRecord {  // attribute 257
    uint32_t pen_style;     // zero-extended
    int32_t width_x;
    int32_t width_y;
    uint32_t color;
} PenRecord;

typedef struct BrushRecord {  // attribute 258
    uint32_t brush_style;     // zero-extended
    uint32_t color;
    uint32_t brush_value;
} BrushRecord;

typedef struct PathGroupHeader {  // object 778
    uint32_t size;                // 24
    int32_t crop_box[4];          // as the section data stores it
    uint32_t zero;
} PathGroupHeader;

typedef struct PathRunHeader {  // object 775
    uint32_t kind;              // 1 polyline, 3 Bezier
    uint32_t count;             // points
} PathRunHeader;

// Clip re-selection by tag number (attribute 272).
typedef struct ClipSelectRecord {
    uint32_t tag;
    uint32_t mode;  // 17
} ClipSelectRecord;

enum {
    PDF_PATH_POINTS_PER_CHUNK = 128,  // points per object 787
    PDF_CLIP_TAGS = 32,               // clip tags held per q level
    PDF_CLIP_COLLECT = 16,            // clip tags re-selected at Q
};

// ---- Page state -------------------------------------------------------

// The part of Shape that q saves and Q restores, and that a form XObject
// saves around its run.
typedef struct ShapeSaved {
    // Coordinate transform.
    Matrix ctm;
    // Colour: RGB words (red in bits 0-7) and their colour spaces.
    uint32_t stroke_color;
    uint32_t fill_color;
    ColorSpace stroke_cs;
    ColorSpace fill_cs;
    // Path construction: 1 after m, 0 after a segment.
    uint16_t new_subpath;
    // Line style: dash bits 0-3, cap bits 8-11, join bits 12-15; the width
    // in user-space units, rounded.
    uint16_t pen_style;
    int32_t line_width;
    // Brush: PDF_BRUSH_* and the id the host gave a gradient brush.
    uint16_t brush_style;
    uint32_t brush_value;
    // Painting: 1 stroke, 2 fill, 3 both; fill rule 1 even-odd, 2 nonzero.
    uint16_t paint_mode;
    uint32_t fill_rule;
    // Clip paths set at this q level, by tag number.
    uint16_t clip_tags[PDF_CLIP_TAGS];
    uint16_t clip_tag_count;
    // Text: font, size, style and spacing must be described again.
    uint16_t attrs_changed;
    // Text origin, rounded, x then y (m sets it too).
    int32_t text_origin[2];
    // Text state: the selected font (a copy), Tf size, Tc and its changed
    // flag, Tw, Tr.
    FontRecord font;
    double font_size;
    double char_spacing;
    uint16_t spacing_changed;
    double word_spacing;
    uint32_t render_mode;
} ShapeSaved;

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

// Path modes (the shape state) and state flags.
enum {
    PDF_PATH_TEXT_BEGUN = 0,
    PDF_PATH_OPEN = 1,
    PDF_PATH_ENDED = 2,
    PDF_PATH_LABEL_OPEN = 3,
};
enum {
    PDF_STATE_TEXT_BEGUN = 0x01,
    PDF_STATE_TRANSFORM_SENT = 0x02,
    PDF_STATE_IN_FORM = 0x80,
};

// The part of Shape that is not saved.
typedef struct ShapeWorking {
    // Text matrices: the text matrix, the a b c d of text matrix x CTM over
    // the text scale, the same after skew removal, the scale, and whether the
    // two differ by more than 0.001.
    Matrix text_matrix;
    double line_matrix[4];
    double norm_matrix[4];
    double text_scale;
    uint16_t matrices_differ;
    // Pen: distance along the line from its start (text space), and the sum
    // of TJ displacements since the last character.
    double advance;
    double adjustment;
    // Runs and words: characters in the current label, last report ended a
    // word, BT seen and no Td, TD or Tm yet.
    uint16_t label_char_count;
    uint16_t word_separator;
    uint16_t first_positioning;
    // Line and paragraph detection.
    LineRecord line;
    double prev_line_end[2];      // where the last text line ended, x and y
    int32_t rotation_offsets[2];  // page-rotation offsets, x then y
    // Shape state (PDF_PATH_*) and object flags (PDF_STATE_*).
    uint8_t path_mode;
    uint8_t state_flags;
    double leading;        // -TL
    double line_start[2];  // start of the current line, page units
    // Path under construction.
    HandleArray path_list;  // GraphicalShape pointers, in drawing order
    uint16_t clip_pending;  // W or W* seen, clip not reported yet
    PathPoint subpath_start;
    PathPoint current_point;
} ShapeWorking;

typedef struct Shape {
    ShapeSaved saved;
    ShapeWorking work;
} Shape;

// Host records of text placement, 32-bit signed fields.
typedef struct TextAtPointRecord {  // object 786, 16 bytes
    int32_t x;
    int32_t y;
    int32_t value24;  // 24
    int32_t zero;
} TextAtPointRecord;

typedef struct CharacterBoxRecord {  // object 804, 40 bytes
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t zero1[2];
    int32_t angle;  // tenths of a degree: 900 turned, 0 upright
    int32_t left2;  // left again
    int32_t top2;   // top again
    int32_t zero2;
} CharacterBoxRecord;

// ---- Images and embedded objects ---------------------------------------

enum {
    PDF_IMAGE_RECORD_SIZE = 624,
    PDF_IMAGE_PLAIN = 16,
    PDF_IMAGE_MASK_STREAM = 17,
    PDF_IMAGE_COLOR_KEY = 18,
};

// Host-visible image record, 624 bytes, read by the host through the
// embedded-object stream.
typedef struct ImageRecord {
    uint16_t kind;  // PDF_IMAGE_*
    uint8_t zero2[6];
    // The image: colour space, sample format and size.
    ColorSpace cs;
    uint16_t bits;        // per component
    uint16_t components;  // per sample
    uint32_t width;
    uint32_t height;
    uint8_t zero180[4];
    // The mask image of kind 17.
    ColorSpace mask_cs;
    uint8_t mask_bits;
    uint8_t mask_components;
    uint8_t zero346[2];
    uint32_t mask_width;
    uint32_t mask_height;
    // Flags.
    uint16_t image_mask;  // stencil mask painted in the fill colour
    uint16_t interpolate;
    uint16_t decode_flag;  // decode values present
    uint16_t flip;
    // Colour key of kind 18: midpoints in bits 16-23, 8-15 and 0-7.
    uint32_t color_key;
    // Decode values; inline images keep their content stream's properties
    // over values 9 to 16.
    union {
        double decode[16];
        struct {
            double decode_head[8];
            StreamProps content;  // inline images: the holding content stream
        } inl;
    } d;
    // Where the bytes are: image data, mask data.
    StreamProps data;
    StreamProps mask;
} ImageRecord;

// Embedded-object record handed to the host, 160 bytes, 32-bit fields.
typedef struct EmbeddedObjectGroup {
    uint32_t words[5];  // 0, 0, 1, 0, 0
} EmbeddedObjectGroup;

enum {
    PDF_EMBEDDED_RECORD_SIZE = 160,
    PDF_EMBEDDED_FILE_TYPE_STREAM = 0x0649,  // bytes come through the stream
    PDF_EMBEDDED_FILE_TYPE_DIRECT = 0,       // JPEG bytes straight from the file
    PDF_EMBEDDED_XOBJECT = 1,                // object types
    PDF_EMBEDDED_INLINE = 2,
};

typedef struct EmbeddedObjectRecord {
    uint32_t size;          // 160
    uint32_t value2;        // 2
    uint32_t value1a;       // 1
    uint32_t file_type_id;  // PDF_EMBEDDED_FILE_TYPE_*
    uint32_t value1b;       // 1
    uint32_t value1c;       // 1
    uint32_t zero24[4];
    uint32_t value1d;  // 1
    uint32_t value1e;  // 1
    EmbeddedObjectGroup groups[4];
    uint32_t value10;    // 10
    uint32_t object_id;  // obtained from the host
    uint32_t zero136[6];
} EmbeddedObjectRecord;

// Frame of an embedded object, 188 bytes, 32-bit fields, in page
// coordinates of the displayed page (y downwards, rotation applied).
enum { PDF_FRAME_RECORD_SIZE = 188 };

typedef struct FrameRecord {
    uint32_t value1;  // 1
    uint32_t value2;  // 2
    int32_t x;        // left edge of the image box
    int32_t y;        // top edge of the image box
    int32_t zero16;
    int32_t crop_right;   // crop box x2 as the section data stores it
    int32_t crop_bottom;  // crop box y2 as the section data stores it
    uint32_t zero28[11];
    uint32_t value24;  // 24
    int32_t width;
    int32_t height;
    uint32_t zero84[4];
    uint32_t value1b;  // 1
    uint32_t zero104[21];
} FrameRecord;

// ---- The per-document block ---------------------------------------------

enum {
    PDF_DOC_DATA_SIZE = 5672,
    PDF_SECTION_DATA_SIZE = 40,
    PDF_GS_STACK_SLOTS = 5,
    PDF_DECLARED_FONTS = 32,
    PDF_FORM_SLOTS = 3,
};

// Page geometry record sent at section start, 48 bytes of 32-bit words.
typedef struct PageGeometryRecord {
    uint32_t size;           // 48
    int32_t page_box[4];     // after rotation: left, bottom, right, top
    uint32_t value72[2];     // 72 and 72
    uint32_t value2;         // 2
    uint32_t value_ffffff1;  // 0xFFFFFF
    uint32_t zero1;
    uint32_t value_ffffff2;  // 0xFFFFFF
    uint32_t zero2;
} PageGeometryRecord;

typedef struct PdfDocFields {
    // Resume position.
    uint16_t section;      // 0-based section (page) number
    uint32_t stream_pos;   // position in the decoded content stream
    int16_t stream_index;  // content stream of the page's Contents
    // Graphics and text state of the page being read.
    Shape shape;
    // Graphics-state stack outside forms: open q levels, stored or not, and
    // the first five levels' saved parts.
    uint16_t gs_depth;
    ShapeSaved gs_stack[PDF_GS_STACK_SLOTS];
    // Fonts declared to the host: entry i is font id 0x80000000 + i.
    uint16_t declared_font_count;
    FontKey declared_fonts[PDF_DECLARED_FONTS];
    // Images and clips: index of the next image met, and the last clip tag
    // number given; both travel with the position, so a re-read repeats them.
    uint32_t embedded_counter;
    uint16_t clip_tag_counter;
} PdfDocFields;

// Region 1: saved and restored by the host as opaque bytes.
typedef union PdfDocData {
    PdfDocFields f;
    uint8_t bytes[PDF_DOC_DATA_SIZE];
} PdfDocData;

// Region 2: the page boxes of the section.
typedef struct PdfSectionData {
    uint16_t page_index;
    int32_t page_box[4];  // after rotation: left, bottom, right, top
    int32_t media_box[4];
    int16_t stream_count;  // 0 = none
    int16_t rotation;      // degrees
} PdfSectionData;

// Blocks handed out by the document's allocator are chained here, so that a
// document abandoned in the middle of a call (UTBailOut) can still release
// everything at close.
typedef struct PdfHeap {
    void* head;
    uint32_t blocks;
    uint64_t bytes;
    uint64_t limit;      // 0: no limit other than the process's
    int32_t fail_after;  // > 0: that many more allocations succeed
} PdfHeap;

// Region 3: the document's resources, never copied.
typedef struct PdfResources {
    // The document file and its properties report.
    VwFile file;
    uint16_t props_reported;
    int16_t version;  // PDF minor version
    // Decryption.
    uint8_t file_key[16];
    uint8_t key_length;
    uint16_t encrypted;
    // Cross-reference table.
    List xref;
    int32_t offset_correction;
    int16_t entry_format;  // -1 undecided, 0 fixed, 1 free-form
    // Page list.
    PDFObjList pages;
    uint32_t page_count;
    // Fonts: the page font list (slot 0 the default font), the font cache
    // that owns all width storage, and the page whose fonts are loaded.
    List page_fonts;
    List font_cache;
    uint16_t loaded_fonts_page;  // 0xFFFF: none
    // The open content stream.
    StreamRecord content;
    uint16_t content_valid;  // page and index below name the open stream
    uint16_t content_page;
    uint16_t content_index;
    StreamProps content_props;
    // The loaded Differences map and ToUnicode CMap.
    FontDifferences differences;
    CMap cmap;
    // Image records, in the order images are first met.
    List images;
    // Current widths: references to the current font's 256 widths (the second
    // not for Type 3 fonts), their font key, and the fonts whose widths the
    // host has (WidthsCacheEntry).
    uint16_t* cur_widths[2];
    uint32_t cur_widths_key[2];
    List widths_cache;
    // Host open options.
    uint32_t options;  // VW_OPEN_* bits
    // Form XObjects: the q stack inside forms (ShapeSaved copies) and one
    // slot per nested form, nonzero while it runs.
    HandleArray form_stack;
    uintptr_t form_slots[PDF_FORM_SLOTS];
    PdfHeap heap;
} PdfResources;

struct PdfProc {
    PdfDocData doc;
    union {
        PdfSectionData f;
        uint8_t bytes[PDF_SECTION_DATA_SIZE];
    } section;
    PdfResources res;
    SORtn rtns[SO_ROUTINE_COUNT + 1];  // id N in entry N; entry 0 unused
    VwUser user[2];
};

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(PdfDocData) == PDF_DOC_DATA_SIZE, "document data size");
static_assert(sizeof(PdfDocFields) <= PDF_DOC_DATA_SIZE, "document data overflows");
static_assert(sizeof(PdfSectionData) <= PDF_SECTION_DATA_SIZE, "section data overflows");
static_assert(sizeof(((PdfProc*)nullptr)->section) == PDF_SECTION_DATA_SIZE, "section data size");
static_assert(offsetof(PdfProc, section) == PDF_DOC_DATA_SIZE, "regions are consecutive");
static_assert(sizeof(ColorSpace) == PDF_COLOR_SPACE_SIZE, "colour-space record size");
static_assert(sizeof(ImageRecord) == PDF_IMAGE_RECORD_SIZE, "image record size");
static_assert(offsetof(ImageRecord, cs) == 8 && offsetof(ImageRecord, bits) == 168 &&
                  offsetof(ImageRecord, mask_cs) == 184 &&
                  offsetof(ImageRecord, mask_bits) == 344 &&
                  offsetof(ImageRecord, image_mask) == 356 &&
                  offsetof(ImageRecord, color_key) == 364 && offsetof(ImageRecord, d) == 368 &&
                  offsetof(ImageRecord, d.inl.content) == 432 &&
                  offsetof(ImageRecord, data) == 496 && offsetof(ImageRecord, mask) == 560,
              "image record layout");
static_assert(sizeof(StreamProps) == 64, "stream properties size");
static_assert(sizeof(XrefEntry) == 12, "cross-reference entry size");

// Host-visible records.
static_assert(sizeof(PageGeometryRecord) == 48, "page geometry record size");
static_assert(offsetof(PageGeometryRecord, value72) == 20 &&
                  offsetof(PageGeometryRecord, value_ffffff1) == 32 &&
                  offsetof(PageGeometryRecord, zero2) == 44,
              "page geometry record layout");
static_assert(offsetof(ColorSpace, type) == 8 && offsetof(ColorSpace, params) == 16 &&
                  sizeof(((ColorSpace*)nullptr)->params.cal_rgb) <= PDF_COLOR_SPACE_SIZE - 16,
              "colour-space record layout");
static_assert(offsetof(ImageRecord, cs.type) == 16 && offsetof(ImageRecord, components) == 170 &&
                  offsetof(ImageRecord, width) == 172 && offsetof(ImageRecord, height) == 176 &&
                  offsetof(ImageRecord, mask_components) == 345 &&
                  offsetof(ImageRecord, mask_width) == 348 &&
                  offsetof(ImageRecord, mask_height) == 352 &&
                  offsetof(ImageRecord, interpolate) == 358 &&
                  offsetof(ImageRecord, decode_flag) == 360 && offsetof(ImageRecord, flip) == 362 &&
                  offsetof(ImageRecord, data.length) == 500,
              "image record fields");
static_assert(sizeof(EmbeddedObjectRecord) == PDF_EMBEDDED_RECORD_SIZE, "embedded-object size");
static_assert(offsetof(EmbeddedObjectRecord, file_type_id) == 12 &&
                  offsetof(EmbeddedObjectRecord, value1d) == 40 &&
                  offsetof(EmbeddedObjectRecord, groups) == 48 &&
                  offsetof(EmbeddedObjectRecord, groups[3]) == 108 &&
                  offsetof(EmbeddedObjectRecord, value10) == 128 &&
                  offsetof(EmbeddedObjectRecord, object_id) == 132,
              "embedded-object record layout");
static_assert(sizeof(FrameRecord) == PDF_FRAME_RECORD_SIZE, "frame record size");
static_assert(offsetof(FrameRecord, x) == 8 && offsetof(FrameRecord, crop_bottom) == 24 &&
                  offsetof(FrameRecord, value24) == 72 && offsetof(FrameRecord, width) == 76 &&
                  offsetof(FrameRecord, height) == 80 && offsetof(FrameRecord, value1b) == 100,
              "frame record layout");
static_assert(sizeof(GradientBrushRecord) == 20, "gradient brush record size");
static_assert(sizeof(PenRecord) == 16 && sizeof(BrushRecord) == 12 &&
                  sizeof(PathGroupHeader) == 24 && sizeof(PathRunHeader) == 8 &&
                  sizeof(ClipSelectRecord) == 8,
              "path record sizes");
static_assert(sizeof(TextAtPointRecord) == 16 && sizeof(CharacterBoxRecord) == 40 &&
                  offsetof(CharacterBoxRecord, angle) == 24,
              "text placement record sizes");
static_assert(sizeof(TransformEntry) == 40, "transform entry size");
static_assert(offsetof(TransformEntry, x_offset) == 12 && offsetof(TransformEntry, x_scale) == 20 &&
                  offsetof(TransformEntry, shear1) == 28 && offsetof(TransformEntry, angle) == 36,
              "transform entry layout");
static_assert(offsetof(TransformList, entries) == 4 && sizeof(TransformList) == 4 + 40 * 2,
              "transform list layout");
static_assert(sizeof(PathPoint) == 8, "path point size");
static_assert(sizeof(WidthPair) == 8, "width pair size");
// The font record up to its widths is the same on every host; the widths
// hold a pointer or a List and take the native width.
static_assert(offsetof(FontRecord, resource) == 32 && offsetof(FontRecord, charset) == 48 &&
                  offsetof(FontRecord, family) == 52 && offsetof(FontRecord, style) == 54 &&
                  offsetof(FontRecord, two_byte) == 56 &&
                  offsetof(FontRecord, has_tounicode) == 58 &&
                  offsetof(FontRecord, vertical) == 60 && offsetof(FontRecord, encoding) == 64 &&
                  offsetof(FontRecord, font_type) == 68 && offsetof(FontRecord, tounicode) == 72 &&
                  offsetof(FontRecord, differences) == 136 &&
                  offsetof(FontRecord, font_obj) == 144 &&
                  offsetof(FontRecord, space_width) == 152 &&
                  offsetof(FontRecord, widths_id) == 156 && offsetof(FontRecord, index) == 160 &&
                  offsetof(FontRecord, width_pairs) == 162 && offsetof(FontRecord, spare3) == 164 &&
                  offsetof(FontRecord, widths) == 168,
              "font record layout");

// Internal records with fixed widths.
static_assert(sizeof(WidthsCacheEntry) == 16, "widths-id cache entry size");
static_assert(sizeof(CMapCodeSpaceRange) == 5, "code-space range size");
static_assert(offsetof(ShapeSaved, ctm) == 0 && offsetof(Shape, work) == sizeof(ShapeSaved),
              "q saves the first part of Shape");
#endif

#endif
