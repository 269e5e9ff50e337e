// Shadings for the gradients extension: the geometry and colour stops of
// axial and radial shadings, and the average colour of function-based and
// mesh shadings. Colours come from the shading's function (sampled once per
// shading) or, for meshes without one, from the vertex data, through the
// shading's colour space and its designed conversion.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/functions.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr uint32_t kMeshColors = 1u << 16;  // vertex colours averaged at most
constexpr uint32_t kMeshBytes = 1u << 24;   // mesh data read at most

bool Numbers(PDFObj* dict, const char* key, double* out, uint32_t want, PdfProc* proc) {
    PDFObj v;
    if (GetDictObj(dict, key, &v, proc) != PDF_OK) return false;
    PDFObjList* list = v.type == PDF_ARRAY ? PDFObjArray(&v) : nullptr;
    bool ok = list && list->count >= want;
    for (uint32_t i = 0; ok && i < want; ++i) {
        const PDFObj* e = static_cast<PDFObj*>(list->block) + i;
        ok = (e->type == PDF_INTEGER || e->type == PDF_REAL) && isfinite(PDFObjNumber(e));
        if (ok) out[i] = PDFObjNumber(e);
    }
    FreePDFObj(&v, proc);
    return ok;
}

int32_t Integer(PDFObj* dict, const char* key, int32_t fallback, PdfProc* proc) {
    PDFObj v;
    if (GetDictObj(dict, key, &v, proc) != PDF_OK) return fallback;
    const int32_t r = v.type == PDF_INTEGER ? v.value.integer : fallback;
    FreePDFObj(&v, proc);
    return r;
}

// What colours a shading: its space, its function (may be null), and the
// number of colour components of one value.
struct Shading {
    ColorSpace cs;
    PdfFunction* fn = nullptr;
    uint16_t components = 0;
    PdfProc* proc = nullptr;

    ~Shading() {
        ReleaseFunction(fn, proc);
        DestroyColor(&cs, proc);
    }

    // A colour of the space (the function's outputs, or the vertex data's
    // components) as a colour word; mid gray when there is no conversion.
    uint32_t Color(const double* c) {
        uint32_t word = 0x808080;
        if (cs.type == PDF_CS_SEPARATION || cs.type == PDF_CS_DEVICE_N) {
            if (!TintToRGB(&cs, c, &word, proc)) word = 0x808080;
        } else if (cs.type == PDF_CS_INDEXED) {
            if (LockCsIndexed(&cs, proc)) {
                const double i = c[0] < 0 ? 0 : c[0] > 65535 ? 65535 : c[0];
                word = Indexed2RGB(static_cast<uint16_t>(i), &cs.params.indexed);
                UnlockCsIndexed(&cs, proc);
            }
        } else if (!ComponentsToRGB(c, components, &cs, &word)) {
            word = 0x808080;
        }
        return word;
    }
    uint32_t At(const double* in) {
        double out[PDF_FUNCTION_MAX_OUTPUTS];
        memset(out, 0, sizeof out);
        EvalFunction(fn, in, out);
        return Color(out);
    }
    // The function's colour at t before the truncation to whole levels.
    void AtReal(double t, double rgb[3]) {
        double out[PDF_FUNCTION_MAX_OUTPUTS];
        memset(out, 0, sizeof out);
        EvalFunction(fn, &t, out);
        const bool tint = cs.type == PDF_CS_SEPARATION || cs.type == PDF_CS_DEVICE_N;
        if (tint ? TintToRGBReal(&cs, out, rgb, proc)
                 : ComponentsToRGBReal(out, components, &cs, rgb))
            return;
        const uint32_t word = Color(out);
        for (int i = 0; i < 3; ++i) rgb[i] = (word >> (8 * i)) & 0xFF;
    }
};

bool ReadShading(PDFObj* dict, uint16_t inputs, Shading* s, PdfProc* proc) {
    s->proc = proc;
    memset(&s->cs, 0, sizeof s->cs);
    PDFObj cs;
    if (GetDictObj(dict, "ColorSpace", &cs, proc) != PDF_OK) return false;
    PdfStatus status = GetColorSpaceInfo(&cs, &s->cs, proc);
    FreePDFObj(&cs, proc);
    if (status != PDF_OK || s->cs.type == PDF_CS_NONE || s->cs.type == 0 ||
        s->cs.type == PDF_CS_PATTERN)
        return false;
    s->components = s->cs.type == PDF_CS_INDEXED ? 1 : GetColorBPP(&s->cs, proc);
    if (s->cs.type == PDF_CS_DEVICE_N || s->cs.type == PDF_CS_SEPARATION)
        s->components = s->cs.params.tint.components;
    PDFObj fn;
    if (GetDictEntry(dict, "Function", &fn, proc) == PDF_OK) {
        s->fn = LoadFunction(&fn, inputs, proc);
        FreePDFObj(&fn, proc);
        if (!s->fn) return false;
    }
    return s->components > 0;
}

uint8_t Channel(uint32_t word, int i) {
    return static_cast<uint8_t>(word >> (8 * i));
}

// The function's colours along t, before their truncation to whole levels:
// eight even intervals at first, each halved while a quarter, the middle or
// three quarters of it lies more than half a level off its chord.
struct Samples {
    struct Sample {
        double t;
        double rgb[3];
    };
    static constexpr int kFirstDepth = 3;
    static constexpr int kMaxDepth = 16;  // down to 1/65536 of the domain
    static constexpr uint32_t kMaxSamples = 8192;
    static constexpr double kHalfLevel = 0.5;

    Sample* at = nullptr;
    uint32_t count = 0;
    Shading* s = nullptr;

    void Add(const Sample& v) {
        if (count < kMaxSamples) at[count++] = v;
    }
    Sample Eval(double t) {
        Sample v{t, {0, 0, 0}};
        s->AtReal(t, v.rgb);
        return v;
    }
    static bool Near(const Sample& a, const Sample& b, const Sample& c, double tolerance) {
        const double f = b.t == a.t ? 0 : (c.t - a.t) / (b.t - a.t);
        for (int ch = 0; ch < 3; ++ch)
            if (fabs(a.rgb[ch] + f * (b.rgb[ch] - a.rgb[ch]) - c.rgb[ch]) > tolerance) return false;
        return true;
    }
    // Adds the samples strictly between a and b, in order.
    void Refine(const Sample& a, const Sample& b, int depth) {
        Sample q[3];
        bool fits = depth >= kFirstDepth;
        for (int i = 0; i < 3; ++i) {
            q[i] = Eval(a.t + (b.t - a.t) * (i + 1) / 4);
            fits = fits && Near(a, b, q[i], kHalfLevel);
        }
        if (fits || depth == kMaxDepth || count + 8 > kMaxSamples) {
            for (const Sample& v : q) Add(v);
            return;
        }
        Refine(a, q[1], depth + 1);
        Add(q[1]);
        Refine(q[1], b, depth + 1);
    }
};

uint32_t Rounded(const double rgb[3]) {
    uint32_t word = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const double v = rgb[ch] < 0 ? 0 : rgb[ch] > 255 ? 255 : rgb[ch];
        word |= static_cast<uint32_t>(v + 0.5) << (8 * ch);
    }
    return word;
}

// The fewest stops whose chords keep within `tolerance` of every sample,
// found greedily, with their colours rounded to whole levels (half a level
// more at most, so within one level in all); PDF_EXT_GRADIENT_STOPS + 1 when
// more would be needed.
uint32_t Simplify(const Samples& samples, double tolerance, double t0, double t1,
                  PdfExtGradientStop* stops) {
    const Samples::Sample* at = samples.at;
    const uint32_t n = samples.count;
    auto offset = [&](double t) {
        const double f = t1 == t0 ? 0 : (t - t0) / (t1 - t0);
        return static_cast<uint32_t>(f * 65536.0 + 0.5);
    };
    uint32_t count = 0;
    stops[count++] = PdfExtGradientStop{0, Rounded(at[0].rgb)};
    uint32_t start = 0;
    while (start + 1 < n) {
        uint32_t end = start + 1;
        for (uint32_t next = start + 2; next < n; ++next) {
            bool fits = true;
            for (uint32_t k = start + 1; k < next && fits; ++k)
                fits = Samples::Near(at[start], at[next], at[k], tolerance);
            if (!fits) break;
            end = next;
        }
        if (count == PDF_EXT_GRADIENT_STOPS) return count + 1;
        stops[count++] = PdfExtGradientStop{offset(at[end].t), Rounded(at[end].rgb)};
        start = end;
    }
    return count;
}

void SampleStops(Shading* s, double t0, double t1, PdfExtGradient* out, PdfProc* proc) {
    Samples samples;
    samples.s = s;
    samples.at = static_cast<Samples::Sample*>(
        PdfAlloc(proc, sizeof(Samples::Sample) * Samples::kMaxSamples));
    out->stop_count = 1;
    if (!samples.at) {
        out->stops[0].color = s->At(&t0);
        return;
    }
    const Samples::Sample first = samples.Eval(t0), last = samples.Eval(t1);
    samples.Add(first);
    samples.Refine(first, last, 0);
    samples.Add(last);
    // Within one level when 256 stops suffice, else as close as they allow.
    for (double tolerance = Samples::kHalfLevel; tolerance <= 256; tolerance *= 2) {
        const uint32_t n = Simplify(samples, tolerance, t0, t1, out->stops);
        if (n <= PDF_EXT_GRADIENT_STOPS) {
            out->stop_count = n;
            break;
        }
    }
    PdfFree(proc, samples.at);
}

uint32_t Average(uint64_t sum[3], uint64_t n) {
    if (n == 0) return 0x808080;
    return static_cast<uint32_t>((sum[0] / n) | (sum[1] / n) << 8 | (sum[2] / n) << 16);
}

void AddColor(uint32_t word, uint64_t sum[3], uint64_t* n) {
    for (int ch = 0; ch < 3; ++ch) sum[ch] += Channel(word, ch);
    ++*n;
}

// Function-based shading: the function over its Domain on a 16 x 16 grid.
uint32_t FunctionAverage(PDFObj* dict, Shading* s, PdfProc* proc) {
    double domain[4] = {0, 1, 0, 1};
    Numbers(dict, "Domain", domain, 4, proc);
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const double in[2] = {domain[0] + (domain[1] - domain[0]) * (i + 0.5) / 16,
                                  domain[2] + (domain[3] - domain[2]) * (j + 0.5) / 16};
            AddColor(s->At(in), sum, &n);
        }
    return Average(sum, n);
}

// Reads bits from a byte block, high bits first.
struct BitReader {
    const uint8_t* data;
    uint64_t size;
    uint64_t bit = 0;
    bool Read(int bits, uint64_t* v) {
        if (bit + bits > size * 8) return false;
        *v = 0;
        for (int i = 0; i < bits; ++i, ++bit)
            *v = (*v << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1u);
        return true;
    }
    void Align() { bit = (bit + 7) & ~uint64_t{7}; }
};

// Mesh shadings: the average colour of their vertices (or corners), read
// from the stream with BitsPerFlag, BitsPerCoordinate, BitsPerComponent and
// Decode.
uint32_t MeshAverage(PDFObj* dict, int type, Shading* s, PdfProc* proc) {
    const int flag_bits = type == 5 ? 0 : Integer(dict, "BitsPerFlag", 8, proc);
    const int coord_bits = Integer(dict, "BitsPerCoordinate", 0, proc);
    const int comp_bits = Integer(dict, "BitsPerComponent", 0, proc);
    auto valid = [](int b) {
        return b == 1 || b == 2 || b == 4 || b == 8 || b == 12 || b == 16 || b == 24 || b == 32;
    };
    if (dict->type != PDF_STREAM || !valid(coord_bits) || !valid(comp_bits) ||
        (type != 5 && flag_bits != 2 && flag_bits != 4 && flag_bits != 8))
        return 0x808080;
    const uint16_t values = s->fn ? 1 : s->components;
    double decode[4 + 2 * PDF_FUNCTION_MAX_OUTPUTS];
    for (uint32_t i = 0; i < 4u + 2u * values; ++i) decode[i] = (i % 2) ? 1.0 : 0.0;
    if (!Numbers(dict, "Decode", decode, 4 + 2 * values, proc)) return 0x808080;

    StreamProps props;
    StreamRecord record;
    if (GetStreamProp(dict, &props, proc) != PDF_OK ||
        OpenStream(&props, &record, proc->res.file, proc) != PDF_OK)
        return 0x808080;
    uint32_t capacity = 1u << 16, length = 0;
    auto* data = static_cast<uint8_t*>(PdfAlloc(proc, capacity));
    while (data) {
        if (length == capacity) {
            if (capacity >= kMeshBytes) break;
            auto* grown = static_cast<uint8_t*>(PdfRealloc(proc, data, capacity * 2));
            if (!grown) break;
            data = grown;
            capacity *= 2;
        }
        uint32_t got = 0;
        const int32_t rc = record.top->read(record.top, data + length, capacity - length, &got);
        length += got <= capacity - length ? got : capacity - length;
        if (rc != 0 || got == 0) break;
    }
    CloseStream(&record, proc);
    if (!data) return 0x808080;

    BitReader bits{data, length};
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    const double comp_max = comp_bits == 32 ? 4294967295.0 : double((1ull << comp_bits) - 1);
    // Points and colours of one vertex, one patch edge or one patch.
    auto read_color = [&](bool* ok) {
        double c[PDF_FUNCTION_MAX_OUTPUTS];
        for (uint16_t i = 0; i < values && *ok; ++i) {
            uint64_t v = 0;
            *ok = bits.Read(comp_bits, &v);
            c[i] = decode[4 + 2 * i] + v / comp_max * (decode[5 + 2 * i] - decode[4 + 2 * i]);
        }
        if (*ok) AddColor(s->fn ? s->At(c) : s->Color(c), sum, &n);
    };
    bool ok = true;
    while (ok && n < kMeshColors) {
        uint64_t flag = 0, skip = 0;
        if (flag_bits) ok = bits.Read(flag_bits, &flag);
        if (type == 4 || type == 5) {
            ok = ok && bits.Read(coord_bits, &skip) && bits.Read(coord_bits, &skip);
            if (ok) read_color(&ok);
        } else {
            // Coons (12 points, 4 colours) and tensor (16, 4) patches; a
            // patch sharing an edge (flag 1 to 3) has 4 points and 2 colours
            // fewer.
            const int points = (type == 6 ? 12 : 16) - (flag ? 4 : 0);
            for (int i = 0; i < 2 * points && ok; ++i) ok = bits.Read(coord_bits, &skip);
            for (int i = 0; i < (flag ? 2 : 4) && ok; ++i) read_color(&ok);
        }
        bits.Align();
    }
    PdfFree(proc, data);
    return Average(sum, n);
}

}  // namespace

bool BuildGradient(PDFObj* dict, const Matrix* to_page, uint32_t brush, PdfExtGradient* out,
                   PdfProc* proc) {
    memset(out, 0, sizeof *out);
    if (dict->type != PDF_DICTIONARY && dict->type != PDF_STREAM) return false;
    const int32_t type = Integer(dict, "ShadingType", 0, proc);
    if (type < 1 || type > 7) return false;
    out->brush = brush;
    out->shading_type = static_cast<uint32_t>(type);
    const double m[6] = {to_page->a, to_page->b, to_page->c, to_page->d, to_page->e, to_page->f};
    memcpy(out->matrix, m, sizeof m);
    if (Numbers(dict, "BBox", out->bbox, 4, proc)) out->flags |= PDF_EXT_GRADIENT_BBOX;
    Shading s;
    if (!ReadShading(dict, type == 1 ? 2 : 1, &s, proc)) return false;
    if (type == 2 || type == 3) {
        if (!s.fn || !Numbers(dict, "Coords", out->coords, type == 2 ? 4 : 6, proc)) return false;
        double domain[2] = {0, 1};
        Numbers(dict, "Domain", domain, 2, proc);
        PDFObj extend;
        if (GetDictObj(dict, "Extend", &extend, proc) == PDF_OK) {
            PDFObjList* list = extend.type == PDF_ARRAY ? PDFObjArray(&extend) : nullptr;
            const PDFObj* e = list ? static_cast<PDFObj*>(list->block) : nullptr;
            if (e && list->count >= 2) {
                if (e[0].type == PDF_BOOLEAN && e[0].value.boolean)
                    out->flags |= PDF_EXT_GRADIENT_EXTEND_START;
                if (e[1].type == PDF_BOOLEAN && e[1].value.boolean)
                    out->flags |= PDF_EXT_GRADIENT_EXTEND_END;
            }
            FreePDFObj(&extend, proc);
        }
        SampleStops(&s, domain[0], domain[1], out, proc);
    } else {
        if (type == 1 && !s.fn) return false;
        out->stop_count = 1;
        out->stops[0].color =
            type == 1 ? FunctionAverage(dict, &s, proc) : MeshAverage(dict, type, &s, proc);
    }
    out->size = PDF_EXT_GRADIENT_HEAD + sizeof(PdfExtGradientStop) * out->stop_count;
    return true;
}
