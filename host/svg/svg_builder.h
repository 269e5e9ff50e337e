// Builds one SVG document per page as a sink of the filter's output: transform
// lists, runs of points, pens, brushes, fill rules, clip paths re-selected by
// tag, text labels and image frames. Each page is handed out when it ends.
#ifndef HOST_SVG_SVG_BUILDER_H
#define HOST_SVG_SVG_BUILDER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/sink/sink.h"
#include "host/svg/svg_format.h"

namespace kord {

class CharsetDecoder;

class SvgBuilder : public Sink {
  public:
    // Receives each finished page with its 1-based number; without an output
    // the pages are kept for TakePages.
    using PageOutput = std::function<void(int page, std::string&& svg)>;
    explicit SvgBuilder(PageOutput output = {});
    ~SvgBuilder() override;

    // The file name, relative to the SVG, that an image frame links:
    // p{page}-{index}.jpg for JPEG bytes the host reads from the file, else
    // .png (the name pdfimport svg writes the image under).
    static std::string ImageName(int page, int32_t index, bool direct);
    // The pages kept, in section order; a page still open is finished.
    std::vector<std::string> TakePages();

    // The extension bits (VW_OPEN_EXT_*) the document is read with: with
    // the pen, text-render and opacity bits a page starts from PDF's own
    // defaults, which the filter then sends only when they change.
    void SetExtensions(uint32_t bits) { extensions_ = bits; }

    void Closed() override;

    void PageGeometry(const PageGeometryRecord* record) override;
    void Break(uint32_t kind, uint32_t arg) override;
    void GraphicObject(uint32_t item, uint32_t size, const void* data) override;
    void GraphicAttribute(uint32_t item, uint32_t size, const void* data) override;
    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    void Frame(uint32_t arg, int32_t index, const FrameRecord* record) override;
    void CreateBrush(const GradientBrushRecord* record, uint32_t brush) override;
    void ImageFromFile(uint32_t offset, uint32_t length) override;
    void ImageThroughStream(int32_t object_type, int32_t index) override;

    // Paths and drawing state.
    void PathBegin(const PathGroupHeader& header) override;
    void RunBegin(const PathRunHeader& header) override;
    void RunPoints(const PathPoint* points, size_t count) override;
    void RunEnd() override;
    void RunClosed() override;
    void Paint(uint32_t mode) override;
    void Transform(const TransformEntry* entries, uint32_t count) override;
    void Pen(const PenRecord& pen) override;
    void Brush(const BrushRecord& brush) override;
    void FillRule(uint32_t rule) override;
    void ClipMode(uint32_t mode) override;
    void ClipSelect(const ClipSelectRecord& select) override;

    // Extension items (svg_extensions.cpp).
    void OtherGraphicObject(uint32_t item, uint32_t size, const void* data) override;
    void OtherGraphicAttribute(uint32_t item, uint32_t size, const void* data) override;

    // Text labels (svg_text.cpp).
    void TextAtPoint(const TextAtPointRecord& point) override;
    void LabelBegin() override;
    void LabelEnd() override;
    void Char(uint32_t code) override;
    void SpecialChar(uint32_t kind) override;
    void SelectFontById(uint32_t font) override;
    void SelectFontByRecord(uint32_t flags, const FontRecord* record) override;
    void DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) override;
    void TextColor(uint32_t arg, uint32_t color) override;
    void SelectCharSet(uint32_t charset) override;
    void FontSize(int32_t points) override;
    void TextAttribute(int32_t attribute, bool on) override;
    void FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                    uint32_t widths_id) override;
    void OtherTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) override;

  private:
    struct Gradient {
        uint32_t style = 0;  // PDF_GRADIENT_*, or another style
        // With the gradients extension: its geometry and colour stops.
        bool exact = false;
        uint32_t shading_type = 0, flags = 0;
        double coords[6] = {0, 0, 0, 0, 0, 0};
        svg::Affine matrix;  // shading space to page space
        std::vector<PdfExtGradientStop> stops;
    };
    // A tiling pattern's cell (its content as SVG elements in page
    // coordinates, for the copy at the pattern-space origin).
    struct Cell {
        PdfExtPatternCell record{};
        std::string content;
        std::vector<int64_t> outer_clips;  // the clips in force where it began
    };
    struct ExtPen {
        bool set = false;  // false: the designed pen's style applies
        PdfExtPen record{};
    };

    void StartPage(const PageGeometryRecord* geometry);
    void EndPage();
    void OpenLabel();
    void CloseLabel();
    void SetFont(const std::string& name);
    void StyleFromDescriptor(uint8_t style);
    // Emits the path gathered so far with the paint mode (PDF_PAINT_*).
    void EmitPath(int paint);
    std::string PaintAttributes(int paint);
    std::string StrokeAttributes();
    // The fill of a gradient or tiling brush, or empty when it is drawn as
    // designed.
    std::string GradientFill();
    std::string TilingFill();
    // A colour, or the mark that an uncoloured cell's shapes take the
    // colour of the fill that uses it.
    std::string ColorOf(uint32_t color) const;
    // Page space (y upwards) to the SVG page, and from the user space of the
    // path being drawn to the SVG page.
    svg::Affine PageToSvg() const;
    std::string& Out();
    std::string TransformAttribute() const;
    // The group's points span no area.
    bool Degenerate() const;
    void Append(const std::string& element);

    PageOutput output_;
    bool in_page_ = false;
    int pages_done_ = 0;
    double box_[4] = {0, 0, 612, 792};
    std::string body_;
    std::string defs_;
    std::vector<std::string> pages_;

    uint32_t extensions_ = 0;

    // Drawing state from the attributes.
    std::string transform_;  // SVG transform of the current transform list
    svg::Affine matrix_;     // the same as a map
    double scale_ = 1;       // square root of the matrix determinant
    uint32_t pen_style_ = 0;
    int64_t pen_width_[2] = {0, 0};
    uint32_t pen_color_ = 0;
    uint32_t brush_style_ = 0;
    uint32_t brush_color_ = 0;
    uint32_t brush_id_ = 0;
    int fill_rule_ = PDF_FILL_NONZERO;
    std::map<uint32_t, Gradient> gradients_;         // by brush id, of this page
    std::vector<uint32_t> used_gradients_;           // emitted into defs on this page
    std::map<std::string, std::string> paint_defs_;  // gradient or pattern key -> id
    uint32_t fill_alpha_ = 255, stroke_alpha_ = 255;
    ExtPen ext_pen_;
    PdfExtTilingFill tiling_fill_{};
    std::vector<Cell> open_cells_;    // cells being received, innermost last
    std::map<uint32_t, Cell> cells_;  // finished cells of this page, by id
    bool run_continues_ = false;
    // The last image element, to give it its full transform.
    int64_t last_image_index_ = -1;
    size_t last_image_at_ = 0;
    std::string last_image_href_;
    // Text render mode (PdfExtTextRender).
    uint32_t text_mode_ = 0;
    uint32_t text_stroke_color_ = 0;
    double text_stroke_width_ = 0;

    // Path being received.
    std::string d_;
    bool grouped_ = false;
    uint32_t run_kind_ = 0;
    std::vector<int64_t> run_points_;
    // The end of the last run, while its subpath is not closed.
    bool subpath_open_ = false;
    int64_t current_[2] = {0, 0};
    int64_t bounds_[4] = {0, 0, 0, 0};  // of the group's points
    bool have_bounds_ = false;

    // Clips: the tag whose range is open, the paths recorded per tag, and the
    // tags in force (each a nested clip group).
    int64_t open_tag_ = -1;
    std::map<int64_t, std::string> clip_defs_;  // tag -> clipPath id on this page
    std::vector<int64_t> clips_;
    int64_t last_clip_ = -1;  // tag of the clip path just recorded
    int next_clip_id_ = 0;

    // Text: the last transform list's text entry (a b c d, rotation and
    // scaling without skew), the point of the next label, the label's text,
    // and the character style in force.
    double text_matrix_[4] = {1, 0, 0, 1};
    int64_t text_origin_[2] = {0, 0};  // the point the text entry turns about
    int64_t text_point_[2] = {0, 0};
    bool label_open_ = false;
    std::string label_;
    uint32_t charset_ = 0;
    std::unique_ptr<CharsetDecoder> decoder_;  // character sets to Unicode
    uint32_t high_surrogate_ = 0;
    int64_t font_size_ = 12;
    uint32_t text_color_ = 0;
    std::string font_family_ = "serif";
    bool bold_ = false, italic_ = false, invisible_ = false;
    // The style of the open label, as it stood at its first character (a
    // font change later in the label belongs to the characters after it).
    struct LabelStyle {
        std::string family;
        int64_t size = 0;
        uint32_t color = 0;
        bool bold = false, italic = false, invisible = false;
        uint32_t alpha = 255, mode = 0, stroke_color = 0;
        double stroke_width = 0;
    } label_style_;
    std::map<uint32_t, std::string> declared_fonts_;  // id -> name
    std::map<uint32_t, uint8_t> declared_styles_;     // id -> PDF_STYLE_* bits
    // With the glyph extension each character of a label has its own x,
    // from the declared widths (1/1000 em, by code) of the font in force.
    struct Widths {
        std::map<uint32_t, uint32_t> by_code;
        uint32_t fallback = 0;
    };
    std::map<uint32_t, Widths> widths_;  // by widths id
    uint32_t widths_id_ = 0;             // of the selected font, 0 none
    std::vector<double> label_x_;        // the x of each character of the label
    double label_advance_ = 0;           // where the next character goes
    bool label_widths_ = false;          // every character's width is known

    // Images: the range of the image being announced, and whether its bytes
    // are a JPEG in the file, by index.
    int64_t image_tag_ = -1;
    std::map<int64_t, bool> image_direct_;
};

}  // namespace kord

#endif
