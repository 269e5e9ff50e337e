// The frame of an embedded object: the box the unit square takes under the
// CTM, in page coordinates of the displayed page (y downwards, the page's
// rotation applied).
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/images.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// Half away from zero, saturating at the 32-bit limits.
int32_t Round(double v) {
    const double r = v > 0 ? v + 0.5 : v - 0.5;
    if (isnan(r)) return signbit(r) ? INT32_MIN : INT32_MAX;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Sums in 64 bits, saturated: a CTM at the limits gives a frame at the limits.
int32_t Clamp(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

void SetFrameObj(FrameRecord* frame, Shape* shape, PdfProc* proc) {
    memset(frame, 0, sizeof *frame);
    ResetTransformation(proc);
    const PdfSectionData& page = proc->section.f;
    frame->value1 = 1;
    frame->value2 = 2;
    frame->crop_right = page.page_box[2];
    frame->crop_bottom = page.page_box[3];
    frame->value24 = 24;
    frame->value1b = 1;

    const Matrix& m = shape->saved.ctm;
    int64_t w = Round(fabs(m.a) + fabs(m.c));
    int64_t h = Round(fabs(m.b) + fabs(m.d));
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const int64_t e = Round(m.e), f = Round(m.f);
    const int64_t x_far = Round(m.a + m.c + m.e), y_far = Round(m.b + m.d + m.f);
    const int64_t left = e < x_far ? e : x_far;
    const int64_t top = f > y_far ? f : y_far;

    const int32_t rotate = page.rotation < 0 ? 0 : page.rotation;
    const bool turned = (rotate / 90) % 2 == 1;
    const int64_t x1 = page.page_box[0], y1 = page.page_box[1];
    const int64_t x2 = page.page_box[2], y2 = page.page_box[3];
    const int64_t span = turned ? x1 + x2 : y1 + y2;
    const int64_t y0 = span - top;

    int64_t x = 0, y = 0, width = w, height = h;
    switch (360 - rotate % 360) {
        case 360:
            x = left;
            y = y0;
            break;
        case 270:
            width = h;
            height = w;
            x = (x1 + x2) - y0 - h;
            y = left;
            break;
        case 180:
            x = (x1 + x2) - left - w;
            y = (y1 + y2) - y0 - h;
            break;
        case 90:
            width = h;
            height = w;
            x = y0;
            y = (y1 + y2) - left - w;
            break;
        default:
            break;
    }
    frame->x = Clamp(x);
    frame->y = Clamp(y);
    frame->width = Clamp(width);
    frame->height = Clamp(height);
}
