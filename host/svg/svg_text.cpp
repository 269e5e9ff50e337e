// Text labels of the SVG pages: each label becomes one text element at the
// point the filter placed it, turned by the text transform, with the font
// family, size, weight, style and colour in force.
#include <cmath>
#include <utility>

#include "host/svg/svg_builder.h"
#include "host/svg/svg_format.h"
#include "host/text/charset_decoder.h"

namespace kord {

using namespace svg;

namespace {

// A font record's name as the SVG shows it: printable ASCII as it is, other
// bytes by their escape letters (n, t, u00e9, ...).
std::string ShownName(const FontRecord* record) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    if (record == nullptr) return out;
    for (size_t i = 0; i < sizeof record->name && record->name[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(record->name[i]);
        switch (c) {
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    out += "u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

}  // namespace

SvgBuilder::SvgBuilder(PageOutput output)
    : output_(std::move(output)), decoder_(std::make_unique<CharsetDecoder>()) {}
SvgBuilder::~SvgBuilder() = default;

void SvgBuilder::SetFont(const std::string& full) {
    // A subset prefix ("ABCDEF+") is no part of the family.
    std::string name = full.size() > 7 && full[6] == '+' ? full.substr(7) : full;
    if (Has(name, "Courier") || Has(name, "Mono") || Has(name, "CMTT") || Has(name, "Typewriter"))
        font_family_ = "monospace";
    else if (Has(name, "Helvetica") || Has(name, "Arial") || Has(name, "Sans") ||
             Has(name, "CMSS") || Has(name, "NimbusSan"))
        font_family_ = "sans-serif";
    else
        font_family_ = "serif";
    std::string base = name.substr(0, name.find_first_of("-,"));
    if (!base.empty()) font_family_ = "'" + Escape(base) + "', " + font_family_;
    if (Has(name, "Bold") || Has(name, "CMBX")) bold_ = true;
    if (Has(name, "Italic") || Has(name, "Oblique") || Has(name, "CMTI")) italic_ = true;
}

void SvgBuilder::Char(uint32_t code) {
    if (!in_page_ || !label_open_) return;
    if (label_.empty())
        label_style_ = {font_family_,
                        font_size_,
                        text_color_,
                        bold_,
                        italic_,
                        invisible_,
                        fill_alpha_,
                        text_mode_,
                        text_stroke_color_,
                        text_stroke_width_};
    // The advance of the code in text space units of the label.
    double advance = 0;
    auto table = widths_.find(widths_id_);
    if (table != widths_.end()) {
        auto w = table->second.by_code.find(code);
        uint32_t width = w != table->second.by_code.end() ? w->second : table->second.fallback;
        if (width == 0 && w == table->second.by_code.end()) label_widths_ = false;
        advance = width / 1000.0 * static_cast<double>(font_size_);
    } else {
        label_widths_ = false;
    }
    uint32_t cp = decoder_->Decode(charset_, code);
    if (cp >= 0xD800 && cp < 0xDC00) {
        high_surrogate_ = cp;
        return;
    }
    if (cp >= 0xDC00 && cp < 0xE000 && high_surrogate_)
        cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
    high_surrogate_ = 0;
    if (cp >= 0x20 && cp != kReplacement) {
        AppendUtf8(cp, &label_);
        label_x_.push_back(label_advance_);
    }
    label_advance_ += advance;
}

void SvgBuilder::SpecialChar(uint32_t kind) {
    // A gap before a label's first character lies between labels: the
    // label's point is already past it.
    if (label_open_ && !label_.empty() && kind == SO_CHAR_WORD_GAP) {
        label_ += ' ';
        label_x_.push_back(label_advance_);
        // The gap's own width is not told: the next word keeps its place
        // after a space of the usual width.
        label_advance_ += 0.25 * static_cast<double>(font_size_);
    }
}

void SvgBuilder::FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                            uint32_t widths_id) {
    if (!(extensions_ & VW_OPEN_EXT_GLYPHS)) return;
    Widths& w = widths_[widths_id];
    w.fallback = default_width;
    for (uint32_t i = 0; pairs != nullptr && i < count; ++i)
        w.by_code[pairs[i].code] = pairs[i].width;
}

void SvgBuilder::OtherTaggedValue(int32_t group, int32_t item, int32_t, int32_t) {
    if (group == PDF_GROUP_WIDTHS) widths_id_ = static_cast<uint32_t>(item);
}

void SvgBuilder::SelectFontById(uint32_t font) {
    auto it = declared_fonts_.find(font);
    bold_ = italic_ = false;
    if (it != declared_fonts_.end()) SetFont(it->second);
    auto style = declared_styles_.find(font);
    if (style != declared_styles_.end()) StyleFromDescriptor(style->second);
}

void SvgBuilder::SelectFontByRecord(uint32_t, const FontRecord* record) {
    bold_ = italic_ = false;
    SetFont(ShownName(record));
    if (record != nullptr) StyleFromDescriptor(record->style);
}

// With the glyph extension the descriptor's flags name bold and italic
// fonts that their names do not.
void SvgBuilder::StyleFromDescriptor(uint8_t style) {
    if (!(extensions_ & VW_OPEN_EXT_GLYPHS)) return;
    if (style & PDF_STYLE_BOLD) bold_ = true;
    if (style & PDF_STYLE_ITALIC) italic_ = true;
}

void SvgBuilder::DeclareFont(uint32_t font, uint32_t, const FontRecord* record) {
    declared_fonts_[font] = ShownName(record);
    if (record != nullptr) declared_styles_[font] = record->style;
}

void SvgBuilder::TextColor(uint32_t, uint32_t color) {
    text_color_ = color;
}

void SvgBuilder::SelectCharSet(uint32_t charset) {
    charset_ = charset;
}

void SvgBuilder::FontSize(int32_t points) {
    font_size_ = points;
}

void SvgBuilder::TextAttribute(int32_t attribute, bool on) {
    if (attribute == PDF_ATTRIBUTE_BOLD) bold_ = on;
    if (attribute == PDF_ATTRIBUTE_ITALIC) italic_ = on;
    if (attribute == PDF_ATTRIBUTE_INVISIBLE) invisible_ = on;
}

// The point of the next text label.
void SvgBuilder::TextAtPoint(const TextAtPointRecord& point) {
    text_point_[0] = point.x;
    text_point_[1] = point.y;
}

void SvgBuilder::LabelBegin() {
    OpenLabel();
}

void SvgBuilder::LabelEnd() {
    CloseLabel();
}

void SvgBuilder::OpenLabel() {
    CloseLabel();
    label_open_ = true;
    label_.clear();
    label_x_.clear();
    label_advance_ = 0;
    label_widths_ = (extensions_ & VW_OPEN_EXT_GLYPHS) != 0;
}

void SvgBuilder::CloseLabel() {
    if (!label_open_) return;
    label_open_ = false;
    bool blank = label_.find_first_not_of(' ') == std::string::npos;
    const LabelStyle& st = label_style_;
    // With the glyph extension invisible text (render mode 3, the text
    // layer of scans) is written, transparent, so that it can be found.
    const bool hidden = st.invisible || (extensions_ & VW_OPEN_EXT_GLYPHS && (st.mode & 3) == 3);
    if (blank || st.size <= 0 || (hidden && !(extensions_ & VW_OPEN_EXT_GLYPHS))) return;
    std::string paint = " fill=\"" + Color(st.color) + "\"";
    if (hidden) {
        paint += " fill-opacity=\"0\"";
    } else {
        if ((st.mode & 3) == 1) paint = " fill=\"none\"";
        if (st.alpha < 255 && (st.mode & 3) != 1)
            paint += " fill-opacity=\"" + Num(st.alpha / 255.0) + "\"";
        if ((st.mode & 3) == 1 || (st.mode & 3) == 2) {
            const double det =
                std::fabs(text_matrix_[0] * text_matrix_[3] - text_matrix_[1] * text_matrix_[2]);
            const double width = st.stroke_width > 0 ? st.stroke_width : 0.7;
            paint += " stroke=\"" + Color(st.stroke_color) + "\" stroke-width=\"" +
                     Num(width / (det > 1e-12 ? std::sqrt(det) : 1.0)) + "\"";
        }
    }
    // The text entry's matrix is for y upwards; the page runs downwards.
    const double* m = text_matrix_;
    double x = static_cast<double>(text_point_[0]), y = static_cast<double>(text_point_[1]);
    if (extensions_ & VW_OPEN_EXT_GEOMETRY) {
        // The label's point is turned with its text about the entry's origin.
        const double ox = static_cast<double>(text_origin_[0]);
        const double oy = static_cast<double>(text_origin_[1]);
        const double dx = x - ox, dy = y - oy;
        x = ox + m[0] * dx + m[1] * dy;
        y = oy + m[2] * dx + m[3] * dy;
    }
    std::string xs;
    if (label_widths_ && !label_x_.empty()) {
        xs = " x=\"";
        for (size_t i = 0; i < label_x_.size(); ++i) xs += (i ? " " : "") + Num(label_x_[i]);
        xs += "\"";
    }
    std::string element =
        "<text" + xs + " transform=\"matrix(" + Num(m[0]) + " " + Num(0.0 - m[1]) + " " +
        Num(0.0 - m[2]) + " " + Num(m[3]) + " " + Num(x) + " " + Num(y) + ")\" font-family=\"" +
        st.family + "\" font-size=\"" + Num(static_cast<double>(st.size)) + "\"" +
        (st.bold ? " font-weight=\"bold\"" : "") + (st.italic ? " font-style=\"italic\"" : "") +
        paint + " xml:space=\"preserve\">" + Escape(label_) + "</text>";
    Append(element);
}

}  // namespace kord
