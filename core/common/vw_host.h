// The host framework's output routines and the filter entry points.
//
// Every output routine takes its own arguments followed by the two user words
// the host gave with VwSetUser. All arguments are 32-bit except record
// pointers and the user words, which take the native width.
#ifndef CORE_COMMON_VW_HOST_H
#define CORE_COMMON_VW_HOST_H

#include <stdint.h>

#include "core/common/vw_io.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t VwUser;

// Output routine ids (slots 1 to 118). The filter calls these 22.
enum {
    SO_EMIT_CHAR = 1,
    SO_EMIT_SPECIAL_CHAR = 2,
    SO_EMIT_BREAK = 5,
    SO_DECLARE_SECTION_TYPE = 18,
    SO_REPORT_FATAL = 20,
    SO_SELECT_FONT_BY_ID = 36,
    SO_SELECT_FONT_BY_RECORD = 37,
    SO_DECLARE_FONT = 40,
    SO_DECLARE_PAGE_GEOMETRY = 43,
    SO_EMIT_GRAPHIC_OBJECT = 44,
    SO_SET_GRAPHIC_ATTRIBUTE = 45,
    SO_EMIT_EMBEDDED_OBJECT = 51,
    SO_BEGIN_TAG = 55,
    SO_END_TAG = 56,
    SO_EMIT_FRAME = 81,
    SO_SET_TEXT_COLOR = 95,
    SO_SELECT_CHAR_SET = 97,
    SO_CREATE_BRUSH = 99,
    SO_OBTAIN_OBJECT_ID = 103,
    SO_SET_TAGGED_VALUE = 106,
    SO_SET_SECTION_CHAR_SET = 111,
    SO_DECLARE_FONT_WIDTHS = 118,
    SO_ROUTINE_COUNT = 118,
};

// Break kinds of SOEmitBreak.
enum {
    SO_BREAK_PARAGRAPH = 1,
    SO_BREAK_DOCUMENT = 2,
    SO_BREAK_SECTION = 3,
    SO_BREAK_OBJECT_PATH = 10,
    SO_BREAK_OBJECT_TEXT = 11,
};

// Special characters of SOEmitSpecialChar.
enum {
    SO_CHAR_WORD_GAP = 14,
    SO_CHAR_LINE_BREAK = 15,
    SO_CHAR_HYPHEN_BREAK = 16,
};

// A routine slot holds any of the typed routines below.
typedef int32_t (*SORtn)(void);

typedef int32_t (*SOEmitCharFn)(uint32_t code, VwUser u1, VwUser u2);
typedef int32_t (*SOEmitSpecialCharFn)(uint32_t kind, VwUser u1, VwUser u2);
typedef int32_t (*SOEmitBreakFn)(uint32_t kind, uint32_t arg, VwUser u1, VwUser u2);
typedef int32_t (*SODeclareSectionTypeFn)(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2);
typedef int32_t (*SOReportFatalFn)(int32_t code, VwUser u1, VwUser u2);
typedef int32_t (*SOSelectFontByIdFn)(uint32_t font, VwUser u1, VwUser u2);
typedef int32_t (*SOSelectFontByRecordFn)(uint32_t flags, const void* font_record, VwUser u1,
                                          VwUser u2);
typedef int32_t (*SODeclareFontFn)(uint32_t font, uint32_t flags, const void* font_record,
                                   VwUser u1, VwUser u2);
typedef int32_t (*SODeclarePageGeometryFn)(const void* record, VwUser u1, VwUser u2);
typedef int32_t (*SOEmitGraphicObjectFn)(uint32_t item, uint32_t size, const void* data, VwUser u1,
                                         VwUser u2);
typedef int32_t (*SOSetGraphicAttributeFn)(uint32_t item, uint32_t size, const void* data,
                                           VwUser u1, VwUser u2);
typedef int32_t (*SOEmitEmbeddedObjectFn)(const void* record, VwUser u1, VwUser u2);
typedef int32_t (*SOBeginTagFn)(uint32_t tag, int32_t index, const void* record, VwUser u1,
                                VwUser u2);
typedef int32_t (*SOEndTagFn)(uint32_t tag, int32_t index, VwUser u1, VwUser u2);
typedef int32_t (*SOEmitFrameFn)(uint32_t arg, int32_t index, const void* record, VwUser u1,
                                 VwUser u2);
typedef int32_t (*SOSetTextColorFn)(uint32_t arg, uint32_t color, VwUser u1, VwUser u2);
typedef int32_t (*SOSelectCharSetFn)(uint32_t charset, VwUser u1, VwUser u2);
typedef int32_t (*SOCreateBrushFn)(const void* record, uint32_t* brush, VwUser u1, VwUser u2);
typedef int32_t (*SOObtainObjectIdFn)(uint32_t* object_id, VwUser u1, VwUser u2);
typedef int32_t (*SOSetTaggedValueFn)(int32_t group, int32_t item, int32_t v1, int32_t v2,
                                      VwUser u1, VwUser u2);
typedef int32_t (*SOSetSectionCharSetFn)(uint32_t charset, uint32_t a, uint32_t b, VwUser u1,
                                         VwUser u2);
// Returns the widths id the host assigns.
typedef int32_t (*SODeclareFontWidthsFn)(const void* pairs, uint32_t count, uint32_t default_width,
                                         VwUser u1, VwUser u2);

// ---- Filter entry points -------------------------------------------------

typedef struct PdfProc PdfProc;

// The filter's file argument is the host I/O object of the document.
typedef VwIo* VwFile;

typedef int32_t (*VwStreamOpenFn)(VwFile file, int32_t type_id, int32_t ignored, void* open_record,
                                  PdfProc* proc);
typedef int32_t (*VwStreamSectionFn)(VwFile file, PdfProc* proc);
typedef int32_t (*VwStreamReadFn)(VwFile file, PdfProc* proc);
typedef int32_t (*VwStreamTellFn)(VwFile file, PdfProc* proc);
typedef int32_t (*VwStreamSeekFn)(VwFile file, PdfProc* proc);
typedef int32_t (*VwGetInfoFn)(void* buffer, int32_t id, PdfProc* proc);
typedef void (*VwGetDataFn)(void* buffer, PdfProc* proc);
typedef void (*VwSetDataFn)(const void* buffer, PdfProc* proc);
typedef void (*VwLocalUpFn)(uint32_t value, uint32_t* slot, PdfProc* proc);
typedef void (*VwLocalDownFn)(uint32_t value, uint32_t* slot);
typedef PdfProc* (*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(PdfProc* proc);
typedef void (*VwSetUserFn)(VwUser word1, VwUser word2, PdfProc* proc);
typedef void (*VwSetSoRtnFn)(int32_t id, SORtn routine, PdfProc* proc);
typedef void (*VwStreamCloseFn)(VwFile file, PdfProc* proc);
typedef void (*VwGetSectionDataFn)(void* buffer, PdfProc* proc);
typedef void (*VwSetSectionDataFn)(const void* buffer, PdfProc* proc);
typedef void (*VwStreamReadRecordFn)(void);
// Returns word unchanged; stores the embedded-object stream in *stream.
typedef int32_t (*VwDoSpecialFn)(int32_t word, int32_t object_type, VwIo** stream,
                                 int32_t image_index, int32_t ignored1, int32_t ignored2,
                                 PdfProc* proc);

// The routine table VwGetRtns fills: 18 entries, VwDoSpecial in entry 19 from
// interface version 19, entries 20 to 22 null from 22, 23 to 32 null from 29.
typedef void (*VwRtn)(void);
enum { VW_RTNS_MAX = 32 };

// The module's entry point a host looks up (dlsym "VwGetRtns"): fills the
// routine table with the entry points of interface `version`.
typedef void (*VwGetRtnsFn)(VwRtn* table, int32_t version);
void VwGetRtns(VwRtn* table, int32_t version);

// Indexes of the routine table (0-based).
enum {
    VW_RTN_STREAM_OPEN = 0,
    VW_RTN_STREAM_SECTION,
    VW_RTN_STREAM_READ,
    VW_RTN_STREAM_TELL,
    VW_RTN_STREAM_SEEK,
    VW_RTN_GET_INFO,
    VW_RTN_GET_DATA,
    VW_RTN_SET_DATA,
    VW_RTN_LOCAL_UP,
    VW_RTN_LOCAL_DOWN,
    VW_RTN_ALLOC_PROC,
    VW_RTN_FREE_PROC,
    VW_RTN_SET_USER,
    VW_RTN_SET_SO_RTN,
    VW_RTN_STREAM_CLOSE,
    VW_RTN_GET_SECTION_DATA,
    VW_RTN_SET_SECTION_DATA,
    VW_RTN_STREAM_READ_RECORD,
    VW_RTN_DO_SPECIAL,
};

// Information items of VwGetInfo (big-endian values): the sizes of the
// document data and of the section data a host saves and restores.
enum {
    VW_INFO_DOC_DATA_SIZE = 1,
    VW_INFO_SECTION_DATA_SIZE = 11,
};

// Inspection items of VwGetInfo: what a host shows of the open document
// beside what the filter delivers (vw_records.h has their records). The
// buffer is the item's record, whose first word the host sets to the
// record's size; VwGetInfo answers 1 with the record filled, 0 for a smaller
// record or an item the document has not (a font or entry past the last).
// A call is one into the filter: it may bail out as an entry point may.
enum {
    VW_INFO_DOCUMENT = 1000,     // VwDocumentInfo
    VW_INFO_FONT = 1001,         // VwFontInfo: one record of the font cache
    VW_INFO_XREF_ENTRY = 1002,   // VwXrefInfo: one entry of the cross-reference table
    VW_INFO_OPEN_OBJECT = 1003,  // VwObjectStream: a stream object opened with its layers
    VW_INFO_PAGE = 1004,         // VwPageInfo: one page's boxes and rotation
    VW_INFO_FONT_FILE = 1005,    // VwFontFileInfo: how a font record's dictionary is written
};

// The open record: word 0 in the host's option flags, out 6; word 1 out the
// default character set; the file-type name from byte 8.
typedef struct VwOpenRecord {
    uint32_t word0;
    uint32_t word1;
    char name[40];
} VwOpenRecord;

// One password of the open record's extension area: length bytes at bytes,
// as the user gave them (UTF-8 expected, not NUL-terminated, any length; the
// filter prepares and cuts them as the security handler requires). bytes is
// null when no password is given. The bytes belong to the host and are read
// only during VwStreamOpen; the filter keeps no copy after it.
typedef struct VwOpenPassword {
    const char* bytes;
    uint32_t length;
} VwOpenPassword;

// The open record with its extension area. A host that sets an extension bit
// whose fields live here passes this longer record, and the filter reads
// past the first 48 bytes only when such a bit is set: size (the bytes of
// the record the host filled, from byte 0) first, then a field only when
// size covers it. Fields of later extensions are appended at the end.
//
// VW_OPEN_EXT_PASSWORD: user is tried as the user password, owner as the
// owner password, each when given; the empty user password is always tried.
// RC4 revisions (2 to 4) try a password's bytes and, for UTF-8 beyond ASCII,
// its PDFDocEncoding, 32 bytes of either; AES-256 ones (5 and 6, which need
// VW_OPEN_EXT_MODERN as AES does) its SASLprep form (UTSASLprep) and its
// bytes, 127 bytes of either. When no password opens the document the open
// fails with VW_STATUS_NEEDS_PASSWORD when none was given, else
// VW_STATUS_BAD_PASSWORD.
typedef struct VwOpenRecordExt {
    VwOpenRecord base;
    uint32_t size;  // sizeof(VwOpenRecordExt) for this layout
    uint32_t reserved;
    VwOpenPassword user;
    VwOpenPassword owner;
} VwOpenRecordExt;

// Open statuses of the password extension; with its bit clear such a
// document fails with -4, no file key.
enum {
    VW_STATUS_NEEDS_PASSWORD = -5,
    VW_STATUS_BAD_PASSWORD = -6,
};

enum {
    VW_OPEN_TEXT_ONLY = 1u << 0,
    VW_OPEN_REFUSE_LZW = 1u << 1,
    VW_OPEN_REFUSE_DCT = 1u << 2,
    // Extensions: with these bits clear the filter reads exactly as designed.
    VW_OPEN_EXT_MODERN = 1u << 3,      // cross-reference and object streams, AES, table rebuild
    VW_OPEN_EXT_TYPE3_TEXT = 1u << 4,  // text of Type 3 fonts with ToUnicode or known glyph names
    VW_OPEN_EXT_TOLERANT = 1u << 5,    // a failing content command is skipped, not fatal
    VW_OPEN_EXT_COLOR = 1u << 6,       // scn and SCN colour every space that sc and SC do
    // Text.
    VW_OPEN_EXT_FONT_PROGRAM = 1u << 7,   // encodings from embedded font programs, glyph names
    VW_OPEN_EXT_CMAP_TOKENS = 1u << 8,    // CMaps read as tokens, ranges of any size
    VW_OPEN_EXT_WORD_GEOMETRY = 1u << 9,  // word gaps from glyph positions
    VW_OPEN_EXT_FORM_FONTS = 1u << 10,    // a form's fonts by its own resources
    VW_OPEN_EXT_ACCENTS = 1u << 11,       // spacing accents combined with their letter
    VW_OPEN_EXT_ANNOTATIONS = 1u << 12,   // annotation appearance streams
    VW_OPEN_EXT_RTL = 1u << 13,           // right-to-left runs in logical order
    // Graphics.
    VW_OPEN_EXT_FUNCTIONS = 1u << 14,   // PDF functions: tint transforms of spot colours
    VW_OPEN_EXT_GRADIENTS = 1u << 15,   // shading geometry and colour stops
    VW_OPEN_EXT_TILING = 1u << 16,      // tiling pattern cells
    VW_OPEN_EXT_OPACITY = 1u << 17,     // fill and stroke opacity
    VW_OPEN_EXT_DEEP_STATE = 1u << 18,  // graphics state saved as deep as the page goes
    VW_OPEN_EXT_GEOMETRY = 1u << 19,    // sub-unit points, full image transforms
    VW_OPEN_EXT_PENS = 1u << 20,        // dashes, caps, joins and miter limit
    VW_OPEN_EXT_GLYPHS = 1u << 21,      // text placement per character
    // Documents.
    VW_OPEN_EXT_PASSWORD = 1u << 22,    // a password in the open record's extension area
    VW_OPEN_EXT_MANY_PAGES = 1u << 23,  // documents of more than 65535 pages
    VW_OPEN_EXT_BUDGET = 1u << 24,      // a bound on the bytes decoded from one stream
    // Text hosts.
    VW_OPEN_EXT_HYPHENS = 1u << 25,  // a word broken at a line-end hyphen joined again
    // The bits this build implements; pdfimport sets them unless --strict.
    VW_OPEN_EXTENSIONS = VW_OPEN_EXT_MODERN | VW_OPEN_EXT_TYPE3_TEXT | VW_OPEN_EXT_TOLERANT |
                         VW_OPEN_EXT_COLOR | VW_OPEN_EXT_FONT_PROGRAM | VW_OPEN_EXT_CMAP_TOKENS |
                         VW_OPEN_EXT_FORM_FONTS | VW_OPEN_EXT_ANNOTATIONS | VW_OPEN_EXT_PASSWORD |
                         VW_OPEN_EXT_WORD_GEOMETRY | VW_OPEN_EXT_ACCENTS | VW_OPEN_EXT_RTL |
                         VW_OPEN_EXT_DEEP_STATE | VW_OPEN_EXT_FUNCTIONS | VW_OPEN_EXT_OPACITY |
                         VW_OPEN_EXT_PENS | VW_OPEN_EXT_GLYPHS | VW_OPEN_EXT_GEOMETRY |
                         VW_OPEN_EXT_GRADIENTS | VW_OPEN_EXT_TILING | VW_OPEN_EXT_MANY_PAGES |
                         VW_OPEN_EXT_BUDGET | VW_OPEN_EXT_HYPHENS,
};

// File-type ids of the two types the filter serves.
enum {
    VW_TYPE_PDF = 0x0615,
    VW_TYPE_AI9 = 0x064B,
};

#ifdef __cplusplus
}
#endif

#endif
