// Evaluation of compiled PDF functions: inputs clipped to the Domain, the
// sampled function's multilinear interpolation, the exponential, stitching
// by Bounds and Encode, calculator programs, outputs clipped to the Range.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/functions_internal.h"

namespace {

// NaN clips to the lower end.
double Clip(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return v;
}

double Interpolate(double x, double x0, double x1, double y0, double y1) {
    // An empty interval gives its start and avoids dividing by zero.
    if (x1 == x0) return y0;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Above this many inputs a sampled function takes the nearest sample instead
// of interpolating over 2^m corners.
constexpr uint16_t kMultilinearInputs = 8;

// Finds the grid cell around the input, then adds up its corner samples, each weighted by how near
// the input is. With 4 samples, Domain 0 1 and Encode 0 3, input 0.5 gives e = 1.5, so samples 1
// and 2 count half each.
void EvalSampled(const PdfFunction* fn, const double* in, double* out) {
    uint32_t base[PDF_FUNCTION_MAX_INPUTS];
    double frac[PDF_FUNCTION_MAX_INPUTS];
    uint64_t stride[PDF_FUNCTION_MAX_INPUTS];
    // The outputs of one grid point lie together and the first input varies fastest: with 3
    // outputs and sizes 4 and 5 the strides are 3 and 12.
    uint64_t step = fn->n;
    for (uint16_t i = 0; i < fn->m; ++i) {
        const double top = fn->size[i] - 1.0;
        double e = Interpolate(in[i], fn->domain[2 * i], fn->domain[2 * i + 1], fn->encode[2 * i],
                               fn->encode[2 * i + 1]);
        e = Clip(e, 0.0, top);
        if (fn->m > kMultilinearInputs) e = floor(e + 0.5);
        uint32_t b = static_cast<uint32_t>(e);
        // At the upper edge the cell below is used with a fraction of 1, so that base + 1 stays in
        // the table: with 4 samples, e = 3 gives b = 2.
        if (b >= fn->size[i] - 1 && fn->size[i] > 1) b = fn->size[i] - 2;
        if (fn->size[i] == 1) b = 0;
        base[i] = b;
        frac[i] = fn->size[i] == 1 ? 0.0 : e - b;
        stride[i] = step;
        step *= fn->size[i];
    }
    double acc[PDF_FUNCTION_MAX_OUTPUTS];
    for (uint16_t j = 0; j < fn->n; ++j) acc[j] = 0.0;
    const uint16_t corners_bits = fn->m > kMultilinearInputs ? 0 : fn->m;
    // Bit i of corner chooses the upper or lower neighbour along input i. Without interpolation
    // there is a single pass with weight 1.
    for (uint32_t corner = 0; corner < (1u << corners_bits); ++corner) {
        double weight = 1.0;
        uint64_t index = 0;
        for (uint16_t i = 0; i < fn->m; ++i) {
            const bool up = corners_bits && ((corner >> i) & 1u);
            const double f = frac[i];
            if (corners_bits) weight *= up ? f : 1.0 - f;
            uint32_t at = base[i] + (up ? 1 : 0);
            // e is whole in this case, so the fraction is 1 only where the edge rule above moved
            // the base down; this step undoes it.
            if (!corners_bits && f >= 0.5 && at + 1 < fn->size[i]) ++at;
            index += at * stride[i];
        }
        // Needed as well as quick: for an input of size 1 the upper neighbour lies outside the
        // grid, but its weight is 0, so it is not read.
        if (weight == 0.0) continue;
        for (uint16_t j = 0; j < fn->n; ++j) acc[j] += weight * fn->samples[index + j];
    }
    for (uint16_t j = 0; j < fn->n; ++j)
        out[j] = fn->decode[2 * j] + acc[j] * (fn->decode[2 * j + 1] - fn->decode[2 * j]);
}

void EvalExponential(const PdfFunction* fn, double x, double* out) {
    double p = pow(x, fn->exponent);
    // x < 0 with a fractional N, or 0 with a negative N: no value; the
    // function gives C0.
    if (!isfinite(p)) p = 0.0;
    for (uint16_t j = 0; j < fn->n; ++j) out[j] = fn->c0[j] + p * (fn->c1[j] - fn->c0[j]);
}

bool Eval(const PdfFunction* fn, const double* in, double* out);

// Picks the part whose subdomain holds x, maps x into that part's Encode interval and evaluates
// it. With Domain 0 1 and a bound at 0.5, x = 0.5 belongs to the second part.
bool EvalStitching(const PdfFunction* fn, double x, double* out) {
    const uint32_t k = fn->part_count;
    const double d0 = fn->domain[0], d1 = fn->domain[1];
    uint32_t i = 0;
    // Subdomains [d0, b0), [b0, b1) ... [b(k-2), d1]; a first bound equal to
    // d0 makes the first subdomain the single point d0.
    if (!(k > 1 && x == d0 && fn->bounds[0] == d0))
        while (i + 1 < k && x >= fn->bounds[i]) ++i;
    const double lo = i == 0 ? d0 : fn->bounds[i - 1];
    const double hi = i + 1 == k ? d1 : fn->bounds[i];
    const double e = Interpolate(x, lo, hi, fn->part_encode[2 * i], fn->part_encode[2 * i + 1]);
    return Eval(fn->parts[i], &e, out);
}

// Each part gets the same inputs and writes its outputs after those of the part before.
bool EvalArray(const PdfFunction* fn, const double* in, double* out) {
    bool ok = true;
    uint16_t at = 0;
    for (uint32_t i = 0; i < fn->part_count; ++i) {
        const PdfFunction* part = fn->parts[i];
        // Eval comes first so that a failed part does not stop the others from filling their
        // outputs.
        ok = Eval(part, in, out + at) && ok;
        at = static_cast<uint16_t>(at + part->n);
    }
    return ok;
}

// Clips the inputs, runs the code for the type and clips the outputs. It calls itself through
// EvalStitching and EvalArray, so each part also applies its own Domain and Range.
bool Eval(const PdfFunction* fn, const double* in, double* out) {
    double x[PDF_FUNCTION_MAX_INPUTS];
    for (uint16_t i = 0; i < fn->m; ++i)
        x[i] = fn->type == PDF_FN_ARRAY ? in[i]
                                        : Clip(in[i], fn->domain[2 * i], fn->domain[2 * i + 1]);
    bool ok = true;
    switch (fn->type) {
        case PDF_FN_SAMPLED:
            EvalSampled(fn, x, out);
            break;
        case PDF_FN_EXPONENTIAL:
            EvalExponential(fn, x[0], out);
            break;
        case PDF_FN_STITCHING:
            ok = EvalStitching(fn, x[0], out);
            break;
        case PDF_FN_CALCULATOR:
            ok = RunCalculator(fn, x, out);
            // A failed run may have written some outputs already, so all are replaced by the lower
            // end of their range; the caller still gets false.
            if (!ok)
                for (uint16_t j = 0; j < fn->n; ++j) out[j] = fn->range[2 * j];
            break;
        case PDF_FN_ARRAY:
            // Returns early because the parts have already clipped their own outputs.
            return EvalArray(fn, x, out);
        default:
            for (uint16_t j = 0; j < fn->n; ++j) out[j] = 0.0;
            return false;
    }
    for (uint16_t j = 0; j < fn->n; ++j) {
        if (fn->has_range)
            out[j] = Clip(out[j], fn->range[2 * j], fn->range[2 * j + 1]);
        else if (isnan(out[j]))
            out[j] = 0.0;
    }
    return ok;
}

}  // namespace

uint16_t FunctionInputs(const PdfFunction* fn) {
    return fn ? fn->m : 0;
}

uint16_t FunctionOutputs(const PdfFunction* fn) {
    return fn ? fn->n : 0;
}

// out must have room for FunctionOutputs values; for a null function it is left untouched.
bool EvalFunction(const PdfFunction* fn, const double* in, double* out) {
    if (!fn) return false;
    return Eval(fn, in, out);
}
