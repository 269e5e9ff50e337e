// What the PDF filter delivers to a host: the ids, tags, groups and items of
// its output calls and the records they pass, the status codes of its entry
// points and fatal reports, the character-set ids it selects, and the words
// and records of the embedded-object stream a host reads images through.
//
// Every record keeps the field order and widths the host sees; the layouts
// are checked at the end. Pointer-bearing fields (the blocks of an Indexed
// colour space in an image record) take the native width. C and C++.
#ifndef CORE_COMMON_VW_RECORDS_H
#define CORE_COMMON_VW_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_io.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Status codes --------------------------------------------------------

// Results of the entry points, of the embedded-object stream's routines and
// the codes of SOReportFatal. 0 is success.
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
    // With the password extension: no password given opens the document, or
    // none of those given does (VW_STATUS_NEEDS_PASSWORD, _BAD_PASSWORD).
    PDF_ERR_NEEDS_PASSWORD = -5,
    PDF_ERR_BAD_PASSWORD = -6,
    PDF_ERR_REPORTED = -2,  // also: not a file type the filter reads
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

// ---- Sections and character sets -----------------------------------------

// The type of every section (SODeclareSectionType, also handed back in the
// open record), and the tagged value that follows a section's page geometry.
enum {
    PDF_SECTION_TYPE = 6,
    PDF_GROUP_SECTION = 27,
    PDF_SECTION_VALUE = 641,
};

// Character-set ids of SOSelectCharSet, SOSetSectionCharSet and the font
// records.
enum {
    PDF_CHARSET_IDENTITY = 0x00000000,  // Identity CMaps: codes are glyph ids
    PDF_CHARSET_STANDARD = 0x00020100,  // StandardEncoding, MacRoman and MacExpert codes
    PDF_CHARSET_FALLBACK = 0x00030100,  // codes of a font without a usable encoding
    PDF_CHARSET_WIN_ANSI = 0x14E40100,  // WinAnsi, PDFDocEncoding; the default single-byte set
    PDF_CHARSET_UTF16 = 0x14B00000,     // UTF-16 code units
    PDF_CHARSET_SHIFT_JIS = 0x13A40000,
    PDF_CHARSET_BIG5 = 0x13B60000,
    PDF_CHARSET_CNS_EUC = 0x0F070000,
    PDF_CHARSET_GB_EUC = 0x13A80000,
    PDF_CHARSET_GB_PC_EUC = 0x0F050000,
    PDF_CHARSET_KOREAN = 0x13B50000,
    // CID collections: codes are CIDs.
    PDF_CHARSET_JAPAN1 = 0x17D10000,
    PDF_CHARSET_JAPAN1_V = 0x17D20000,
    PDF_CHARSET_GB1 = 0x17D40000,
    PDF_CHARSET_CNS1 = 0x17D50000,
    PDF_CHARSET_CNS1_V = 0x17D60000,
    PDF_CHARSET_KOREA1 = 0x17D70000,
    // The two symbol fonts' own codes.
    PDF_CHARSET_SYMBOL = 0x20000100,
    PDF_CHARSET_DINGBATS = 0x20040100,
};

// ---- Tags and document properties ----------------------------------------

// Tags of SOBeginTag and SOEndTag: one document property (the record points
// at its property id), the name of a key outside the property table, an
// announced image (index: the image's), a clip path (index: the tag number
// that SOSetGraphicAttribute 272 re-selects).
#define PDF_TAG_PROPERTY 0xA0010004u
#define PDF_TAG_KEY_NAME 0x201C0000u
#define PDF_TAG_IMAGE 0xA0090000u
#define PDF_TAG_CLIP 0xA0150000u

// Property ids of the document information entries. Keys outside the table
// get PDF_PROPERTY_OTHER, the next such key one more, and their name in a
// PDF_TAG_KEY_NAME range.
enum {
    PDF_PROPERTY_KEYWORDS = 2,
    PDF_PROPERTY_AUTHOR = 4,
    PDF_PROPERTY_SUBJECT = 5,
    PDF_PROPERTY_TITLE = 6,
    PDF_PROPERTY_CREATION_DATE = 23,
    PDF_PROPERTY_CREATOR = 38,
    PDF_PROPERTY_PRODUCER = 40,
    PDF_PROPERTY_MOD_DATE = 46,
    PDF_PROPERTY_OTHER = 62,
};

// ---- Tagged values (SOSetTaggedValue group, item, v1, v2) ----------------

enum {
    // Character style: item, v1 1 on or 0 off.
    PDF_GROUP_ATTRIBUTE = 8,
    PDF_ATTRIBUTE_BOLD = 2,
    PDF_ATTRIBUTE_ITALIC = 3,
    PDF_ATTRIBUTE_SMALL_CAPS = 6,
    PDF_ATTRIBUTE_ALL_CAPS = 9,
    PDF_ATTRIBUTE_SUBSCRIPT = 10,
    PDF_ATTRIBUTE_SUPERSCRIPT = 11,
    PDF_ATTRIBUTE_INVISIBLE = 15,
    PDF_ATTRIBUTE_CAPS_OFF = 17,
    // The font size in points is the item.
    PDF_GROUP_FONT_SIZE = 9,
    // Character spacing: item expand or condense, v1 the amount.
    PDF_GROUP_SPACING = 62,
    PDF_SPACING_EXPAND = 1,
    PDF_SPACING_CONDENSE = 2,
    // The widths id of the selected font is the item.
    PDF_GROUP_WIDTHS = 170,
    // Where an announced image's bytes are, inside its PDF_TAG_IMAGE range:
    // from the file (v1 offset, v2 length of JPEG bytes), the first of two
    // filters of such bytes (v1 its code), or through the embedded-object
    // stream (v1 object type, v2 image index). Group 194 ends the list.
    PDF_GROUP_IMAGE_DATA = 193,
    PDF_IMAGE_DATA_FROM_FILE = 8,
    PDF_IMAGE_DATA_THROUGH_STREAM = 256,
    PDF_IMAGE_DATA_FIRST_FILTER = 8192,
    PDF_GROUP_IMAGE_END = 194,
};

// ---- Graphic objects and attributes --------------------------------------

// Items of SOSetGraphicAttribute (A) and SOEmitGraphicObject (O), with the
// record each passes.
enum {
    PDF_ATTR_PEN = 257,           // A PenRecord
    PDF_ATTR_BRUSH = 258,         // A BrushRecord
    PDF_ATTR_FILL_RULE = 259,     // A uint32 PDF_FILL_*
    PDF_ATTR_TRANSFORM = 265,     // A TransformList, 4 + 40 * count bytes
    PDF_ATTR_CLIP_MODE = 266,     // A uint32 PDF_CLIP_*
    PDF_ATTR_CLIP_SELECT = 272,   // A ClipSelectRecord
    PDF_ATTR_LABEL_BEGIN = 1024,  // A none: a text label starts
    PDF_ATTR_LABEL_END = 1025,    // A none: the label ends
    PDF_OBJ_RUN = 775,            // O PathRunHeader: a run of points starts
    PDF_OBJ_RUN_END = 776,        // O none
    PDF_OBJ_GROUP = 778,          // O PathGroupHeader: a path starts
    PDF_OBJ_GROUP_END = 779,      // O none
    PDF_OBJ_PAINT = 781,          // O uint32 PDF_PAINT_*: the path is painted
    PDF_OBJ_TEXT_AT_POINT = 786,  // O TextAtPointRecord: the next label's point
    PDF_OBJ_POINTS = 787,         // O PathPoint[], at most 128
    PDF_OBJ_CHAR_BOX = 804,       // O CharacterBoxRecord
    PDF_OBJ_CHAR_BOX_MARK = 805,  // O none, around a character box
    PDF_OBJ_RUN_CLOSED = 818,     // O none: the run closes its subpath
};

enum { PDF_CLIP_REMOVE = 0, PDF_CLIP_APPLY = 17 };
enum { PDF_RUN_POLYLINE = 1, PDF_RUN_BEZIER = 3 };
enum { PDF_PAINT_STROKE = 1, PDF_PAINT_FILL = 2, PDF_PAINT_BOTH = 3 };
enum { PDF_FILL_EVEN_ODD = 1, PDF_FILL_NONZERO = 2 };
// Pen style bits of PenRecord.
enum {
    PDF_PEN_DASH_MASK = 0x000F,
    PDF_PEN_DASHED = 0x0001,
    PDF_PEN_CAP_MASK = 0x0F00,
    PDF_PEN_CAP_BUTT = 0x0200,
    PDF_PEN_CAP_SQUARE = 0x0100,  // round otherwise
    PDF_PEN_JOIN_MASK = 0xF000,
    PDF_PEN_JOIN_MITER = 0x2000,
    PDF_PEN_JOIN_BEVEL = 0x1000,  // round otherwise
};
// Brush styles of BrushRecord: a plain colour, a tiling pattern, a gradient
// (brush_value: the brush id SOCreateBrush handed back).
enum { PDF_BRUSH_PLAIN = 0, PDF_BRUSH_TILING = 2, PDF_BRUSH_GRADIENT = 6 };

// ---- Page geometry ------------------------------------------------------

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

// ---- Where a stream's bytes are -------------------------------------------

enum { PDF_MAX_FILTERS = 4 };

// A stream's encoded bytes in the document file and the decoding layers
// that deliver them: filter codes (VW_FILTER_*) and their parameter words,
// in the order they are applied.
typedef struct StreamProps {
    uint32_t data_offset;
    uint32_t length;
    uint8_t filter_count;
    uint8_t codes[7];
    uint32_t params[PDF_MAX_FILTERS][3];
} StreamProps;

// ---- Fonts ----------------------------------------------------------------

// Font ids of SODeclareFont and SOSelectFontById: the declared-font index
// plus this base.
#define PDF_FONT_ID_BASE 0x80000000u

// Font types of the font record.
enum {
    PDF_FONT_TYPE0 = 1,
    PDF_FONT_TYPE1 = 2,
    PDF_FONT_MMTYPE1 = 3,
    PDF_FONT_TYPE3 = 4,
    PDF_FONT_TRUETYPE = 5,
    PDF_FONT_CID0 = 6,
    PDF_FONT_CID2 = 7,
    PDF_FONT_BASE14 = 8,
};

// Font families of the font record, and the flag of a multi-byte font
// without a Unicode mapping.
enum {
    PDF_FAMILY_NO_DESCRIPTOR = 1,
    PDF_FAMILY_SERIF = 2,
    PDF_FAMILY_SANS_SERIF = 3,
    PDF_FAMILY_FIXED_PITCH = 4,
    PDF_FAMILY_SCRIPT = 5,
    PDF_FAMILY_SYMBOLIC = 7,
    PDF_FAMILY_NO_UNICODE = 0x8000,
};

// Style bits of the font record.
enum {
    PDF_STYLE_BOLD = 0x01,
    PDF_STYLE_ITALIC = 0x02,
    PDF_STYLE_SMALL_CAPS = 0x04,
    PDF_STYLE_ALL_CAPS = 0x10,
    PDF_STYLE_SUPERSCRIPT = 0x20,
    PDF_STYLE_SUBSCRIPT = 0x40,
};

// Encoding codes of the font record (the CMaps of two-byte fonts have codes
// of their own, 7 and up).
enum {
    PDF_ENC_STANDARD = 0,
    PDF_ENC_MACROMAN = 1,
    PDF_ENC_WINANSI = 2,
    PDF_ENC_SYMBOL = 3,
    PDF_ENC_DINGBATS = 4,
    PDF_ENC_MACEXPERT = 5,
    PDF_ENC_IDENTITY = 23,
    PDF_ENC_TOUNICODE = 33,
};

// One code-width pair: the elements of a CID font's width list and of the
// width table of SODeclareFontWidths, 8 bytes.
typedef struct WidthPair {
    uint32_t code;
    uint32_t width;  // 1/1000 em
} WidthPair;

// Widths of a simple font (Type1, MMType1, TrueType, standard 14). The 256
// widths by code (1/1000 em) live in the document's width-block table; the
// record keeps the block's number, so a saved copy never holds a pointer.
typedef struct FontWidthsSimple {
    uint32_t block;          // 1 + index in the width-block table, 0: none
    uint16_t missing_width;  // FontDescriptor MissingWidth, default 0
    uint8_t first_char;      // default 0
    uint8_t last_char;       // default 255
    double adjustment;       // 1/1000 em added to every width
} FontWidthsSimple;

// Widths of a CID or Type 0 font: the code-width pairs, sorted by code, are a
// block of the width-block table too.
typedef struct FontWidthsCid {
    uint32_t block;       // 1 + index in the width-block table, 0: none
    uint32_t pair_count;  // pairs in the block
    uint16_t dw;          // default width, 1000 unless DW says otherwise
} FontWidthsCid;

// The record of SODeclareFont and SOSelectFontByRecord; also one font of the
// filter's page font list and font cache. A host reads the fields up to
// width_pairs; ext, declared and the widths are the filter's own.
typedef struct FontRecord {
    // Naming: the host's name (from BaseFont, "Type3" for Type 3 fonts) and
    // the key in the Font resource dictionary, both zero-terminated.
    char name[32];
    char resource[16];
    // Character set and host font classification.
    uint32_t charset;  // PDF_CHARSET_*
    uint16_t family;   // PDF_FAMILY_*, | PDF_FAMILY_NO_UNICODE
    uint8_t style;     // PDF_STYLE_* bits
    uint8_t ext;       // filter's own: bit 0 a Type 3 font shown as a simple font
    // How codes are read.
    uint16_t two_byte;       // codes go through a CMap or CID collection
    uint16_t has_tounicode;  // a ToUnicode stream exists
    uint16_t vertical;       // vertical writing
    uint32_t encoding;       // PDF_ENC_* or a CMap's code
    uint32_t font_type;      // PDF_FONT_*
    StreamProps tounicode;   // where the ToUnicode CMap is
    // Object keys (number, generation): an indirect Encoding dictionary with
    // Differences, or 0; the font dictionary, key of the font and widths caches.
    uint32_t differences[2];
    uint32_t font_obj[2];
    // Widths: the space width, the host's width-table id and the number of
    // pairs declared with it, and the slot in the page font list.
    uint16_t space_width;  // 1/1000 em, default 500
    uint16_t declared;     // filter's own: 1 + the declared-font entry, 0: none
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

enum { PDF_CS_NAME_SIZE = 96 };  // resource name kept by an Indexed record, with its NUL

// Parameters of an Indexed space. The base record and the palette live in an
// entry of the document's colour-block table, named by its number and serial
// so that copies of the record (q levels, saved positions) never hold a
// pointer; the filter sets the two pointers while the record is in use (an
// image record read through the embedded-object stream: until the stream is
// closed).
typedef struct CsIndexed {
    uint32_t block;    // 1 + entry of the colour-block table; 0 none
    uint32_t serial;   // the entry's serial when the record took it
    ColorSpace* base;  // base colour-space record, valid while locked
    uint8_t* palette;  // count * base components bytes, valid while locked
    uint16_t count;    // hival + 1
    uint16_t lock;
    uint16_t shared;              // 1: the entry belongs to the page, not to this record
    uint16_t section;             // page the shared space was read on
    char name[PDF_CS_NAME_SIZE];  // its resource name, empty if none or too long
} CsIndexed;

// Parameters of a Separation or DeviceN space read with the functions
// extension: the alternate space and the tint transform live in an entry of
// the colour-block table, named as an Indexed space names its blocks (the
// same sharing and re-reading rules apply). Without the extension only
// `components` is set, for DeviceN.
typedef struct CsTint {
    uint16_t components;  // colorants: the DeviceN names, 1 for Separation
    uint16_t shared;      // 1: the entry belongs to the page
    uint32_t block;       // 1 + entry of the colour-block table; 0 none
    uint32_t serial;
    uint16_t section;
    uint16_t spare;
    char name[PDF_CS_NAME_SIZE];
} CsTint;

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
        CsTint tint;  // Separation, DeviceN
        // Pattern with the tiling extension: the space the colour of an
        // uncoloured pattern is given in (a device family, or ICCBased of
        // `components`), 0 when none or another.
        struct {
            uint32_t base_type;
            uint16_t components;
        } pattern;
        uint8_t raw[PDF_COLOR_SPACE_SIZE - 16];
    } params;
};

// Gradient brush record of SOCreateBrush, 20 bytes.
typedef struct GradientBrushRecord {
    uint32_t style;  // 0 axial (type 2), 1 radial (type 3), 0x80000002 others
    uint32_t word2;  // 0 axial, 50 otherwise
    uint32_t word3;  // 100 axial, 50 otherwise
    uint32_t word4;  // 0
    uint32_t word5;  // 0xFFFFFFFF
} GradientBrushRecord;

enum { PDF_GRADIENT_AXIAL = 0, PDF_GRADIENT_RADIAL = 1 };

// ---- Transforms and paths -----------------------------------------------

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

// Flags of the entries the filter sends: the reset, the page rotation (angle
// and offsets), the page transform and a full matrix.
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

// Host records of path painting, 32-bit fields.
typedef struct PenRecord {  // PDF_ATTR_PEN
    uint32_t pen_style;     // PDF_PEN_* bits, zero-extended
    int32_t width_x;
    int32_t width_y;
    uint32_t color;  // 0x00BBGGRR
} PenRecord;

typedef struct BrushRecord {  // PDF_ATTR_BRUSH
    uint32_t brush_style;     // PDF_BRUSH_*, zero-extended
    uint32_t color;           // 0x00BBGGRR
    uint32_t brush_value;
} BrushRecord;

typedef struct PathGroupHeader {  // PDF_OBJ_GROUP
    uint32_t size;                // 24
    int32_t crop_box[4];          // as the section data stores it
    uint32_t zero;
} PathGroupHeader;

typedef struct PathRunHeader {  // PDF_OBJ_RUN
    uint32_t kind;              // PDF_RUN_*
    uint32_t count;             // points
} PathRunHeader;

// Clip re-selection by tag number (PDF_ATTR_CLIP_SELECT).
typedef struct ClipSelectRecord {
    uint32_t tag;
    uint32_t mode;  // PDF_CLIP_APPLY
} ClipSelectRecord;

// ---- Text placement -----------------------------------------------------

// Host records of text placement, 32-bit signed fields.
typedef struct TextAtPointRecord {  // PDF_OBJ_TEXT_AT_POINT, 16 bytes
    int32_t x;
    int32_t y;
    int32_t value24;  // 24
    int32_t zero;
} TextAtPointRecord;

typedef struct CharacterBoxRecord {  // PDF_OBJ_CHAR_BOX, 40 bytes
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

// Embedded-object record of SOEmitEmbeddedObject, 160 bytes, 32-bit fields.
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

// Frame of an embedded object (SOEmitFrame), 188 bytes, 32-bit fields, in
// page coordinates of the displayed page (y downwards, rotation applied).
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

// ---- Embedded-object stream ------------------------------------------------

// VwDoSpecial hands out a stream object shaped like a host I/O object
// (positions 1, 2, 4, 5, 6 and 7). The host opens it with kind
// PDF_SPECIAL_OPEN_KIND and flags 1, then selects what a read returns with
// the word the read's last argument points at.
enum {
    PDF_SPECIAL_OPEN_KIND = VW_OPEN_SPECIAL,
    PDF_SPECIAL_SEEK_DATA = 20481,  // seek origin: the image data, from its start
    PDF_SPECIAL_SELECT_RECORD = 0x1001,
    PDF_SPECIAL_SELECT_MASK = 0x1002,
    PDF_SPECIAL_SELECT_DATA = 0x1003,
    PDF_SPECIAL_SHORT_READ = -9,  // fewer bytes than asked were read
};

// Sizes of the two regions the host saves and restores (information items
// 1 and 11 report them too).
enum { PDF_DOC_DATA_SIZE = 5672, PDF_SECTION_DATA_SIZE = 40 };

// ---- Inspection (VwGetInfo items, vw_host.h) ------------------------------

// VW_INFO_DOCUMENT: the open document.
typedef struct VwDocumentInfo {
    uint32_t size;              // in: sizeof(VwDocumentInfo)
    uint32_t page_count;        // pages of the page list
    int32_t version;            // digit after "%PDF-1." in the first 1024 bytes; 9 when none is
    uint32_t flags;             // VW_DOCUMENT_*
    uint32_t font_count;        // font records built so far (VW_INFO_FONT)
    uint32_t xref_count;        // entries of the cross-reference table (VW_INFO_XREF_ENTRY)
    int32_t offset_correction;  // added to table offsets that miss their object by it
} VwDocumentInfo;

enum {
    VW_DOCUMENT_ENCRYPTED = 1u << 0,  // the trailer names an encryption dictionary
    VW_DOCUMENT_REPAIRED = 1u << 1,   // the cross-reference table was rebuilt by scanning
};

// VW_INFO_FONT: font record `index` of the font cache, in the order the
// filter built them.
typedef struct VwFontInfo {
    uint32_t size;      // in: sizeof(VwFontInfo)
    uint32_t index;     // in
    uint32_t embedded;  // 1: a font program in its descriptor, or a Type 3 font's glyphs
    uint32_t font_id;   // the id it was declared under (PDF_FONT_ID_BASE + n), 0: none
    FontRecord record;
} VwFontInfo;

// VW_INFO_XREF_ENTRY: entry `number` of the cross-reference table.
typedef struct VwXrefInfo {
    uint32_t size;    // in: sizeof(VwXrefInfo)
    uint32_t number;  // in
    uint32_t kind;    // VW_XREF_*
    uint32_t offset;  // in-file entries: where "number generation obj" is (or the
                      // offset plus the document's offset correction)
    uint32_t generation;
} VwXrefInfo;

enum { VW_XREF_FREE = 0, VW_XREF_IN_FILE = 1, VW_XREF_IN_OBJECT_STREAM = 2 };

// VW_INFO_OPEN_OBJECT: stream object `number generation` opened with its
// decoding layers as the filter opens content streams, the refused decoders
// of the host's options included. `io` reads the decoded data (its getinfo
// answers as its last layer does) and closes every layer; the host closes it
// before VwStreamClose.
typedef struct VwObjectStream {
    uint32_t size;        // in: sizeof(VwObjectStream)
    uint32_t number;      // in
    uint32_t generation;  // in
    uint32_t result;      // VW_OBJECT_*
    int32_t status;       // the failing step's status, 0 when opened
    VwIo* io;             // the decoded data; null unless opened
} VwObjectStream;

enum {
    VW_OBJECT_OPENED = 0,
    VW_OBJECT_NOT_FOUND = 1,       // no such object could be read
    VW_OBJECT_NOT_A_STREAM = 2,    // it is another kind of object
    VW_OBJECT_BAD_DICTIONARY = 3,  // its stream dictionary is unusable
    VW_OBJECT_CANNOT_OPEN = 4,     // its data could not be opened
};

// ==== Extensions: graphics ===============================================
//
// Items the filter sends only when the host set the extension bit named with
// each (VW_OPEN_EXT_*, core/common/vw_host.h); with the bits clear none of
// them is ever sent. Numbers are IEEE doubles and 32-bit words in host byte
// order; a trace prints a double as two words, low word first on
// little-endian hosts.
//
// "Page space" is PDF's default space of the page: units of the page box, y
// upwards. A host turns it into its own page coordinates as the points of
// every path are turned: y' = H - y, H the lower plus the upper y of the crop
// box in unrotated page space, then the page rotation. "Shading space" and "pattern space" are
// those of PDF; each record carries the matrix that takes them to page space.

enum {
    // SOSetGraphicAttribute items.
    PDF_EXT_ATTR_GRADIENT = 0x1801,     // PdfExtGradient, after the brush (258) of a
                                        // gradient fill (VW_OPEN_EXT_GRADIENTS)
    PDF_EXT_ATTR_TILING_FILL = 0x1802,  // PdfExtTilingFill, after the brush (258) of a
                                        // tiling-pattern fill (VW_OPEN_EXT_TILING)
    PDF_EXT_ATTR_OPACITY = 0x1803,      // PdfExtOpacity, before what it applies to, when it
                                        // changed (VW_OPEN_EXT_OPACITY)
    PDF_EXT_ATTR_PEN = 0x1804,          // PdfExtPen, before the pen (257) of a stroke, when
                                        // it changed (VW_OPEN_EXT_PENS)
    PDF_EXT_ATTR_TEXT_RENDER = 0x1805,  // PdfExtTextRender, with the text colour, when it
                                        // changed (VW_OPEN_EXT_GLYPHS)
    // SOEmitGraphicObject items.
    PDF_EXT_OBJ_RUN_CONTINUES = 0x1810,    // no data, after a run header (775): the run
                                           // goes on from the previous run's last point in
                                           // the same subpath (VW_OPEN_EXT_GEOMETRY)
    PDF_EXT_OBJ_IMAGE_TRANSFORM = 0x1811,  // PdfExtImageTransform, after an image's
                                           // frame (81) (VW_OPEN_EXT_GEOMETRY)
    PDF_EXT_OBJ_PATTERN_BEGIN = 0x1812,    // PdfExtPatternCell: the content that follows,
                                           // up to the matching end, is a pattern cell
                                           // (VW_OPEN_EXT_TILING)
    PDF_EXT_OBJ_PATTERN_END = 0x1813,      // PdfExtPatternEnd
};

// A colour stop of a gradient: the colour at `offset` along the gradient,
// 0 at the shading's t0 and 65536 at t1; colours between two stops are their
// linear interpolation, within 1/255 of the shading's own per channel.
typedef struct PdfExtGradientStop {
    uint32_t offset;  // 0 to 65536
    uint32_t color;   // colour word (red in bits 0-7)
} PdfExtGradientStop;

enum {
    PDF_EXT_GRADIENT_STOPS = 256,
    PDF_EXT_GRADIENT_EXTEND_START = 0x1,  // the first stop's colour continues before t0
    PDF_EXT_GRADIENT_EXTEND_END = 0x2,    // the last stop's colour continues after t1
    PDF_EXT_GRADIENT_BBOX = 0x4,          // bbox holds the shading's BBox
};

// Geometry and colours of the gradient brush `brush`. Axial (type 2): the
// colour at a point is that of t where the point projects onto the line from
// (x0, y0) to (x1, y1). Radial (type 3): the circles from (x0, y0, r0) to
// (x1, y1, r1). Types 1 and 4 to 7 (function-based and mesh shadings) come
// with one stop, their average colour, to be painted flat. Sent with
// 152 + 8 x stop_count bytes.
typedef struct PdfExtGradient {
    uint32_t size;          // bytes sent
    uint32_t brush;         // the brush id SOCreateBrush gave for this shading
    uint32_t shading_type;  // ShadingType, 1 to 7
    uint32_t flags;         // PDF_EXT_GRADIENT_*
    double coords[6];       // axial x0 y0 x1 y1 0 0, radial x0 y0 r0 x1 y1 r1
    double matrix[6];       // shading space to page space, a b c d e f
    double bbox[4];         // shading space x1 y1 x2 y2, with PDF_EXT_GRADIENT_BBOX
    uint32_t stop_count;    // 1 to 256
    uint32_t spare;
    PdfExtGradientStop stops[PDF_EXT_GRADIENT_STOPS];
} PdfExtGradient;

enum { PDF_EXT_GRADIENT_HEAD = 152 };  // bytes before the stops

// A fill with a tiling pattern, after its designed brush (style 2).
typedef struct PdfExtTilingFill {
    uint32_t pattern;     // the cell's id (PdfExtPatternCell), 0 when no cell was delivered
    uint32_t paint_type;  // 1 coloured, 2 uncoloured
    uint32_t color;       // uncoloured: the colour word the cell's shapes take; else 0
    uint32_t spare;
} PdfExtTilingFill;

// Begins a tiling pattern's cell: the paths, text and images up to the
// matching PDF_EXT_OBJ_PATTERN_END are one cell, delivered as the page's own
// content is (their transforms and points place the copy whose pattern-space
// origin lies at matrix x (0, 0)); the host repeats it every `step` along
// pattern space's axes and fills with it where a PdfExtTilingFill names it.
// A cell is delivered at the scn that first selects its pattern on a page
// (not while a path or text label is open: fills then name cell 0); each
// pattern, placement and page has its own id. Cells of patterns selected
// inside a cell nest; a pattern that selects itself is delivered once.
typedef struct PdfExtPatternCell {
    uint32_t pattern;      // cell id, 1 and up
    uint32_t paint_type;   // 1 coloured, 2 uncoloured (shapes take the fill's colour)
    uint32_t tiling_type;  // TilingType, 1 to 3
    uint32_t spare;
    double bbox[4];    // the cell's BBox, pattern space x1 y1 x2 y2
    double step[2];    // XStep, YStep
    double matrix[6];  // pattern space to page space, a b c d e f
} PdfExtPatternCell;

typedef struct PdfExtPatternEnd {
    uint32_t pattern;  // the id of the cell that ends
} PdfExtPatternEnd;

// Constant opacity (ExtGState ca and CA) of what is painted from now on:
// fills, text and images take the fill value, strokes the stroke value. Each
// page starts opaque; sent when a value changes.
typedef struct PdfExtOpacity {
    uint32_t fill_alpha;    // 0 transparent to 255 opaque
    uint32_t stroke_alpha;  // 0 to 255
} PdfExtOpacity;

enum { PDF_EXT_DASH_VALUES = 8 };

// The line style of the strokes that follow, as the content set it; sent
// before a stroke when it differs from the last one sent on the page. Each
// page starts with PDF's defaults under the identity matrix: width 1, butt
// caps, miter joins, miter limit 10, solid. Lengths are page units:
// user-space lengths times the square root of the CTM's |determinant|.
typedef struct PdfExtPen {
    double width;        // line width; 0 the thinnest line the host can draw
    double miter_limit;  // M
    double dash_phase;
    double dash[PDF_EXT_DASH_VALUES];  // on, off, on, ... (the array's first values)
    uint32_t dash_count;               // values used; 0 solid
    uint32_t cap;                      // 0 butt, 1 round, 2 projecting square
    uint32_t join;                     // 0 miter, 1 round, 2 bevel
    uint32_t spare;
} PdfExtPen;

// How the text that follows is painted (Tr): 0 fill, 1 stroke, 2 fill and
// stroke, 3 invisible, 4 to 7 the same adding the glyphs to the clip (which
// is not delivered). The fill colour is the text colour (SOSetTextColor);
// for the modes that stroke, the stroke colour and width come here (0 for
// the others). Each page starts with mode 0; sent when it changed.
typedef struct PdfExtTextRender {
    uint32_t mode;
    uint32_t stroke_color;  // colour word
    uint32_t spare[2];
    double stroke_width;  // page units, as PdfExtPen
} PdfExtTextRender;

// The full placement of image `index` (the frame's index): the matrix takes
// image space (u to the right, v downwards, both 0 to 1 across the image, so
// its first sample row is at v = 0) to the frame's coordinates (displayed page,
// y downwards, rotation applied, page box units), rotation, skew and
// mirroring included.
typedef struct PdfExtImageTransform {
    uint32_t index;
    uint32_t spare;
    double matrix[6];  // a b c d e f: (u, v) to (a u + c v + e, b u + d v + f)
} PdfExtImageTransform;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(StreamProps) == 64, "stream properties size");
static_assert(sizeof(PageGeometryRecord) == 48, "page geometry record size");
static_assert(offsetof(PageGeometryRecord, value72) == 20 &&
                  offsetof(PageGeometryRecord, value_ffffff1) == 32 &&
                  offsetof(PageGeometryRecord, zero2) == 44,
              "page geometry record layout");
static_assert(sizeof(ColorSpace) == PDF_COLOR_SPACE_SIZE, "colour-space record size");
static_assert(sizeof(CsIndexed) <= PDF_COLOR_SPACE_SIZE - 16, "Indexed parameters fit");
static_assert(offsetof(ColorSpace, type) == 8 && offsetof(ColorSpace, params) == 16 &&
                  sizeof(((ColorSpace*)nullptr)->params.cal_rgb) <= PDF_COLOR_SPACE_SIZE - 16,
              "colour-space record layout");
static_assert(sizeof(PdfExtGradientStop) == 8 && sizeof(PdfExtGradient) == 152 + 8 * 256 &&
                  offsetof(PdfExtGradient, coords) == 16 &&
                  offsetof(PdfExtGradient, matrix) == 64 && offsetof(PdfExtGradient, bbox) == 112 &&
                  offsetof(PdfExtGradient, stop_count) == 144 &&
                  offsetof(PdfExtGradient, stops) == PDF_EXT_GRADIENT_HEAD,
              "gradient extension record layout");
static_assert(sizeof(PdfExtTilingFill) == 16 && sizeof(PdfExtPatternEnd) == 4 &&
                  sizeof(PdfExtPatternCell) == 112 && offsetof(PdfExtPatternCell, bbox) == 16 &&
                  offsetof(PdfExtPatternCell, step) == 48 &&
                  offsetof(PdfExtPatternCell, matrix) == 64,
              "tiling extension record layouts");
static_assert(sizeof(PdfExtOpacity) == 8, "opacity extension record size");
static_assert(sizeof(PdfExtPen) == 104 && offsetof(PdfExtPen, dash) == 24 &&
                  offsetof(PdfExtPen, dash_count) == 88,
              "pen extension record layout");
static_assert(sizeof(PdfExtTextRender) == 24 && offsetof(PdfExtTextRender, stroke_width) == 16,
              "text-render extension record layout");
static_assert(sizeof(PdfExtImageTransform) == 56 && offsetof(PdfExtImageTransform, matrix) == 8,
              "image-transform extension record layout");

static_assert(sizeof(CsTint) <= PDF_COLOR_SPACE_SIZE - 16 && offsetof(CsTint, components) == 0,
              "Separation and DeviceN parameters fit");
static_assert(sizeof(ImageRecord) == PDF_IMAGE_RECORD_SIZE, "image record size");
static_assert(offsetof(ImageRecord, cs) == 8 && offsetof(ImageRecord, bits) == 168 &&
                  offsetof(ImageRecord, mask_cs) == 184 &&
                  offsetof(ImageRecord, mask_bits) == 344 &&
                  offsetof(ImageRecord, image_mask) == 356 &&
                  offsetof(ImageRecord, color_key) == 364 && offsetof(ImageRecord, d) == 368 &&
                  offsetof(ImageRecord, d.inl.content) == 432 &&
                  offsetof(ImageRecord, data) == 496 && offsetof(ImageRecord, mask) == 560,
              "image record layout");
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
// The font record up to its widths is the same on every host.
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
#endif

#endif  // CORE_COMMON_VW_RECORDS_H
