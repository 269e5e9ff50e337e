// Random and truncated input through every decoding layer: each ends
// cleanly, and its output stays within what the input could expand to.
#include <gtest/gtest.h>

#include "tests/host/io_encoders.h"

namespace kord::test {
namespace {

// Feeds the decoding layers random, cut and altered bytes and checks that the output stays
// bounded, without asking for an error code. The random test walks a table of filter settings,
// each with its own expansion limit. The truncation test also needs the output to be a prefix of
// the plain data, and the last one reads through overlapping seeks.
struct Layer {
    const char* name;
    uint32_t code, w0, w1, w2;
    double expansion;  // output bytes per input byte, at most
};

const uint8_t kKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// Deflate cannot expand beyond about 1032 to 1, so 1100 leaves a margin. An LZW code takes at
// least 9 bits and its string is limited by the 4096-entry table.
const Layer kLayers[] = {
    {"ASCII85", VW_FILTER_ASCII85, 0, 0, 0, 4},  // 'z'
    {"ASCIIHex", VW_FILTER_ASCIIHEX, 0, 0, 0, 1},
    {"RunLength", VW_FILTER_RUNLENGTH, 0, 0, 0, 128},
    {"Flate", VW_FILTER_FLATE, 0, 0, 0, 1100},
    {"Flate+PNG", VW_FILTER_FLATE, 12, 7, PredictorWord(1, 8, 3), 1100},
    {"Flate+TIFF", VW_FILTER_FLATE, 2, 5, PredictorWord(1, 4, 3), 1100},
    {"LZW", VW_FILTER_LZW, 0, 0, 0, 4096},
    {"LZW+TIFF16", VW_FILTER_LZW, 2, 3, PredictorWord(0, 16, 2), 4096},
    {"RC4", VW_FILTER_RC4, 16, 0, 0, 1},
};

// The constant 4096 keeps short inputs from failing on rounding: 97 bytes of ASCIIHex may give up
// to 4193.
size_t Bound(const Layer& l, size_t in) {
    return static_cast<size_t>(l.expansion * in) + 4096;
}

TEST(IoDamage, RandomInputEndsCleanly) {
    for (const Layer& l : kLayers) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Bytes in = RandomBytes(seed * 97, seed);
            // Some inputs start like real data so the decoders get past the header.
            if (seed % 2 == 0 && l.code == VW_FILTER_FLATE) in[0] = 0x78, in[1] = 0x9C;
            // 0x80 supplies the first eight bits of the 9-bit clear code 256; the ninth comes from
            // the random byte after it.
            if (seed % 2 == 0 && l.code == VW_FILTER_LZW) in[0] = 0x80;
            Bytes out = DecodeAll(in, l.code, l.w0, l.w1, l.w2, kKey);
            EXPECT_LE(out.size(), Bound(l, in.size())) << l.name << " seed " << seed;
        }
    }
}

TEST(IoDamage, TruncatedRealDataGivesAPrefix) {
    Bytes plain = ContentLike(60000, 11);
    struct Encoded {
        const char* name;
        uint32_t code;
        Bytes data;
    } encoded[] = {
        {"Flate", VW_FILTER_FLATE, Deflate(plain)},
        {"LZW", VW_FILTER_LZW, LzwEncode(plain, true)},
        {"RunLength", VW_FILTER_RUNLENGTH, RunLengthEncode(plain)},
    };
    for (const Encoded& e : encoded) {
        for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, e.data.size() / 3, e.data.size() - 1}) {
            Bytes in(e.data.begin(), e.data.begin() + cut);
            Bytes out = DecodeAll(in, e.code);
            // This must stop the test first, because std::equal would read past the end of plain
            // if out were longer.
            ASSERT_LE(out.size(), plain.size()) << e.name << " cut " << cut;
            EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << e.name << " " << cut;
        }
    }
}

// Flipped bytes in real data, read with the readers' seek pattern.
TEST(IoDamage, CorruptedDataWithSeeks) {
    Bytes plain = ContentLike(300000, 12);
    for (uint32_t code : {uint32_t{VW_FILTER_FLATE}, uint32_t{VW_FILTER_LZW}}) {
        Bytes data = code == VW_FILTER_FLATE ? Deflate(plain) : LzwEncode(plain, true);
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            Bytes bad = data;
            std::mt19937 rng(seed);
            // The XOR value lies between 1 and 255, so a flip never leaves its byte unchanged.
            for (int i = 0; i < 5; ++i)
                bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
            VwIo* mem = KordOpenMemory(bad.data(), bad.size());
            VwIo* layer = OpenLayer(mem, code);
            ASSERT_NE(layer, nullptr);
            uint8_t buf[1024];
            uint32_t pos = 0, got = 1024;
            // A short read ends the loop, and the cap of 2400000 ends it if damaged data keeps
            // producing output.
            while (got == 1024 && pos < 8 * plain.size()) {
                ASSERT_EQ(layer->seek(layer, VW_SEEK_SET, static_cast<int32_t>(pos)), 0);
                layer->read(layer, buf, 1024, &got);
                pos += 200;
            }
            EXPECT_LT(pos, Bound({"", code, 0, 0, 0, 4096}, bad.size()));
            KordClose(layer);
            KordClose(mem);
        }
    }
}

}  // namespace
}  // namespace kord::test
