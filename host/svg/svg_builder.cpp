// SVG pages from the filter's output calls. Points arrive in user space,
// mapped so that the current transform list takes them to page coordinates
// with y downwards; each path element carries that transform, so the view
// box is the page box in points.
#include "host/svg/svg_builder.h"

#include "host/svg/svg_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kord {

using namespace svg;

// Starts a page on each geometry record. If the previous page has had no break yet, StartPage
// finishes it first, so its drawing isn't lost.
void SvgBuilder::PageGeometry(const PageGeometryRecord* record) {
    StartPage(record);
}

// Both breaks may come for the same page. EndPage does nothing once the page is closed, so the
// second one adds no extra SVG.
void SvgBuilder::Break(uint32_t kind, uint32_t) {
    if (kind == SO_BREAK_DOCUMENT || kind == SO_BREAK_SECTION) EndPage();
}

// Writes out a page that no break has ended.
void SvgBuilder::Closed() {
    EndPage();
}

// Objects before the first page or between pages are dropped here, undecoded. Attributes are still
// decoded outside a page, so a pen or brush set there is in place when the next page starts.
void SvgBuilder::GraphicObject(uint32_t item, uint32_t size, const void* data) {
    if (in_page_) Sink::GraphicObject(item, size, data);
}

void SvgBuilder::GraphicAttribute(uint32_t item, uint32_t size, const void* data) {
    // A stroked path has no group: it ends where the next attribute comes.
    if (!grouped_) EmitPath(PDF_PAINT_STROKE);
    // Decoding must come after the pending path is emitted: it may reach Pen, Brush or Transform,
    // which overwrite the state EmitPath reads for that path.
    Sink::GraphicAttribute(item, size, data);
}

void SvgBuilder::BeginTag(uint32_t tag, int32_t index, const void*) {
    if (!grouped_) EmitPath(PDF_PAINT_STROKE);
    // While a clip tag is open, Paint turns the path into a clip definition under this index
    // instead of drawing it. The value -1 means that no tag is open.
    if (tag == PDF_TAG_CLIP) open_tag_ = index;
    if (tag == PDF_TAG_IMAGE) image_tag_ = index;
}

void SvgBuilder::EndTag(uint32_t tag, int32_t) {
    if (tag == PDF_TAG_CLIP) open_tag_ = -1;
    if (tag == PDF_TAG_IMAGE) image_tag_ = -1;
}

// The box of image `index`, in page units with y downwards.
void SvgBuilder::Frame(uint32_t, int32_t index, const FrameRecord* frame) {
    if (!in_page_ || frame == nullptr) return;
    if (!grouped_) EmitPath(PDF_PAINT_STROKE);
    // Index, offset and file name are kept together for the image last placed. The offset must be
    // read before Append, so that it marks where this element's text begins in the buffer Out
    // returns.
    last_image_index_ = index;
    last_image_at_ = Out().size();
    // The running page isn't counted until EndPage, hence the + 1, which makes the name agree with
    // the page number handed to output_. Image 3 on the first page is p1-3.jpg if direct,
    // otherwise p1-3.png.
    last_image_href_ = ImageName(pages_done_ + 1, index, image_direct_[index]);
    // The box is already in page units, so no transform attribute is written. The fill alpha
    // applies to images too: 51 becomes an opacity of 0.2.
    Append("<image x=\"" + Num(frame->x) + "\" y=\"" + Num(frame->y) + "\" width=\"" +
           Num(frame->width) + "\" height=\"" + Num(frame->height) +
           "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\"" +
           (fill_alpha_ < 255 ? " opacity=\"" + Num(fill_alpha_ / 255.0) + "\"" : "") + " href=\"" +
           last_image_href_ + "\"/>");
}

// How an announced image's bytes come.
void SvgBuilder::ImageFromFile(uint32_t, uint32_t) {
    // The value doesn't say which image it describes, so it is filed under the open image tag. It
    // has to arrive before Frame, which picks the file extension from it.
    if (image_tag_ >= 0) image_direct_[image_tag_] = true;
}

void SvgBuilder::ImageThroughStream(int32_t, int32_t) {
    if (image_tag_ >= 0) image_direct_[image_tag_] = false;
}

// A null record still registers the id with the default style, so PaintAttributes finds the brush.
// An id used again replaces the earlier entry.
void SvgBuilder::CreateBrush(const GradientBrushRecord* record, uint32_t brush) {
    Gradient g;
    if (record != nullptr) g.style = record->style;
    gradients_[brush] = g;
}

void SvgBuilder::StartPage(const PageGeometryRecord* geometry) {
    if (in_page_) EndPage();
    in_page_ = true;
    if (geometry != nullptr) {
        // Without a geometry record the box of the page before stays in force.
        for (int i = 0; i < 4; ++i) box_[i] = static_cast<double>(geometry->page_box[i]);
    }
    body_.clear();
    defs_.clear();
    image_direct_.clear();
    // A brush lives in the page's graphics state, which every page starts
    // afresh.
    gradients_.clear();
    used_gradients_.clear();
    paint_defs_.clear();
    cells_.clear();
    open_cells_.clear();
    tiling_fill_ = {};
    last_image_index_ = -1;
    // Each page starts with PDF's defaults of what the extensions send when
    // it changes.
    fill_alpha_ = stroke_alpha_ = 255;
    text_mode_ = 0;
    ext_pen_ = {};
    // With the pen extension on, the extended pen counts as set from the start of the page, at
    // width 1 and miter limit 10. StrokeAttributes then uses it even before a first pen record
    // arrives.
    if (extensions_ & VW_OPEN_EXT_PENS) {
        ext_pen_.set = true;
        ext_pen_.record.width = 1;
        ext_pen_.record.miter_limit = 10;
    }
    // Clip ids point into the defs of a single SVG document, so definitions and the active list
    // can't outlive the page.
    clip_defs_.clear();
    clips_.clear();
    d_.clear();
    grouped_ = false;
    transform_.clear();
    matrix_ = {};
    scale_ = 1;
}

// Assembles the finished page as defs, white background, then body. The pending path and label
// have to be closed first, because body_ is copied as it stands. Calling it with no page open does
// nothing.
void SvgBuilder::EndPage() {
    if (!in_page_) return;
    EmitPath(PDF_PAINT_STROKE);
    CloseLabel();
    in_page_ = false;
    // The box corners may come in either order: 0, 792, 612, 0 gives origin 0, 0 with width 612
    // and height 792.
    double x = std::fmin(box_[0], box_[2]), y = std::fmin(box_[1], box_[3]);
    double w = std::fabs(box_[2] - box_[0]), h = std::fabs(box_[3] - box_[1]);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(w) + "pt\" height=\"" +
           Num(h) + "pt\" viewBox=\"" + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) +
           "\">\n";
    if (!defs_.empty()) svg += "<defs>\n" + defs_ + "</defs>\n";
    // SVG has no paper colour of its own. The white rectangle comes before the body so that
    // everything else is painted over it.
    svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
           Num(h) + "\" fill=\"#ffffff\"/>\n";
    svg += body_;
    svg += "</svg>\n";
    body_.clear();
    defs_.clear();
    // Pages are numbered from 1. With an output callback set, a page goes straight to it and is
    // not stored, so TakePages returns only pages finished without one.
    const int page = ++pages_done_;
    if (output_)
        output_(page, std::move(svg));
    else
        pages_.push_back(std::move(svg));
}

std::string SvgBuilder::ImageName(int page, int32_t index, bool direct) {
    return "p" + std::to_string(page) + "-" + std::to_string(index) + (direct ? ".jpg" : ".png");
}

// Ends the running page so that it is included, then swaps the list out, which leaves the
// builder's own list empty.
std::vector<std::string> SvgBuilder::TakePages() {
    EndPage();
    std::vector<std::string> out;
    out.swap(pages_);
    return out;
}

// Builds the same transform twice, as SVG text for the elements and as an Affine in matrix_. The
// list replaces the earlier transform and isn't combined with it.
void SvgBuilder::Transform(const TransformEntry* entries, uint32_t count) {
    std::string t;
    Affine m;
    double det = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const TransformEntry& e = entries[i];
        std::string entry;
        // An entry with an origin but no offsets is taken as the text matrix. It goes into the
        // text fields only and adds nothing to the path transform.
        if (e.flags == PDF_TRANSFORM_MATRIX && (e.origin_x != 0 || e.origin_y != 0) &&
            e.x_offset == 0 && e.y_offset == 0) {
            // The text entry: its origin, and b before c.
            text_matrix_[0] = Ratio(e.x_scale);
            text_matrix_[1] = Ratio(e.shear1);
            text_matrix_[2] = Ratio(e.shear2);
            text_matrix_[3] = Ratio(e.y_scale);
            text_origin_[0] = e.origin_x;
            text_origin_[1] = e.origin_y;
            continue;
        } else if (e.flags == PDF_TRANSFORM_MATRIX) {
            // For paths shear1 is c and shear2 is b, the reverse of their order in the text matrix
            // above.
            double a = Ratio(e.x_scale), d = Ratio(e.y_scale), c = Ratio(e.shear1),
                   b = Ratio(e.shear2);
            // The text entry carries its origin before the offsets.
            double ox = static_cast<double>(int64_t{e.x_offset} + e.origin_x);
            // The sum is taken in 64 bits so that two large coordinates can't overflow.
            double oy = static_cast<double>(int64_t{e.y_offset} + e.origin_y);
            entry = "matrix(" + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d) + " " +
                    Num(ox) + " " + Num(oy) + ")";
            det = a * d - b * c;
            m = Then(m, Affine{a, b, c, d, ox, oy});
        } else if (e.flags == PDF_TRANSFORM_ROTATION) {
            // The angle is in tenths of a degree: 900 is 90 degrees and gives the matrix 0 -1 1 0.
            // That takes the point 1, 0 to 0, -1, a counterclockwise turn with y downwards.
            double angle = static_cast<double>(e.angle) / 10.0 * M_PI / 180.0;
            double cs = std::cos(angle), sn = std::sin(angle);
            entry = "matrix(" + Num(cs) + " " + Num(-sn) + " " + Num(sn) + " " + Num(cs) + " " +
                    Num(e.x_offset) + " " + Num(e.y_offset) + ")";
            m = Then(m, Affine{cs, -sn, sn, cs, static_cast<double>(e.x_offset),
                               static_cast<double>(e.y_offset)});
        }
        // Later entries act after earlier ones.
        if (!entry.empty()) t = t.empty() ? entry : entry + " " + t;
    }
    if (t.empty()) return;  // a text transform leaves the path's
    transform_ = t;
    matrix_ = m;
    // The square root of the area factor is the mean linear scale. Scaling by 0.05 both ways gives
    // a determinant of 0.0025 and a scale of 0.05, so StrokeAttributes writes a width of 1 as 20
    // path units, which draws as 1 again.
    scale_ = std::sqrt(std::fabs(det));
    // Stroke widths and dashes are divided by this value, so a collapsed matrix must not leave it
    // near zero.
    if (scale_ < 1e-6) scale_ = 1;
}

void SvgBuilder::Pen(const PenRecord& pen) {
    pen_style_ = pen.pen_style;
    pen_width_[0] = pen.width_x;
    pen_width_[1] = pen.width_y;
    pen_color_ = pen.color;
}

void SvgBuilder::Brush(const BrushRecord& brush) {
    brush_style_ = brush.brush_style;
    brush_color_ = brush.color;
    brush_id_ = brush.brush_value;
}

void SvgBuilder::FillRule(uint32_t rule) {
    fill_rule_ = static_cast<int>(rule);
}

void SvgBuilder::ClipMode(uint32_t mode) {
    if (mode == PDF_CLIP_REMOVE) clips_.clear();
    // Applying takes the tagged path just sent.
    if (mode == PDF_CLIP_APPLY && last_clip_ >= 0) {
        // The active clips add up, since Append nests one group for each. Resetting last_clip_
        // keeps a second apply from adding the same clip twice.
        clips_.push_back(last_clip_);
        last_clip_ = -1;
    }
}

// Re-selects a clip by its tag.
void SvgBuilder::ClipSelect(const ClipSelectRecord& select) {
    // Definitions are keyed by the signed index from BeginTag, so the unsigned tag is converted to
    // match. A tag that has no definition on this page is ignored.
    const int64_t tag = static_cast<int32_t>(select.tag);
    if (clip_defs_.count(tag)) clips_.push_back(tag);
}

// An ungrouped path still waiting is stroked first. From here until Paint, grouped_ keeps
// attributes and tags from flushing the path early.
void SvgBuilder::PathBegin(const PathGroupHeader&) {
    EmitPath(PDF_PAINT_STROKE);
    grouped_ = true;
    have_bounds_ = false;
}

void SvgBuilder::RunBegin(const PathRunHeader& header) {
    run_kind_ = header.kind;
    run_points_.clear();
    run_continues_ = false;
}

// Points are only collected here, as x, y pairs, so a run may arrive in several calls. RunEnd
// turns them into path data.
void SvgBuilder::RunPoints(const PathPoint* points, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        run_points_.push_back(points[i].x);
        run_points_.push_back(points[i].y);
    }
}

void SvgBuilder::RunEnd() {
    size_t n = run_points_.size() / 2;
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i) {
        int64_t x = run_points_[2 * i], y = run_points_[2 * i + 1];
        // The bounds cover every point of the group, curve control points included, in units
        // before the transform. Degenerate reads them when a clip is painted.
        if (!have_bounds_) {
            bounds_[0] = bounds_[2] = x;
            bounds_[1] = bounds_[3] = y;
            have_bounds_ = true;
        }
        bounds_[0] = std::min(bounds_[0], x);
        bounds_[1] = std::min(bounds_[1], y);
        bounds_[2] = std::max(bounds_[2], x);
        bounds_[3] = std::max(bounds_[3], y);
    }
    auto pt = [&](size_t i) {
        return Num(static_cast<double>(run_points_[2 * i])) + " " +
               Num(static_cast<double>(run_points_[2 * i + 1]));
    };
    // A run that starts where the last one ended goes on with its subpath: a
    // closed outline of lines and curves is one area.
    const bool goes_on =
        !d_.empty() && subpath_open_ &&
        (run_continues_ || (run_points_[0] == current_[0] && run_points_[1] == current_[1]));
    // A continuing run's first point is where the pen already stands, so it is not written again.
    std::string d = goes_on ? "" : "M" + pt(0);
    size_t last = 0;  // the run's last point drawn
    if (run_kind_ == PDF_RUN_BEZIER) {
        // After the start point, each curve takes three points. Seven points give two curves; six
        // give one, and the two left over are not drawn.
        for (size_t i = 1; i + 2 < n; i += 3) {
            d += " C" + pt(i) + " " + pt(i + 1) + " " + pt(i + 2);
            last = i + 2;
        }
    } else {
        for (size_t i = 1; i < n; ++i) {
            d += " L" + pt(i);
            last = i;
        }
    }
    // Each segment starts with a space. Without a leading move that space is removed, as the join
    // below adds its own.
    if (goes_on) d.erase(0, 1);
    if (!d.empty()) d_ += (d_.empty() ? "" : " ") + d;
    // This is the last point drawn, not the last received, so the next run is compared with where
    // the outline really ends.
    current_[0] = run_points_[2 * last];
    current_[1] = run_points_[2 * last + 1];
    subpath_open_ = true;
}

// The run closes its subpath.
void SvgBuilder::RunClosed() {
    if (!d_.empty()) d_ += " Z";
    // After a close the next run must begin with its own move, even if it starts at the same
    // point.
    subpath_open_ = false;
}

// Ends the group either as a clip definition, when a clip tag is open, or as a drawn element.
void SvgBuilder::Paint(uint32_t mode) {
    if (open_tag_ >= 0 && Degenerate()) {
        // A clip of no area in whole units is too thin to clip by.
        d_.clear();
    } else if (open_tag_ >= 0) {
        // The definition fixes the current transform and fill rule. The counter gives each one a
        // fresh id, so when a tag is defined again, elements already written keep pointing at
        // their old clip.
        std::string id = "clip" + std::to_string(++next_clip_id_);
        defs_ += "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" + d_ +
                 "\"" + TransformAttribute() + " clip-rule=\"" +
                 (fill_rule_ == PDF_FILL_EVEN_ODD ? "evenodd" : "nonzero") + "\"/></clipPath>\n";
        clip_defs_[open_tag_] = id;
        last_clip_ = open_tag_;
        d_.clear();
    } else {
        EmitPath(static_cast<int32_t>(mode));
    }
    grouped_ = false;
}

bool SvgBuilder::Degenerate() const {
    // No points at all, or a bounding box without width or height, counts as degenerate: 10, 5 to
    // 90, 5 has a single y value.
    return !have_bounds_ || bounds_[0] == bounds_[2] || bounds_[1] == bounds_[3];
}

std::string SvgBuilder::TransformAttribute() const {
    return transform_.empty() ? "" : " transform=\"" + transform_ + "\"";
}

std::string SvgBuilder::PaintAttributes(int paint) {
    std::string a;
    std::string exact;
    // The assignment inside the condition is intended: exact keeps the fill that TilingFill or
    // GradientFill returns. An empty result falls through to the approximate fills below.
    if ((paint == PDF_PAINT_FILL || paint == PDF_PAINT_BOTH) &&
        !(exact = brush_style_ == PDF_BRUSH_TILING ? TilingFill() : GradientFill()).empty()) {
        a += exact + std::string(" fill-rule=\"") +
             (fill_rule_ == PDF_FILL_EVEN_ODD ? "evenodd" : "nonzero") + "\"";
    } else if (paint == PDF_PAINT_FILL || paint == PDF_PAINT_BOTH) {
        if (brush_style_ == PDF_BRUSH_GRADIENT && gradients_.count(brush_id_)) {
            std::string id = "brush" + std::to_string(brush_id_);
            bool known = false;
            for (uint32_t u : used_gradients_) known |= u == brush_id_;
            if (!known) {
                used_gradients_.push_back(brush_id_);
                if (gradients_[brush_id_].style == PDF_GRADIENT_RADIAL)
                    defs_ += "<radialGradient id=\"" + id +
                             "\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0\" "
                             "stop-color=\"#f0f0f0\"/>"
                             "<stop offset=\"1\" stop-color=\"#606060\"/></radialGradient>\n";
                else
                    defs_ += "<linearGradient id=\"" + id +
                             "\"><stop offset=\"0\" stop-color=\"#f0f0f0\"/><stop offset=\"1\" "
                             "stop-color=\"#606060\"/></linearGradient>\n";
            }
            a += " fill=\"url(#" + id + ")\"";
        } else if (brush_style_ == PDF_BRUSH_TILING) {
            a += " fill=\"#808080\"";
        } else {
            a += " fill=\"" + ColorOf(brush_color_) + "\"";
        }
        a += std::string(" fill-rule=\"") +
             (fill_rule_ == PDF_FILL_EVEN_ODD ? "evenodd" : "nonzero") + "\"";
    } else {
        a += " fill=\"none\"";
    }
    if ((paint == PDF_PAINT_FILL || paint == PDF_PAINT_BOTH) && fill_alpha_ < 255)
        a += " fill-opacity=\"" + Num(fill_alpha_ / 255.0) + "\"";
    if (paint == PDF_PAINT_STROKE || paint == PDF_PAINT_BOTH) a += StrokeAttributes();
    return a;
}

std::string SvgBuilder::StrokeAttributes() {
    std::string a;
    if (ext_pen_.set) {
        const PdfExtPen& p = ext_pen_.record;
        // A width of zero or less is drawn at 0.7. Width, dashes and phase are all divided by
        // scale_, because the element's transform scales them back up.
        const double width = p.width > 0 ? p.width : 0.7;
        a += " stroke=\"" + ColorOf(pen_color_) + "\" stroke-width=\"" + Num(width / scale_) + "\"";
        a += std::string(" stroke-linecap=\"") +
             (p.cap == 1   ? "round"
              : p.cap == 2 ? "square"
                           : "butt") +
             "\"";
        a += std::string(" stroke-linejoin=\"") +
             (p.join == 1   ? "round"
              : p.join == 2 ? "bevel"
                            : "miter") +
             "\"";
        // SVG doesn't accept a miter limit below 1, hence the floor.
        if (p.join == 0) a += " stroke-miterlimit=\"" + Num(std::max(1.0, p.miter_limit)) + "\"";
        // The count comes from the record, so it is capped at the size of the dash array before
        // the loops index by it.
        const uint32_t n = std::min<uint32_t>(p.dash_count, PDF_EXT_DASH_VALUES);
        double total = 0;
        for (uint32_t i = 0; i < n; ++i) total += std::fabs(p.dash[i]);
        // A pattern of no length draws the line solid, as PDF has it.
        if (n > 0 && total > 0) {
            std::string dashes;
            for (uint32_t i = 0; i < n; ++i)
                dashes += (i ? " " : "") + Num(std::fabs(p.dash[i]) / scale_);
            a += " stroke-dasharray=\"" + dashes + "\"";
            if (p.dash_phase != 0) a += " stroke-dashoffset=\"" + Num(p.dash_phase / scale_) + "\"";
        }
        if (stroke_alpha_ < 255) a += " stroke-opacity=\"" + Num(stroke_alpha_ / 255.0) + "\"";
        return a;
    }
    {
        // The plain pen has two widths where SVG takes one, so the larger magnitude is used.
        double width =
            static_cast<double>(std::max(std::llabs(pen_width_[0]), std::llabs(pen_width_[1])));
        if (width == 0) width = 0.7;  // the thinnest line
        a += " stroke=\"" + ColorOf(pen_color_) + "\" stroke-width=\"" + Num(width / scale_) + "\"";
        uint32_t cap = pen_style_ & PDF_PEN_CAP_MASK, join = pen_style_ & PDF_PEN_JOIN_MASK;
        a += std::string(" stroke-linecap=\"") +
             (cap == PDF_PEN_CAP_BUTT     ? "butt"
              : cap == PDF_PEN_CAP_SQUARE ? "square"
                                          : "round") +
             "\"";
        a += std::string(" stroke-linejoin=\"") +
             (join == PDF_PEN_JOIN_MITER   ? "miter"
              : join == PDF_PEN_JOIN_BEVEL ? "bevel"
                                           : "round") +
             "\"";
        // Every dash style becomes one even pattern. SVG repeats a single value as dash and gap,
        // so a width of 2 at scale 1 gives 6 on, 6 off.
        if (pen_style_ & PDF_PEN_DASH_MASK)
            a += " stroke-dasharray=\"" + Num(3 * width / scale_) + "\"";
    }
    if (stroke_alpha_ < 255) a += " stroke-opacity=\"" + Num(stroke_alpha_ / 255.0) + "\"";
    return a;
}

// Does nothing without path data, so callers can flush freely. Clearing the data afterwards keeps
// a path from being drawn twice.
void SvgBuilder::EmitPath(int paint) {
    if (d_.empty()) return;
    std::string element =
        "<path d=\"" + d_ + "\"" + TransformAttribute() + PaintAttributes(paint) + "/>";
    d_.clear();
    Append(element);
}

// Output goes to the innermost open cell, or to the page body when there is none.
std::string& SvgBuilder::Out() {
    return open_cells_.empty() ? body_ : open_cells_.back().content;
}

// Wraps each element in its own clip groups, nested so that the clips intersect. No group stays
// open between elements, so the clip list can change at any time. A tag without a definition on
// this page adds no group.
void SvgBuilder::Append(const std::string& element) {
    std::string open, close;
    for (int64_t tag : clips_) {
        auto it = clip_defs_.find(tag);
        if (it == clip_defs_.end()) continue;
        open += "<g clip-path=\"url(#" + it->second + ")\">";
        close += "</g>";
    }
    Out() += open + element + close + "\n";
}

}  // namespace kord
