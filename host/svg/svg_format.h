// Pieces the SVG builder shares between its files: values of a trace line,
// ratio words, and SVG number, colour and text formatting.
#ifndef HOST_SVG_SVG_FORMAT_H
#define HOST_SVG_SVG_FORMAT_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kord::svg {

// The value after `"key": ` as an integer; `fallback` when absent.
inline int64_t Int(const std::string& line, const char* key, int64_t fallback = 0) {
    std::string k = std::string("\"") + key + "\": ";
    size_t at = line.find(k);
    if (at == std::string::npos) return fallback;
    return std::strtoll(line.c_str() + at + k.size(), nullptr, 10);
}

// The integers of the `"key": [...]` array.
inline std::vector<int64_t> Ints(const std::string& line, const char* key) {
    std::vector<int64_t> out;
    std::string k = std::string("\"") + key + "\": [";
    size_t at = line.find(k);
    if (at == std::string::npos) return out;
    const char* p = line.c_str() + at + k.size();
    while (*p && *p != ']') {
        char* end = nullptr;
        long long v = std::strtoll(p, &end, 10);
        if (end == p) break;
        out.push_back(v);
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    return out;
}

inline double Ratio(int64_t word) {
    auto w = static_cast<uint32_t>(word);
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
