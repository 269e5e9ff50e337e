// Decoding layers that cannot decode their data say so: every byte decoded
// before the damage is delivered, then a read answers kIoDecodeFailed and the
// layer names the cause; a normal end and tolerated faults do not.
#include <gtest/gtest.h>

#include <string>

#include "host/io/host_io.h"
#include "host/io/io_object.h"
#include "tests/host/io_encoders.h"

namespace kord::test {
namespace {

struct Outcome {
    Bytes data;
    int32_t status = 0;         // of the read that ended the data
    std::string failure;        // what the top layer names
    uint64_t source_bytes = 0;  // what the layer read of its source
};

// Reads the layer until a read brings nothing or fails.
Outcome ReadToEnd(VwIo* layer) {
    Outcome o;
    std::vector<uint8_t> buf(1000);
    for (;;) {
        uint32_t got = 0;
        o.status = layer->read(layer, buf.data(), static_cast<uint32_t>(buf.size()), &got);
        o.data.insert(o.data.end(), buf.begin(), buf.begin() + got);
        if (o.status != 0 || got == 0) break;
    }
    const char* why = KordDecodeFailure(layer);
    if (why) o.failure = why;
    o.source_bytes = Info(layer, kord::io::kInfoSourceBytes);
    return o;
}

// The data through one layer of the code, read to its end.
Outcome DecodeToEnd(const Bytes& data, uint32_t code, uint32_t w0 = 0, uint32_t w1 = 0,
                    uint32_t w2 = 0) {
    VwIo* mem = KordOpenMemory(data.data(), data.size());
    VwIo* layer = OpenLayer(mem, code, w0, w1, w2);
    Outcome o;
    if (layer) {
        o = ReadToEnd(layer);
        KordClose(layer);
    } else {
        ADD_FAILURE() << "the layer did not open";
    }
    KordClose(mem);
    return o;
}

TEST(IoFailure, DamageIsReportedAfterTheBytesBeforeIt) {
    Bytes plain = ContentLike(100000);
    Bytes z = Deflate(plain);
    Bytes broken = z;
    for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) broken[i] = 0xFF;
    Bytes cut(z.begin(), z.begin() + static_cast<ptrdiff_t>(z.size() / 2));
    Bytes bad_check = z;
    bad_check.back() ^= 1;
    struct Case {
        const char* name;
        Bytes data;
        uint32_t code;
        const char* failure;  // prefix of the cause; null: no failure
    } cases[] = {
        {"whole flate", z, VW_FILTER_FLATE, nullptr},
        {"flate cut short", cut, VW_FILTER_FLATE, nullptr},
        {"flate with a wrong checksum", bad_check, VW_FILTER_FLATE, "zlib: incorrect data check"},
        {"damaged flate", broken, VW_FILTER_FLATE, "zlib: "},
        {"LZW code outside the table", {0xFF, 0xFF, 0xFF, 0xFF}, VW_FILTER_LZW, "LZW: "},
        {"JPEG of 60000 x 60000", JpegClaiming(60000, 60000), VW_FILTER_DCT, "libjpeg: "},
        {"JPEG that is none", ToBytes("not a JPEG at all"), VW_FILTER_DCT, "libjpeg: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VwIo* mem = KordOpenMemory(c.data.data(), c.data.size());
        VwIo* layer = OpenLayer(mem, c.code);
        ASSERT_NE(layer, nullptr);
        Outcome o = ReadToEnd(layer);
        if (c.failure == nullptr) {
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.failure, "");
        } else {
            EXPECT_EQ(o.status, kord::io::kIoDecodeFailed);
            EXPECT_EQ(o.failure.rfind(c.failure, 0), 0u) << o.failure;
            // Asked again, from the end or after reading it all once more.
            uint32_t got = 1;
            uint8_t byte;
            EXPECT_EQ(layer->read(layer, &byte, 1, &got), kord::io::kIoDecodeFailed);
            EXPECT_EQ(got, 0u);
            ASSERT_EQ(layer->seek(layer, VW_SEEK_SET, 0), 0);
            EXPECT_EQ(ReadToEnd(layer).data, o.data);
        }
        if (c.code == VW_FILTER_FLATE && c.data != broken) {
            EXPECT_TRUE(std::equal(o.data.begin(), o.data.end(), plain.begin()));
            if (c.failure != nullptr) {
                EXPECT_GT(o.data.size(), 0u);
            }
        }
        KordClose(layer);
        KordClose(mem);
    }
}

TEST(IoFailure, ALayerOverAFailingLayerFailsWithItsCause) {
    Bytes z = Deflate(ContentLike(50000));
    for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) z[i] = 0xFF;
    VwIo* mem = KordOpenMemory(z.data(), z.size());
    VwIo* flate = OpenLayer(mem, VW_FILTER_FLATE);
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    VwIo* rc4 = OpenLayer(flate, VW_FILTER_RC4, 5, 0, 0, key);
    ASSERT_NE(rc4, nullptr);
    Outcome o = ReadToEnd(rc4);
    EXPECT_GT(o.data.size(), 0u);
    EXPECT_EQ(o.status, kord::io::kIoDecodeFailed);
    EXPECT_EQ(o.failure.rfind("zlib: ", 0), 0u) << o.failure;
    KordClose(rc4);
    KordClose(flate);
    KordClose(mem);
}

// A budget set on a file holds for every layer opened below it: the top one
// of two flate layers delivers exactly the budget, then fails naming it,
// having read no more than that made of its source; objects opened before
// the budget was set, and a budget of 0, do not stop.
TEST(IoFailure, TheDecodeBudgetStopsEveryLayerBelowTheObjectAtIt) {
    const Bytes bomb = Deflate(Deflate(Bytes(16u << 20, ' ')));
    VwIo* mem = KordOpenMemory(bomb.data(), bomb.size());
    VwIo* unbounded = OpenLayer(mem, VW_FILTER_FLATE);
    KordSetDecodeBudget(mem, 1u << 20);
    VwIoRangeRecord range = {mem, 0, static_cast<uint32_t>(bomb.size() - 1)};
    VwIo* window = nullptr;
    ASSERT_EQ(mem->open(&window, VW_OPEN_RANGE, &range, 1), 0);
    VwIo* inner = OpenLayer(window, VW_FILTER_FLATE);
    VwIo* outer = OpenLayer(inner, VW_FILTER_FLATE);
    ASSERT_NE(outer, nullptr);
    Outcome o = ReadToEnd(outer);
    EXPECT_EQ(o.data.size(), 1u << 20);
    EXPECT_EQ(o.status, kord::io::kIoDecodeFailed);
    EXPECT_EQ(o.failure, "the decoded data reaches the limit of 1048576 bytes");
    EXPECT_LE(o.source_bytes, 1u << 20);

    VwIo* second = OpenLayer(unbounded, VW_FILTER_FLATE);
    Outcome all = ReadToEnd(second);
    EXPECT_EQ(all.data.size(), 16u << 20);
    EXPECT_EQ(all.status, 0);
    for (VwIo* io : {second, outer, inner, window, unbounded}) KordClose(io);
    KordSetDecodeBudget(mem, 0);
    VwIo* free_layer = OpenLayer(mem, VW_FILTER_FLATE);
    VwIo* free_top = OpenLayer(free_layer, VW_FILTER_FLATE);
    EXPECT_EQ(ReadToEnd(free_top).data.size(), 16u << 20);
    KordClose(free_top);
    KordClose(free_layer);
    KordClose(mem);
}

// Data that decodes to little or nothing, as a layer below can make
// megabytes of from a few bytes: white space, fill bits, clear codes, empty
// deflate blocks. A layer reads it only as far as its input allowance and
// says why it stopped; before, it read the whole 8 MB for no output.
TEST(IoFailure, DataThatDecodesToNothingIsReadOnlyAsFarAsItsAllowance) {
    const size_t n = 8u << 20;
    auto repeat = [&](const Bytes& unit, const Bytes& head, const Bytes& tail) {
        Bytes out = head;
        while (out.size() < n) out.insert(out.end(), unit.begin(), unit.end());
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // Eight 9-bit LZW clear codes (256) fill nine bytes.
    const Bytes clears = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00};
    struct Case {
        const char* name;
        uint32_t code;
        Bytes data;
    } cases[] = {
        {"ASCIIHex white space", VW_FILTER_ASCIIHEX, repeat({' '}, {}, ToBytes("41>"))},
        {"ASCII85 line ends", VW_FILTER_ASCII85, repeat({'\n'}, {}, ToBytes("87cURD]~>"))},
        {"CCITT fill bits", VW_FILTER_CCITTFAX, repeat({0}, {}, {0xFF})},
        {"LZW clear codes", VW_FILTER_LZW, repeat(clears, {}, {0xFF})},
        {"empty deflate blocks", VW_FILTER_FLATE, repeat({0, 0, 0, 0xFF, 0xFF}, {0x78, 0x9C}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = DecodeToEnd(c.data, c.code);
        EXPECT_TRUE(o.data.empty());
        EXPECT_EQ(o.status, kord::io::kIoDecodeFailed);
        EXPECT_EQ(o.failure.rfind("the encoded data goes on past ", 0), 0u) << o.failure;
        EXPECT_LT(o.source_bytes, 1u << 20);
    }
}

// Real data at several times its decoded size, or read whole before its
// first byte, stays within the allowance.
TEST(IoFailure, DenseEncodingsAndWholeRowsStayWithinTheAllowance) {
    const Bytes plain = RandomBytes(1u << 20, 3);
    std::string hex;
    char pair[5];
    for (uint8_t b : plain) {
        snprintf(pair, sizeof pair, "%02x\r\n", b);
        hex += pair;
    }
    // Rows of 300 000 bytes, stored by zlib: each row is read whole before
    // any of it is delivered.
    const uint32_t columns = 300000;
    Bytes rows;
    for (int row = 0; row < 3; ++row) {
        rows.push_back(0);  // PNG None
        rows.insert(rows.end(), plain.begin() + row * columns, plain.begin() + (row + 1) * columns);
    }
    const Bytes jpeg = JpegGray(Bytes(64, 99), 8, 8);
    // Two megabytes of comments before the image's frame.
    Bytes commented(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 32; ++i) {
        commented.insert(commented.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        commented.insert(commented.end(), 65533, 'c');
    }
    commented.insert(commented.end(), jpeg.begin() + 2, jpeg.end());
    struct Case {
        const char* name;
        Bytes data;
        uint32_t code, w0, w1, w2;
        Bytes expected;
    } cases[] = {
        {"hexadecimal with a line end after every byte", ToBytes(hex + ">"), VW_FILTER_ASCIIHEX, 0,
         0, 0, plain},
        {"PNG rows stored by zlib", Deflate(rows, true, 0), VW_FILTER_FLATE, 10, columns,
         PredictorWord(1, 8, 1), Bytes(plain.begin(), plain.begin() + 3 * columns)},
        {"JPEG after 2 MB of comments", commented, VW_FILTER_DCT, 0, 0, 0,
         DecodeAll(jpeg, VW_FILTER_DCT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = DecodeToEnd(c.data, c.code, c.w0, c.w1, c.w2);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.failure, "");
        EXPECT_TRUE(o.data == c.expected) << o.data.size() << " of " << c.expected.size();
    }
}

}  // namespace
}  // namespace kord::test
