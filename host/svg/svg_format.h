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
