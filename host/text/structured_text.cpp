// The structured-text sink: a pen that starts at each label's point and
// moves by the widths of the characters shown, words cut at word gaps,
// spaces and new places, and lines and blocks made from the words' baselines
// and the filter's paragraph ends.
#include "host/text/structured_text.h"

#include <cmath>
#include <utility>

#include "host/svg/svg_format.h"
#include "host/text/text_sink.h"

namespace kord {

namespace {

bool NameHas(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

}  // namespace

StructuredTextSink::StructuredTextSink(PageOutput output,
                                       std::function<void(const std::string&)> warn,
                                       std::string path)
    : output_(std::move(output)), decoder_(std::move(warn)), metrics_(std::move(path)) {}

void StructuredTextSink::BetweenCalls(Document& doc) {
    if (!doc.stopped()) HandOut(&doc);
}

void StructuredTextSink::HandOut(Document* doc) {
    for (PendingPage& p : pending_) {
        for (const WordPlace& place : p.places) {
            TextWord& word = p.page.blocks[place.block].lines[place.line].words[place.word];
            const FontExtent extent =
                metrics_.Extent(doc, place.font.object[0], place.font.object[1], place.font.name);
            const double up = extent.ascent * word.size, down = extent.descent * word.size;
            double box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (const double* e : {place.origin, place.end}) {
                for (double h : {up, -down}) {
                    const double x = e[0] + h * place.up[0], y = e[1] + h * place.up[1];
                    box[0] = std::fmin(box[0], x);
                    box[1] = std::fmin(box[1], y);
                    box[2] = std::fmax(box[2], x);
                    box[3] = std::fmax(box[3], y);
                }
            }
            for (int i = 0; i < 4; ++i) word.box[i] = box[i];
        }
        output_(p.page);
    }
    pending_.clear();
}

bool StructuredTextSink::Wants(int32_t id) const {
    switch (id) {
        case SO_EMIT_CHAR:
        case SO_EMIT_SPECIAL_CHAR:
        case SO_EMIT_BREAK:
        case SO_SELECT_CHAR_SET:
        case SO_SET_TEXT_COLOR:
        case SO_REPORT_FATAL:
        case SO_BEGIN_TAG:
        case SO_END_TAG:
        case SO_DECLARE_SECTION_TYPE:
        case SO_DECLARE_PAGE_GEOMETRY:
        case SO_SELECT_FONT_BY_ID:
        case SO_SELECT_FONT_BY_RECORD:
        case SO_DECLARE_FONT:
        case SO_DECLARE_FONT_WIDTHS:
        case SO_EMIT_GRAPHIC_OBJECT:
        case SO_SET_GRAPHIC_ATTRIBUTE:
        case SO_SET_TAGGED_VALUE:
            return true;
        default:
            return false;
    }
}

void StructuredTextSink::StartPage() {
    if (in_page_) EndPage();
    in_page_ = true;
    page_ = TextPage{};
    page_.number = ++pages_;
    have_pen_ = false;
    paragraph_ = false;
    word_ = TextWord{};
    places_.clear();
    run_start_ = 0;
    run_gaps_ = 0;
}

void StructuredTextSink::EndPage() {
    if (!in_page_) return;
    EndWord();
    SettleRun(-1);
    in_page_ = false;
    page_.width = page_size_[0];
    page_.height = page_size_[1];
    pending_.push_back({std::move(page_), std::move(places_)});
    page_ = TextPage{};
    places_.clear();
}

void StructuredTextSink::Closed() {
    EndPage();
    HandOut(nullptr);
}

void StructuredTextSink::SectionType(uint32_t, uint32_t, uint32_t) {
    StartPage();
}

void StructuredTextSink::PageGeometry(const PageGeometryRecord* record) {
    if (record == nullptr) return;
    page_size_[0] = std::fabs(static_cast<double>(record->page_box[2]) - record->page_box[0]);
    page_size_[1] = std::fabs(static_cast<double>(record->page_box[3]) - record->page_box[1]);
}

void StructuredTextSink::Break(uint32_t kind, uint32_t) {
    switch (kind) {
        case SO_BREAK_SECTION:
        case SO_BREAK_DOCUMENT:
            EndPage();
            break;
        case SO_BREAK_PARAGRAPH:
            EndWord();
            paragraph_ = true;
            break;
        case SO_BREAK_OBJECT_TEXT:
            EndWord();
            break;
        default:
            break;
    }
}

double StructuredTextSink::Advance(uint32_t code) const {
    auto it = widths_.find(widths_id_);
    if (it == widths_.end()) return 500;
    auto w = it->second.by_code.find(code);
    return w != it->second.by_code.end() ? w->second : it->second.fallback;
}

void StructuredTextSink::Char(uint32_t code) {
    if (!in_page_ || in_property_ != 0) return;
    uint32_t cp = decoder_.Decode(charset_, code);
    if (cp >= 0xD800 && cp < 0xDC00) {
        high_surrogate_ = cp;
        return;
    }
    if (cp >= 0xDC00 && cp < 0xE000 && high_surrogate_ != 0)
        cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
    high_surrogate_ = 0;
    // The second unit of a pair moved nothing: the pen moved with the code.
    const double advance = Advance(code) * size_ * scale_ / 1000.0 + spacing_;
    const bool space = cp == ' ' || cp == 0xA0 || cp == 0x3000;
    if (space) EndWord();
    after_space_ = space;
    if (!space && cp >= 0x20 && cp != kReplacement) {
        if (word_.text.empty()) {
            origin_[0] = pen_[0];
            origin_[1] = pen_[1];
            word_.font = font_.name;
            word_font_ = font_;
            word_.size = size_;
            word_.bold = font_.bold || bold_attr_;
            word_.italic = font_.italic || italic_attr_;
            word_.color = color_;
            word_run_ = run_id_;
        }
        AppendUtf8(cp, &word_.text);
    }
    pen_[0] += advance * ux_;
    pen_[1] += advance * uy_;
    // The word ends where its last glyph does: the filter may report the
    // gap after it only once the pen stands at the next label.
    if (!word_.text.empty() && !space) {
        glyph_end_[0] = pen_[0];
        glyph_end_[1] = pen_[1];
    }
}

void StructuredTextSink::SpecialChar(uint32_t kind) {
    // A gap after a word that began in this label's run: the words after it
    // lie further on by a width the filter does not report. A gap after a
    // space is the space's own, which moved the pen already.
    const bool ends_word = !word_.text.empty() && word_run_ == run_id_;
    if (kind == SO_CHAR_WORD_GAP || kind == SO_CHAR_LINE_BREAK || kind == SO_CHAR_HYPHEN_BREAK)
        EndWord();
    if (kind == SO_CHAR_WORD_GAP && ends_word && !after_space_) ++run_gaps_;
}

// Ends the label's run of words. A gap inside a label has no width of its
// own: when the next label goes on along the same line after a run of three
// gaps or more, the distance the pen fell short of it is shared among them
// (exact for the even gaps of leaders; in runs of a few gaps the kerns the
// filter leaves out weigh more, and the words stay where the pen put them).
void StructuredTextSink::SettleRun(double reach) {
    if (run_gaps_ > 0) {
        const double gap = reach >= 0 ? reach / run_gaps_ : 0.0;
        for (size_t i = run_start_; i < places_.size(); ++i) {
            WordPlace& place = places_[i];
            const double shift = gap * place.gaps_before;
            if (shift == 0) continue;
            TextWord& word = page_.blocks[place.block].lines[place.line].words[place.word];
            for (int k = 0; k < 2; ++k) {
                const double d = shift * (k == 0 ? ux_ : uy_);
                place.origin[k] += d;
                place.end[k] += d;
                word.box[k] += d;
                word.box[k + 2] += d;
            }
        }
        if (!word_.text.empty()) {
            for (int k = 0; k < 2; ++k) {
                const double d = gap * run_gaps_ * (k == 0 ? ux_ : uy_);
                origin_[k] += d;
                glyph_end_[k] += d;
            }
        }
    }
    run_start_ = places_.size();
    run_gaps_ = 0;
    ++run_id_;
}

void StructuredTextSink::EndWord() {
    if (word_.text.empty()) return;
    // The box for now spans the baseline; HandOut gives it its height.
    word_.box[0] = std::fmin(origin_[0], glyph_end_[0]);
    word_.box[1] = std::fmin(origin_[1], glyph_end_[1]);
    word_.box[2] = std::fmax(origin_[0], glyph_end_[0]);
    word_.box[3] = std::fmax(origin_[1], glyph_end_[1]);
    AddWord(std::move(word_));
    WordPlace place;
    place.block = page_.blocks.size() - 1;
    place.line = page_.blocks.back().lines.size() - 1;
    place.word = page_.blocks.back().lines.back().words.size() - 1;
    place.origin[0] = origin_[0];
    place.origin[1] = origin_[1];
    place.end[0] = glyph_end_[0];
    place.end[1] = glyph_end_[1];
    place.up[0] = vx_;
    place.up[1] = vy_;
    place.font = word_font_;
    place.gaps_before = run_gaps_;
    places_.push_back(std::move(place));
    word_ = TextWord{};
}

// Places a finished word: on the current line when it lies on its baseline
// and after its last word, else on a new line, which begins a new block
// after a paragraph end or a gap of more than two lines.
void StructuredTextSink::AddWord(TextWord&& word) {
    const bool vertical = std::fabs(uy_) > std::fabs(ux_);
    const char* direction = vertical ? (uy_ > 0 ? "ttb" : "btt") : (ux_ > 0 ? "ltr" : "rtl");
    const double baseline = vertical ? origin_[0] : origin_[1];
    const double size = word.size > 0 ? word.size : 1;
    std::vector<TextBlock>& blocks = page_.blocks;
    TextLine* line = nullptr;
    if (!blocks.empty() && !blocks.back().lines.empty()) line = &blocks.back().lines.back();
    bool new_line = line == nullptr || paragraph_ || line->direction != direction ||
                    std::fabs(line->baseline - baseline) > 0.4 * size;
    if (!new_line && !vertical && ux_ > 0 && word.box[0] < line->words.back().box[0])
        new_line = true;
    if (new_line) {
        const bool new_block = line == nullptr || paragraph_ || line->direction != direction ||
                               std::fabs(baseline - line->baseline) > 2.2 * size;
        if (new_block) blocks.emplace_back();
        TextLine fresh;
        fresh.baseline = baseline;
        fresh.direction = direction;
        blocks.back().lines.push_back(std::move(fresh));
        line = &blocks.back().lines.back();
    }
    paragraph_ = false;
    line->words.push_back(std::move(word));
}

void StructuredTextSink::SelectCharSet(uint32_t charset) {
    if (in_property_ == 0) charset_ = charset;
}

void StructuredTextSink::TextColor(uint32_t, uint32_t color) {
    color_ = color;
}

void StructuredTextSink::SetFont(const FontRecord* record) {
    font_ = FontStyle{};
    if (record == nullptr) return;
    size_t n = 0;
    while (n < sizeof record->name && record->name[n] != 0) ++n;
    font_.name.assign(record->name, n);
    font_.object[0] = record->font_obj[0];
    font_.object[1] = record->font_obj[1];
    const std::string& name = font_.name;
    font_.bold = (record->style & PDF_STYLE_BOLD) != 0 || NameHas(name, "Bold") ||
                 NameHas(name, "CMBX") || NameHas(name, "Black") || NameHas(name, "Heavy");
    font_.italic = (record->style & PDF_STYLE_ITALIC) != 0 || NameHas(name, "Italic") ||
                   NameHas(name, "Oblique") || NameHas(name, "CMTI") || NameHas(name, "CMSL");
}

void StructuredTextSink::SelectFontById(uint32_t font) {
    auto it = declared_.find(font);
    font_ = it != declared_.end() ? it->second : FontStyle{};
}

void StructuredTextSink::SelectFontByRecord(uint32_t, const FontRecord* record) {
    SetFont(record);
    // An undeclared font brings its widths table id with it.
    if (record != nullptr) widths_id_ = record->widths_id;
}

void StructuredTextSink::DeclareFont(uint32_t font, uint32_t, const FontRecord* record) {
    FontStyle selected = font_;
    SetFont(record);
    declared_[font] = font_;
    font_ = selected;
}

void StructuredTextSink::FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                                    uint32_t widths_id) {
    Widths& w = widths_[widths_id];
    w.by_code.clear();
    w.fallback = default_width;
    for (uint32_t i = 0; pairs != nullptr && i < count; ++i)
        w.by_code[pairs[i].code] = pairs[i].width;
}

void StructuredTextSink::TextAtPoint(const TextAtPointRecord& point) {
    if (in_property_ != 0) return;
    const double x = point.x, y = point.y;
    // A label near where the pen stands continues the word (a kern inside
    // it: the filter sends a word gap before a label past a space); one on
    // another baseline, far back or well ahead begins a new word.
    const double em = size_ > 0 ? size_ : 1;
    const double dx = (x - pen_[0]) * ux_ + (y - pen_[1]) * uy_;
    const double dy = (x - pen_[0]) * vx_ + (y - pen_[1]) * vy_;
    const bool same_line = have_pen_ && std::fabs(dy) <= 0.3 * em && dx >= 0;
    SettleRun(same_line && run_gaps_ >= 3 && dx < 0.6 * em * run_gaps_ ? dx : -1);
    if (!have_pen_ || std::fabs(dy) > 0.3 * em || dx < -0.5 * em || dx > 0.8 * em) EndWord();
    pen_[0] = x;
    pen_[1] = y;
    have_pen_ = true;
}

void StructuredTextSink::Transform(const TransformEntry* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const TransformEntry& e = entries[i];
        // The text entry: a matrix with the text origin and no offsets.
        if (e.flags != PDF_TRANSFORM_MATRIX || (e.origin_x == 0 && e.origin_y == 0) ||
            e.x_offset != 0 || e.y_offset != 0)
            continue;
        const double a = svg::Ratio(e.x_scale), b = svg::Ratio(e.shear1), c = svg::Ratio(e.shear2),
                     d = svg::Ratio(e.y_scale);
        const double along = std::hypot(a, b), across = std::hypot(c, d);
        if (along == 0 || across == 0) continue;
        // y upwards in the matrix, downwards on the page.
        ux_ = a / along;
        uy_ = -b / along;
        vx_ = c / across;
        vy_ = -d / across;
        scale_ = along / across;
    }
}

void StructuredTextSink::BeginTag(uint32_t tag, int32_t, const void*) {
    if (tag == PDF_TAG_PROPERTY) in_property_++;
}

void StructuredTextSink::EndTag(uint32_t tag, int32_t) {
    if (tag == PDF_TAG_PROPERTY && in_property_ > 0) in_property_--;
}

void StructuredTextSink::FontSize(int32_t points) {
    size_ = points;
}

void StructuredTextSink::TextAttribute(int32_t attribute, bool on) {
    if (attribute == PDF_ATTRIBUTE_BOLD) bold_attr_ = on;
    if (attribute == PDF_ATTRIBUTE_ITALIC) italic_attr_ = on;
}

void StructuredTextSink::OtherTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t) {
    if (group == PDF_GROUP_WIDTHS) widths_id_ = static_cast<uint32_t>(item);
    if (group == PDF_GROUP_SPACING)
        spacing_ = (item == PDF_SPACING_CONDENSE ? -1.0 : 1.0) * static_cast<double>(v1);
}

DriveOptions StructuredTextOptions(const DriveOptions& base) {
    DriveOptions o = TextOptions(base);
    o.text_only = false;
    return o;
}

}  // namespace kord
