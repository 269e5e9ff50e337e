// pdfimport images: files and JSON lines for every kind of image, alpha from
// masks and colour keys, JPEG bytes kept as stored, and the same pixels as
// pdfimages -png where that peer is installed.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/io_encoders.h"
#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using kord::test::Deflate;
using kord::test::PdfWriter;

std::string Pattern(size_t n, int mul) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * mul + i / 7) & 0xFF);
    return s;
}

// A baseline JPEG of w x h pixels whose every row is `row`.
std::string JpegOfRows(int w, int h, int components, J_COLOR_SPACE space, const std::string& row) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = reinterpret_cast<JSAMPROW>(const_cast<char*>(row.data()));
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// A small baseline JFIF JPEG of w x h RGB pixels.
std::string Jpeg(int w, int h) {
    return JpegOfRows(w, h, 3, JCS_RGB, Pattern(w * 3, 5));
}

// A 16 x 16 CMYK JPEG of one colour, written with the Adobe marker and the
// samples inverted, as Adobe applications store CMYK.
std::string InvertedCmykJpeg(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    std::string row;
    for (int x = 0; x < 16; ++x)
        row += std::string{static_cast<char>(255 - c), static_cast<char>(255 - m),
                           static_cast<char>(255 - y), static_cast<char>(255 - k)};
    return JpegOfRows(16, 16, 4, JCS_CMYK, row);
}

struct Img {
    std::string name, dict, data;
};

// One page per image: each page draws its image (and the last one an inline
// image too).
std::string Document(const std::vector<Img>& images) {
    PdfWriter w;
    std::string kids;
    const uint32_t n = static_cast<uint32_t>(images.size());
    for (uint32_t i = 0; i < n; ++i) kids += std::to_string(10 + 3 * i) + " 0 R ";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    w.Stream(3, "/Subtype /Image /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             Pattern(12, 40));  // soft mask
    // A 2 x 1 stencil mask, bits 1 0: the first sample masked out.
    w.Stream(4, "/Subtype /Image /Width 2 /Height 1 /ImageMask true", "\x80");
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t page = 10 + 3 * i;
        std::string content = "q 100 0 0 100 0 0 cm /Im Do Q";
        if (i + 1 == n)
            content +=
                " q 50 0 0 50 0 0 cm BI /W 3 /H 2 /BPC 8 /CS /RGB ID " + Pattern(18, 3) + " EI Q";
        w.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                           std::to_string(page + 1) + " 0 R /Resources << /XObject << /Im " +
                           std::to_string(page + 2) + " 0 R >> >> >>");
        w.Stream(page + 1, "", content);
        w.Stream(page + 2, "/Subtype /Image " + images[i].dict, images[i].data);
    }
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A PNG as RGBA 8-bit; empty when it cannot be read.
std::string Rgba(const std::string& path, png_uint_32* w = nullptr) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return "";
    img.format = PNG_FORMAT_RGBA;
    std::string out(PNG_IMAGE_SIZE(img), '\0');
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) return "";
    if (w) *w = img.width;
    return out;
}

std::string Channel(const std::string& rgba, int c) {
    std::string out;
    for (size_t i = c; i < rgba.size(); i += 4) out += rgba[i];
    return out;
}

std::string Rgb(const std::string& rgba) {
    std::string out;
    for (size_t i = 0; i < rgba.size(); i += 4) out += rgba.substr(i, 3);
    return out;
}

class ImagesCommand : public ::testing::Test {
  protected:
    kord::test::TempDir temp_{"kord_images"};
    const std::string dir_ = temp_.str();
};

TEST_F(ImagesCommand, EveryKindOfImageAgainstThePeer) {
    const std::string jpeg = Jpeg(16, 8);
    std::string palette = "<";
    for (int i = 0; i < 4; ++i)
        palette +=
            "FF0000"
            "00FF00"
            "0000FF"
            "808080";
    palette += ">";
    const std::string b8 = "/BitsPerComponent 8 ";
    const std::vector<Img> images = {
        {"gray", "/Width 5 /Height 3 " + b8 + "/ColorSpace /DeviceGray /Filter /FlateDecode",
         Deflate(Pattern(15, 17))},
        {"rgb", "/Width 4 /Height 3 " + b8 + "/ColorSpace /DeviceRGB", Pattern(36, 7)},
        {"indexed",
         "/Width 6 /Height 2 " + b8 + "/ColorSpace [/Indexed /DeviceRGB 15 " + palette + "]",
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12)},
        {"gray1", "/Width 10 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray",
         std::string("\xA5\x40\x3C\x80", 4)},
        {"gray4", "/Width 3 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray /Decode [1 0]",
         std::string("\x12\x30\x45\x60", 4)},
        {"mask", "/Width 10 /Height 2 /BitsPerComponent 1 /ImageMask true",
         std::string("\xA5\x40\x3C\x80", 4)},
        {"smask", "/Width 4 /Height 3 " + b8 + "/ColorSpace /DeviceRGB /SMask 3 0 R",
         Pattern(36, 11)},
        {"key", "/Width 4 /Height 1 " + b8 + "/ColorSpace /DeviceGray /Mask [10 10]",
         std::string("\x0A\x0B\x0A\x09", 4)},
        {"rgb16", "/Width 2 /Height 2 /BitsPerComponent 16 /ColorSpace /DeviceRGB",
         Pattern(24, 29)},
        {"jpeg", "/Width 16 /Height 8 " + b8 + "/ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg},
    };
    const std::string pdf_path = dir_ + "/doc.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(images);
    const std::string out = dir_ + "/out";
    const std::string lines =
        Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out);

    // One line per image, in page order, and the inline image last.
    std::vector<std::string> json;
    std::istringstream in(lines);
    for (std::string l; std::getline(in, l);) json.push_back(l);
    ASSERT_EQ(json.size(), images.size() + 1) << lines;
    EXPECT_EQ(json[0],
              "{\"file\": \"" + pdf_path +
                  "\", \"page\": 1, \"index\": 0, \"width\": 5, \"height\": 3, "
                  "\"colorspace\": \"gray\", \"bpc\": 8, \"filter\": \"image\", \"path\": \"" +
                  out + "/p1-0.png\"}");
    EXPECT_NE(json[5].find("\"colorspace\": \"mask\", \"bpc\": 1"), std::string::npos) << json[5];
    EXPECT_NE(json[9].find("\"filter\": \"jpeg\", \"path\": \"" + out + "/p10-9.jpg\""),
              std::string::npos)
        << json[9];
    EXPECT_NE(json[10].find("\"page\": 10, \"index\": 10, \"width\": 3, \"height\": 2"),
              std::string::npos);
    EXPECT_EQ(ReadFile(out + "/p10-9.jpg"), jpeg) << "written byte for byte";

    // Alpha: the soft mask's samples, and 0 where the colour key matches.
    EXPECT_EQ(Channel(Rgba(out + "/p7-6.png"), 3), Pattern(12, 40));
    EXPECT_EQ(Channel(Rgba(out + "/p8-7.png"), 3), std::string("\x00\xFF\x00\xFF", 4));
    // Indexed through the palette.
    EXPECT_EQ(Rgb(Rgba(out + "/p3-2.png")).substr(0, 9),
              std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9));
    // 16-bit samples kept at 16 bits.
    const std::string rgb16 = ReadFile(out + "/p9-8.png");
    ASSERT_GT(rgb16.size(), 26u);
    EXPECT_EQ(static_cast<int>(rgb16[24]), 16) << "bit depth in IHDR";

    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("pdfimages"),
                         "pdfimages (poppler-utils) is not installed");
    const std::string peer = dir_ + "/peer";
    Shell("mkdir -p " + peer + " && pdfimages -png " + pdf_path + " " + peer + "/x");
    // pdfimages numbers the soft mask as an image of its own (after the image).
    const std::map<int, int> peer_number = {{0, 0}, {1, 1}, {2, 2}, {3, 3},  {4, 4},
                                            {5, 5}, {6, 6}, {7, 8}, {10, 11}};
    const char* names[] = {"p1-0", "p2-1", "p3-2", "p4-3", "p5-4",  "p6-5",
                           "p7-6", "p8-7", "",     "",     "p10-10"};
    for (const auto& [ours, theirs] : peer_number) {
        SCOPED_TRACE(names[ours]);
        char file[32];
        snprintf(file, sizeof file, "/x-%03d.png", theirs);
        const std::string a = Rgba(out + "/" + names[ours] + ".png");
        const std::string b = Rgba(peer + file);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        std::string expected = Rgb(b);
        // pdfimages writes a stencil mask's bits as they are stored, 1 black;
        // here the painted samples (0) are black, as drawn in a black fill.
        if (ours == 5)
            for (char& c : expected) c = static_cast<char>(~c);
        EXPECT_EQ(Rgb(a), expected);
    }
}

TEST_F(ImagesCommand, ListWritesNothingAndBadImagesAreReported) {
    const std::vector<Img> images = {
        {"bits 3", "/Width 2 /Height 2 /BitsPerComponent 3 /ColorSpace /DeviceGray", "ab"},
        {"huge", "/Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "abc"},
        {"short", "/Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "abc"},
        {"long", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
         Pattern(5000, 3)},
        {"short palette",
         "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB "
         "200 <FF0000>]",
         std::string("\x00\xC7", 2)},
    };
    const std::string pdf_path = dir_ + "/bad.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(images);
    const std::string list = Shell(std::string(KORD_PDFIMPORT) + " images --list " + pdf_path);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6) << list;
    EXPECT_EQ(list.find("\"path\": \""), std::string::npos) << "no path with --list";

    const std::string out = dir_ + "/out";
    const std::string lines =
        Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out + " 2>&1");
    EXPECT_NE(lines.find("image 0: image too large or of an unsupported format"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("image 1: image too large"), std::string::npos) << lines;
    // Short data is padded, long data cut, a palette shorter than hival
    // needs is filled with black.
    EXPECT_EQ(Rgba(out + "/p3-2.png").size(), 4u * 4 * 4);
    EXPECT_EQ(Rgba(out + "/p4-3.png").size(), 4u);
    EXPECT_EQ(Rgb(Rgba(out + "/p5-4.png")), std::string("\xFF\0\0\0\0\0", 6));
}

}  // namespace

namespace {

TEST_F(ImagesCommand, RefusedDecoderLosesOnlyItsImage) {
    const std::string jpeg = Jpeg(8, 8);
    const std::string dict = "/Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode ";
    // The second image, hex around the JPEG, goes through the stream, where
    // the host refuses its DCT layer.
    std::string hex;
    for (unsigned char c : jpeg) {
        char b[3];
        snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    const std::vector<Img> wrapped = {
        {"direct", dict + "/ColorSpace /DeviceRGB", jpeg},
        {"through the stream",
         "/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/AHx /DCTDecode]",
         hex + ">"},
        {"after", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
    };
    const std::string pdf_path = dir_ + "/refuse.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(wrapped);
    const std::string out = dir_ + "/out";
    const std::string lines = Shell(std::string(KORD_PDFIMPORT) + " images --refuse-dct " +
                                    pdf_path + " -o " + out + " 2>&1; echo exit $?");
    EXPECT_EQ(ReadFile(out + "/p1-0.jpg"), jpeg) << lines;
    EXPECT_NE(lines.find("image 1: image could not be read (270)"), std::string::npos) << lines;
    EXPECT_FALSE(Rgba(out + "/p3-2.png").empty()) << "the images after it are written";
    EXPECT_NE(lines.find("exit 0"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ImagesCommand, MaskStreamGivesAlphaZeroWhereItsBitsAreOne) {
    const std::vector<Img> images = {
        {"masked", "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 4 0 R",
         "\x40\xC0"}};
    const std::string pdf_path = dir_ + "/mask.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(images);
    const std::string out = dir_ + "/out";
    Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out);
    const std::string rgba = Rgba(out + "/p1-0.png");
    EXPECT_EQ(Channel(rgba, 3), std::string("\x00\xFF", 2));
    EXPECT_EQ(Channel(rgba, 0), "\x40\xC0") << "the samples kept under the alpha";
}

TEST_F(ImagesCommand, InvertedCmykJpegComesOutInItsColours) {
    // Red (C 0, M 255, Y 255, K 0) and a dark blue, each stored inverted with
    // the Decode array that turns the samples back.
    const std::string dict =
        "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
        "/Filter /DCTDecode /Decode [1 0 1 0 1 0 1 0]";
    const std::vector<Img> images = {{"red", dict, InvertedCmykJpeg(0, 255, 255, 0)},
                                     {"blue", dict, InvertedCmykJpeg(255, 255, 0, 128)}};
    const std::string pdf_path = dir_ + "/cmyk.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(images);
    const std::string out = dir_ + "/out";
    Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out);
    const std::string red = Rgba(out + "/p1-0.png");
    const std::string blue = Rgba(out + "/p2-1.png");
    ASSERT_EQ(red.size(), 16u * 16 * 4);
    ASSERT_EQ(blue.size(), 16u * 16 * 4);
    auto near = [](char got, int want) { return std::abs(static_cast<uint8_t>(got) - want) <= 6; };
    EXPECT_TRUE(near(red[0], 255) && near(red[1], 0) && near(red[2], 0))
        << int(uint8_t(red[0])) << " " << int(uint8_t(red[1])) << " " << int(uint8_t(red[2]));
    EXPECT_TRUE(near(blue[0], 0) && near(blue[1], 0) && near(blue[2], 127))
        << int(uint8_t(blue[0])) << " " << int(uint8_t(blue[1])) << " " << int(uint8_t(blue[2]));
}

}  // namespace
