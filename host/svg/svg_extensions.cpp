// What the graphics extensions add to the SVG pages: gradients with their
// geometry and colour stops, tiling patterns from their cells, opacity, pens
// as the content set them, the text render mode, runs that go on with their
// subpath and images under their full transform.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/svg/svg_builder.h"
#include "host/svg/svg_format.h"

namespace kord {

using namespace svg;

namespace {

// Marks a colour of an uncoloured cell's shapes: each fill with the cell
// puts its own colour there.
constexpr char kCellColor[] = "\x01";

template <typename Record>
bool Read(uint32_t size, const void* data, Record* out) {
    if (data == nullptr || size < sizeof(Record)) return false;
    std::memcpy(out, data, sizeof(Record));
    return true;
}

Affine FromArray(const double* m) {
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

bool Finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

std::string Stop(double offset, uint32_t color, bool clear) {
    return "<stop offset=\"" + Num(std::clamp(offset, 0.0, 1.0)) + "\" stop-color=\"" +
           Color(color) + "\"" + (clear ? " stop-opacity=\"0\"" : "") + "/>";
}

}  // namespace

void SvgBuilder::OtherGraphicAttribute(uint32_t item, uint32_t size, const void* data) {
    switch (item) {
        case PDF_EXT_ATTR_GRADIENT: {
            if (data == nullptr || size < PDF_EXT_GRADIENT_HEAD) return;
            PdfExtGradient r;
            std::memset(&r, 0, sizeof r);
            std::memcpy(&r, data, std::min<size_t>(size, sizeof r));
            const uint32_t count = std::min<uint32_t>(r.stop_count, PDF_EXT_GRADIENT_STOPS);
            if (count == 0 || size < PDF_EXT_GRADIENT_HEAD + 8 * count) return;
            if (!Finite(r.coords, 6) || !Finite(r.matrix, 6)) return;
            Gradient& g = gradients_[r.brush];
            g.exact = true;
            g.shading_type = r.shading_type;
            g.flags = r.flags;
            std::copy(r.coords, r.coords + 6, g.coords);
            g.matrix = FromArray(r.matrix);
            g.stops.assign(r.stops, r.stops + count);
            return;
        }
        case PDF_EXT_ATTR_TILING_FILL:
            Read(size, data, &tiling_fill_);
            return;
        case PDF_EXT_ATTR_OPACITY: {
            PdfExtOpacity r;
            if (!Read(size, data, &r)) return;
            fill_alpha_ = std::min<uint32_t>(r.fill_alpha, 255);
            stroke_alpha_ = std::min<uint32_t>(r.stroke_alpha, 255);
            return;
        }
        case PDF_EXT_ATTR_PEN: {
            PdfExtPen r;
            if (!Read(size, data, &r) || !Finite(&r.width, 3 + PDF_EXT_DASH_VALUES)) return;
            ext_pen_.set = true;
            ext_pen_.record = r;
            return;
        }
        case PDF_EXT_ATTR_TEXT_RENDER: {
            PdfExtTextRender r;
            if (!Read(size, data, &r)) return;
            text_mode_ = r.mode & 7;
            text_stroke_color_ = r.stroke_color;
            text_stroke_width_ = std::isfinite(r.stroke_width) ? r.stroke_width : 0;
            return;
        }
        default:
            return;
    }
}

void SvgBuilder::OtherGraphicObject(uint32_t item, uint32_t size, const void* data) {
    switch (item) {
        case PDF_EXT_OBJ_RUN_CONTINUES:
            run_continues_ = true;
            return;
        case PDF_EXT_OBJ_IMAGE_TRANSFORM: {
            PdfExtImageTransform r;
            if (!Read(size, data, &r) || !Finite(r.matrix, 6)) return;
            std::string& out = Out();
            if (static_cast<int64_t>(r.index) != last_image_index_ || out.size() < last_image_at_)
                return;
            // The frame's upright box gives way to the image under its matrix.
            out.resize(last_image_at_);
            last_image_index_ = -1;
            Append("<image x=\"0\" y=\"0\" width=\"1\" height=\"1\" transform=\"" +
                   MatrixText(FromArray(r.matrix)) +
                   "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\"" +
                   (fill_alpha_ < 255 ? " opacity=\"" + Num(fill_alpha_ / 255.0) + "\"" : "") +
                   " href=\"" + last_image_href_ + "\"/>");
            return;
        }
        case PDF_EXT_OBJ_PATTERN_BEGIN: {
            Cell cell;
            if (!Read(size, data, &cell.record)) return;
            if (!grouped_) EmitPath(PDF_PAINT_STROKE);
            CloseLabel();
            // The cell's content lies at the pattern's origin: the clips in
            // force belong to the page, not to the cell.
            cell.outer_clips.swap(clips_);
            open_cells_.push_back(std::move(cell));
            return;
        }
        case PDF_EXT_OBJ_PATTERN_END: {
            PdfExtPatternEnd r;
            if (!Read(size, data, &r) || open_cells_.empty()) return;
            if (!grouped_) EmitPath(PDF_PAINT_STROKE);
            CloseLabel();
            Cell cell = std::move(open_cells_.back());
            open_cells_.pop_back();
            clips_.swap(cell.outer_clips);
            cell.outer_clips.clear();
            const uint32_t id = cell.record.pattern;
            cells_[id] = std::move(cell);
            return;
        }
        default:
            return;
    }
}

std::string SvgBuilder::ColorOf(uint32_t color) const {
    if (!open_cells_.empty() && open_cells_.back().record.paint_type == 2) return kCellColor;
    return Color(color);
}

svg::Affine SvgBuilder::PageToSvg() const {
    // y' = H - y, H the lower plus the upper y of the page box.
    return {1, 0, 0, -1, 0, box_[1] + box_[3]};
}

std::string SvgBuilder::GradientFill() {
    auto found = gradients_.find(brush_id_);
    if (brush_style_ != PDF_BRUSH_GRADIENT || found == gradients_.end() || !found->second.exact)
        return "";
    const Gradient& g = found->second;
    const std::vector<PdfExtGradientStop>& stops = g.stops;
    const double* c = g.coords;
    Affine inverse;
    const bool axial = g.shading_type == 2, radial = g.shading_type == 3 && c[5] > 0;
    if (stops.size() < 2 || (!axial && !radial) || !Invert(matrix_, &inverse))
        return " fill=\"" + ColorOf(stops[stops.size() / 2].color) + "\"";
    const std::string key = std::to_string(brush_id_) + " " + transform_;
    std::string& id = paint_defs_[key];
    if (!id.empty()) return " fill=\"url(#" + id + ")\"";
    id = "paint" + std::to_string(paint_defs_.size());
    // Shading space to the page, to the SVG page, to the path's own units.
    const Affine to_user = Then(Then(g.matrix, PageToSvg()), inverse);
    const bool start = g.flags & PDF_EXT_GRADIENT_EXTEND_START;
    const bool end = g.flags & PDF_EXT_GRADIENT_EXTEND_END;
    std::string def;
    // A linear gradient pads with its end colours; one that does not extend
    // is stretched to nine times its length so that transparent stops can
    // end it where the shading ends.
    double k = 0;
    if (axial) {
        k = start && end ? 0 : 4;
        const double dx = c[2] - c[0], dy = c[3] - c[1];
        def = "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
              Num(c[0] - k * dx) + "\" y1=\"" + Num(c[1] - k * dy) + "\" x2=\"" +
              Num(c[2] + k * dx) + "\" y2=\"" + Num(c[3] + k * dy) + "\"";
    } else {
        def = "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" fx=\"" +
              Num(c[0]) + "\" fy=\"" + Num(c[1]) + "\" fr=\"" + Num(std::max(0.0, c[2])) +
              "\" cx=\"" + Num(c[3]) + "\" cy=\"" + Num(c[4]) + "\" r=\"" + Num(c[5]) + "\"";
    }
    def += " gradientTransform=\"" + MatrixText(to_user) + "\">";
    auto at = [&](double t) { return (k + t) / (1 + 2 * k); };
    if (axial && !start) def += Stop(at(0), stops.front().color, true);
    for (const PdfExtGradientStop& s : stops)
        def += Stop(at(std::min<uint32_t>(s.offset, 65536) / 65536.0), s.color, false);
    if (axial && !end) def += Stop(at(1), stops.back().color, true);
    def += axial ? "</linearGradient>\n" : "</radialGradient>\n";
    defs_ += def;
    return " fill=\"url(#" + id + ")\"";
}

std::string SvgBuilder::TilingFill() {
    auto found = cells_.find(tiling_fill_.pattern);
    if (brush_style_ != PDF_BRUSH_TILING || tiling_fill_.pattern == 0 || found == cells_.end())
        return "";
    const PdfExtPatternCell& r = found->second.record;
    const double sx = std::fabs(r.step[0]), sy = std::fabs(r.step[1]);
    const Affine to_page = Then(FromArray(r.matrix), PageToSvg());
    Affine inverse, cell_inverse;
    if (!Finite(r.step, 2) || !Finite(r.bbox, 4) || !Finite(r.matrix, 6) || sx < 1e-9 ||
        sy < 1e-9 || !Invert(matrix_, &inverse) || !Invert(to_page, &cell_inverse))
        return "";
    const bool uncoloured = tiling_fill_.paint_type == 2;
    const std::string color = ColorOf(tiling_fill_.color);
    const std::string key = "tile " + std::to_string(tiling_fill_.pattern) + " " +
                            (uncoloured ? color : "") + " " + transform_;
    std::string& id = paint_defs_[key];
    if (!id.empty()) return " fill=\"url(#" + id + ")\"";
    id = "paint" + std::to_string(paint_defs_.size());
    std::string content = found->second.content;
    if (uncoloured) {
        for (size_t at = content.find(kCellColor); at != std::string::npos;
             at = content.find(kCellColor, at + color.size()))
            content.replace(at, 1, color);
    }
    // Pattern space to the path's units; the cell's content, drawn on the
    // page, back to pattern space. One tile starts at the cell's BBox.
    defs_ += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" x=\"" +
             Num(std::min(r.bbox[0], r.bbox[2])) + "\" y=\"" + Num(std::min(r.bbox[1], r.bbox[3])) +
             "\" width=\"" + Num(sx) + "\" height=\"" + Num(sy) + "\" patternTransform=\"" +
             MatrixText(Then(to_page, inverse)) + "\"><g transform=\"" + MatrixText(cell_inverse) +
             "\">\n" + content + "</g></pattern>\n";
    return " fill=\"url(#" + id + ")\"";
}

}  // namespace kord
