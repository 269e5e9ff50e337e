// DCT decoder: JPEGs made by libjpeg's compressor must decode to exactly the
// samples libjpeg's own decompressor gives; damaged data ends cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "host/io/codec.h"
#include "tests/host/codec_fixtures/byte_sources.h"

namespace {

using kord::test::DecodeAll;
using kord::test::VectorSource;

struct JpegShape {
    int width;
    int height;
    int components;        // 1, 3 or 4
    J_COLOR_SPACE input;   // colour space of the samples handed in
    J_COLOR_SPACE stored;  // colour space written to the file
    bool progressive = false;
    bool restart_markers = false;
};

// A smooth pattern with some noise, so that every block carries detail.
std::vector<uint8_t> MakeSamples(const JpegShape& shape) {
    std::vector<uint8_t> samples(static_cast<size_t>(shape.width) * shape.height *
                                 shape.components);
    std::mt19937 rng(42);
    size_t i = 0;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            for (int c = 0; c < shape.components; ++c) {
                int v = (x * (3 + c) + y * (5 - c)) * 2 + static_cast<int>(rng() % 24);
                samples[i++] = static_cast<uint8_t>(v);
            }
        }
    }
    return samples;
}

std::vector<uint8_t> Compress(const JpegShape& shape) {
    std::vector<uint8_t> samples = MakeSamples(shape);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(shape.width);
    cinfo.image_height = static_cast<JDIMENSION>(shape.height);
    cinfo.input_components = shape.components;
    cinfo.in_color_space = shape.input;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, shape.stored);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (shape.progressive) jpeg_simple_progression(&cinfo);
    if (shape.restart_markers) cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = static_cast<size_t>(shape.width) * shape.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = samples.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// libjpeg's own decoding; `forced` overrides the stored colour space.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE forced = JCS_UNKNOWN,
                               J_COLOR_SPACE out = JCS_UNKNOWN) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (forced != JCS_UNKNOWN) {
        cinfo.jpeg_color_space = forced;
        cinfo.out_color_space = out;
    }
    jpeg_start_decompress(&cinfo);
    size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    std::vector<uint8_t> pixels(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& jpeg, uint32_t w0 = 0, uint32_t w1 = 0,
                            size_t chunk = 1 << 20, size_t cap = 4096) {
    VectorSource source(jpeg, chunk);
    auto decoder = kord::io::MakeDctDecoder(&source, w0, w1, 0);
    if (!decoder) return {};
    return DecodeAll(*decoder, cap);
}

struct DecodeCase {
    const char* name;
    JpegShape shape;
    bool has_transform;    // w0 == 1
    uint32_t transform;    // w1
    J_COLOR_SPACE forced;  // how libjpeg must read it to match
    J_COLOR_SPACE out;
};

const DecodeCase kCases[] = {
    {"gray", {37, 23, 1, JCS_GRAYSCALE, JCS_GRAYSCALE}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"JFIF YCbCr", {37, 23, 3, JCS_RGB, JCS_YCbCr}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"Adobe RGB", {37, 23, 3, JCS_RGB, JCS_RGB}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"Adobe CMYK", {37, 23, 4, JCS_CMYK, JCS_CMYK}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"Adobe YCCK", {37, 23, 4, JCS_CMYK, JCS_YCCK}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"progressive", {61, 45, 3, JCS_RGB, JCS_YCbCr, true}, false, 0, JCS_UNKNOWN, JCS_UNKNOWN},
    {"restart markers",
     {61, 45, 3, JCS_RGB, JCS_YCbCr, false, true},
     false,
     0,
     JCS_UNKNOWN,
     JCS_UNKNOWN},
    // ColorTransform 0: no transform, whatever the markers say.
    {"YCbCr read with ColorTransform 0",
     {37, 23, 3, JCS_RGB, JCS_YCbCr},
     true,
     0,
     JCS_RGB,
     JCS_RGB},
    {"YCCK read with ColorTransform 0",
     {37, 23, 4, JCS_CMYK, JCS_YCCK},
     true,
     0,
     JCS_CMYK,
     JCS_CMYK},
    // ColorTransform 1: YCbCr to RGB even when the Adobe marker says RGB.
    {"RGB read with ColorTransform 1", {37, 23, 3, JCS_RGB, JCS_RGB}, true, 1, JCS_YCbCr, JCS_RGB},
    // A transform on gray data changes nothing.
    {"gray with ColorTransform 1",
     {37, 23, 1, JCS_GRAYSCALE, JCS_GRAYSCALE},
     true,
     1,
     JCS_UNKNOWN,
     JCS_UNKNOWN},
};

TEST(DctCodec, DecodesLikeLibjpeg) {
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> jpeg = Compress(c.shape);
        std::vector<uint8_t> expected = Reference(jpeg, c.forced, c.out);
        ASSERT_EQ(expected.size(),
                  static_cast<size_t>(c.shape.width) * c.shape.height * c.shape.components);
        uint32_t w0 = c.has_transform ? 1 : 0;
        EXPECT_EQ(Decode(jpeg, w0, c.transform), expected);
        // Odd-sized reads from and into the decoder.
        EXPECT_EQ(Decode(jpeg, w0, c.transform, 13, 7), expected);
    }
}

TEST(DctCodec, ColorTransformOnlyWhenFlagged) {
    // w1 without w0 == 1 is not a ColorTransform value.
    std::vector<uint8_t> jpeg = Compress({37, 23, 3, JCS_RGB, JCS_YCbCr});
    EXPECT_EQ(Decode(jpeg, 0, 0), Reference(jpeg));
    EXPECT_NE(Decode(jpeg, 1, 0), Reference(jpeg));
}

TEST(DctCodec, TruncatedBaselineDeliversTheRowsBeforeTheCut) {
    JpegShape shape{64, 64, 3, JCS_RGB, JCS_YCbCr};
    std::vector<uint8_t> jpeg = Compress(shape);
    std::vector<uint8_t> full = Reference(jpeg);
    size_t stride = 64 * 3;
    for (size_t keep : {jpeg.size() * 6 / 10, jpeg.size() - 40}) {
        SCOPED_TRACE(keep);
        std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(keep));
        std::vector<uint8_t> got = Decode(cut);
        EXPECT_GT(got.size(), 0u);
        EXPECT_LT(got.size(), full.size());
        EXPECT_EQ(got.size() % stride, 0u);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()));
    }
}

TEST(DctCodec, MissingEndMarkerStillDeliversEveryRow) {
    std::vector<uint8_t> jpeg = Compress({40, 24, 1, JCS_GRAYSCALE, JCS_GRAYSCALE});
    std::vector<uint8_t> expected = Reference(jpeg);
    ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    jpeg.resize(jpeg.size() - 2);  // drop EOI
    EXPECT_EQ(Decode(jpeg), expected);
}

// The decoder pulls the encoded data as libjpeg asks for it: eight megabytes
// after the end of a single-scan image (as a layer below may make of a few
// bytes) are not read. A multi-scan image is read whole before its first
// row; the trailing bytes do not change it.
TEST(DctCodec, ReadsOnlyAsFarAsASingleScanImageGoes) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        std::vector<uint8_t> jpeg = Compress({48, 32, 3, JCS_RGB, JCS_YCbCr, progressive});
        std::vector<uint8_t> expected = Reference(jpeg);
        jpeg.resize(jpeg.size() + (8u << 20), 0);
        VectorSource source(jpeg, 4096);
        auto decoder = kord::io::MakeDctDecoder(&source, 0, 0, 0);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(DecodeAll(*decoder), expected);
        if (!progressive) {
            EXPECT_LT(source.consumed(), 1u << 20);
        }
    }
}

// A multi-scan image is weighed against its data before libjpeg sets memory
// aside for its blocks, and its scans' work is bounded by the data: a few
// hundred bytes claiming 16000 x 16000 pixels fail at once; claiming
// 3000 x 3000, within what one scan may cover, they fail in the second of
// their scans (each of which ends at once and leaves the image blank).
TEST(DctCodec, MultiScanImageFarLargerThanItsDataFails) {
    for (uint16_t side : {16000, 3000}) {
        SCOPED_TRACE(side);
        std::vector<uint8_t> jpeg = Compress({8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true});
        for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
                for (size_t k : {i + 5, i + 7}) {
                    jpeg[k] = static_cast<uint8_t>(side >> 8);
                    jpeg[k + 1] = static_cast<uint8_t>(side);
                }
                break;
            }
        }
        VectorSource source(jpeg);
        auto decoder = kord::io::MakeDctDecoder(&source, 0, 0, 0);
        ASSERT_NE(decoder, nullptr);
        EXPECT_TRUE(DecodeAll(*decoder).empty());
        const std::string name = std::to_string(side) + " x " + std::to_string(side);
        EXPECT_EQ(decoder->failure().find("the scans of a " + name + " JPEG have "), 0u)
            << decoder->failure();
    }
}

TEST(DctCodec, DamagedOrForeignDataEndsWithoutFaults) {
    std::vector<uint8_t> jpeg = Compress({48, 32, 3, JCS_RGB, JCS_YCbCr});
    std::vector<uint8_t> progressive = Compress({48, 32, 3, JCS_RGB, JCS_YCbCr, true});

    EXPECT_TRUE(Decode({}).empty());
    EXPECT_TRUE(Decode({0xFF, 0xD8}).empty());                    // SOI only
    EXPECT_TRUE(Decode({'%', 'P', 'D', 'F', '-', '1'}).empty());  // not a JPEG
    // Header cut short: nothing to decode.
    EXPECT_TRUE(Decode(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100)).empty());

    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = round % 2 ? progressive : jpeg;
        if (round % 3 == 0) {
            damaged.resize(rng() % damaged.size());
        }
        for (int hits = 0; hits < 1 + round % 4; ++hits) {
            damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
        }
        Decode(damaged);  // ends, whatever it delivers
    }
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> noise(rng() % 2000);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        if (noise.size() > 2) {
            noise[0] = 0xFF;
            noise[1] = 0xD8;
        }
        Decode(noise);
    }
}

}  // namespace
