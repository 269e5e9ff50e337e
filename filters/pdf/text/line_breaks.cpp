// Line and paragraph detection: each time text is placed, the new position
// is compared with the geometry of the current line and paragraph, and a line
// break (special character 15, or 16 after a hyphen) or a paragraph end
// (break 1) is sent when the text has moved on.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// Line starts are computed by the same additions on every line, but not
// always in the same order; starts closer than this count as equal.
constexpr double kSameStart = 0.01;

bool SameStart(double a, double b) {
    return fabs(a - b) < kSameStart;
}

int NewLine(const LineRecord& l, double y) {
    return fabs(y - l.line_bottom) > (l.line_bottom - l.line_top) * 0.5 ? 1 : 0;
}

int NewParagraph(const LineRecord& l, double x, double y) {
    double extent = l.line_right - l.line_left;
    if (extent != 0 && l.non_space_width / extent < 0.7) return 1;

    double k1 = 1.5, k2 = 0.5;
    if (l.last_char == '-') {
        k1 *= 1.5;
        k2 *= 1.5;
    } else if (l.last_char == ':' || l.last_char == '?' || l.last_char == '!' ||
               l.last_char == '.') {
        k1 *= 0.9;
        k2 *= 0.9;
    }
    if (fabs(y - l.paragraph_bottom) > fabs(l.line_bottom - l.line_top) * k1) return 1;
    if (x > l.paragraph_right + l.widest_line * k2) return 1;
    if (x < l.paragraph_left - l.widest_line * k2) return 1;

    if (l.line_count <= 2) return 0;
    double d = x - l.paragraph_left;
    if (l.first_indent != 0 && SameStart(d, l.first_indent)) return 1;
    if (l.line_count <= 3) return 0;
    return SameStart(d, l.later_indent) ? 0 : 1;
}

uint16_t RoundedSize(const Shape* shape) {
    return static_cast<uint16_t>(RoundCoordinate(shape->saved.font_size * shape->work.text_scale));
}

}  // namespace

int TestNewLine(double x, double y, PdfProc* proc) {
    (void)x;
    return NewLine(proc->doc.f.shape.work.line, y);
}

int TestNewParagraph(double x, double y, PdfProc* proc) {
    return NewParagraph(proc->doc.f.shape.work.line, x, y);
}

void FindLineBreaks(double x, double y, Shape* shape, uint16_t positioning, PdfProc* proc) {
    ShapeWorking& k = shape->work;
    LineRecord& l = k.line;
    double X = x + k.rotation_offsets[0];
    double Y = y + k.rotation_offsets[1];

    bool new_line = false;
    if (l.line_count == 0) {
        memset(&l, 0, sizeof l);
        new_line = true;
    } else if (positioning == 1 && NewLine(l, Y)) {
        k.word_separator = 1;
        if (NewParagraph(l, X, Y)) {
            memset(&l, 0, sizeof l);
            HostEmitBreak(proc, SO_BREAK_PARAGRAPH, 0);
            shape->saved.attrs_changed = 1;
        } else {
            HostEmitSpecialChar(proc,
                                l.last_char == '-' ? SO_CHAR_HYPHEN_BREAK : SO_CHAR_LINE_BREAK);
        }
        new_line = true;
    }

    double height = shape->saved.font_size * k.text_scale;
    if (new_line) {
        if (l.line_count == 1) {
            l.first_indent = l.first_line_left - X;
            if (l.first_indent != 0) l.paragraph_left = X;
        }
        if (l.line_count == 3 && l.first_indent == 0) l.later_indent = l.first_line_left - X;
        // A paragraph of more lines than the counter holds goes on counting
        // from its fourth line.
        if (l.line_count < UINT16_MAX) ++l.line_count;
        l.line_right = X;
        l.line_left = X;
        l.line_top = Y - height;
        l.line_bottom = Y;
        l.non_space_width = 0;
        if (l.line_count == 1) {
            l.first_line_left = X;
            l.paragraph_right = X;
            l.paragraph_left = X;
            l.paragraph_bottom = Y;
            l.first_line_size = RoundedSize(shape);
        }
    } else if (l.line_count == 1) {
        uint16_t sz = RoundedSize(shape);
        if (sz != l.first_line_size) {
            // A large initial (a drop capital) does not push the line's
            // bottom down.
            if (2 * sz < l.first_line_size &&
                l.line_right - l.line_left < (l.line_bottom - l.line_top) * 4)
                l.line_bottom = Y;
            l.first_line_size = sz;
        }
    }

    if (X < l.line_left) l.line_left = X;
    if (positioning == 1) {
        if (Y > l.line_bottom) l.line_bottom = Y;
        if (Y > l.paragraph_bottom) l.paragraph_bottom = Y;
    } else {
        // A line placed before its font size was set (Td before Tf, the size
        // restored to 0 by Q) takes its height from the text shown on it.
        if (l.line_top == l.line_bottom && height > 0) l.line_top = l.line_bottom - height;
        k.gap_pending = 0;
        l.line_right = X + k.advance * k.text_scale;
        if (fabs(l.line_right - l.line_left) > l.widest_line)
            l.widest_line = fabs(l.line_right - l.line_left);
        if (l.line_right > l.paragraph_right) l.paragraph_right = l.line_right;
    }
    if (X < l.paragraph_left) l.paragraph_left = X;
}
