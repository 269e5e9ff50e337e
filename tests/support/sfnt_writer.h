// A small TrueType writer for test fixtures: glyphs without outlines, cmap
// subtables of format 4 for any (platform, encoding) pair, and post names
// (format 2) or none (format 3). Offsets of the tables are kept, so tests can
// damage them afterwards.
#ifndef TESTS_SUPPORT_SFNT_WRITER_H
#define TESTS_SUPPORT_SFNT_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kord::test {

// Collects glyph names and character maps, then assembles a whole font file as a byte string. Cmap
// and NoNames return the writer, so they can be chained ahead of Build, which makes eight tables,
// lays them out behind the directory and records where each one starts. Offset reads those
// records, so it needs a Build first and throws std::out_of_range without one. The number of names
// fixes the glyph count even when NoNames keeps the names out of the file.
class SfntWriter {
  public:
    // Glyph 0 is .notdef; names[i] names glyph i + 1 (an empty name: the
    // glyph has none in the post table).
    explicit SfntWriter(std::vector<std::string> names) : names_(std::move(names)) {}

    // A format 4 subtable mapping codes to glyph numbers.
    SfntWriter& Cmap(uint16_t platform, uint16_t encoding, std::map<uint16_t, uint16_t> map) {
        cmaps_.push_back({platform, encoding, std::move(map)});
        return *this;
    }
    // post format 3: no glyph names at all.
    SfntWriter& NoNames() {
        names_in_post_ = false;
        return *this;
    }

    std::string Build() {
        uint16_t glyphs = static_cast<uint16_t>(names_.size() + 1);
        std::map<std::string, std::string> tables;
        tables["head"] = Head();
        std::string hhea = U32(0x00010000) + U16(800) + U16(0xFF38) + U16(0) + U16(500) +
                           std::string(22, '\0') + U16(glyphs);
        tables["hhea"] = hhea;
        tables["maxp"] = U32(0x00010000) + U16(glyphs) + std::string(26, '\0');
        std::string hmtx;
        for (uint16_t i = 0; i < glyphs; ++i) hmtx += U16(500) + U16(0);
        tables["hmtx"] = hmtx;
        // Short offsets, one more than there are glyphs and all zero, give each glyph a length of
        // zero. The width of two bytes goes with the 0 for the offset format in Head().
        tables["loca"] = std::string(2u * (glyphs + 1u), '\0');
        tables["glyf"] = std::string(4, '\0');
        tables["cmap"] = CmapTable();
        tables["post"] = Post();

        // The search fields 128 and 3 are right for 8 to 15 tables; with the eight made here the
        // last field is 8 * 16 - 128 = 0.
        std::string out = U32(0x00010000) + U16(static_cast<uint16_t>(tables.size())) + U16(128) +
                          U16(3) + U16(static_cast<uint16_t>(tables.size() * 16 - 128));
        size_t offset = 12 + 16 * tables.size();
        std::string body;
        // The map yields the tags in ascending order, as the directory needs. The first table,
        // cmap, starts at 12 + 16 * 8 = 140. Lengths are taken before the padding, which keeps
        // each start a multiple of four.
        for (const auto& [tag, data] : tables) {
            offsets_[tag] = offset + body.size();
            out += tag + U32(0) + U32(static_cast<uint32_t>(offsets_[tag])) +
                   U32(static_cast<uint32_t>(data.size()));
            body += data;
            while (body.size() % 4) body += '\0';
        }
        return out + body;
    }

    // Where a table starts in the last Build().
    size_t Offset(const std::string& tag) const { return offsets_.at(tag); }

  private:
    struct Subtable {
        uint16_t platform, encoding;
        std::map<uint16_t, uint16_t> map;
    };

    static std::string U16(uint16_t v) {
        // The braces pick the initializer-list constructor, so zero bytes are kept as characters.
        return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    }
    static std::string U32(uint32_t v) {
        return U16(static_cast<uint16_t>(v >> 16)) + U16(static_cast<uint16_t>(v));
    }

    static std::string Head() {
        return U32(0x00010000) + U32(0x00010000) + U32(0) + U32(0x5F0F3CF5) + U16(0) + U16(1000) +
               std::string(16, '\0') + U16(0) + U16(0xFF38) + U16(1000) + U16(800) + U16(0) +
               U16(8) + U16(2) + U16(0) + U16(0);
    }

    // One segment per code, then the closing 0xFFFF segment.
    static std::string Format4(const std::map<uint16_t, uint16_t>& map) {
        std::vector<std::pair<uint16_t, uint16_t>> segments(map.begin(), map.end());
        // The map's order keeps the segments ascending by end code, with the closing one last.
        segments.push_back({0xFFFF, 0});
        uint16_t n = static_cast<uint16_t>(segments.size());
        std::string ends, starts, deltas, ranges;
        for (const auto& [code, glyph] : segments) {
            ends += U16(code);
            starts += U16(code);
            // Added to the code modulo 65536, the delta gives the glyph: code 0x41 for glyph 1 has
            // 0xFFC0, and 0x41 + 0xFFC0 wraps to 1. The closing segment's 1 takes 0xFFFF to glyph
            // 0.
            deltas += U16(code == 0xFFFF ? 1 : static_cast<uint16_t>(glyph - code));
            ranges += U16(0);
        }
        uint16_t search = 1, selector = 0;
        // Finds the largest power of two not above n. Two codes make n = 3, so search is 2 and
        // selector 1, and the fields written are 6, 4, 1 and 2.
        while (search * 2 <= n) {
            search = static_cast<uint16_t>(search * 2);
            ++selector;
        }
        std::string body = U16(static_cast<uint16_t>(n * 2)) +
                           U16(static_cast<uint16_t>(search * 2)) + U16(selector) +
                           U16(static_cast<uint16_t>((n - search) * 2)) + ends + U16(0) + starts +
                           deltas + ranges;
        return U16(4) + U16(static_cast<uint16_t>(body.size() + 6)) + U16(0) + body;
    }

    std::string CmapTable() const {
        std::string head = U16(0) + U16(static_cast<uint16_t>(cmaps_.size()));
        std::string subtables;
        // Offsets count from the start of the cmap table, past its header and the 8-byte records:
        // with two subtables the first is at 20.
        size_t base = 4 + 8 * cmaps_.size();
        for (const Subtable& s : cmaps_) {
            head += U16(s.platform) + U16(s.encoding) +
                    U32(static_cast<uint32_t>(base + subtables.size()));
            subtables += Format4(s.map);
        }
        return head + subtables;
    }

    std::string Post() const {
        std::string header = std::string(4, '\0') + std::string(28, '\0');
        if (!names_in_post_) return U32(0x00030000) + header.substr(4);
        std::string out = U32(0x00020000) + header.substr(4) +
                          U16(static_cast<uint16_t>(names_.size() + 1)) + U16(0);
        std::string strings;
        // Indexes below 258 mean the standard Macintosh names, so own strings count from 258.
        // Names "a", "" and "b" give the indexes 0, 258, 0, 259, the first for .notdef.
        uint16_t next = 258;
        for (const std::string& name : names_) {
            if (name.empty()) {
                out += U16(0);
                continue;
            }
            out += U16(next++);
            // A string's length is a single byte, so longer names are cut to 255.
            strings += static_cast<char>(name.size() > 255 ? 255 : name.size());
            strings += name.substr(0, 255);
        }
        return out + strings;
    }

    std::vector<std::string> names_;
    std::vector<Subtable> cmaps_;
    bool names_in_post_ = true;
    std::map<std::string, size_t> offsets_;
};

}  // namespace kord::test

#endif
