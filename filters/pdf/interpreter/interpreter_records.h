// Records of the content-stream interpreter: the parsed command and the page
// state `Shape`, whose first part q saves and Q restores.
#ifndef FILTERS_PDF_INTERPRETER_INTERPRETER_RECORDS_H
#define FILTERS_PDF_INTERPRETER_INTERPRETER_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/graphics/graphics_records.h"
#include "filters/pdf/text/text_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Commands -----------------------------------------------------------

enum { PDF_MAX_OPERANDS = 8 };

typedef struct Cmd {
    PDFObj op;
    PDFObj operands[PDF_MAX_OPERANDS];
    uint8_t count;
} Cmd;

// ---- Page state -------------------------------------------------------

enum { PDF_DASH_VALUES = 8 };  // dash values the line-style extension keeps

// Graphics state only the extensions use: the line style as set, the
// opacity, and the tiling pattern a fill paints with. Page start sets the
// PDF defaults; with the extension bits clear nothing reads it.
typedef struct ShapeExtSaved {
    float line_width;             // w (or ExtGState LW) as given, user units
    float miter_limit;            // M, 10 at page start
    float dash_phase;             // user units
    float dash[PDF_DASH_VALUES];  // the dash array's first values, user units
    uint8_t dash_count;           // values held; 0 solid
    uint8_t fill_alpha;           // ca x 255, 255 at page start
    uint8_t stroke_alpha;         // CA x 255, 255 at page start
    uint8_t pattern_paint;        // PaintType of the tiling pattern of fills
    uint32_t pattern;             // the cell id of that pattern, 0 none
    uint32_t pattern_color;       // an uncoloured pattern's colour word
} ShapeExtSaved;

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
    // Extensions.
    ShapeExtSaved ext;
} ShapeSaved;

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
    // Text matrices: the text line matrix (kept for word gaps from glyph
    // geometry), the a b c d of text matrix x CTM over the text scale, the
    // same after skew removal, the scale, and whether the two differ by more
    // than 0.001.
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
    // A word-gap test of a Td (1) or Tm (2) that came before the font size
    // was set, and the distances it compares once the size is known.
    uint16_t gap_pending;
    double gap_distance[2];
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
    HandleArray path_list;  // unused: the path list lives in the resources
    uint16_t clip_pending;  // W or W* seen, clip not reported yet
    PathPoint subpath_start;
    PathPoint current_point;
    // Word gaps from glyph geometry: where the last glyph ended, in default
    // user space (after the CTM), 1 once there is one, and 1 when the next
    // character has tested it; the letter spacing of the text being shown
    // and the last one found, in em.
    double glyph_end[2];
    uint16_t glyph_end_valid;
    uint16_t gap_tested;
    double letter_spacing;
    double last_letter_spacing;
    // Accents: where the last glyph shown starts; an accent waiting for its
    // letter (its code, 0 for none, the character set it came in and its
    // combining mark), where its glyph starts and ends, 1 until its end is
    // known, and the glyph shown before it (start and end) with 1 when there
    // is one in the same word so far and 1 when that is a letter; the
    // character set the host was last given for text.
    double glyph_start[2];
    uint16_t held_accent;
    uint16_t held_mark;
    uint32_t held_charset;
    double held_start[2];
    double held_end[2];
    uint16_t held_open;
    double held_before[4];
    uint16_t held_before_valid;
    uint16_t held_after_letter;
    uint16_t held_keep;  // 1 while the gap before the accent's letter is sent
    uint32_t host_charset;
} ShapeWorking;

typedef struct Shape {
    ShapeSaved saved;
    ShapeWorking work;
} Shape;

#ifdef __cplusplus
}  // extern "C"

static_assert(offsetof(ShapeSaved, ctm) == 0 && offsetof(Shape, work) == sizeof(ShapeSaved),
              "q saves the first part of Shape");
#endif

#endif  // FILTERS_PDF_INTERPRETER_INTERPRETER_RECORDS_H
