// Pieces the SVG builder shares between its files: ratio words, and SVG
// number, colour and text formatting.
#ifndef HOST_SVG_SVG_FORMAT_H
#define HOST_SVG_SVG_FORMAT_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kord::svg {

// A ratio word: (numerator << 16) | denominator, both signed 16-bit.
inline double Ratio(uint32_t w) {
    auto num = static_cast<int16_t>(w >> 16);
    auto den = static_cast<int16_t>(w & 0xFFFF);
    return den == 0 ? 0.0 : static_cast<double>(num) / den;
}

inline std::string Num(double v) {
    char buf[32];
    // Whole numbers (coordinates in page units) are kept exact however large;
    // six digits show the rest.
    if (v == std::nearbyint(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    else
        std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

inline std::string Color(uint32_t word) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", word & 0xFF, (word >> 8) & 0xFF,
                  (word >> 16) & 0xFF);
    return buf;
}

// An affine map (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The map that applies `second` after `first`.
inline Affine Then(const Affine& first, const Affine& second) {
    const Affine& p = second;
    const Affine& q = first;
    return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,       p.a * q.c + p.c * q.d,
            p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}

// The inverse map; false when it has none.
inline bool Invert(const Affine& m, Affine* out) {
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    out->a = m.d / det;
    out->b = -m.b / det;
    out->c = -m.c / det;
    out->d = m.a / det;
    out->e = (m.c * m.f - m.d * m.e) / det;
    out->f = (m.b * m.e - m.a * m.f) / det;
    return true;
}

inline std::string MatrixText(const Affine& m) {
    return "matrix(" + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " +
           Num(m.e) + " " + Num(m.f) + ")";
}

// Text for XML character data and attribute values.
inline std::string Escape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

}  // namespace kord::svg

#endif  // HOST_SVG_SVG_FORMAT_H
