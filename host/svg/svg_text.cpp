// Text labels of the SVG pages: each label becomes one text element at the
// point the filter placed it, turned by the text transform, with the font
// family, size, weight, style and colour in force.
#include <cmath>

#include "host/svg/svg_builder.h"
#include "host/svg/svg_format.h"
#include "host/text/charset_decoder.h"

namespace kord {

using namespace svg;

namespace {

// The quoted string after `"key": ` (escapes other than \" and \\ kept as
// they are; font names are plain ASCII).
std::string Str(const std::string& line, const char* key) {
    std::string k = std::string("\"") + key + "\": \"";
    size_t at = line.find(k);
    if (at == std::string::npos) return "";
    std::string out;
    for (size_t i = at + k.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        out += line[i];
    }
    return out;
}

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

}  // namespace

SvgBuilder::SvgBuilder() : decoder_(std::make_unique<CharsetDecoder>()) {}
SvgBuilder::~SvgBuilder() = default;

void SvgBuilder::SetFont(const std::string& full, uint32_t) {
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

void SvgBuilder::OnTextCall(int32_t id, const std::string& line) {
    switch (id) {
        case 1: {  // SOEmitChar
            if (!in_page_ || !label_open_) break;
            if (label_.empty())
                label_style_ = {font_family_, font_size_, text_color_, bold_, italic_, invisible_};
            uint32_t cp = decoder_->Decode(charset_, static_cast<uint32_t>(Int(line, "code")));
            if (cp >= 0xD800 && cp < 0xDC00) {
                high_surrogate_ = cp;
                break;
            }
            if (cp >= 0xDC00 && cp < 0xE000 && high_surrogate_)
                cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
            high_surrogate_ = 0;
            if (cp >= 0x20 && cp != kReplacement) AppendUtf8(cp, &label_);
            break;
        }
        case 2:  // SOEmitSpecialChar: a word gap
            // A gap before a label's first character lies between labels:
            // the label's point is already past it.
            if (label_open_ && !label_.empty() && Int(line, "kind") == 14) label_ += ' ';
            break;
        case 36: {  // SOSelectFontById
            auto it = declared_fonts_.find(Int(line, "font"));
            bold_ = italic_ = false;
            if (it != declared_fonts_.end()) SetFont(it->second.first, it->second.second);
            break;
        }
        case 37:  // SOSelectFontByRecord
            bold_ = italic_ = false;
            SetFont(Str(line, "name"), static_cast<uint32_t>(Int(line, "family")));
            break;
        case 40:  // SODeclareFont
            declared_fonts_[Int(line, "font")] = {Str(line, "name"),
                                                  static_cast<uint32_t>(Int(line, "family"))};
            break;
        case 95:  // SOSetTextColor
            text_color_ = static_cast<uint32_t>(Int(line, "color"));
            break;
        case 97:  // SOSelectCharSet
            charset_ = static_cast<uint32_t>(Int(line, "charset"));
            break;
        case 106: {  // SOSetTaggedValue
            int64_t group = Int(line, "group"), item = Int(line, "item"), v1 = Int(line, "v1");
            if (group == 9) font_size_ = item;
            if (group == 8 && item == 2) bold_ = v1 != 0;
            if (group == 8 && item == 3) italic_ = v1 != 0;
            if (group == 8 && item == 15) invisible_ = v1 != 0;
            break;
        }
        default:
            break;
    }
}

void SvgBuilder::OpenLabel() {
    CloseLabel();
    label_open_ = true;
    label_.clear();
}

void SvgBuilder::CloseLabel() {
    if (!label_open_) return;
    label_open_ = false;
    bool blank = label_.find_first_not_of(' ') == std::string::npos;
    const LabelStyle& st = label_style_;
    if (blank || st.invisible || st.size <= 0) return;
    // The text entry's matrix is for y upwards; the page runs downwards.
    const double* m = text_matrix_;
    std::string element =
        "<text transform=\"matrix(" + Num(m[0]) + " " + Num(0.0 - m[1]) + " " + Num(0.0 - m[2]) +
        " " + Num(m[3]) + " " + Num(static_cast<double>(text_point_[0])) + " " +
        Num(static_cast<double>(text_point_[1])) + ")\" font-family=\"" + st.family +
        "\" font-size=\"" + Num(static_cast<double>(st.size)) + "\"" +
        (st.bold ? " font-weight=\"bold\"" : "") + (st.italic ? " font-style=\"italic\"" : "") +
        " fill=\"" + Color(st.color) + "\" xml:space=\"preserve\">" + Escape(label_) + "</text>";
    Append(element);
}

}  // namespace kord
