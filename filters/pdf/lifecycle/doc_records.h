// The per-document block `PdfProc`: the document data the host saves and
// restores (resume position and page state), the section data (page boxes),
// the document's resources, the routine table and the user words.
//
// The document data has its fixed size of 5672 bytes and the section data
// 40 bytes on every host; the resources hold pointers and take the native
// width.
#ifndef FILTERS_PDF_LIFECYCLE_DOC_RECORDS_H
#define FILTERS_PDF_LIFECYCLE_DOC_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_host.h"
#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/objects/modern_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PDF_GS_STACK_SLOTS = 5,
    PDF_DECLARED_FONTS = 32,
    PDF_FORM_SLOTS = 3,
    // With the deep-state extension: q levels stored in all, on the page
    // and inside forms; deeper ones are counted but not stored.
    PDF_GS_DEEP_LEVELS = 256,
    PDF_DEEP_HELD = 16,       // saved positions whose deep levels are kept
    PDF_GRADIENTS_KEPT = 64,  // gradient records kept by brush id
    PDF_PATTERN_CELLS = 256,  // tiling pattern cells delivered, per pattern and page
};

// A tiling pattern cell delivered to the host (tiling extension): the
// pattern object and its placement, the page and the command it was
// delivered at. Its id is 1 + its entry.
typedef struct PdfPatternCell {
    uint32_t number;
    uint32_t generation;
    double matrix[6];
    uint16_t page;
    uint32_t delivered_at;  // command_count of the scn that delivered it
} PdfPatternCell;

typedef struct PdfDocFields {
    // Resume position.
    uint16_t section;      // 0-based section (page) number (its low 16 bits, see section_wide)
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
    // Annotation appearances, read after the page's content streams: 0 while
    // the page's content is read, n while the appearance of the page's n-th
    // annotation is (stream_pos then counts in it), PDF_ANNOTS_DONE once all
    // are read.
    uint32_t annotation;
    // Extensions. Commands run on this page so far, forms' included: a
    // position that a restored read finds again. The stored q levels past
    // the fifth: the top node of the deep stack (1 + index, 0 none) and its
    // serial. What the host was last told on this page: opacity, and
    // fingerprints of the extension pen and text-render records.
    uint32_t command_count;
    uint32_t deep_top;
    uint32_t deep_serial;
    uint8_t sent_fill_alpha;
    uint8_t sent_stroke_alpha;
    uint32_t sent_pen;
    uint32_t sent_text_render;
    // With VW_OPEN_EXT_MANY_PAGES, the section number in full (a document may
    // have more than 65535 pages); 0 and unused otherwise. It lies in what
    // was spare space of the document data.
    uint32_t section_wide;
} PdfDocFields;

enum { PDF_ANNOTS_DONE = 0xFFFFFFFFu, PDF_NO_PAGE = 0xFFFFFFFFu };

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

// The annotation whose appearance stream is being read: the stream object
// (its resources are looked up before the page's), and the page font list's
// length before its fonts were added.
typedef struct PdfAnnotState {
    PDFObj appearance;
    uint32_t loaded;  // its number (as in PdfDocFields), 0: none
    uint32_t page;
    uint16_t fonts_added;
    uint32_t fonts_first;
    uint32_t serial;  // of this copy of the appearance (PdfNewOwnerSerial)
} PdfAnnotState;

// Blocks handed out by the document's allocator are chained here, so that a
// document abandoned in the middle of a call (UTBailOut) can still release
// everything at close.
typedef struct PdfHeap {
    void* head;
    uint32_t blocks;
    uint64_t bytes;
    // Work done since the document was opened: bytes handed out (by
    // allocation or growth), and resizes passed on to the system (each may
    // move and copy the block).
    uint64_t handed_out;
    uint64_t moves;
    uint64_t limit;      // 0: no limit other than the process's
    int32_t fail_after;  // > 0: that many more allocations succeed
} PdfHeap;

// One stored q level past the fifth (deep-state extension). Nodes are shared:
// each holds the node of the level below it, and the page's top node and the
// tops saved positions hold are counted in `refs`.
typedef struct PdfDeepNode {
    ShapeSaved state;
    uint32_t below;   // 1 + index of the level below, 0 for level 5
    uint32_t refs;    // 0: free, the node is on the free chain
    uint32_t serial;  // given anew whenever the node is taken
    uint16_t level;   // the q depth it was saved at
} PdfDeepNode;

typedef struct PdfDeepStack {
    List nodes;          // PdfDeepNode
    uint32_t free_head;  // 1 + index of a free node, chained through `below`
    uint32_t serial;
    // Tops held for positions VwGetData handed out, oldest first.
    uint32_t held[PDF_DEEP_HELD];
    uint32_t held_count;
    // Inside forms: q levels past the bound, counted but not stored.
    uint32_t form_unstored;
} PdfDeepStack;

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
    uint8_t metadata_plain;  // streams of Type Metadata are not encrypted
    // Cross-reference table.
    List xref;
    int32_t offset_correction;
    int16_t entry_format;  // -1 undecided, 0 fixed, 1 free-form
    // Objects already parsed, served as copies, and key indexes of large
    // dictionaries among them.
    PdfObjCache obj_cache;
    PdfKeyIndexes key_indexes;
    // Page list.
    PDFObjList pages;
    uint32_t page_count;
    // Fonts: the page font list (slot 0 the default font), the font cache
    // that owns all width storage, and the page whose fonts are loaded.
    List page_fonts;
    List font_cache;
    // Their indexes: page font slots by resource name, font cache records
    // by font object, each over the list's first elements as they stand.
    PdfHashIndex page_font_index;
    PdfHashIndex font_cache_index;
    uint32_t loaded_fonts_page;  // PDF_NO_PAGE: none
    // The open content stream.
    StreamRecord content;
    uint16_t content_valid;  // page and index below name the open stream
    uint32_t content_page;
    uint16_t content_index;
    StreamProps content_props;
    // The command parser's window over it, kept from one command to the next
    // (a window made afresh for each command would seek and read its 1024
    // bytes again), with the properties of the stream it was filled from.
    InputStream content_window;
    StreamProps content_window_props;
    // The loaded Differences map, and every font's ToUnicode CMap,
    // Differences map and encoding fallback (FontTables), kept per font.
    FontDifferences differences;
    FontTableCache font_tables;
    // Image records, in the order images are first met.
    List images;
    // Base records and palettes of Indexed colour spaces (ColorBlock), and
    // the serial the next entry made gets.
    List color_blocks;
    uint32_t color_serial;
    // Current widths: references to the current font's 256 widths (the second
    // not for Type 3 fonts), their font key, and the fonts whose widths the
    // host has (WidthsCacheEntry).
    uint16_t* cur_widths[2];
    uint32_t cur_widths_key[2];
    List widths_cache;
    PdfHashIndex widths_cache_index;  // its entries by font object
    // Width storage of every font record (FontWidthBlock); records keep the
    // entry's number, so saved document data carries no pointer into it.
    List width_blocks;
    // Host open options.
    uint32_t options;  // VW_OPEN_* bits
    // Form XObjects: the q stack inside forms (ShapeSaved copies) and one
    // slot per nested form, nonzero while it runs.
    HandleArray form_stack;
    uintptr_t form_slots[PDF_FORM_SLOTS];
    uint32_t form_serials[PDF_FORM_SLOTS];  // of each running form's copy of its stream
    // The page font list's length before each running form's fonts.
    uint32_t form_fonts_first[PDF_FORM_SLOTS];
    // The content stream each running form replaced, closed at close when a
    // call was abandoned inside the form.
    StreamRecord form_saved_content[PDF_FORM_SLOTS];
    // The path being built: GraphicalShape pointers in drawing order. Kept
    // here, not in the page state, so document data a host saves and
    // restores never points at path blocks.
    HandleArray path_list;
    // Annotation appearances.
    PdfAnnotState annot;
    PdfHeap heap;
    // Graphics-state levels past the fifth (deep-state extension).
    PdfDeepStack deep;
    // Functions extension: compiled functions given by reference
    // (PdfFunctionCacheEntry), and the clock of their last use.
    List functions;
    uint32_t function_clock;
    // Gradients extension: the records of the last gradient brushes
    // (PdfExtGradient pointers), looked up by brush id at each fill.
    List gradients;
    // The default space of each running form (its Matrix under the CTM of
    // its Do), where the patterns it uses are placed.
    Matrix form_base[PDF_FORM_SLOTS];
    // Tiling extension: the cells delivered (PdfPatternCell).
    List pattern_cells;
    // Cross-reference streams, object streams, table rebuild and AES.
    PdfModern modern;
    // The passwords of the open record's extension area: the host's bytes,
    // set during VwStreamOpen only and emptied before it returns.
    VwOpenPassword user_password;
    VwOpenPassword owner_password;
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

// The section (page) being read, 0-based: the 16-bit section number, or with
// VW_OPEN_EXT_MANY_PAGES the full one.
inline uint32_t PdfCurrentSection(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_MANY_PAGES) ? proc->doc.f.section_wide
                                                        : proc->doc.f.section;
}
#endif

#endif  // FILTERS_PDF_LIFECYCLE_DOC_RECORDS_H
