// The frame of an embedded object: the box the unit square takes under the
// CTM, in page coordinates of the displayed page (y downwards, the page's
// rotation applied).
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/images.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text_layout.h"

namespace {

// A point of page space (y upwards) in the frame's coordinates: y downwards
// and the page rotation applied, as SetFrameObj places the box.
void Displayed(const PdfSectionData& page, double x, double y, double* out) {
    const int32_t rotate = page.rotation < 0 ? 0 : page.rotation;
    const bool turned = (rotate / 90) % 2 == 1;
    const double x1 = page.page_box[0], y1 = page.page_box[1];
    const double x2 = page.page_box[2], y2 = page.page_box[3];
    const double yd = (turned ? x1 + x2 : y1 + y2) - y;
    switch (360 - rotate % 360) {
        case 270:
            out[0] = (x1 + x2) - yd;
            out[1] = x;
            break;
        case 180:
            out[0] = (x1 + x2) - x;
            out[1] = (y1 + y2) - yd;
            break;
        case 90:
            out[0] = yd;
            out[1] = (y1 + y2) - x;
            break;
        default:
            out[0] = x;
            out[1] = yd;
            break;
    }
}

}  // namespace

void SendImageTransform(const Shape* shape, int32_t index, PdfProc* proc) {
    if (!(proc->res.options & VW_OPEN_EXT_GEOMETRY)) return;
    const Matrix& m = shape->saved.ctm;
    // Image space (u, v) is the unit square's (u, 1 - v).
    double corner[3][2];
    const double uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const double s = uv[i][0], t = 1.0 - uv[i][1];
        Displayed(proc->section.f, m.a * s + m.c * t + m.e, m.b * s + m.d * t + m.f, corner[i]);
    }
    PdfExtImageTransform record;
    memset(&record, 0, sizeof record);
    record.index = static_cast<uint32_t>(index);
    record.matrix[0] = corner[1][0] - corner[0][0];
    record.matrix[1] = corner[1][1] - corner[0][1];
    record.matrix[2] = corner[2][0] - corner[0][0];
    record.matrix[3] = corner[2][1] - corner[0][1];
    record.matrix[4] = corner[0][0];
    record.matrix[5] = corner[0][1];
    HostEmitGraphicObject(proc, PDF_EXT_OBJ_IMAGE_TRANSFORM, sizeof record, &record);
}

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
    int64_t w = RoundCoordinate(fabs(m.a) + fabs(m.c));
    int64_t h = RoundCoordinate(fabs(m.b) + fabs(m.d));
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const int64_t e = RoundCoordinate(m.e), f = RoundCoordinate(m.f);
    const int64_t x_far = RoundCoordinate(m.a + m.c + m.e),
                  y_far = RoundCoordinate(m.b + m.d + m.f);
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
    // Sums in 64 bits, saturated: a CTM at the limits gives a frame at the limits.
    frame->x = SaturateInt32(x);
    frame->y = SaturateInt32(y);
    frame->width = SaturateInt32(width);
    frame->height = SaturateInt32(height);
}
