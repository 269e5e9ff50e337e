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
    int32_t status = 0;   // of the read that ended the data
    std::string failure;  // what the top layer names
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

}  // namespace
}  // namespace kord::test
