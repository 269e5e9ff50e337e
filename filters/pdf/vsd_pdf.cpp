// The filter's exported data: the file types it serves, its library version
// and the static tables.
#include "filters/pdf/vsd_pdf.h"

extern "C" {

// A const object at namespace scope has internal linkage in C++, even inside extern "C" braces.
// The earlier extern declaration in vs_pdf.h is what lets other modules link to this array, and
// its bound of 2 must change together with this one.
const PdfIdName pdf_id_name[2] = {
    {VW_TYPE_PDF, 6, "PDF"},
    {VW_TYPE_AI9, 6, "Adobe Illustrator 9"},
};

// Exported only because vs_pdf.h, included above, declares it extern first.
const uint32_t _lib_version = 1;

// clang-format off
#define D PDF_CHAR_DELIMITER
// The initializer is positional, so its groups must keep the field order of PdfInitTables.
// char_class is indexed by the character code: '/' is 0x2F, row 0x20, column 15, a delimiter;
// codes from 128 up lie outside the table and need a range check before the lookup. Long and short
// names share a code, as FlateDecode and Fl both give VW_FILTER_FLATE. RunLengthDecode, with 15
// characters and a NUL, fills its name field exactly. The included operator rows must not exceed
// PDF_OPERATOR_COUNT; missing ones would be zero-filled. sqrt_start[n] is the square root of n for
// 0 to 16, so entry 9 is 3.0.
const PdfInitTables PdfInit = {
    // NUL, HT, LF, FF, CR, SP and % ( ) / < > [ ] { } end a name or keyword.
    {
        D, 0, 0, 0, 0, 0, 0, 0, 0, D, D, 0, D, D, 0, 0,  // 0x00
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
        D, 0, 0, 0, 0, D, 0, 0, D, D, 0, 0, 0, 0, 0, D,  // 0x20
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D, 0, D, 0,  // 0x30
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x40
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D, 0, D, 0, 0,  // 0x50
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x60
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D, 0, D, 0, 0,  // 0x70
    },
    {
        {"Title", PDF_PROPERTY_TITLE},
        {"Subject", PDF_PROPERTY_SUBJECT},
        {"Author", PDF_PROPERTY_AUTHOR},
        {"Keywords", PDF_PROPERTY_KEYWORDS},
        {"Creator", PDF_PROPERTY_CREATOR},
        {"Producer", PDF_PROPERTY_PRODUCER},
        {"CreationDate", PDF_PROPERTY_CREATION_DATE},
        {"ModDate", PDF_PROPERTY_MOD_DATE},
    },
    {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
     0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
     0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A},
    {
        {"ASCIIHexDecode", VW_FILTER_ASCIIHEX},
        {"ASCII85Decode", VW_FILTER_ASCII85},
        {"FlateDecode", VW_FILTER_FLATE},
        {"LZWDecode", VW_FILTER_LZW},
        {"RunLengthDecode", VW_FILTER_RUNLENGTH},
        {"CCITTFaxDecode", VW_FILTER_CCITTFAX},
        {"DCTDecode", VW_FILTER_DCT},
        {"AHx", VW_FILTER_ASCIIHEX},
        {"A85", VW_FILTER_ASCII85},
        {"Fl", VW_FILTER_FLATE},
        {"LZW", VW_FILTER_LZW},
        {"DCT", VW_FILTER_DCT},
        {"RL", VW_FILTER_RUNLENGTH},
        {"CCF", VW_FILTER_CCITTFAX},
    },
    {
#include "filters/pdf/interpreter/operator_table.inc"
    },
    {0.0, 1.0, 1.414213562373095, 1.732050807568877, 2.0, 2.23606797749979,
     2.449489742783178, 2.645751311064591, 2.82842712474619, 3.0, 3.16227766016838,
     3.3166247903554, 3.464101615137754, 3.605551275463989, 3.741657386773941,
     3.872983346207417, 4.0},
    {
        {
            {"DeviceRGB", 0x101}, {"RGB", 0x101}, {"DeviceCMYK", 0x103}, {"CMYK", 0x103},
            {"DeviceGray", 0x102}, {"G", 0x102}, {"CalRGB", 0x104}, {"CalGray", 0x105},
            {"Lab", 0x106}, {"ICCBased", 0x107}, {"Separation", 0x109}, {"DeviceN", 0x108},
            {"Indexed", 0x10A}, {"I", 0x10A}, {"Pattern", 0x10B},
        },
        {
            {"DeviceRGB", 0x101}, {"DeviceGray", 0x102}, {"DeviceCMYK", 0x103},
            {"CalRGB", 0x104}, {"CalGray", 0x105}, {"Lab", 0x106}, {"ICCBased", 0x107},
            {"DeviceN", 0x108}, {"Separation", 0x109},
        },
        {3.240449, -1.537136, -0.498531,
         -0.969265, 1.876011, 0.041556,
         0.055643, -0.204026, 1.057229},
    },
};
#undef D
// clang-format on

}  // extern "C"
