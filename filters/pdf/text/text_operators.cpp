// Text-state and text-showing operators: BT ET Tf Tc Tw Ts TL Tr Td TD T* Tm
// Tj TJ ' and ".
#include <math.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Carries text state and text positions from the operators into labels. The saved half of the
// Shape holds font, size and spacing; the working half holds the line start, the pen advance along
// the line, the leading and the pending word separator. Td, T* and Tm zero the advance, end the
// open shape and begin a label at the line start, while Tj, TJ, ' and " end up in ShowText, which
// hands each string to DescribeTextContent. A changed font, letter spacing or rise is sent to the
// host at once while a label is in progress, and is otherwise noted in attrs_changed. Line starts
// have y growing downwards, so PDF's upward y is subtracted.
constexpr uint8_t kSuperscript = 0x20, kSubscript = 0x40;

// Integers are converted here and other types go to PDFObjNumber, so code that must tell numbers
// from strings tests the type before calling.
double Num(const PDFObj* obj) {
    return obj->type == PDF_INTEGER ? static_cast<double>(obj->value.integer) : PDFObjNumber(obj);
}

// Null when the list has no block; SetFontByName tests for that before it indexes.
FontRecord* Fonts(PdfProc* proc) {
    return static_cast<FontRecord*>(proc->res.page_fonts.block);
}

// Ends the label and begins one at the line start.
void NewLabelAtLineStart(Shape* shape, PdfProc* proc) {
    SetTextAtPoint(shape->work.line_start[0], shape->work.line_start[1], shape, proc);
    BeginLabel(shape, proc);
}

// Shared by Tc and ". The saved value stays unscaled, as LetterSpacing and AdvancePen need it;
// just the value for the host is multiplied by text_scale.
void SetTc(double value, Shape* shape, PdfProc* proc) {
    shape->saved.char_spacing = value;
    shape->saved.spacing_changed = 1;
    if (IsTranslateInProgress(shape))
        TranslateTc(static_cast<int16_t>(RoundText(value * shape->work.text_scale)), proc);
    else
        shape->saved.attrs_changed = 1;
}

// Sends item1 before item2, so callers name the style being switched off first and the host is not
// told of superscript and subscript together.
void Tagged(PdfProc* proc, int32_t item1, int32_t v1, int32_t item2, int32_t v2) {
    HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, item1, v1, 0);
    HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, item2, v2, 0);
}

// Loads what the font's codes need: its ToUnicode CMap and Differences map,
// read on the font's first use and kept for the document.
PdfStatus PrepareFont(FontRecord* font, PdfProc* proc) {
    // A CMap that fails to load ends the preparation here, and ShowText then returns that status
    // without describing the string.
    if (font->has_tounicode) {
        PdfStatus status = LoadFontCMap(font, proc);
        if (status != PDF_OK) return status;
        // With the font-program extension the code text serves instead,
        // built at the first code the map leaves out.
        if (font->font_type != PDF_FONT_TYPE0 && font->font_type != PDF_FONT_CID0 &&
            font->font_type != PDF_FONT_CID2 && !(proc->res.options & VW_OPEN_EXT_FONT_PROGRAM))
            LoadEncodingFallback(font, proc);
    }
    LoadFontDifferences(font, proc);
    PdfResources* res = &proc->res;
    // Only the key is written here, when it names another font object or no width table is
    // current; the width pointers stay as they are.
    if (!(res->cur_widths_key[0] == font->font_obj[0] &&
          res->cur_widths_key[1] == font->font_obj[1] && res->cur_widths[1])) {
        res->cur_widths_key[0] = font->font_obj[0];
        res->cur_widths_key[1] = font->font_obj[1];
    }
    return PDF_OK;
}

// Letter spacing of the text a Tj or TJ shows (its strings and numbers), in
// em. Letter-spaced text has about the same move between all its letters,
// from Tc or TJ numbers, and wider moves or spaces between words: the median
// move between glyphs, when there are enough of them and it is positive and
// narrow, or no wider than letters are spaced while the text has a space
// character, a move wider than it by a word gap, or follows text of the same
// letter spacing (a word alone on its line). 0 otherwise: for leaders (one
// glyph repeated, a dot, at equal moves), for lists of single characters
// where every move is a space, and for the short strings in which some
// producers set a word gap with Tc.
double LetterSpacing(PDFObj* items, uint32_t count, const Shape* shape) {
    // kMoves bounds the array on the stack, and text beyond it is not looked at. Example: (H) -100
    // (e) -100 (l) -100 (l) -100 (o) with Tc 0 gives four moves of 0.1, just enough to decide, and
    // the result is 0.1.
    constexpr uint32_t kMoves = 256, kFewest = 4;
    // Moves up to kNarrow are letter spacing by themselves; wider ones up to
    // kWidest when a word gap, a space or text of that spacing goes with them.
    constexpr double kNarrow = 0.15, kWidest = 0.35, kWordGap = 0.15, kSame = 0.02;
    const FontRecord* font = &shape->saved.font;
    const double fs = fabs(shape->saved.font_size);
    // Written as a negated comparison so that a size that is not a number also ends here, before
    // the division by fs.
    if (!(fs > 0.01)) return 0;
    // Brings Tc to em, the unit of TJ numbers after their factor 0.001: a Tc of 1.2 at size 12 is
    // 0.1.
    const double tc = shape->saved.char_spacing / fs;
    // Codes of simple fonts are one byte; those of CID fonts mostly two.
    const uint32_t type = font->font_type;
    const bool cid = type == PDF_FONT_TYPE0 || type == PDF_FONT_CID0 || type == PDF_FONT_CID2;
    const uint32_t unit = cid ? 2 : 1;
    double moves[kMoves];
    uint32_t n = 0, inside = 0, repeats = 0;
    bool space = false;
    PDFObj* last = nullptr;
    double move = 0;
    for (uint32_t i = 0; i < count && n < kMoves; ++i) {
        PDFObj* item = &items[i];
        if (item->type == PDF_STRING) {
            const uint32_t length = PDFObjLength(item);
            // A string shorter than one code, such as a single byte in a CID font, has no glyph;
            // it is passed over and the move gathered so far is kept for the next string.
            uint32_t glyphs = length / unit;
            if (glyphs == 0) continue;
            const char* text = PDFObjText(item);
            if (last) {
                // The gap between two strings is the sum of the numbers between them plus Tc,
                // which follows the last glyph of the earlier string too. Numbers before the first
                // string are dropped, as no glyph precedes them.
                moves[n++] = tc + move;
                const char* previous = PDFObjText(last);
                if (text && previous && PDFObjLength(last) == length &&
                    memcmp(text, previous, length) == 0)
                    ++repeats;
                UnlockPDFObj(last);
            }
            // In two-byte codes a byte of 32 may be half of another code, so only simple fonts are
            // searched for a space.
            if (text && !cid && memchr(text, ' ', length)) space = true;
            UnlockPDFObj(item);
            // A string of five glyphs has four moves inside it, counted here and added after the
            // loop.
            inside += glyphs - 1;
            last = item;
            move = 0;
        } else if (item->type == PDF_INTEGER || item->type == PDF_REAL) {
            // TJ numbers are thousandths of an em subtracted from the position, so -120 opens a
            // gap of 0.12. A number that is not finite is left out, as it would spoil the whole
            // sum.
            double v = -Num(item) * 0.001;
            if (std::isfinite(v)) move += v;
        }
    }
    // Half the moves between strings repeating a glyph make a leader.
    if (2 * repeats >= n && repeats > 0) return 0;
    // Moves inside strings are Tc alone; enough of them decide by themselves.
    for (uint32_t k = 0; k < inside && n < kMoves; ++k) moves[n++] = tc;
    if (n == 0) return 0;
    // For an even count this is the upper of the two middle moves. The call reorders the array,
    // which does not matter to the search for the widest move after it.
    std::nth_element(moves, moves + n / 2, moves + n);
    double median = moves[n / 2];
    double widest = *std::max_element(moves, moves + n);
    if (!(median > 0 && median <= kWidest)) return 0;
    // A few glyphs after text of the same spacing (a short word of a
    // letter-spaced listing) keep it; they cannot tell by themselves.
    bool same = fabs(median - shape->work.last_letter_spacing) < kSame;
    if (n < kFewest) return same ? median : 0;
    // The conditions joined by || are decided before the ?:. A median of 0.25 in text without a
    // space counts when the widest move is over 0.40, or when the last spacing was within 0.02 of
    // it.
    return median <= kNarrow || space || widest - median > kWordGap || same ? median : 0;
}

// last_letter_spacing keeps the last positive value, so unspaced text in between does not wipe out
// what LetterSpacing compares short strings with.
void SetLetterSpacing(double spacing, ShapeWorking* work) {
    work->letter_spacing = spacing;
    if (spacing > 0) work->last_letter_spacing = spacing;
}

PdfStatus ShowText(PDFObj* operand, Shape* shape, PdfProc* proc) {
    FontRecord* font = &shape->saved.font;
    // The glyphs of a Type 3 font are drawing procedures; without a ToUnicode map the string is
    // passed over, with no label begun and no advance.
    if (font->font_type == PDF_FONT_TYPE3 && !font->has_tounicode) return PDF_OK;
    // Text may be shown right after BT with no positioning operator, so a label is begun here when
    // none is in progress.
    if (!IsTranslateInProgress(shape)) NewLabelAtLineStart(shape, proc);
    PdfStatus status = PrepareFont(font, proc);
    if (status != PDF_OK) return status;
    ShapeWorking* work = &shape->work;
    if (operand->type == PDF_STRING) {
        // The spacing holds for this operand alone: it is set before DescribeTextContent and put
        // back to 0 after it.
        if (WordGeometry(proc)) SetLetterSpacing(LetterSpacing(operand, 1, shape), work);
        DescribeTextContent(operand, font, &work->word_separator, 0, proc);
        work->letter_spacing = 0;
    } else if (operand->type == PDF_ARRAY) {
        uint32_t count = 0;
        PDFObj* items = FontArrayItems(operand, &count);
        uint16_t wider = 0;
        if (WordGeometry(proc)) SetLetterSpacing(LetterSpacing(items, count, shape), work);
        for (uint32_t i = 0; i < count; ++i) {
            PDFObj* item = &items[i];
            if (item->type == PDF_STRING) {
                DescribeTextContent(item, font, &work->word_separator, wider, proc);
            } else if (item->type == PDF_INTEGER || item->type == PDF_REAL) {
                // Here v is in em and positive for a gap. At size 12 the number -250 gives v 0.25
                // and adds 3 to advance, while adjustment takes the 0.25 unscaled. A gap over 0.19
                // em marks the following string as wider, unless a word separator is already
                // pending.
                double v = -Num(item) * 0.001;
                wider = v > 0.19 && work->word_separator == 0 ? 1 : 0;
                work->advance += v * shape->saved.font_size;
                work->adjustment += v;
            }
        }
        work->letter_spacing = 0;
        UnlockPDFObj(operand);
    } else {
        // Another operand type is reported to the caller, but the line-break step below still
        // runs.
        status = PDF_ERR_NOT_FOUND;
    }
    FindLineBreaks(work->line_start[0], work->line_start[1], shape, 0, proc);
    return status;
}

}  // namespace

int32_t RoundText(double v) {
    return RoundCoordinate(v);
}

// BT sets PDF_PATH_TEXT_BEGUN, which is neither of these modes, so an attribute operator directly
// after BT marks attrs_changed and sends nothing.
int IsTranslateInProgress(const Shape* shape) {
    return shape->work.path_mode == PDF_PATH_OPEN || shape->work.path_mode == PDF_PATH_LABEL_OPEN;
}

void TranslateTc(int16_t spacing, PdfProc* proc) {
    if (proc->res.options & VW_OPEN_TEXT_ONLY) return;
    // The host gets the sign as the item and the size as the value: 3 goes out as item 1 with 3,
    // -3 as item 2 with 3.
    if (spacing >= 0)
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, 1, spacing, 0);
    else
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, 2, -spacing, 0);
}

// Copies the record, so the style bits Ts sets later stay in the Shape and the table is untouched.
// An unknown name takes slot 0, and an empty table gives a default record; both return 0.
uint16_t SetFontByName(const char* name, FontRecord* record, PdfProc* proc) {
    List* list = &proc->res.page_fonts;
    if (!list->block || list->count == 0) {
        MakeDefaultFontRecord(record);
        return 0;
    }
    FontRecord* fonts = Fonts(proc);
    if (uint16_t slot = FindFontSlot(name, proc)) {
        *record = fonts[slot];
        return slot;
    }
    FontRecord* fallback = &fonts[0];
    // Slot 0 without widths borrows Helvetica's, stored in the table itself so that later unknown
    // names reuse the block. If the block could not be made the number stays 0 and the next miss
    // tries again.
    if (!fallback->widths.simple.block) {
        const int helvetica = FindBase14Index("Helvetica");
        fallback->widths.simple.block = NewWidthBlock(PdfFontInit.base14[helvetica].widths, proc);
        fallback->widths.simple.adjustment = PdfFontInit.base14_adjust[helvetica];
        fallback->widths.simple.last_char = 255;
    }
    *record = *fallback;
    return 0;
}

PdfStatus cmdBT(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    const PdfSectionData* page = &proc->section.f;
    work->first_positioning = 1;
    // True for 90 and 270 degrees, where the page's sides change places and the starting corner
    // takes its two box values the other way round.
    bool odd = ((page->rotation / 90) & 1) != 0;
    work->line_start[0] = odd ? page->page_box[3] : page->page_box[0];
    work->line_start[1] = odd ? page->page_box[0] : page->page_box[3];
    work->line_matrix[0] = 1;
    work->line_matrix[1] = 0;
    work->line_matrix[2] = 0;
    work->line_matrix[3] = 1;
    work->path_mode = PDF_PATH_TEXT_BEGUN;
    work->state_flags |= PDF_STATE_TEXT_BEGUN;
    if (GlyphGeometry(proc)) {
        const Matrix identity{1, 0, 0, 1, 0, 0};
        SetLineMatrix(shape, &identity);
    }
    return PDF_OK;
}

PdfStatus cmdET(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    EndShape(shape, proc);
    shape->work.first_positioning = 0;
    return PDF_OK;
}

PdfStatus cmdTf(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    const char* name = PDFObjText(&operands[0]);
    FontRecord* font = &shape->saved.font;
    SetFontByName(name ? name : "", font, proc);
    shape->saved.font_size = Num(&operands[1]);
    // The type tested is that of the record SetFontByName just copied. Type 0 fonts have no
    // 256-entry table, so cur_widths is left alone; for a simple font a null cur_widths[0] makes
    // GetCharacterWidth look in the font's slot.
    if (font->font_type != PDF_FONT_TYPE0) {
        PdfResources* res = &proc->res;
        if (res->cur_widths[0] && res->cur_widths[1]) res->cur_widths[1] = nullptr;
        res->cur_widths[0] = FontWidthsOf(font, proc);
        if (res->cur_widths[0]) res->cur_widths[1] = res->cur_widths[0];
    }
    if (IsTranslateInProgress(shape))
        DescribePDFFont(font, proc);
    else
        shape->saved.attrs_changed = 1;
    return PDF_OK;
}

PdfStatus cmdTc(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    SetTc(Num(&operands[0]), shape, proc);
    return PDF_OK;
}

PdfStatus cmdTw(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    shape->saved.word_spacing = Num(&operands[0]);
    return PDF_OK;
}

PdfStatus cmdTs(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    enum { kSubscriptItem = 10, kSuperscriptItem = 11 };
    uint8_t* style = &shape->saved.font.style;
    // Removes the style of the previous Ts first, so a new sign replaces the old one and a rise of
    // 0 leaves the text normal.
    if (*style & kSuperscript)
        *style &= static_cast<uint8_t>(~kSuperscript);
    else if (*style & kSubscript)
        *style &= static_cast<uint8_t>(~kSubscript);
    double rise = Num(&operands[0]);
    bool live = IsTranslateInProgress(shape);
    // Only the sign of the rise counts: 0.5 and 5 both give superscript.
    if (rise > 0) {
        *style |= kSuperscript;
        if (live) Tagged(proc, kSubscriptItem, 0, kSuperscriptItem, 1);
    } else if (rise < 0) {
        *style |= kSubscript;
        if (live) Tagged(proc, kSuperscriptItem, 0, kSubscriptItem, 1);
    } else if (live) {
        Tagged(proc, kSubscriptItem, 0, kSuperscriptItem, 0);
    }
    if (!live) shape->saved.attrs_changed = 1;
    return PDF_OK;
}

PdfStatus cmdTL(PDFObj* operands, uint8_t, Shape* shape, PdfProc*) {
    // Kept negated, in the form in which TD gives it: 14 TL and 0 -14 TD both leave -14.
    shape->work.leading = -Num(&operands[0]);
    return PDF_OK;
}

PdfStatus cmdTr(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    uint32_t old_mode = shape->saved.render_mode;
    shape->saved.render_mode = static_cast<uint32_t>(operands[0].type == PDF_INTEGER
                                                         ? operands[0].value.integer
                                                         : static_cast<int32_t>(Num(&operands[0])));
    ShapeWorking* work = &shape->work;
    // Mode 3 is invisible text. On leaving it the old label is ended and a new one begins at the
    // pen, not at the line start: start 100, advance 20 and scale 1.5 give 130.
    if (old_mode == 3 && shape->saved.render_mode != 3) {
        EndShape(shape, proc);
        SetTextAtPoint(work->line_start[0] + work->advance * work->text_scale, work->line_start[1],
                       shape, proc);
        shape->saved.attrs_changed = 1;
        BeginLabel(shape, proc);
    }
    DescribeTextColor(shape->saved.fill_color, shape, proc);
    return PDF_OK;
}

PdfStatus cmdTd(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    double tx = Num(&operands[0]), ty = Num(&operands[1]);
    if (GlyphGeometry(proc)) MoveLineMatrix(shape, tx, ty);
    // The first Td after BT has no Tm behind it, so the scale comes from the current transforms.
    // With scale 1 and a line start of 0, 792, the operands 72 700 lead to 72, 92. The separator
    // is judged by the gap from the end of the previous line.
    if (work->first_positioning) {
        Matrix ctm = shape->saved.ctm;
        double scale = 1.0;
        ApplyCurrentTransforms(&ctm, shape, &scale, proc);
        work->line_start[1] -= ty * scale;
        work->line_start[0] += tx * scale;
        double dx = work->line_start[0] + work->rotation_offsets[0] - work->prev_line_end[0];
        work->word_separator = ApplyWordDelimeterTd(dx, 0, shape, proc);
        work->first_positioning = 0;
        work->matrices_differ = 0;
    } else {
        double s = work->text_scale;
        double dx = tx * s, dy = -(ty * s);
        if (work->matrices_differ) {
            const double* l = work->line_matrix;
            const double* n = work->norm_matrix;
            // The adjugate of the line matrix, which is its inverse without the division by the
            // determinant: for the rotation 0 1 -1 0 it is 0 -1 1 0. Joined with the normalised
            // matrix, it turns the offset from the directions Tm gave to those used for output.
            Matrix b{l[3], -l[1], -l[2], l[0], 0, 0};
            Matrix nm{n[0], n[1], n[2], n[3], 0, 0};
            ConcatenateMatrix(&b, &nm);
            double cx = b.a * dx + b.c * dy, cy = b.b * dx + b.d * dy;
            dx = cx;
            dy = cy;
        }
        work->line_start[1] += dy;
        work->line_start[0] += dx;
        work->word_separator = ApplyWordDelimeterTd(tx, ty, shape, proc);
    }
    work->advance = 0;
    EndShape(shape, proc);
    NewLabelAtLineStart(shape, proc);
    return PDF_OK;
}

PdfStatus cmdTD(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    shape->work.leading = Num(&operands[1]);
    return cmdTd(operands, count, shape, proc);
}

PdfStatus cmdTStar(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    EndShape(shape, proc);
    work->advance = 0;
    if (GlyphGeometry(proc)) MoveLineMatrix(shape, 0, work->leading);
    // Leading is negative for lines running down the page: with leading -14 and scale 1, a y of 92
    // becomes 106.
    work->line_start[1] -= work->leading * work->text_scale;
    NewLabelAtLineStart(shape, proc);
    return PDF_OK;
}

PdfStatus cmdTm(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    Matrix m{Num(&operands[0]), Num(&operands[1]), Num(&operands[2]),
             Num(&operands[3]), Num(&operands[4]), Num(&operands[5])};
    // Glyph geometry takes the operands as given, so this must come before m is joined with the
    // CTM.
    if (GlyphGeometry(proc)) SetLineMatrix(shape, &m);
    EndShape(shape, proc);
    const Matrix* ctm = &shape->saved.ctm;
    if (!isIdentityMatrix(ctm)) {
        if (isIdentityMatrix(&m))
            m = *ctm;
        else
            ConcatenateMatrix(&m, ctm);
    }
    // ApplyCurrentTransforms changes m and scale; the copy keeps the matrix from before it for the
    // comparison at the end.
    Matrix m0 = m;
    double scale = 1.0;
    ApplyCurrentTransforms(&m, shape, &scale, proc);
    // Saved from the line record before the new label is begun; the first Td of a later text
    // object measures its gap from here.
    work->prev_line_end[0] = work->line.line_right;
    work->prev_line_end[1] = work->line.line_bottom;
    NewLabelAtLineStart(shape, proc);
    ApplyWordDelimeterTm(shape, proc);
    work->advance = 0;
    work->matrices_differ = 0;
    const double before[4] = {m0.a, m0.b, m0.c, m0.d};
    const double after[4] = {m.a, m.b, m.c, m.d};
    // Compares the matrix before the transforms, divided by the scale, with the one after them. A
    // difference over 0.001 in one element makes later Td offsets go through the correction in
    // cmdTd.
    for (int i = 0; i < 4; ++i) {
        work->line_matrix[i] = before[i] / scale;
        work->norm_matrix[i] = after[i];
        double d = work->line_matrix[i] - work->norm_matrix[i];
        if (d > 0.001 || d < -0.001) work->matrices_differ = 1;
    }
    // The position is now known, so a following Td is relative to it.
    work->first_positioning = 0;
    return PDF_OK;
}

PdfStatus cmdTj(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    return ShowText(&operands[0], shape, proc);
}

PdfStatus cmdQuote(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc) {
    PdfStatus status = cmdTStar(operands, count, shape, proc);
    if (status != PDF_OK) return status;
    ShowText(&operands[0], shape, proc);
    return PDF_OK;
}

// Both spacings must be stored before the text is shown. The string is the third operand and is
// passed on as the first one of '.
PdfStatus cmdDoubleQuote(PDFObj* operands, uint8_t, Shape* shape, PdfProc* proc) {
    shape->saved.word_spacing = Num(&operands[0]);
    SetTc(Num(&operands[1]), shape, proc);
    return cmdQuote(&operands[2], 1, shape, proc);
}
