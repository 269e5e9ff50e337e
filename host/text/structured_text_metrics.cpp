// Font extents from the document's own objects: a small reader of the few
// dictionary entries that place a glyph's top and bottom.
#include "host/text/structured_text_metrics.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace kord {

namespace {

// A longer object is cut here, and the entries found before the cut still count.
constexpr size_t kObjectLimit = 1 << 16;    // bytes of one object read from the file
constexpr size_t kStreamLimit = 16u << 20;  // bytes of one decoded object stream

// The value after key `/name` (the key followed by a delimiter), or npos.
size_t After(const std::string& text, const char* name) {
    // Looks for the bare key anywhere in the text, at any nesting depth, and takes the first whole
    // match.
    const std::string key = std::string("/") + name;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t end = at + key.size();
        // A longer key that starts the same way is passed over: "FontFile" must not match
        // /FontFile2, nor "First" match /FirstChar.
        if (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                  text[end] == '_' || text[end] == '.'))
            continue;
        size_t v = end;
        while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v]))) ++v;
        // May equal the text's size when nothing follows the key; Number and Reference both refuse
        // such a position.
        return v;
    }
    return std::string::npos;
}

bool Number(const std::string& text, size_t at, double* out) {
    // Takes npos as well, so the result of After can be passed straight in.
    if (at == std::string::npos || at >= text.size()) return false;
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    *out = std::strtod(begin, &end);
    // `out` may have been written even when this is false, so callers must go by the return value.
    // Infinities and NaN are refused.
    return end != begin && std::isfinite(*out);
}

// "N G R" at `at`: N.
bool Reference(const std::string& text, size_t at, uint32_t* number) {
    if (at == std::string::npos || at >= text.size()) return false;
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    const unsigned long n = std::strtoul(begin, &end, 10);
    // Object 0 is never a usable object in PDF. A negative number wraps to a huge one in strtoul
    // and falls to the upper bound.
    if (end == begin || n == 0 || n > 0x7FFFFFFF) return false;
    char* gen_end = nullptr;
    // The generation is parsed to prove the form and then dropped: "12 0 R" gives 12, while "12 0
    // obj" fails at the R.
    std::strtoul(end, &gen_end, 10);
    if (gen_end == end) return false;
    while (*gen_end != 0 && std::isspace(static_cast<unsigned char>(*gen_end))) ++gen_end;
    if (*gen_end != 'R') return false;
    *number = static_cast<uint32_t>(n);
    return true;
}

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

// The standard fonts' extents, for fonts without a descriptor.
FontExtent Standard(const std::string& name) {
    // Starts from the struct's defaults, which stay when no family matches. The match is anywhere
    // in the name, so "ABCDEF+Helvetica-Bold" gets Helvetica's extents.
    FontExtent e;
    if (Has(name, "Courier"))
        e = {0.629, 0.157};
    else if (Has(name, "Helvetica") || Has(name, "Arial"))
        e = {0.718, 0.207};
    else if (Has(name, "Times"))
        e = {0.683, 0.217};
    else if (Has(name, "Symbol"))
        e = {1.010, 0.293};
    else if (Has(name, "Dingbats"))
        e = {0.820, 0.143};
    return e;
}

bool IsStandard(const std::string& name) {
    // Stricter than Standard: the name must begin with the family, so one with a subset prefix
    // does not count.
    for (const char* family : {"Courier", "Helvetica", "Arial", "Times", "Symbol", "ZapfDingbats"})
        if (name.rfind(family, 0) == 0) return true;
    return false;
}

}  // namespace

std::string FontMetricsReader::Object(Document* doc, uint32_t number) {
    if (doc == nullptr) return {};
    // The number goes in and the filter fills in the rest of the entry.
    VwXrefInfo entry{};
    entry.number = number;
    if (!doc->Inspect(VW_INFO_XREF_ENTRY, &entry)) return {};
    // For an object inside a stream, `offset` carries the stream's object number and `generation`
    // the index within it.
    if (entry.kind == VW_XREF_IN_OBJECT_STREAM)
        return StreamObject(doc, entry.offset, entry.generation);
    if (entry.kind != VW_XREF_IN_FILE || path_.empty()) return {};
    std::ifstream file(path_, std::ios::binary);
    // Also fails when the file could not be opened, since seeking does nothing on a failed stream.
    if (!file.seekg(entry.offset)) return {};
    std::string text(kObjectLimit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Near the end of the file fewer bytes arrive; this drops the zero padding.
    text.resize(static_cast<size_t>(file.gcount()));
    const size_t open = text.find("obj");
    if (open == std::string::npos) return {};
    const size_t end = text.find("endobj", open);
    // Starts after "12 0 obj". Without an "endobj" within the limit, the text runs to the end of
    // what was read.
    return text.substr(open + 3, end == std::string::npos ? std::string::npos : end - open - 3);
}

// Object `index` of object stream `stream`: the stream's header pairs give
// each object's offset from /First.
std::string FontMetricsReader::StreamObject(Document* doc, uint32_t stream, uint32_t index) {
    // Decoded once per stream and kept. A stream that could not be opened is kept as empty text
    // and not tried again.
    auto cached = streams_.find(stream);
    if (cached == streams_.end()) {
        std::string data;
        VwObjectStream open{};
        open.number = stream;
        if (doc->Inspect(VW_INFO_OPEN_OBJECT, &open) && open.io != nullptr) {
            char buffer[8192];
            uint32_t got = 0;
            // An error, an empty read or a short one ends the loop. The limit is a multiple of the
            // buffer, so the data never grows past it.
            while (data.size() < kStreamLimit &&
                   open.io->read(open.io, buffer, sizeof buffer, &got) == 0 && got > 0) {
                data.append(buffer, got);
                if (got < sizeof buffer) break;
            }
            open.io->close(open.io);
        }
        cached = streams_.emplace(stream, std::move(data)).first;
    }
    // Stays valid while Object below may add another stream, as std::map does not move its
    // elements.
    const std::string& data = cached->second;
    // The decoded data lacks the stream's own dictionary, so /First is read from the object's
    // text.
    const std::string dict = Object(doc, stream);
    double first = 0;
    // Empty data fails here too, since even a `first` of 0 is not below a size of 0.
    if (!Number(dict, After(dict, "First"), &first) || first < 0 || first >= data.size()) return {};
    // The header: pairs of object number and offset.
    const char* p = data.c_str();
    const char* header_end = p + static_cast<size_t>(first);
    double offsets[2] = {-1, -1};
    // Reads one pair beyond the wanted one, because the next offset gives the length. With header
    // "11 0 12 45 " and /First 11, index 0 starts at byte 11 and is 45 bytes long.
    for (uint32_t i = 0; p < header_end && i <= index + 1; ++i) {
        char* end = nullptr;
        std::strtoul(p, &end, 10);
        if (end == p) break;
        p = end;
        const double offset = std::strtod(p, &end);
        if (end == p) break;
        p = end;
        if (i == index) offsets[0] = offset;
        if (i == index + 1) offsets[1] = offset;
    }
    // Still -1 when the header ended before the wanted pair.
    if (offsets[0] < 0) return {};
    const size_t begin = static_cast<size_t>(first + offsets[0]);
    if (begin >= data.size()) return {};
    // The last object, or one whose successor does not lie after it, runs to the end of the data.
    const size_t length =
        offsets[1] > offsets[0] ? static_cast<size_t>(offsets[1] - offsets[0]) : std::string::npos;
    return data.substr(begin, length);
}

FontExtent FontMetricsReader::Extent(Document* doc, uint32_t number, uint32_t generation,
                                     const std::string& name) {
    const auto key = std::make_pair(number, generation);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    FontExtent extent = Standard(name);
    // Returned without caching, so a later call with a document can still read the real values.
    if (doc == nullptr) return extent;
    std::string font = number != 0 ? Object(doc, number) : std::string();
    // A Type 0 font's descriptor is its descendant's.
    const size_t descendants = After(font, "DescendantFonts");
    // In the usual array "[7 0 R]" the first try fails at the bracket and the second, one
    // character on, gives 7. With no reference in either place the descendant is written inline,
    // and the search goes on from there.
    if (descendants != std::string::npos) {
        uint32_t child = 0;
        if (Reference(font, descendants, &child))
            font = Object(doc, child);
        else if (Reference(font, descendants + 1, &child))
            font = Object(doc, child);
        else
            font = font.substr(descendants);
    }
    uint32_t descriptor_number = 0;
    if (Reference(font, After(font, "FontDescriptor"), &descriptor_number)) {
        const std::string descriptor = Object(doc, descriptor_number);
        // A standard font the file does not carry is drawn with the
        // reader's own, of the standard extents.
        const bool embedded = After(descriptor, "FontFile") != std::string::npos ||
                              After(descriptor, "FontFile2") != std::string::npos ||
                              After(descriptor, "FontFile3") != std::string::npos;
        // The descriptor's own Ascent and Descent are ignored in this case.
        if (!embedded && IsStandard(name)) {
            cache_[key] = extent;
            return extent;
        }
        // Descriptor values are in thousandths of an em, and Descent is normally negative: -212
        // becomes 0.212 below the baseline. Ascent and Descent are judged separately, so a bad one
        // keeps its standard value while the other is replaced.
        double v = 0;
        // Values of no size, or of absurd sizes, are no extents.
        if (Number(descriptor, After(descriptor, "Ascent"), &v) && v != 0 && std::fabs(v) < 3000)
            extent.ascent = std::fabs(v) / 1000;
        if (Number(descriptor, After(descriptor, "Descent"), &v) && v != 0 && std::fabs(v) < 3000)
            extent.descent = std::fabs(v) / 1000;
    }
    // Stored even when no descriptor was found, so the font's objects are not read again for the
    // next word.
    cache_[key] = extent;
    return extent;
}

}  // namespace kord
