// Builds one SVG document per page from the filter's output calls, as a
// consumer of the recorder's lines: transform lists, runs of points, pens,
// brushes, fill rules and clip paths re-selected by tag.
#ifndef HOST_SVG_SVG_BUILDER_H
#define HOST_SVG_SVG_BUILDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kord {

class CharsetDecoder;

class SvgBuilder {
  public:
    SvgBuilder();
    ~SvgBuilder();
    // One output call as the recorder formatted it (host trace format).
    void OnCall(int32_t id, const std::string& line);
    // The file name, relative to the SVG, that an image frame links:
    // p{page}-{index}.jpg for JPEG bytes the host reads from the file, else
    // .png (the name pdfimport svg writes the image under).
    static std::string ImageName(int page, int32_t index, bool direct);
    // The finished pages, in section order; a page still open is finished.
    std::vector<std::string> TakePages();

  private:
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    };
    struct Gradient {
        uint32_t style = 0;  // 0 axial, 1 radial, other
    };

    void StartPage(const std::vector<int64_t>& geometry);
    void EndPage();
    void OnAttribute(int64_t item, const std::vector<int64_t>& words);
    void OnObject(int64_t item, const std::vector<int64_t>& words);
    // Text labels (svg_text.cpp).
    void OnTextCall(int32_t id, const std::string& line);
    void OpenLabel();
    void CloseLabel();
    void SetFont(const std::string& name, uint32_t family);
    // Emits the path gathered so far with the paint mode (1 stroke, 2 fill, 3 both).
    void EmitPath(int paint);
    std::string PaintAttributes(int paint);
    std::string TransformAttribute() const;
    // The group's points span no area.
    bool Degenerate() const;
    void Append(const std::string& element);

    bool in_page_ = false;
    double box_[4] = {0, 0, 612, 792};
    std::string body_;
    std::string defs_;
    std::vector<std::string> pages_;

    // Drawing state from the attributes.
    std::string transform_;  // SVG transform of the current transform list
    double scale_ = 1;       // square root of the matrix determinant
    uint32_t pen_style_ = 0;
    int64_t pen_width_[2] = {0, 0};
    uint32_t pen_color_ = 0;
    uint32_t brush_style_ = 0;
    uint32_t brush_color_ = 0;
    uint32_t brush_id_ = 0;
    int fill_rule_ = 2;
    std::map<uint32_t, Gradient> gradients_;  // by brush id
    std::vector<uint32_t> used_gradients_;    // emitted into defs on this page

    // Path being received.
    std::string d_;
    bool grouped_ = false;
    int32_t run_kind_ = 0;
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
    } label_style_;
    std::map<int64_t, std::pair<std::string, uint32_t>> declared_fonts_;  // id -> name, family

    // Images: the range of the image being announced, and whether its bytes
    // are a JPEG in the file, by index.
    int64_t image_tag_ = -1;
    std::map<int64_t, bool> image_direct_;
};

}  // namespace kord

#endif
