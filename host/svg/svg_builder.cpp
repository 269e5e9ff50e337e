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

namespace {

constexpr uint32_t kClipTag = 0xA0150000u;
constexpr uint32_t kImageTag = 0xA0090000u;

}  // namespace

void SvgBuilder::OnCall(int32_t id, const std::string& line) {
    switch (id) {
        case 43:  // SODeclarePageGeometry
            StartPage(Ints(line, "words"));
            break;
        case 5: {  // SOEmitBreak
            int64_t kind = Int(line, "kind");
            if (kind == 2 || kind == 3) EndPage();
            break;
        }
        case 44:
            if (in_page_) OnObject(Int(line, "item"), Ints(line, "words"));
            break;
        case 45:
            OnAttribute(Int(line, "item"), Ints(line, "words"));
            break;
        case 55:  // SOBeginTag
            if (!grouped_) EmitPath(1);
            if (static_cast<uint32_t>(Int(line, "tag")) == kClipTag) open_tag_ = Int(line, "index");
            if (static_cast<uint32_t>(Int(line, "tag")) == kImageTag)
                image_tag_ = Int(line, "index");
            break;
        case 56:  // SOEndTag
            if (static_cast<uint32_t>(Int(line, "tag")) == kClipTag) open_tag_ = -1;
            if (static_cast<uint32_t>(Int(line, "tag")) == kImageTag) image_tag_ = -1;
            break;
        case 81: {  // SOEmitFrame: the box of image `index`, page units, y down
            std::vector<int64_t> w = Ints(line, "words");
            if (!in_page_ || w.size() < 21) break;
            if (!grouped_) EmitPath(1);
            int64_t index = Int(line, "index");
            int page = static_cast<int>(pages_.size()) + 1;
            Append("<image x=\"" + Num(static_cast<double>(w[2])) + "\" y=\"" +
                   Num(static_cast<double>(w[3])) + "\" width=\"" +
                   Num(static_cast<double>(w[19])) + "\" height=\"" +
                   Num(static_cast<double>(w[20])) +
                   "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"" +
                   ImageName(page, static_cast<int32_t>(index), image_direct_[index]) + "\"/>");
            break;
        }
        case 106:  // SOSetTaggedValue: how an announced image's bytes come
            if (image_tag_ >= 0 && Int(line, "group") == 193) {
                int64_t item = Int(line, "item");
                if (item == 8) image_direct_[image_tag_] = true;
                if (item == 256) image_direct_[image_tag_] = false;
            }
            OnTextCall(id, line);
            break;
        case 99: {  // SOCreateBrush
            std::vector<int64_t> words = Ints(line, "words");
            Gradient g;
            if (!words.empty()) g.style = static_cast<uint32_t>(words[0]);
            gradients_[static_cast<uint32_t>(Int(line, "brush"))] = g;
            break;
        }
        default:
            OnTextCall(id, line);
            break;
    }
}

void SvgBuilder::StartPage(const std::vector<int64_t>& geometry) {
    if (in_page_) EndPage();
    in_page_ = true;
    if (geometry.size() >= 5) {
        for (int i = 0; i < 4; ++i) box_[i] = static_cast<double>(geometry[1 + i]);
    }
    body_.clear();
    defs_.clear();
    image_direct_.clear();
    used_gradients_.clear();
    clip_defs_.clear();
    clips_.clear();
    d_.clear();
    grouped_ = false;
    transform_.clear();
    scale_ = 1;
}

void SvgBuilder::EndPage() {
    if (!in_page_) return;
    EmitPath(1);
    CloseLabel();
    in_page_ = false;
    double x = std::fmin(box_[0], box_[2]), y = std::fmin(box_[1], box_[3]);
    double w = std::fabs(box_[2] - box_[0]), h = std::fabs(box_[3] - box_[1]);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(w) + "pt\" height=\"" +
           Num(h) + "pt\" viewBox=\"" + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) +
           "\">\n";
    if (!defs_.empty()) svg += "<defs>\n" + defs_ + "</defs>\n";
    svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
           Num(h) + "\" fill=\"#ffffff\"/>\n";
    svg += body_;
    svg += "</svg>\n";
    pages_.push_back(std::move(svg));
}

std::string SvgBuilder::ImageName(int page, int32_t index, bool direct) {
    return "p" + std::to_string(page) + "-" + std::to_string(index) + (direct ? ".jpg" : ".png");
}

std::vector<std::string> SvgBuilder::TakePages() {
    EndPage();
    std::vector<std::string> out;
    out.swap(pages_);
    return out;
}

void SvgBuilder::OnAttribute(int64_t item, const std::vector<int64_t>& w) {
    // A stroked path has no group: it ends where the next attribute comes.
    if (!grouped_) EmitPath(1);
    switch (item) {
        case 265: {  // transform list
            if (w.empty()) break;
            size_t count = static_cast<size_t>(w[0]);
            std::string t;
            double det = 1;
            for (size_t i = 0; i < count && 1 + 10 * (i + 1) <= w.size(); ++i) {
                const int64_t* e = &w[1 + 10 * i];
                uint32_t flags = static_cast<uint32_t>(e[0]);
                std::string entry;
                if (flags == 252 && (e[1] != 0 || e[2] != 0) && e[3] == 0 && e[4] == 0) {
                    // The text entry: its origin, and b before c.
                    text_matrix_[0] = Ratio(e[5]);
                    text_matrix_[1] = Ratio(e[7]);
                    text_matrix_[2] = Ratio(e[8]);
                    text_matrix_[3] = Ratio(e[6]);
                    continue;
                } else if (flags == 252) {
                    double a = Ratio(e[5]), d = Ratio(e[6]), c = Ratio(e[7]), b = Ratio(e[8]);
                    // The text entry carries its origin before the offsets.
                    double ox = static_cast<double>(e[3] + e[1]);
                    double oy = static_cast<double>(e[4] + e[2]);
                    entry = "matrix(" + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d) + " " +
                            Num(ox) + " " + Num(oy) + ")";
                    det = a * d - b * c;
                } else if (flags == 14) {
                    double angle = static_cast<double>(e[9]) / 10.0 * M_PI / 180.0;
                    double cs = std::cos(angle), sn = std::sin(angle);
                    entry = "matrix(" + Num(cs) + " " + Num(-sn) + " " + Num(sn) + " " + Num(cs) +
                            " " + Num(static_cast<double>(e[3])) + " " +
                            Num(static_cast<double>(e[4])) + ")";
                }
                // Later entries act after earlier ones.
                if (!entry.empty()) t = t.empty() ? entry : entry + " " + t;
            }
            if (t.empty()) break;  // a text transform leaves the path's
            transform_ = t;
            scale_ = std::sqrt(std::fabs(det));
            if (scale_ < 1e-6) scale_ = 1;
            break;
        }
        case 257:  // pen
            if (w.size() >= 4) {
                pen_style_ = static_cast<uint32_t>(w[0]);
                pen_width_[0] = w[1];
                pen_width_[1] = w[2];
                pen_color_ = static_cast<uint32_t>(w[3]);
            }
            break;
        case 258:  // brush
            if (w.size() >= 3) {
                brush_style_ = static_cast<uint32_t>(w[0]);
                brush_color_ = static_cast<uint32_t>(w[1]);
                brush_id_ = static_cast<uint32_t>(w[2]);
            }
            break;
        case 259:
            if (!w.empty()) fill_rule_ = static_cast<int>(w[0]);
            break;
        case 1024:
            OpenLabel();
            break;
        case 1025:
            CloseLabel();
            break;
        case 266:  // clip mode
            if (!w.empty() && w[0] == 0) clips_.clear();
            break;
        case 272:  // re-select a clip by tag
            if (!w.empty() && clip_defs_.count(w[0])) clips_.push_back(w[0]);
            break;
        default:
            break;
    }
    // 266 (17) applies the tagged path just sent.
    if (item == 266 && w.size() == 1 && w[0] == 17 && last_clip_ >= 0) {
        clips_.push_back(last_clip_);
        last_clip_ = -1;
    }
}

void SvgBuilder::OnObject(int64_t item, const std::vector<int64_t>& w) {
    switch (item) {
        case 778:  // group
            EmitPath(1);
            grouped_ = true;
            have_bounds_ = false;
            break;
        case 775:  // run header
            run_kind_ = w.empty() ? 0 : static_cast<int32_t>(w[0]);
            run_points_.clear();
            break;
        case 786:  // the point of the next text label
            if (w.size() >= 2) {
                text_point_[0] = w[0];
                text_point_[1] = w[1];
            }
            break;
        case 787:
            run_points_.insert(run_points_.end(), w.begin(), w.end());
            break;
        case 776: {  // end of run
            size_t n = run_points_.size() / 2;
            if (n == 0) break;
            for (size_t i = 0; i < n; ++i) {
                int64_t x = run_points_[2 * i], y = run_points_[2 * i + 1];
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
            // A run that starts where the last one ended goes on with its
            // subpath: a closed outline of lines and curves is one area.
            const bool goes_on = !d_.empty() && subpath_open_ && run_points_[0] == current_[0] &&
                                 run_points_[1] == current_[1];
            std::string d = goes_on ? "" : "M" + pt(0);
            size_t last = 0;  // the run's last point drawn
            if (run_kind_ == 3) {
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
            if (goes_on) d.erase(0, 1);
            if (!d.empty()) d_ += (d_.empty() ? "" : " ") + d;
            current_[0] = run_points_[2 * last];
            current_[1] = run_points_[2 * last + 1];
            subpath_open_ = true;
            break;
        }
        case 818:  // the run closes its subpath
            if (!d_.empty()) d_ += " Z";
            subpath_open_ = false;
            break;
        case 779:  // end of group
            break;
        case 781: {  // paint
            int paint = w.empty() ? 2 : static_cast<int>(w[0]);
            if (open_tag_ >= 0 && Degenerate()) {
                // A clip of no area in whole units is too thin to clip by.
                d_.clear();
            } else if (open_tag_ >= 0) {
                std::string id = "clip" + std::to_string(++next_clip_id_);
                defs_ += "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" +
                         d_ + "\"" + TransformAttribute() + " clip-rule=\"" +
                         (fill_rule_ == 1 ? "evenodd" : "nonzero") + "\"/></clipPath>\n";
                clip_defs_[open_tag_] = id;
                last_clip_ = open_tag_;
                d_.clear();
            } else {
                EmitPath(paint);
            }
            grouped_ = false;
            break;
        }
        default:
            break;
    }
}

bool SvgBuilder::Degenerate() const {
    return !have_bounds_ || bounds_[0] == bounds_[2] || bounds_[1] == bounds_[3];
}

std::string SvgBuilder::TransformAttribute() const {
    return transform_.empty() ? "" : " transform=\"" + transform_ + "\"";
}

std::string SvgBuilder::PaintAttributes(int paint) {
    std::string a;
    if (paint == 2 || paint == 3) {
        if (brush_style_ == 6 && gradients_.count(brush_id_)) {
            std::string id = "brush" + std::to_string(brush_id_);
            bool known = false;
            for (uint32_t u : used_gradients_) known |= u == brush_id_;
            if (!known) {
                used_gradients_.push_back(brush_id_);
                if (gradients_[brush_id_].style == 1)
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
        } else if (brush_style_ == 2) {
            a += " fill=\"#808080\"";
        } else {
            a += " fill=\"" + Color(brush_color_) + "\"";
        }
        a += std::string(" fill-rule=\"") + (fill_rule_ == 1 ? "evenodd" : "nonzero") + "\"";
    } else {
        a += " fill=\"none\"";
    }
    if (paint == 1 || paint == 3) {
        double width =
            static_cast<double>(std::max(std::llabs(pen_width_[0]), std::llabs(pen_width_[1])));
        if (width == 0) width = 0.7;  // the thinnest line
        a += " stroke=\"" + Color(pen_color_) + "\" stroke-width=\"" + Num(width / scale_) + "\"";
        uint32_t cap = pen_style_ & 0x0F00, join = pen_style_ & 0xF000;
        a += std::string(" stroke-linecap=\"") +
             (cap == 0x200   ? "butt"
              : cap == 0x100 ? "square"
                             : "round") +
             "\"";
        a += std::string(" stroke-linejoin=\"") +
             (join == 0x2000   ? "miter"
              : join == 0x1000 ? "bevel"
                               : "round") +
             "\"";
        if (pen_style_ & 0x000F) a += " stroke-dasharray=\"" + Num(3 * width / scale_) + "\"";
    }
    return a;
}

void SvgBuilder::EmitPath(int paint) {
    if (d_.empty()) return;
    std::string element =
        "<path d=\"" + d_ + "\"" + TransformAttribute() + PaintAttributes(paint) + "/>";
    d_.clear();
    Append(element);
}

void SvgBuilder::Append(const std::string& element) {
    std::string open, close;
    for (int64_t tag : clips_) {
        auto it = clip_defs_.find(tag);
        if (it == clip_defs_.end()) continue;
        open += "<g clip-path=\"url(#" + it->second + ")\">";
        close += "</g>";
    }
    body_ += open + element + close + "\n";
}

}  // namespace kord
