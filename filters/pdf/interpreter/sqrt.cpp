// Square roots for the text geometry: the argument is scaled into 1..16 by
// powers of 16, a start value comes from the table of roots of 0..16, and
// Newton's iteration refines it.
#include <cmath>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/vsd_pdf.h"

double SQRT(double x) {
    if (x < 0.0) x = -x;
    // Zero would never scale up to 1; NaN and infinity would never scale at
    // all, so they are handed back as they are.
    if (x == 0.0 || !std::isfinite(x)) return x;

    int k = 0;
    while (x > 16.0) {
        x /= 16.0;
        ++k;
    }
    while (x < 1.0) {
        x *= 16.0;
        --k;
    }

    int n = k < 0 ? -k : k;
    double f = 1.0;
    for (int i = 0; i < n / 2; ++i) f *= 16.0;
    if (n % 2) f *= 4.0;
    if (k < 0) f = 1.0 / f;

    double g = PdfInit.sqrt_start[static_cast<int>(x)];
    // From a start value in 1..4 the iteration settles in a few steps; the cap
    // only guards against a value that never settles.
    for (int i = 0; i < 64; ++i) {
        double next = (g + x / g) * 0.5;
        double d = next > g ? next - g : g - next;
        g = next;
        if (d < 0.0001) break;
    }
    return f * g;
}
