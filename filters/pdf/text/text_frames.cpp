// Text labels: opening, closing and placing them, and the description of a
// label's font and character style.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// Opens, places and closes text labels and tells the host the font, size, spacing and style that
// apply to them. BeginLabel is the entry for style: when attributes changed it runs the full
// description, DescribeCharacterStyle and through it DescribePDFFont, otherwise it resends size
// and spacing alone. Both read text_scale from the shared shape, so ApplyCurrentTransforms has to
// set it first. path_mode carries the label state from BeginLabel to EndShape.
void Attribute(PdfProc* proc, int32_t item, bool on) {
    HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, item, on ? 1 : 0, 0);
}

// The transform goes out with the text scale divided out of it, so the size has to carry that
// scale: 12 at a scale of 1.5 is rounded from 18.
void SendSize(const Shape* shape, PdfProc* proc) {
    HostSetTaggedValue(proc, PDF_GROUP_FONT_SIZE,
                       RoundCoordinate(shape->saved.font_size * shape->work.text_scale), 0, 0);
}

// The sign of the spacing picks the tag and the amount goes out positive: -0.5 at a scale of 2 is
// condense by 1. Zero sends nothing.
void SendSpacing(const Shape* shape, PdfProc* proc) {
    double tc = shape->saved.char_spacing;
    double s = shape->work.text_scale;
    if (tc > 0)
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, PDF_SPACING_EXPAND, RoundCoordinate(tc * s), 0);
    else if (tc < 0)
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, PDF_SPACING_CONDENSE, RoundCoordinate(-tc * s),
                           0);
}

// Type 3 would fall into the CID branch, but DescribePDFFont returns before asking for it.
uint32_t DefaultWidth(const FontRecord* font) {
    switch (font->font_type) {
        case PDF_FONT_TYPE1:
        case PDF_FONT_MMTYPE1:
        case PDF_FONT_TRUETYPE:
        case PDF_FONT_BASE14:
            return font->widths.simple.missing_width;
        default:
            return font->widths.cid.dw;
    }
}

}  // namespace

// The end mark goes out only for a label that set the mode itself, so a second call sends nothing
// more.
void EndShape(Shape* shape, PdfProc* proc) {
    if (shape->work.path_mode == PDF_PATH_LABEL_OPEN)
        HostSetGraphicAttribute(proc, PDF_ATTR_LABEL_END, 0, nullptr);
    shape->work.path_mode = PDF_PATH_ENDED;
}

void SetTextAtPoint(double x, double y, Shape* shape, PdfProc* proc) {
    // Runs ahead of the text-only return, so line detection sees each placed run in either mode.
    FindLineBreaks(x, y, shape, 1, proc);
    // With the right-to-left extension a text-only host still learns where
    // each run begins: it puts right-to-left lines in reading order by them.
    const uint32_t options = proc->res.options;
    if ((options & VW_OPEN_TEXT_ONLY) && !(options & VW_OPEN_EXT_RTL)) return;
    TextAtPointRecord point{RoundCoordinate(x), RoundCoordinate(y), 24, 0};
    HostEmitGraphicObject(proc, PDF_OBJ_TEXT_AT_POINT, sizeof point, &point);
}

void BeginLabel(Shape* shape, PdfProc* proc) {
    HostSetGraphicAttribute(proc, PDF_ATTR_LABEL_BEGIN, 0, nullptr);
    if (shape->work.path_mode != PDF_PATH_OPEN) shape->work.path_mode = PDF_PATH_LABEL_OPEN;
    // The full description already includes size and spacing. Without a change they are still
    // resent, because text_scale may differ from the previous label's.
    if (shape->saved.attrs_changed) {
        DescribeCharacterStyle(&shape->saved.font, proc);
        shape->saved.attrs_changed = 0;
        return;
    }
    SendSize(shape, proc);
    SendSpacing(shape, proc);
}

void DescribePDFFont(FontRecord* font, PdfProc* proc) {
    Shape* shape = &proc->doc.f.shape;
    // Comes before the early returns, so a gap waiting for the font size is tested even when the
    // font itself is not described.
    ApplyPendingWordDelimeter(shape, proc);
    // A record without a resource name is described only while the page font list has no more than
    // one entry.
    if (font->resource[0] == 0 && proc->res.page_fonts.count > 1) return;
    if (font->font_type == PDF_FONT_TYPE3) return;

    const PdfDocFields& doc = proc->doc.f;
    uint16_t declared = doc.declared_font_count;
    // Keeps the scan inside declared_fonts when the count exceeds the array. Fonts match by object
    // number and generation, and i == declared means none matched.
    if (declared > PDF_DECLARED_FONTS) declared = PDF_DECLARED_FONTS;
    uint16_t i = 0;
    while (i < declared && (doc.declared_fonts[i].number != font->font_obj[0] ||
                            doc.declared_fonts[i].generation != font->font_obj[1]))
        ++i;
    if (i < declared) {
        HostSelectFontById(proc, PDF_FONT_ID_BASE | i);
    } else {
        // Must precede the select call, which passes family; the bit stays set in the caller's
        // record.
        if (!font->has_tounicode && font->encoding >= 7) font->family |= PDF_FAMILY_NO_UNICODE;
        HostSelectFontByRecord(proc, font->family, font);
    }
    SendSize(shape, proc);
    if (!(proc->res.options & VW_OPEN_TEXT_ONLY))
        HostSetTaggedValue(proc, PDF_GROUP_WIDTHS, static_cast<int32_t>(font->widths_id),
                           font->width_pairs, static_cast<int32_t>(DefaultWidth(font)));
    DescribeTextColor(shape->saved.fill_color, shape, proc);
    HostSelectCharSet(proc, font->charset);
    shape->work.host_charset = font->charset;

    // The masked bit converts to bool, so the host gets 1 whatever the bit's position.
    Attribute(proc, PDF_ATTRIBUTE_BOLD, font->style & PDF_STYLE_BOLD);
    Attribute(proc, PDF_ATTRIBUTE_ITALIC, font->style & PDF_STYLE_ITALIC);
    if (font->style & PDF_STYLE_SMALL_CAPS) {
        Attribute(proc, PDF_ATTRIBUTE_CAPS_OFF, false);
        Attribute(proc, PDF_ATTRIBUTE_ALL_CAPS, false);
        Attribute(proc, PDF_ATTRIBUTE_SMALL_CAPS, true);
    } else {
        Attribute(proc, PDF_ATTRIBUTE_SMALL_CAPS, false);
    }
    // Runs after the small caps block, so a font with both bits ends as all caps.
    if (font->style & PDF_STYLE_ALL_CAPS) {
        Attribute(proc, PDF_ATTRIBUTE_CAPS_OFF, false);
        Attribute(proc, PDF_ATTRIBUTE_SMALL_CAPS, false);
        Attribute(proc, PDF_ATTRIBUTE_ALL_CAPS, true);
    } else {
        Attribute(proc, PDF_ATTRIBUTE_ALL_CAPS, false);
    }
}

// Superscript, subscript and spacing go out even when DescribePDFFont returns early; spacing comes
// from the document's shape, not from the record passed in.
void DescribeCharacterStyle(FontRecord* font, PdfProc* proc) {
    const Shape* shape = &proc->doc.f.shape;
    DescribePDFFont(font, proc);
    Attribute(proc, PDF_ATTRIBUTE_SUPERSCRIPT, font->style & PDF_STYLE_SUPERSCRIPT);
    Attribute(proc, PDF_ATTRIBUTE_SUBSCRIPT, font->style & PDF_STYLE_SUBSCRIPT);
    SendSpacing(shape, proc);
}
