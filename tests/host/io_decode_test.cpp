// Decoding layers against data made by real encoders, stacking, and seeks.
#include <gtest/gtest.h>

#include "core/common/libkord_ut.h"
#include "tests/host/io_encoders.h"

namespace kord::test {
namespace {

// Opens decoding layers over memory sources and compares what they deliver with the bytes the
// encoders were given. DecodeAll covers whole streams, while OpenLayer with ReadAt and ReadRest
// covers partial reads, seeks and stacked layers. The Info counters show how much source was
// consumed and how often a decoder started over, which the output alone cannot show. Tests that
// open a layer themselves close it before the source it reads from.
TEST(IoDecode, FlateFromZlib) {
    Bytes plain = ContentLike(300000);
    EXPECT_EQ(DecodeAll(Deflate(plain), VW_FILTER_FLATE), plain);
    EXPECT_EQ(DecodeAll(Deflate(plain, false), VW_FILTER_FLATE), plain);  // raw deflate
    // Garbage after the end, and a stream cut inside the checksum.
    Bytes tail = Deflate(plain);
    tail.insert(tail.end(), {'\r', '\n', 'e', 'n', 'd', 's', 't'});
    EXPECT_EQ(DecodeAll(tail, VW_FILTER_FLATE), plain);
    Bytes no_adler = Deflate(plain);
    // The Adler-32 checksum takes the last 4 bytes, so dropping 3 leaves the deflate data complete
    // and only the checksum short.
    no_adler.resize(no_adler.size() - 3);
    EXPECT_EQ(DecodeAll(no_adler, VW_FILTER_FLATE), plain);
    EXPECT_TRUE(DecodeAll({}, VW_FILTER_FLATE).empty());
}

TEST(IoDecode, FlateDamagedGivesWhatInflated) {
    Bytes plain = ContentLike(200000);
    Bytes z = Deflate(plain);
    Bytes cut(z.begin(), z.begin() + z.size() / 2);
    Bytes got = DecodeAll(cut, VW_FILTER_FLATE);
    // Half of the compressed bytes should give roughly half of the text; a quarter is a loose
    // lower limit that still fails if the decoder drops what it had inflated before the cut.
    EXPECT_GT(got.size(), plain.size() / 4);
    EXPECT_LT(got.size(), plain.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
    Bytes broken = z;
    // XOR with a nonzero constant changes all 64 bytes, so the damage sits in the middle of the
    // deflate data and the header stays intact.
    for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) broken[i] ^= 0x5A;
    got = DecodeAll(broken, VW_FILTER_FLATE);
    // Damaged codes may still decode to something. The limit allows each of the 64 altered bytes
    // the full deflate expansion of 1032, or 66048 bytes more than the plain text.
    EXPECT_LE(got.size(), plain.size() + 1032 * 64);
}

// libpng picks a filter per row (None, Sub, Up, Average, Paeth); the layer
// undoes them from the parameter words.
TEST(IoDecode, FlateWithPngPredictorFromLibpng) {
    // bpp is in bytes per pixel, not bits: two 16-bit channels of gray and alpha make 4. It sizes
    // the test rows, while the layer gets depth and colors.
    struct Case {
        int bit_depth, color_type;
        uint32_t colors, bpp;
    } cases[] = {{8, PNG_COLOR_TYPE_RGB, 3, 3},
                 {16, PNG_COLOR_TYPE_GRAY_ALPHA, 2, 4},
                 {8, PNG_COLOR_TYPE_GRAY, 1, 1}};
    for (const Case& c : cases) {
        const uint32_t width = 97, height = 61;
        Bytes rows = ImageRows(width, height, c.bpp);
        Bytes idat = PngIdat(rows, width, height, c.bit_depth, c.color_type);
        // The same data must decode alike under 10, 12 and 15, because each PNG row names its
        // filter in its own first byte.
        for (uint32_t predictor : {10u, 12u, 15u})
            EXPECT_EQ(DecodeAll(idat, VW_FILTER_FLATE, predictor, width,
                                PredictorWord(1, c.bit_depth, c.colors)),
                      rows)
                << c.bit_depth << "/" << c.colors << " predictor " << predictor;
    }
}

// Rows are undone as their bytes come: a read of the first bytes of a
// 3 MB row decodes about that much, and reads of 7 bytes across rows give
// the same data as whole reads.
TEST(IoDecode, PredictedRowsAreDeliveredAsTheyDecode) {
    // Two RGB rows of 3 MB, filter type None, stored by zlib.
    const uint32_t width = 1000000;
    // Random pixels make any misplaced byte show up in the comparison.
    const Bytes pixels = RandomBytes(size_t{width} * 3 * 2, 8);
    Bytes rows;
    for (size_t row = 0; row < 2; ++row) {
        // Each row starts with its filter type byte, so a row takes 3000001 bytes in the stream
        // but yields 3000000.
        rows.push_back(0);
        rows.insert(rows.end(), pixels.begin() + row * width * 3,
                    pixels.begin() + (row + 1) * width * 3);
    }
    // Level 0 stores the data without compressing it, so source bytes consumed are nearly equal to
    // bytes decoded and the counter below can measure the work done.
    Bytes stored = Deflate(rows, true, 0);
    VwIo* mem = KordOpenMemory(stored.data(), stored.size());
    VwIo* layer = OpenLayer(mem, VW_FILTER_FLATE, 15, width, PredictorWord(1, 8, 3));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(ReadAt(layer, 0, 1000), Bytes(pixels.begin(), pixels.begin() + 1000));
    // A layer that waited for a whole row would have to consume about 3 MB before it could return
    // the first 1000 bytes.
    EXPECT_LT(Info(layer, io::kInfoSourceBytes), 256u * 1024) << "of " << stored.size();
    KordClose(layer);
    KordClose(mem);

    const uint32_t small = 61;
    // A row is 183 bytes at 8 bits and 366 at 16. Neither is a multiple of 7 (183 is 26 * 7 + 1),
    // so the small reads straddle row ends and split pixels and 16-bit samples.
    for (uint32_t bits : {8u, 16u}) {
        Bytes image = ImageRows(small, 9, 3 * bits / 8);
        Bytes png = PngIdat(image, small, 9, static_cast<int>(bits), PNG_COLOR_TYPE_RGB);
        Bytes tiff = TiffStrip(image, small, 9, static_cast<uint16_t>(bits), 3, true);
        // data is a reference, so png and tiff must outlive the loop over the cases.
        struct Case {
            const Bytes& data;
            uint32_t code, predictor;
        };
        for (const Case& c : {Case{png, VW_FILTER_FLATE, 15}, Case{tiff, VW_FILTER_LZW, 2}}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, predictor " + std::to_string(c.predictor));
            const uint32_t word = PredictorWord(1, bits, 3);
            Bytes whole = DecodeAll(c.data, c.code, c.predictor, small, word);
            // Only the size is compared with image, since 16-bit TIFF samples come back in
            // big-endian order. The content check is between whole and the 7-byte reads.
            ASSERT_EQ(whole.size(), image.size());
            VwIo* m = KordOpenMemory(c.data.data(), c.data.size());
            VwIo* l = OpenLayer(m, c.code, c.predictor, small, word);
            EXPECT_EQ(ReadRest(l, 7), whole);
            KordClose(l);
            KordClose(m);
        }
    }
}

TEST(IoDecode, LzwFromLibtiffWithAndWithoutPredictor) {
    struct Case {
        uint16_t bits, samples;
    } cases[] = {{8, 3}, {16, 1}, {8, 1}};
    for (const Case& c : cases) {
        const uint32_t width = 300, height = 80;
        Bytes rows = ImageRows(width, height, c.samples * c.bits / 8);
        // libtiff takes native 16-bit samples and writes them big-endian.
        Bytes big = rows;
        // The swap is unconditional, so the expected bytes assume a little-endian host: a sample
        // stored as 34 12 is expected as 12 34.
        if (c.bits == 16)
            for (size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
        // Without the predictor the strip is plain LZW and needs no parameter words; a failure
        // here points to the LZW code and not to the predictor.
        Bytes plain_strip = TiffStrip(rows, width, height, c.bits, c.samples, false);
        EXPECT_EQ(DecodeAll(plain_strip, VW_FILTER_LZW), big);
        Bytes strip = TiffStrip(rows, width, height, c.bits, c.samples, true);
        EXPECT_EQ(DecodeAll(strip, VW_FILTER_LZW, 2, width, PredictorWord(1, c.bits, c.samples)),
                  big)
            << c.bits << "x" << c.samples;
    }
}

TEST(IoDecode, LzwEarlyChangeAndTableResets) {
    // Long enough to pass every code width and several clear codes.
    Bytes plain = ContentLike(400000, 9);
    // Random bytes rarely repeat a pair, so nearly each byte becomes a code. LzwEncode clears its
    // table after 3742 new entries, which gives about eight resets in 30000 bytes.
    Bytes random = RandomBytes(30000, 4);
    // The single 'A' gives one data code between clear and end. The run of 'x' makes the encoder
    // use an entry right after creating it, before the decoder has completed its own copy.
    for (const Bytes& data : {plain, random, Bytes{'A'}, Bytes(5000, 'x')}) {
        EXPECT_EQ(DecodeAll(LzwEncode(data, true), VW_FILTER_LZW), data);
        // EarlyChange 0 with a predictor's words, and with predictor 1 (none).
        for (uint32_t predictor : {2u, 1u})
            EXPECT_EQ(DecodeAll(LzwEncode(data, false), VW_FILTER_LZW, predictor, 1,
                                PredictorWord(0, 8, 1)),
                      data)
                << data.size() << " predictor " << predictor;
    }
    // Without predictor words EarlyChange keeps its default of 1.
    EXPECT_EQ(DecodeAll(LzwEncode(plain, true), VW_FILTER_LZW, 1, 0, 0), plain);
}

// Codes 9 and 11 reach their codecs with the record's parameter words.
TEST(IoDecode, DctAndCcittLayers) {
    const uint32_t width = 64, height = 16;
    Bytes gray(width * height, 128);
    Bytes jpeg = JpegGray(gray, width, height);
    // The decoder gets no parameters here, so the size must come from the JPEG header. JPEG is
    // lossy, hence the tolerance of 2 below even at quality 100.
    Bytes decoded = DecodeAll(jpeg, VW_FILTER_DCT);
    ASSERT_EQ(decoded.size(), gray.size());
    for (uint8_t v : decoded) EXPECT_NEAR(v, 128, 2);

    Bytes bits = RandomBytes(width / 8 * height, 21);
    for (size_t i = 0; i < bits.size(); i += 3) bits[i] = 0;  // some white runs
    // TiffStrip marks 1-bit images as min-is-white, so a set bit is black. With BlackIs1 the layer
    // returns the bits uninverted. The last parameter word packs rows over columns: 16 and 64 give
    // 0x00100040.
    Bytes g4 = TiffStrip(bits, width, height, 1, 1, false, COMPRESSION_CCITTFAX4);
    // K -1; BlackIs1 and EndOfBlock; Columns and Rows.
    EXPECT_EQ(DecodeAll(g4, VW_FILTER_CCITTFAX, 0xFFFF, 1u << 24 | 1u << 16, height << 16 | width),
              bits);
}

TEST(IoDecode, TiffPredictorPackedSamples) {
    for (uint32_t bits : {1u, 2u, 4u}) {
        for (uint32_t colors : {1u, 3u}) {
            const uint32_t columns = 37, height = 9;
            // Rows are rounded up to whole bytes: 37 columns of 3 colors at 2 bits are 222 bits,
            // so 28 bytes with 2 bits of padding.
            size_t stride = (columns * colors * bits + 7) / 8;
            Bytes rows = RandomBytes(stride * height, bits * 10 + colors);
            // The padding bits of each row are not predicted; keep them 0.
            unsigned pad = stride * 8 - columns * colors * bits;
            // The mask clears the low bits of the row's last byte; with 2 padding bits it is 0xFC.
            // With no padding it is 0xFF and changes nothing.
            for (size_t r = 0; r < height; ++r)
                rows[r * stride + stride - 1] &= static_cast<uint8_t>(0xFF << pad);
            Bytes encoded = Deflate(TiffDifferencePacked(rows, columns, colors, bits));
            EXPECT_EQ(
                DecodeAll(encoded, VW_FILTER_FLATE, 2, columns, PredictorWord(1, bits, colors)),
                rows)
                << bits << " bits, " << colors << " colors";
        }
    }
}

TEST(IoDecode, PredictorParametersRefused) {
    Bytes z = Deflate(ToBytes("abc"));
    VwIo* mem = KordOpenMemory(z.data(), z.size());
    // The first word asks for 3 bits per component, which is not a valid depth. The second is
    // paired with 0x7FFFFFFF columns, so that 255 colors of 8 bits make a row length far beyond 32
    // bits.
    for (uint32_t w2 : {PredictorWord(1, 3, 1), PredictorWord(1, 8, 255)}) {
        int32_t status = 0;
        uint32_t columns = w2 == PredictorWord(1, 3, 1) ? 10 : 0x7FFFFFFF;
        // A refused open must return null and also set the status. The source stays usable, since
        // the same mem serves both rounds and is closed once.
        EXPECT_EQ(OpenLayer(mem, VW_FILTER_FLATE, 12, columns, w2, nullptr, &status), nullptr);
        EXPECT_NE(status, 0);
    }
    KordClose(mem);
}

TEST(IoDecode, AsciiFiltersAndRunLength) {
    // In ASCII85 a last group of n characters gives n - 1 bytes, so "s8W*" gives three. "uuuuu"
    // stands for 85^5 - 1 = 4437053124, which does not fit in 32 bits. An odd last hex digit is
    // padded with 0, so "414" ends in 0x40, '@'. In RunLength a length byte of 0xFD repeats the
    // next byte 257 - 253 = 4 times, and 0x81 with no byte after it adds nothing.
    struct Case {
        uint32_t code;
        // Strings with a zero byte inside need an explicit length. Literals are split after a hex
        // escape because a following hex digit, such as the E after \x7f, would be read as part of
        // it.
        std::string in, out;
    } cases[] = {
        {VW_FILTER_ASCII85, "9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished"},
        {VW_FILTER_ASCII85, "z@:E^~>", std::string("\0\0\0\0abc", 7)},
        {VW_FILTER_ASCII85, " BOu!r D]j7\nBEbo80 ~>", "hello world!"},
        {VW_FILTER_ASCII85, "BOu!rD]j7BEbo80", "hello world!"},  // no end mark
        {VW_FILTER_ASCII85,
         "BOu!rD]j7B\x7f"
         "Ebo80",
         "hello wo"},  // bad byte ends it
        {VW_FILTER_ASCII85, "s8W*~>", "\xff\xff\xff"},
        {VW_FILTER_ASCII85, "s8W-!~>", "\xff\xff\xff\xff"},
        {VW_FILTER_ASCII85, "uuuuu~>", ""},  // overflowing group
        {VW_FILTER_ASCIIHEX, "48 65 6C\n6c6F>ignored", "Hello"},
        {VW_FILTER_ASCIIHEX, "414>", "A@"},  // odd last digit
        {VW_FILTER_ASCIIHEX, "4142", "AB"},  // no end mark
        {VW_FILTER_ASCIIHEX, "41x42", "A"},
        {VW_FILTER_RUNLENGTH,
         std::string("\x02"
                     "abc"
                     "\xfd"
                     "z"
                     "\x80"
                     "junk"),
         "abczzzz"},
        {VW_FILTER_RUNLENGTH,
         std::string("\x05"
                     "ab"),
         "ab"},  // truncated literal
        {VW_FILTER_RUNLENGTH,
         std::string("\x01"
                     "ab"
                     "\x81"),
         "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeAll(ToBytes(c.in), c.code), ToBytes(c.out)) << c.code << " " << c.in;
    Bytes data = ContentLike(20000);
    // The run is longer than one RunLength record can hold: 700 splits into five runs of 128 and
    // one of 60.
    data.insert(data.end(), 700, 'q');
    EXPECT_EQ(DecodeAll(RunLengthEncode(data), VW_FILTER_RUNLENGTH), data);
}

TEST(IoDecode, Rc4LayerMatchesVectorsAndCopiesKey) {
    // Published vector: key "Key", plaintext "Plaintext".
    Bytes cipher = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
    // The array is longer than any key length tried below, so the refusal of length 17 cannot come
    // from reading past its end.
    uint8_t key[21] = {'K', 'e', 'y'};
    VwIo* mem = KordOpenMemory(cipher.data(), cipher.size());
    VwIo* layer = OpenLayer(mem, VW_FILTER_RC4, 3, 0, 0, key);
    ASSERT_NE(layer, nullptr);
    memset(key, 0, sizeof key);  // the record's key is gone after the open
    EXPECT_EQ(ReadRest(layer), ToBytes("Plaintext"));
    EXPECT_EQ(ReadAt(layer, 5, 4), ToBytes("text"));  // a seek back restarts the cipher
    KordClose(layer);
    int32_t status = 0;
    // The layer takes the key length from the first parameter word. Lengths 0 and 17 are refused,
    // as is a missing key with a length of 5.
    EXPECT_EQ(OpenLayer(mem, VW_FILTER_RC4, 0, 0, 0, key, &status), nullptr);
    EXPECT_NE(status, 0);
    EXPECT_EQ(OpenLayer(mem, VW_FILTER_RC4, 17, 0, 0, key, &status), nullptr);
    EXPECT_EQ(OpenLayer(mem, VW_FILTER_RC4, 5, 0, 0, nullptr, &status), nullptr);
    KordClose(mem);

    // A long stream against UTRC4 over the same bytes.
    Bytes plain = ContentLike(100000);
    uint8_t key16[16];
    for (int i = 0; i < 16; ++i) key16[i] = static_cast<uint8_t>(i * 13 + 1);
    Bytes enc(plain.size());
    // RC4 XORs data with a keystream, so the same call both encrypts and decrypts; the layer must
    // turn enc back into plain.
    ASSERT_EQ(UTRC4(key16, 16, plain.data(), enc.data(), static_cast<uint32_t>(plain.size())), 0);
    EXPECT_EQ(DecodeAll(enc, VW_FILTER_RC4, 16, 0, 0, key16), plain);
}

TEST(IoDecode, UnknownCodesAndSourcesRefused) {
    VwIo* mem = KordOpenMemory("abc", 3);
    for (uint32_t code : {0u, 1u, 10u, 12u, 14u, 255u}) {
        int32_t status = 0;
        EXPECT_EQ(OpenLayer(mem, code, 0, 0, 0, nullptr, &status), nullptr) << code;
        EXPECT_NE(status, 0);
    }
    VwIoDecoderRecord record{nullptr, 0, VW_FILTER_FLATE, 0, 0, 0, nullptr};
    // The output pointer starts as a non-null dummy that is never dereferenced, so the check below
    // proves that a failed open overwrites it with null.
    VwIo* out = reinterpret_cast<VwIo*>(1);
    EXPECT_NE(mem->open(&out, VW_OPEN_DECODER, &record, 1), 0);
    EXPECT_EQ(out, nullptr);
    KordClose(mem);
}

// The filter's stack: a byte window on the file, decryption, then filters.
TEST(IoDecode, StackedLayersOverAWindow) {
    Bytes plain = ContentLike(50000);
    Bytes z = Deflate(plain);
    std::string hex;
    char two[3];
    for (uint8_t b : z) {
        // Two lowercase digits per byte, so the ASCIIHex layer has to accept lowercase as well.
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    hex += ">";
    uint8_t key[5] = {1, 2, 3, 4, 5};
    Bytes enc(hex.size());
    // Encryption comes last here because decoding starts with it: the layers undo RC4, then hex,
    // then Flate.
    UTRC4(key, 5, hex.data(), enc.data(), static_cast<uint32_t>(hex.size()));
    std::string file = "%PDF-1.4\nstream\n" + std::string(enc.begin(), enc.end()) + "\nendstream";
    VwIo* pdf = KordOpenMemory(file.data(), file.size());
    // The text before the data is 16 bytes long: 8 for the version, 6 for the keyword and two
    // newlines. The end of the range is inclusive, hence the - 1, and the bytes of endstream stay
    // outside the window.
    VwIoRangeRecord range{pdf, 16, static_cast<uint32_t>(16 + enc.size() - 1)};
    VwIo* window = nullptr;
    ASSERT_EQ(pdf->open(&window, VW_OPEN_RANGE, &range, 1), 0);
    VwIo* rc4 = OpenLayer(window, VW_FILTER_RC4, 5, 0, 0, key);
    VwIo* ahx = OpenLayer(rc4, VW_FILTER_ASCIIHEX);
    VwIo* fl = OpenLayer(ahx, VW_FILTER_FLATE);
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(ReadRest(fl, 1024), plain);
    // A read at 1000 after reading to the end moves back through the whole stack, so the layers
    // below must be able to reposition as well.
    EXPECT_EQ(ReadAt(fl, 1000, 50), Bytes(plain.begin() + 1000, plain.begin() + 1050));
    // Closed from the top down, because each layer reads from the one after it in this list.
    for (VwIo* io : {fl, ahx, rc4, window, pdf}) KordClose(io);
}

// Seeks: back within the cache, before it, forward, and from the end.
TEST(IoDecode, SeeksOnADecodedStream) {
    const size_t n = 3 * 1024 * 1024;
    Bytes plain = ContentLike(n, 5);
    Bytes z = Deflate(plain);
    VwIo* mem = KordOpenMemory(z.data(), z.size());
    VwIo* fl = OpenLayer(mem, VW_FILTER_FLATE);
    ASSERT_NE(fl, nullptr);
    // The slice is cut at the end of the data, so it can be compared directly with a short read.
    auto slice = [&](size_t at, size_t len) {
        return Bytes(plain.begin() + at, plain.begin() + std::min(n, at + len));
    };
    EXPECT_EQ(ReadAt(fl, 2000000, 1024), slice(2000000, 1024));  // forward from the start
    // This lies 10000 bytes behind the previous read and must come from the cache, which the
    // restart count of 0 confirms.
    EXPECT_EQ(ReadAt(fl, 1990000, 1024), slice(1990000, 1024));  // back within the cache
    EXPECT_EQ(Info(fl, io::kInfoDecoderRestarts), 0u);
    EXPECT_EQ(ReadAt(fl, 10, 1024), slice(10, 1024));  // before the cache: restart
    EXPECT_EQ(Info(fl, io::kInfoDecoderRestarts), 1u);
    ASSERT_EQ(fl->seek(fl, VW_SEEK_END, -1024), 0);
    uint32_t pos = 0;
    fl->tell(fl, &pos);
    // For this size the position is 3145728 - 1024 = 3144704, counted in decoded bytes and not in
    // source bytes.
    EXPECT_EQ(pos, n - 1024);
    EXPECT_EQ(ReadRest(fl), slice(n - 1024, 1024));
    // One byte before the start is refused; the reads that follow show that the layer still works
    // after the failed seek.
    EXPECT_NE(fl->seek(fl, VW_SEEK_END, -static_cast<int32_t>(n) - 1), 0);
    EXPECT_TRUE(ReadAt(fl, static_cast<int32_t>(n + 5), 10).empty());  // past the end
    EXPECT_EQ(ReadAt(fl, static_cast<int32_t>(n - 3), 10), slice(n - 3, 3));
    KordClose(fl);
    KordClose(mem);
}

// The readers' pattern: reposition to where the last command stopped, about
// 1 KB behind the last window read, before every command. The source is read
// once; nothing is decoded twice.
TEST(IoDecode, ReaderPatternDecodesOnce) {
    Bytes plain = ContentLike(2 * 1024 * 1024, 6);
    Bytes z = Deflate(plain);
    VwIo* mem = KordOpenMemory(z.data(), z.size());
    VwIo* fl = OpenLayer(mem, VW_FILTER_FLATE);
    ASSERT_NE(fl, nullptr);
    uint8_t window[1024];
    // Each window overlaps the one before by 824 bytes, so a layer without a cache would have to
    // start over at each step.
    for (uint32_t pos = 0; pos < plain.size(); pos += 200) {
        uint32_t got = 0;
        ASSERT_EQ(fl->seek(fl, VW_SEEK_SET, static_cast<int32_t>(pos)), 0);
        ASSERT_EQ(fl->read(fl, window, sizeof window, &got), 0);
        // Reads are full until the data runs out: the last position is 2097000, where 152 bytes
        // are left.
        ASSERT_EQ(got, std::min<size_t>(1024, plain.size() - pos));
        ASSERT_EQ(memcmp(window, plain.data() + pos, got), 0) << pos;
    }
    EXPECT_EQ(Info(fl, io::kInfoDecoderRestarts), 0u);
    // Equality shows both that the source was consumed to its end and that no byte of it was
    // counted twice.
    EXPECT_EQ(Info(fl, io::kInfoSourceBytes), z.size());
    KordClose(fl);
    KordClose(mem);
}

}  // namespace
}  // namespace kord::test
