// Structured text of a document as a sink: each page's words with their
// boxes, fonts, sizes and colours, grouped into lines and blocks, built from
// the text labels the filter places (their points, the text transform), the
// characters in them, the selected font's widths, size and character
// spacing, and the filter's word gaps and breaks. Boxes are in page units
// (points) with the origin at the page's top-left corner, y downwards.
#ifndef HOST_TEXT_STRUCTURED_TEXT_H
#define HOST_TEXT_STRUCTURED_TEXT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "host/sink/sink.h"
#include "host/text/charset_decoder.h"
#include "host/text/structured_text_metrics.h"

namespace kord {

struct TextWord {
    std::string text;              // UTF-8
    double box[4] = {0, 0, 0, 0};  // x0 y0 x1 y1: left, top, right, bottom
    std::string font;              // the font's name as the document gives it
    double size = 0;               // points
    bool bold = false, italic = false;
    uint32_t color = 0;  // colour word, red in bits 0-7
};

struct TextLine {
    double baseline = 0;  // y of the baseline (x for vertical lines)
    // "ltr", "rtl", "ttb" (turned a quarter clockwise) or "btt".
    const char* direction = "ltr";
    std::vector<TextWord> words;
};

struct TextBlock {
    std::vector<TextLine> lines;
};

struct TextPage {
    int number = 0;  // 1-based
    double width = 0, height = 0;
    std::vector<TextBlock> blocks;
};

class StructuredTextSink : public Sink {
  public:
    // Receives each page when it ends. `path` is the document's file, where
    // the fonts' extents are read from (without it the standard fonts'
    // extents and the usual ones for the others).
    using PageOutput = std::function<void(const TextPage& page)>;
    explicit StructuredTextSink(PageOutput output,
                                std::function<void(const std::string&)> warn = {},
                                std::string path = {});

    bool Wants(int32_t id) const override;
    // Pages are handed out between calls into the filter, once their fonts'
    // extents are read.
    void BetweenCalls(Document& doc) override;
    void Closed() override;
    void SectionType(uint32_t a, uint32_t b, uint32_t c) override;
    void PageGeometry(const PageGeometryRecord* record) override;
    void Break(uint32_t kind, uint32_t arg) override;
    void Char(uint32_t code) override;
    void SpecialChar(uint32_t kind) override;
    void SelectCharSet(uint32_t charset) override;
    void TextColor(uint32_t arg, uint32_t color) override;
    void SelectFontById(uint32_t font) override;
    void SelectFontByRecord(uint32_t flags, const FontRecord* record) override;
    void DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) override;
    void FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                    uint32_t widths_id) override;
    void TextAtPoint(const TextAtPointRecord& point) override;
    void Transform(const TransformEntry* entries, uint32_t count) override;
    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    void FontSize(int32_t points) override;
    void TextAttribute(int32_t attribute, bool on) override;
    void OtherTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) override;

  private:
    struct Widths {
        std::map<uint32_t, uint32_t> by_code;  // 1/1000 em
        uint32_t fallback = 0;
    };
    struct FontStyle {
        std::string name;
        bool bold = false, italic = false;
        uint32_t object[2] = {0, 0};  // the font dictionary
    };
    // Where a word lies: its baseline from origin to end, the text's up
    // direction, and its font.
    struct WordPlace {
        size_t block, line, word;
        double origin[2], end[2], up[2];
        FontStyle font;
        int gaps_before = 0;  // word gaps of its label's run before it
    };
    struct PendingPage {
        TextPage page;
        std::vector<WordPlace> places;
    };

    void StartPage();
    void EndPage();
    // Boxes the words of the pages that ended and hands the pages out;
    // `doc` reads the fonts' extents, null when the document is gone.
    void HandOut(Document* doc);
    void EndWord();
    // `reach`: how far the pen fell short of the next label on the same
    // line, or negative when the run's gaps keep no width.
    void SettleRun(double reach);
    void SetFont(const FontRecord* record);
    // Width of `code` in the selected font, 1/1000 em.
    double Advance(uint32_t code) const;
    void AddWord(TextWord&& word);

    PageOutput output_;
    CharsetDecoder decoder_;
    FontMetricsReader metrics_;
    std::vector<PendingPage> pending_;
    std::vector<WordPlace> places_;  // of the current page
    bool in_page_ = false;
    int pages_ = 0;
    int in_property_ = 0;
    double page_size_[2] = {612, 792};
    TextPage page_;

    // Character state.
    uint32_t charset_ = PDF_CHARSET_WIN_ANSI;
    uint32_t high_surrogate_ = 0;
    double size_ = 12;
    double spacing_ = 0;  // character spacing, page units after each character
    uint32_t color_ = 0;
    FontStyle font_;
    bool bold_attr_ = false, italic_attr_ = false;
    std::map<uint32_t, FontStyle> declared_;
    std::map<uint32_t, Widths> widths_;  // by widths id
    uint32_t widths_id_ = 0;
    // The text direction: unit advance (ux, uy) and up (vx, vy) in page
    // coordinates, y downwards.
    double ux_ = 1, uy_ = 0, vx_ = 0, vy_ = -1;
    double scale_ = 1;  // length of the text entry's x axis (horizontal scaling)

    // The pen, and the word being built.
    double pen_[2] = {0, 0};
    double origin_[2] = {0, 0};  // baseline start of the word being built
    bool have_pen_ = false;
    TextWord word_;
    size_t run_start_ = 0;          // the first place of the current label's run
    int run_gaps_ = 0;              // word gaps after words of the run
    bool after_space_ = false;      // the last character was a space
    unsigned run_id_ = 0;           // counts the runs of the page
    unsigned word_run_ = 0;         // the run the word being built began in
    double glyph_end_[2] = {0, 0};  // where the word's last glyph ends
    FontStyle word_font_;           // the font of the word being built
    bool paragraph_ = false;        // the filter ended a paragraph since the last word
};

// JSON of one page (an object, no newline).
void WriteTextPageJson(const TextPage& page, std::string* out);
// TSV rows of one page's words: page, block, line, word, left, top, width,
// height, text (the header is TextTsvHeader()).
void WriteTextPageTsv(const TextPage& page, std::string* out);
const char* TextTsvHeader();
// The page as plain text in its physical layout: the words of each line of
// the page (words on one baseline, whichever block they belong to) placed on
// a character grid by their left edges, and a form feed at the end.
void WriteTextPageLayout(const TextPage& page, std::string* out);

// The options a structured-text run takes from `base`: TextOptions', with
// the graphics routines that carry the text's places (not a text-only open).
DriveOptions StructuredTextOptions(const DriveOptions& base);
// The document at `path` as JSON: {"file": path, "pages": [page, ...]}.
DriveResult StructuredTextJson(const std::string& path, const DriveOptions& options,
                               std::string* json);
// The same for the document `file` (which stays the caller's), named `name`.
DriveResult StructuredTextJson(VwIo* file, const std::string& name, const DriveOptions& options,
                               std::string* json);

}  // namespace kord

#endif  // HOST_TEXT_STRUCTURED_TEXT_H
