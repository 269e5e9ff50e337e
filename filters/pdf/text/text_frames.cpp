// Text labels: opening, closing and placing them, and the description of a
// label's font and character style.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text_layout.h"

namespace {

enum : uint8_t {
    kBold = 0x01,
    kItalic = 0x02,
    kSmallCaps = 0x04,
    kAllCaps = 0x10,
    kSuperscript = 0x20,
    kSubscript = 0x40,
};
enum {
    kItemBold = 2,
    kItemItalic = 3,
    kItemSmallCaps = 6,
    kItemAllCaps = 9,
    kItemSubscript = 10,
    kItemSuperscript = 11,
    kItemCapsOff = 17,
    kSpacingExpand = 1,
    kSpacingCondense = 2,
};

void Attribute(PdfProc* proc, int32_t item, bool on) {
    HostSetTaggedValue(proc, PDF_GROUP_ATTRIBUTE, item, on ? 1 : 0, 0);
}

void SendSize(const Shape* shape, PdfProc* proc) {
    HostSetTaggedValue(proc, PDF_GROUP_FONT_SIZE,
                       RoundCoordinate(shape->saved.font_size * shape->work.text_scale), 0, 0);
}

void SendSpacing(const Shape* shape, PdfProc* proc) {
    double tc = shape->saved.char_spacing;
    double s = shape->work.text_scale;
    if (tc > 0)
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, kSpacingExpand, RoundCoordinate(tc * s), 0);
    else if (tc < 0)
        HostSetTaggedValue(proc, PDF_GROUP_SPACING, kSpacingCondense, RoundCoordinate(-tc * s), 0);
}

uint32_t DefaultWidth(const FontRecord* font) {
    switch (font->font_type) {
        case 2:
        case 3:
        case 5:
        case 8:
            return font->widths.simple.missing_width;
        default:
            return font->widths.cid.dw;
    }
}

}  // namespace

void EndShape(Shape* shape, PdfProc* proc) {
    if (shape->work.path_mode == PDF_PATH_LABEL_OPEN)
        HostSetGraphicAttribute(proc, PDF_ITEM_LABEL_END, 0, nullptr);
    shape->work.path_mode = PDF_PATH_ENDED;
}

void SetTextAtPoint(double x, double y, Shape* shape, PdfProc* proc) {
    FindLineBreaks(x, y, shape, 1, proc);
    if (proc->res.options & VW_OPEN_TEXT_ONLY) return;
    TextAtPointRecord point{RoundCoordinate(x), RoundCoordinate(y), 24, 0};
    HostEmitGraphicObject(proc, PDF_ITEM_TEXT_AT_POINT, sizeof point, &point);
}

void BeginLabel(Shape* shape, PdfProc* proc) {
    HostSetGraphicAttribute(proc, PDF_ITEM_LABEL_BEGIN, 0, nullptr);
    if (shape->work.path_mode != PDF_PATH_OPEN) shape->work.path_mode = PDF_PATH_LABEL_OPEN;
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
    ApplyPendingWordDelimeter(shape, proc);
    if (font->resource[0] == 0 && proc->res.page_fonts.count > 1) return;
    if (font->font_type == 4) return;

    const PdfDocFields& doc = proc->doc.f;
    uint16_t declared = doc.declared_font_count;
    if (declared > PDF_DECLARED_FONTS) declared = PDF_DECLARED_FONTS;
    uint16_t i = 0;
    while (i < declared && (doc.declared_fonts[i].number != font->font_obj[0] ||
                            doc.declared_fonts[i].generation != font->font_obj[1]))
        ++i;
    if (i < declared) {
        HostSelectFontById(proc, 0x80000000u | i);
    } else {
        if (!font->has_tounicode && font->encoding >= 7) font->family |= 0x8000;
        HostSelectFontByRecord(proc, font->family, font);
    }
    SendSize(shape, proc);
    if (!(proc->res.options & VW_OPEN_TEXT_ONLY))
        HostSetTaggedValue(proc, PDF_GROUP_WIDTHS, static_cast<int32_t>(font->widths_id),
                           font->width_pairs, static_cast<int32_t>(DefaultWidth(font)));
    DescribeTextColor(shape->saved.fill_color, shape, proc);
    HostSelectCharSet(proc, font->charset);

    Attribute(proc, kItemBold, font->style & kBold);
    Attribute(proc, kItemItalic, font->style & kItalic);
    if (font->style & kSmallCaps) {
        Attribute(proc, kItemCapsOff, false);
        Attribute(proc, kItemAllCaps, false);
        Attribute(proc, kItemSmallCaps, true);
    } else {
        Attribute(proc, kItemSmallCaps, false);
    }
    if (font->style & kAllCaps) {
        Attribute(proc, kItemCapsOff, false);
        Attribute(proc, kItemSmallCaps, false);
        Attribute(proc, kItemAllCaps, true);
    } else {
        Attribute(proc, kItemAllCaps, false);
    }
}

void DescribeCharacterStyle(FontRecord* font, PdfProc* proc) {
    const Shape* shape = &proc->doc.f.shape;
    DescribePDFFont(font, proc);
    Attribute(proc, kItemSuperscript, font->style & kSuperscript);
    Attribute(proc, kItemSubscript, font->style & kSubscript);
    SendSpacing(shape, proc);
}
