// CCITT fax decoder: data made by libtiff's fax encoders must decode back to
// the original bitmap exactly; damaged and random data must end cleanly.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/io/codec.h"
#include "tests/host/codec_fixtures/byte_sources.h"
#include "tests/support/temp_dir.h"

namespace {

using kord::test::DecodeAll;
using kord::test::VectorSource;

// A bilevel image, packed rows, 1 bits black, padding bits 0.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
    size_t Stride() const { return static_cast<size_t>(width + 7) / 8; }
    void Set(int x, int y) { bits[y * Stride() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
};

// Shapes with vertical coherence (vertical and pass modes), scattered noise
// (horizontal mode), all-white and all-black rows, runs longer than 2560.
Bitmap MakeBitmap(int width, int height, unsigned seed) {
    Bitmap bm;
    bm.width = width;
    bm.height = height;
    bm.bits.assign(bm.Stride() * height, 0);
    std::mt19937 rng(seed);
    for (int y = 1; y < height; ++y) {
        if (y == height / 2) {
            for (int x = 0; x < width; ++x) bm.Set(x, y);
            continue;
        }
        if (y % 11 == 5) continue;  // all white
        for (int x = 0; x < width; ++x) {
            int dx = x - width / 3;
            int dy = y - height / 2;
            bool disc = dx * dx + 4 * dy * dy < (width / 5) * (width / 5);
            bool stripe = ((x + 2 * y) / 9) % 4 == 0 && x > width / 2;
            bool noise = rng() % 23 == 0;
            if (disc ^ stripe ^ noise) bm.Set(x, y);
        }
        if (y % 7 == 3) bm.Set(0, y);          // a row starting black
        if (y % 5 == 2) bm.Set(width - 1, y);  // and one ending black
    }
    return bm;
}

// Compares decoded rows with the bitmap, naming the first row that differs.
testing::AssertionResult SameRows(const std::vector<uint8_t>& got, const Bitmap& bm) {
    size_t stride = bm.Stride();
    for (size_t r = 0; r * stride < std::min(got.size(), bm.bits.size()); ++r) {
        if (!std::equal(
                got.begin() + static_cast<ptrdiff_t>(r * stride),
                got.begin() + static_cast<ptrdiff_t>(std::min(got.size(), (r + 1) * stride)),
                bm.bits.begin() + static_cast<ptrdiff_t>(r * stride))) {
            return testing::AssertionFailure() << "row " << r << " differs";
        }
    }
    if (got.size() != bm.bits.size()) {
        return testing::AssertionFailure()
               << got.size() << " bytes decoded, " << bm.bits.size() << " expected";
    }
    return testing::AssertionSuccess();
}

struct TiffSettings {
    uint16_t compression;
    uint32_t group3_options;
    int fax_mode;  // -1: libtiff's default
};

// The raw strip libtiff's encoder writes for the bitmap.
std::vector<uint8_t> EncodeWithLibtiff(const Bitmap& bm, const TiffSettings& settings) {
    kord::test::TempDir dir("kord_ccitt");
    const std::string path = (dir / "strip.tif").string();
    TIFFSetWarningHandler(nullptr);
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (out == nullptr) return {};
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bm.width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bm.height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(bm.height));
    TIFFSetField(out, TIFFTAG_COMPRESSION, settings.compression);
    if (settings.compression == COMPRESSION_CCITTFAX3) {
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, settings.group3_options);
    }
    if (settings.fax_mode >= 0) {
        TIFFSetField(out, TIFFTAG_FAXMODE, settings.fax_mode);
    }
    std::vector<uint8_t> row(bm.Stride());
    for (int y = 0; y < bm.height; ++y) {
        std::copy_n(bm.bits.begin() + static_cast<ptrdiff_t>(y * bm.Stride()), bm.Stride(),
                    row.begin());
        if (TIFFWriteScanline(out, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            TIFFClose(out);
            return {};
        }
    }
    TIFFClose(out);

    std::vector<uint8_t> strip;
    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (in != nullptr) {
        strip.resize(static_cast<size_t>(TIFFRawStripSize(in, 0)));
        tmsize_t got = TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
        strip.resize(got > 0 ? static_cast<size_t>(got) : 0);
        TIFFClose(in);
    }
    return strip;
}

struct Params {
    int k = 0;
    int damaged_rows = 0;
    bool black_is_1 = false;
    bool end_of_block = true;
    bool byte_align = false;
    bool end_of_line = false;
    int columns = 1728;
    int rows = 0;
};

// The decoder-record words for the parameters.
std::unique_ptr<kord::io::Decoder> MakeDecoder(kord::io::ByteSource* source, const Params& p) {
    uint32_t w0 =
        (static_cast<uint32_t>(p.k) & 0xFFFF) | (static_cast<uint32_t>(p.damaged_rows) << 16);
    uint32_t w1 = (uint32_t{p.black_is_1} << 24) | (uint32_t{p.end_of_block} << 16) |
                  (uint32_t{p.byte_align} << 8) | uint32_t{p.end_of_line};
    uint32_t w2 = static_cast<uint32_t>(p.columns) | (static_cast<uint32_t>(p.rows) << 16);
    return kord::io::MakeCcittDecoder(source, w0, w1, w2);
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, const Params& p,
                            size_t chunk = 1 << 20, size_t cap = 4096) {
    VectorSource source(data, chunk);
    auto decoder = MakeDecoder(&source, p);
    if (!decoder) return {};
    return DecodeAll(*decoder, cap);
}

struct RoundTripCase {
    const char* name;
    TiffSettings tiff;
    int k;
    bool byte_align;
    bool end_of_line;
};

const RoundTripCase kRoundTrips[] = {
    {"G3 1D", {COMPRESSION_CCITTFAX3, 0, -1}, 0, false, true},
    {"G3 1D fill", {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, -1}, 0, true, true},
    {"G3 2D", {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, -1}, 4, false, true},
    {"G3 2D fill",
     {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, -1},
     2,
     true,
     true},
    {"G3 1D no EOL", {COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL | FAXMODE_NORTC}, 0, false, false},
    {"MH byte-aligned", {COMPRESSION_CCITTRLE, 0, -1}, 0, true, false},
    {"G4", {COMPRESSION_CCITTFAX4, 0, -1}, -1, false, false},
};

// The decoding parameters of a round-trip case for the bitmap's width.
Params ParamsFor(const RoundTripCase& c, const Bitmap& bm) {
    Params p;
    p.k = c.k;
    p.black_is_1 = true;
    p.byte_align = c.byte_align;
    p.end_of_line = c.end_of_line;
    p.columns = bm.width;
    return p;
}

// Encodes the bitmap with libtiff and decodes it as the case says.
void ExpectRoundTrip(const RoundTripCase& c, const Bitmap& bm) {
    std::vector<uint8_t> data = EncodeWithLibtiff(bm, c.tiff);
    ASSERT_FALSE(data.empty());
    Params p = ParamsFor(c, bm);
    // Rows unknown: the data's own end (RTC, EOFB or the last byte) stops it.
    EXPECT_TRUE(SameRows(Decode(data, p), bm));
    // Rows known; tiny reads on both sides.
    p.rows = bm.height;
    EXPECT_TRUE(SameRows(Decode(data, p, 7, 5), bm));
}

TEST(CcittCodec, RoundTripsLibtiffEncodings) {
    const int widths[] = {203, 1728, 2600};
    for (const RoundTripCase& c : kRoundTrips) {
        for (int width : widths) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
            ExpectRoundTrip(c, MakeBitmap(width, 48, static_cast<unsigned>(width)));
        }
    }
}

// Blocks of identical rows (white, black, patterns), which the decoder
// copies from the row before when their bits repeat, and a block of rows
// whose 2D codes repeat while the rows do not.
TEST(CcittCodec, RepeatedRowsDecodeLikeTheFirstOfThem) {
    for (const RoundTripCase& c : kRoundTrips) {
        for (int width : {1, 5, 203, 1728}) {
            SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
            Bitmap bm;
            bm.width = width;
            bm.height = 72;
            bm.bits.assign(bm.Stride() * bm.height, 0);
            for (int y = 0; y < bm.height; ++y) {
                int block = y / 12;
                for (int x = 0; x < width; ++x) {
                    bool black = false;
                    if (block == 1) {
                        black = true;
                    } else if (block == 2) {
                        black = x % 3 == 0;
                    } else if (block == 3) {
                        black = (x / 7 + y / 12) % 2 == 1;
                    } else if (block == 4) {
                        black = y % 12 >= 6 && x == width / 2;
                    } else if (block == 5) {
                        // The same 2D codes on each row, each relative to
                        // a different row.
                        black = (x + y) % 16 < 3;
                    }
                    if (black) bm.Set(x, y);
                }
            }
            ExpectRoundTrip(c, bm);
        }
    }
}

TEST(CcittCodec, BlackIs1FalseInvertsPixelsNotPadding) {
    Bitmap bm = MakeBitmap(203, 20, 3);
    std::vector<uint8_t> data = EncodeWithLibtiff(bm, {COMPRESSION_CCITTFAX4, 0, -1});
    Params p;
    p.k = -1;
    p.columns = bm.width;
    std::vector<uint8_t> got = Decode(data, p);
    ASSERT_EQ(got.size(), bm.bits.size());
    for (size_t i = 0; i < got.size(); ++i) {
        uint8_t mask = (i % bm.Stride() == bm.Stride() - 1) ? 0xE0 : 0xFF;  // 203 = 25 * 8 + 3
        ASSERT_EQ(got[i], static_cast<uint8_t>(~bm.bits[i] & mask)) << "byte " << i;
    }
}

TEST(CcittCodec, RowsLimitAndDefaultColumns) {
    // G4, Columns absent (0 -> 1728): each 1 bit is a V0 row, all white.
    Params p;
    p.k = -1;
    p.columns = 0;
    std::vector<uint8_t> all = Decode({0xFF, 0xFF}, p);
    EXPECT_EQ(all, std::vector<uint8_t>(16 * 216, 0xFF));
    p.rows = 3;
    EXPECT_EQ(Decode({0xFF, 0xFF}, p).size(), 3u * 216);
}

// Builds streams from code strings ("0" and "1" characters).
std::vector<uint8_t> Bits(const std::string& s) {
    std::vector<uint8_t> out((s.size() + 7) / 8, 0);
    size_t n = 0;
    for (char ch : s) {
        if (ch == '1') out[n / 8] |= static_cast<uint8_t>(0x80 >> (n % 8));
        if (ch == '0' || ch == '1') ++n;
    }
    out.resize((n + 7) / 8);
    return out;
}

const std::string kEol = "000000000001";
const std::string kWhite8 = "10011";
const std::string kWhite2Black4White2 = "0111 011 0111";
const std::string kBadCode = "00000000100";  // eight zeros then a 1: no code

TEST(CcittCodec, MixedRowsOfOneColumnWithoutEol) {
    // K 4 without EOLs: a tag bit, then a 1D row (white 1; white 0 black 1)
    // or a 2D row (V0 for each change of the row above).
    const std::string white1d = "1 000111", black1d = "1 00110101 010";
    const std::string white2d = "0 1", black2d = "0 11";
    struct Block {
        const std::string& bits;
        int rows;
        uint8_t byte;
    } blocks[] = {{white1d, 10, 0x00}, {white2d, 6, 0x00}, {black1d, 8, 0x80},
                  {black2d, 5, 0x80},  {white1d, 3, 0x00}, {black1d, 1, 0x80}};
    std::string stream;
    std::vector<uint8_t> expected;
    for (const Block& b : blocks) {
        for (int i = 0; i < b.rows; ++i) stream += b.bits;
        expected.insert(expected.end(), b.rows, b.byte);
    }
    Params p;
    p.k = 4;
    p.columns = 1;
    p.black_is_1 = true;
    EXPECT_EQ(Decode(Bits(stream), p), expected);
    p.rows = 20;
    expected.resize(20);
    EXPECT_EQ(Decode(Bits(stream), p, 1, 3), expected);
}

TEST(CcittCodec, DamagedRowsEndDataOrAreToleratedWithEol) {
    // 8 columns, 1D with EOLs: good row, damaged row, good row, RTC.
    std::string stream = kEol + kWhite8 + kEol + "0111" + kBadCode + kEol + kWhite2Black4White2;
    for (int i = 0; i < 6; ++i) stream += kEol;
    std::vector<uint8_t> data = Bits(stream);
    Params p;
    p.columns = 8;
    p.black_is_1 = true;
    p.end_of_line = true;

    // No damage allowed: the rows before the damage, then the end.
    EXPECT_EQ(Decode(data, p), (std::vector<uint8_t>{0x00}));

    // Tolerated: the damaged row as far as it decoded (white 2, then black
    // to the end), then decoding resumes at the next EOL.
    p.damaged_rows = 1;
    EXPECT_EQ(Decode(data, p), (std::vector<uint8_t>{0x00, 0x3F, 0x3C}));
}

TEST(CcittCodec, ByteAlignedG4SkipsPaddingBeforeEachRow) {
    // 8 columns: all white (V0); white 2 black 4 (H, then V0); the same
    // again with vertical modes only. Each row padded to a byte.
    std::vector<uint8_t> data = Bits(
        "1 0000000"
        "001 0111 011 1 00000"
        "111 00000");
    Params p;
    p.k = -1;
    p.columns = 8;
    p.black_is_1 = true;
    p.byte_align = true;
    EXPECT_EQ(Decode(data, p), (std::vector<uint8_t>{0x00, 0x3C, 0x3C}));
    // Read unaligned, the padding is taken for codes.
    p.byte_align = false;
    EXPECT_NE(Decode(data, p), (std::vector<uint8_t>{0x00, 0x3C, 0x3C}));
}

TEST(CcittCodec, TruncatedDataDeliversCompleteRowsOnly) {
    Bitmap bm = MakeBitmap(600, 64, 9);
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = EncodeWithLibtiff(bm, c.tiff);
        ASSERT_FALSE(data.empty());
        data.resize(data.size() / 2);
        Params p = ParamsFor(c, bm);
        p.rows = bm.height;
        std::vector<uint8_t> got = Decode(data, p);
        EXPECT_GT(got.size(), 0u);
        EXPECT_LT(got.size(), bm.bits.size());
        EXPECT_EQ(got.size() % bm.Stride(), 0u);
        // No row is completed from bits past the cut: every delivered row is exact.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bm.bits.begin()));
    }
}

TEST(CcittCodec, RandomDataEndsWithoutFaults) {
    std::mt19937 rng(1234);
    const int ks[] = {-1, 0, 3};
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(rng() % 400);
        for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
        Params p;
        p.k = ks[round % 3];
        p.columns = 1 + static_cast<int>(rng() % 3000);
        p.byte_align = round % 2 != 0;
        p.end_of_line = round % 5 == 0;
        p.damaged_rows = round % 4 == 0 ? 1000 : 0;
        VectorSource source(data);
        auto decoder = MakeDecoder(&source, p);
        ASSERT_TRUE(decoder);
        std::vector<uint8_t> got = DecodeAll(*decoder, 4096, size_t{16} << 20);
        EXPECT_EQ(got.size() % ((p.columns + 7) / 8), 0u);
        EXPECT_LE(got.size(), size_t{16} << 20);
        uint8_t buf[8];
        EXPECT_EQ(decoder->Decode(buf, sizeof buf), 0u);  // stays at the end
    }
}

}  // namespace
