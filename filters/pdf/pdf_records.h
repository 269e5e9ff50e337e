// Records of the PDF filter: objects, containers, input window, stream stacks,
// commands, fonts, colour spaces, paths, images, the page state `Shape` and
// the per-document block `PdfProc`.
//
// Field order and widths follow the records' definitions. Pointer-bearing
// fields take the native width, so records that hold pointers are larger on
// 64-bit hosts than their 32-bit layout; the document data block still has
// its fixed size of 5672 bytes and the section data 40 bytes, both checked
// below. Records whose bytes the host sees are checked for size too.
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
    PDF_ERR_STACK_FULL = 4106,
    PDF_ERR_STACK_EMPTY = 4107,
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

typedef struct FontWidthsSimple {
    uint16_t* widths;  // 256 widths, owned by the font cache
    uint16_t missing_width;
    uint8_t first_char;
    uint8_t last_char;
    double adjustment;
} FontWidthsSimple;

typedef struct FontWidthsCid {
    List pairs;  // {u32 code, u32 width}, sorted by code
    uint16_t dw;
} FontWidthsCid;

typedef struct FontRecord {
    char name[32];
    char resource[16];
    uint32_t charset;
    uint16_t family;
    uint8_t style;
    uint8_t spare1;
    uint16_t two_byte;
    uint16_t has_tounicode;
    uint16_t vertical;
    uint32_t encoding;
    uint32_t font_type;
    StreamProps tounicode;
    uint32_t differences[2];  // object number, generation
    uint32_t font_obj[2];     // object number, generation
    uint16_t space_width;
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

typedef struct FontKey {
    uint32_t number;
    uint32_t generation;
} FontKey;

typedef struct FontDifferences {
    uint8_t* block;  // 256 bytes, kept until close
    uint8_t* map;    // the block while in use
    uint32_t loaded[2];
    uint16_t macroman_used;
} FontDifferences;

typedef struct CMap {
    uint32_t key;  // data offset of the stream it was read from
    List code_space;
    List mappings;
    uint16_t* output_block;
    uint16_t* output_data;  // valid while locked
    uint16_t lock;
    uint32_t code_length_mode;
} CMap;

typedef struct WidthsCacheEntry {
    uint32_t number;
    uint32_t generation;
    uint32_t widths_id;
    uint16_t pair_count;
} WidthsCacheEntry;

// ---- Colour -------------------------------------------------------------

enum { PDF_COLOR_SPACE_SIZE = 160 };

typedef struct ColorSpace ColorSpace;

typedef struct CsIndexed {
    ColorSpace* base_block;  // owned base colour-space record
    ColorSpace* base;        // valid while locked
    uint16_t count;          // hival + 1
    uint16_t lock;
    uint8_t* palette_block;  // owned, count * base components bytes
    uint8_t* palette;        // valid while locked
} CsIndexed;

struct ColorSpace {
    uint32_t type;
    uint32_t spare;
    union {
        struct {
            double white[3];
            double black[3];
            double gamma;
        } cal_gray;
        struct {
            double white[3];
            double black[3];
            double gamma[3];
            double matrix[9];
        } cal_rgb;
        struct {
            double white[3];
            double black[3];
            double range[4];
        } lab;
        uint16_t components;  // ICCBased N, DeviceN colorant count
        CsIndexed indexed;
        uint8_t raw[PDF_COLOR_SPACE_SIZE - 8];
    } params;
};

// ---- Transforms and paths -----------------------------------------------

typedef struct Matrix {
    double a, b, c, d, e, f;
} Matrix;

// Host record, 40 bytes.
typedef struct TransformEntry {
    uint32_t flags;
    int32_t origin_x;
    int32_t origin_y;
    int32_t x_offset;
    int32_t y_offset;
    uint32_t x_scale;
    uint32_t y_scale;
    uint32_t shear1;
    uint32_t shear2;
    int32_t angle;
} TransformEntry;

typedef struct PathPoint {
    int32_t x;
    int32_t y;
} PathPoint;

typedef struct GraphicalShape {
    uint32_t kind;  // 1 polyline, 3 Bezier
    PathPoint* points;
    PathPoint* cursor;
    uint32_t capacity;
    uint32_t count;
    uint16_t closed;
} GraphicalShape;

// ---- Page state -------------------------------------------------------

// The part of Shape that q saves and Q restores.
typedef struct ShapeSaved {
    Matrix ctm;
    uint32_t stroke_color;
    uint32_t fill_color;
    ColorSpace stroke_cs;
    ColorSpace fill_cs;
    uint16_t new_subpath;
    uint16_t pen_style;
    int32_t line_width;
    uint16_t brush_style;
    uint32_t brush_value;
    uint16_t paint_mode;
    uint32_t fill_rule;
    uint16_t clip_tags[32];
    uint16_t clip_tag_count;
    uint16_t attrs_changed;
    int32_t text_origin[2];
    FontRecord font;
    double font_size;
    double char_spacing;
    uint16_t spacing_changed;
    double word_spacing;
    uint32_t render_mode;
} ShapeSaved;

// Line and paragraph geometry of the text being read.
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
    uint16_t previous_char;
    uint16_t last_char;
    uint16_t first_line_size;
    double non_space_width;
} LineRecord;

// Path modes and state flags.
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
    Matrix text_matrix;
    double line_matrix[4];
    double norm_matrix[4];
    double text_scale;
    double advance;
    double adjustment;
    double leading;  // -TL
    double line_start[2];
    double prev_line_end[2];
    LineRecord line;
    int32_t rotation_offsets[2];
    uint16_t matrices_differ;
    uint16_t label_char_count;
    uint16_t word_separator;
    uint16_t first_positioning;
    uint8_t path_mode;    // shape state
    uint8_t state_flags;  // object flags
    uint16_t clip_pending;
    PathPoint subpath_start;
    PathPoint current_point;
    HandleArray path_list;  // GraphicalShape pointers
} ShapeWorking;

typedef struct Shape {
    ShapeSaved saved;
    ShapeWorking work;
} Shape;

// ---- Images -----------------------------------------------------------

enum { PDF_IMAGE_RECORD_SIZE = 624 };

// Host-visible image record, 624 bytes.
typedef struct ImageRecord {
    uint16_t kind;  // 16 plain, 17 mask stream, 18 colour-key mask
    uint8_t zero2[6];
    ColorSpace cs;
    uint16_t bits;
    uint16_t components;
    uint32_t width;
    uint32_t height;
    uint8_t zero180[4];
    ColorSpace mask_cs;
    uint8_t mask_bits;
    uint8_t mask_components;
    uint8_t zero346[2];
    uint32_t mask_width;
    uint32_t mask_height;
    uint16_t image_mask;
    uint16_t interpolate;
    uint16_t decode_flag;
    uint16_t flip;
    uint32_t color_key;
    union {
        double decode[16];
        struct {
            double decode_head[8];
            StreamProps content;  // inline images: the holding content stream
        } inl;
    } d;
    StreamProps data;
    StreamProps mask;
} ImageRecord;

// ---- The per-document block ---------------------------------------------

enum {
    PDF_DOC_DATA_SIZE = 5672,
    PDF_SECTION_DATA_SIZE = 40,
    PDF_GS_STACK_SLOTS = 5,
    PDF_DECLARED_FONTS = 32,
    PDF_FORM_SLOTS = 3,
};

typedef struct PdfDocFields {
    uint16_t section;      // 0-based section (page) number
    uint32_t stream_pos;   // position in the decoded content stream
    int16_t stream_index;  // content stream of the page's Contents
    Shape shape;
    uint16_t gs_depth;
    ShapeSaved gs_stack[PDF_GS_STACK_SLOTS];
    uint16_t declared_font_count;
    FontKey declared_fonts[PDF_DECLARED_FONTS];
    uint32_t embedded_counter;  // index of the next image met
    uint16_t clip_tag_counter;  // restored with the position, so tags repeat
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
    VwFile file;
    uint16_t props_reported;
    int16_t version;  // PDF minor version
    uint8_t file_key[16];
    uint8_t key_length;
    uint16_t encrypted;
    List xref;
    int32_t offset_correction;
    int16_t entry_format;  // -1 undecided, 0 fixed, 1 free-form
    PDFObjList pages;
    uint32_t page_count;
    List page_fonts;
    List font_cache;
    uint16_t loaded_fonts_page;  // 0xFFFF: none
    StreamRecord content;
    uint16_t content_valid;  // page and index below name the open stream
    uint16_t content_page;
    uint16_t content_index;
    StreamProps content_props;
    FontDifferences differences;
    CMap cmap;
    List images;
    uint16_t* cur_widths[2];
    uint32_t cur_widths_key[2];
    List widths_cache;
    uint32_t options;  // VW_OPEN_* bits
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
static_assert(sizeof(TransformEntry) == 40, "transform entry size");
static_assert(sizeof(PathPoint) == 8, "path point size");
static_assert(sizeof(XrefEntry) == 12, "cross-reference entry size");
#endif

#endif
