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

// Builds small PDFs in memory, runs the pdfimport binary on them through a shell, and checks the
// printed lines and the files left in a per-test directory. A test describes its images as Img
// values, and Document (one image per page) or Uses (images shared between pages) turns them into
// PDF bytes, which are saved before the command runs. Pattern and the JPEG helpers supply
// repeatable sample data, so expected pixels can be rebuilt instead of stored. Output PNGs go
// through Rgba and are then split by Channel or Rgb. File names carry the page and a running image
// index, so the order of the images in each list is part of what is checked.
std::string Pattern(size_t n, int mul) {
    std::string s(n, '\0');
    // The sum wraps at 256: with mul 40, byte 6 is 240 and byte 7 is 280 + 1 = 281, stored as 25.
    // The i / 7 term shifts the sequence a little every seven bytes.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * mul + i / 7) & 0xFF);
    return s;
}

// A baseline JPEG of w x h pixels whose every row is `row`.
std::string JpegOfRows(int w, int h, int components, J_COLOR_SPACE space, const std::string& row,
                       bool adobe_marker = true) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so no return codes are
    // checked below.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0 the library allocates the buffer itself and enlarges it as
    // needed. The caller owns it afterwards, hence the free() at the end.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    // The defaults are derived from in_color_space, so that field must be set first. They also
    // decide whether an Adobe marker is written, so the override below would be lost if it came
    // before this call.
    jpeg_set_defaults(&c);
    if (!adobe_marker) c.write_Adobe_marker = FALSE;
    jpeg_start_compress(&c, TRUE);
    // Exactly h rows must be written, or jpeg_finish_compress fails. `row` must hold at least w *
    // components bytes, since the library reads that many without knowing the string's length.
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = reinterpret_cast<JSAMPROW>(const_cast<char*>(row.data()));
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // out and size are final only after jpeg_finish_compress has flushed the last bytes, so the
    // copy is taken after it and before the buffer is freed.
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
std::string InvertedCmykJpeg(uint8_t c, uint8_t m, uint8_t y, uint8_t k, bool adobe_marker = true) {
    // One row is 16 * 4 = 64 bytes. Red, given as 0, 255, 255, 0, is stored as 255, 0, 0, 255 in
    // each pixel.
    std::string row;
    for (int x = 0; x < 16; ++x)
        row += std::string{static_cast<char>(255 - c), static_cast<char>(255 - m),
                           static_cast<char>(255 - y), static_cast<char>(255 - k)};
    return JpegOfRows(16, 16, 4, JCS_CMYK, row, adobe_marker);
}

// dict holds the image dictionary's entries after /Subtype /Image, and data the stream bytes
// already encoded for whatever /Filter dict names. Uses makes name the PDF resource name, so there
// it must be a single word; Document ignores it and it only labels the entry.
struct Img {
    std::string name, dict, data;
};

// One page per image: each page draws its image (and the last one an inline
// image too).
std::string Document(const std::vector<Img>& images) {
    // Objects 1 to 4 are the catalog, the page tree and two masks. Image i then takes three
    // numbers: page 10 + 3i, content 11 + 3i, image 12 + 3i, so image 2 uses 16, 17 and 18. A new
    // shared object must stay below 10.
    PdfWriter w;
    std::string kids;
    const uint32_t n = static_cast<uint32_t>(images.size());
    for (uint32_t i = 0; i < n; ++i) kids += std::to_string(10 + 3 * i) + " 0 R ";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    // An image opts in with /SMask 3 0 R. The mask has 4 x 3 samples, so an image of that size
    // gets these 12 bytes as its alpha one for one.
    w.Stream(3, "/Subtype /Image /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             Pattern(12, 40));  // soft mask
    // A 2 x 1 stencil mask, bits 1 0: the first sample masked out.
    w.Stream(4, "/Subtype /Image /Width 2 /Height 1 /ImageMask true", "\x80");
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t page = 10 + 3 * i;
        std::string content = "q 100 0 0 100 0 0 cm /Im Do Q";
        // The inline image needs 3 * 2 * 3 = 18 data bytes. The largest byte of this pattern is 17
        // * 3 + 2 = 53, below the letter E (69), so the data cannot contain an EI that would end
        // the image early.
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

// Returns standard output alone, and an empty string when the command cannot be started. The exit
// status is dropped, so a test that needs error messages or the status adds 2>&1 or an echo of $?
// to the command.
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

// A file that cannot be opened reads as an empty string, so tests check for content or size before
// indexing into the result.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A PNG as RGBA 8-bit; empty when it cannot be read.
std::string Rgba(const std::string& path, png_uint_32* w = nullptr) {
    // libpng's simplified interface requires the version to be set before the first call. The
    // format is chosen between the two read calls, and PNG_IMAGE_SIZE depends on it: 4 bytes a
    // pixel, so a 4 x 3 image gives 48 bytes. Gray, palette and 16-bit files are all converted to
    // this one layout, which lets tests compare them alike.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return "";
    img.format = PNG_FORMAT_RGBA;
    std::string out(PNG_IMAGE_SIZE(img), '\0');
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) return "";
    if (w) *w = img.width;
    return out;
}

// c is the offset in each 4-byte pixel: 0 to 2 for the colours, 3 for alpha.
std::string Channel(const std::string& rgba, int c) {
    std::string out;
    for (size_t i = c; i < rgba.size(); i += 4) out += rgba[i];
    return out;
}

// Drops every fourth byte, so 48 bytes of RGBA become 36 that can be compared directly with the
// RGB samples put into the PDF.
std::string Rgb(const std::string& rgba) {
    std::string out;
    for (size_t i = 0; i < rgba.size(); i += 4) out += rgba.substr(i, 3);
    return out;
}

class ImagesCommand : public ::testing::Test {
  protected:
    // temp_ must stay declared before dir_, because members are initialised in order of
    // declaration and dir_ reads temp_. GoogleTest makes a new fixture for each test, so tests can
    // reuse names such as out.
    kord::test::TempDir temp_{"kord_images"};
    const std::string dir_ = temp_.str();
};

TEST_F(ImagesCommand, EveryKindOfImageAgainstThePeer) {
    const std::string jpeg = Jpeg(16, 8);
    // Four colours repeated four times give the 16 entries that hival 15 in the indexed image asks
    // for.
    std::string palette = "<";
    for (int i = 0; i < 4; ++i)
        palette +=
            "FF0000"
            "00FF00"
            "0000FF"
            "808080";
    palette += ">";
    const std::string b8 = "/BitsPerComponent 8 ";
    // The position in this list sets the page (i + 1) and the index (i), and with them names such
    // as p7-6.png, the json[...] lookups and the peer's numbering below. Inserting an entry
    // anywhere shifts them all. Rows start on a byte boundary: 10 one-bit samples take 2 bytes, as
    // do 3 four-bit ones. Data containing zero bytes is given an explicit length, since a plain
    // literal would stop at the first zero.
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
    // An assertion that stops the test, because the fixed subscripts up to json[10] below rely on
    // all 11 lines being there.
    ASSERT_EQ(json.size(), images.size() + 1) << lines;
    EXPECT_EQ(json[0],
              "{\"page\": 1, \"index\": 0, \"width\": 5, \"height\": 3, \"colorspace\": "
              "\"gray\", \"bpc\": 8, \"filter\": \"image\", \"file\": \"" +
                  out + "/p1-0.png\"}");
    EXPECT_NE(json[5].find("\"colorspace\": \"mask\", \"bpc\": 1"), std::string::npos) << json[5];
    EXPECT_NE(json[9].find("\"filter\": \"jpeg\", \"file\": \"" + out + "/p10-9.jpg\""),
              std::string::npos)
        << json[9];
    // The index runs on through the document instead of restarting on each page: the last page
    // holds image 9 and then the inline image as 10.
    EXPECT_NE(json[10].find("\"page\": 10, \"index\": 10, \"width\": 3, \"height\": 2"),
              std::string::npos);
    EXPECT_EQ(ReadFile(out + "/p10-9.jpg"), jpeg) << "written byte for byte";

    // Alpha: the soft mask's samples, and 0 where the colour key matches.
    EXPECT_EQ(Channel(Rgba(out + "/p7-6.png"), 3), Pattern(12, 40));
    // The key range [10 10] matches only the value 10, so samples 0A 0B 0A 09 give alpha 0, 255,
    // 0, 255.
    EXPECT_EQ(Channel(Rgba(out + "/p8-7.png"), 3), std::string("\x00\xFF\x00\xFF", 4));
    // Indexed through the palette.
    EXPECT_EQ(Rgb(Rgba(out + "/p3-2.png")).substr(0, 9),
              std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9));
    // 16-bit samples kept at 16 bits.
    const std::string rgb16 = ReadFile(out + "/p9-8.png");
    // The bit depth follows the 8-byte signature, the chunk's length and type (4 + 4) and the
    // width and height (4 + 4), which puts it at byte 24. The raw file is read because Rgba would
    // reduce the samples to 8 bits.
    ASSERT_GT(rgb16.size(), 26u);
    EXPECT_EQ(static_cast<int>(rgb16[24]), 16) << "bit depth in IHDR";

    // The checks above need no outside tool and have already run; only the comparison below
    // depends on the peer.
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("pdfimages"),
                         "pdfimages (poppler-utils) is not installed");
    const std::string peer = dir_ + "/peer";
    Shell("mkdir -p " + peer + " && pdfimages -png " + pdf_path + " " + peer + "/x");
    // pdfimages numbers the soft mask as an image of its own (after the image).
    const std::map<int, int> peer_number = {{0, 0}, {1, 1}, {2, 2}, {3, 3},  {4, 4},
                                            {5, 5}, {6, 6}, {7, 8}, {10, 11}};
    // Indexed by our image number. The empty names belong to 8 (16-bit) and 9 (JPEG), which
    // peer_number leaves out, so they are never used to build a path. From image 7 on the peer's
    // number is one higher because of the separate soft mask.
    const char* names[] = {"p1-0", "p2-1", "p3-2", "p4-3", "p5-4",  "p6-5",
                           "p7-6", "p8-7", "",     "",     "p10-10"};
    for (const auto& [ours, theirs] : peer_number) {
        SCOPED_TRACE(names[ours]);
        char file[32];
        snprintf(file, sizeof file, "/x-%03d.png", theirs);
        const std::string a = Rgba(out + "/" + names[ours] + ".png");
        const std::string b = Rgba(peer + file);
        // Rgba returns an empty string for an unreadable file, so without these two checks a pair
        // of missing files would compare as equal.
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        std::string expected = Rgb(b);
        // pdfimages writes a stencil mask's bits as they are stored, 1 black;
        // here the painted samples (0) are black, as drawn in a black fill.
        if (ours == 5)
            for (char& c : expected) c = static_cast<char>(~c);
        // Alpha is left out because the peer writes the soft mask as a separate image, so only the
        // colours can be expected to agree.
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
    // Five images and the inline one: listing gives a line even to those that cannot be extracted.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6) << list;
    EXPECT_EQ(list.find("\"file\": \""), std::string::npos) << "no file with --list";

    const std::string out = dir_ + "/out";
    // 2>&1 puts the error messages in the same string as the output lines, so both can be
    // searched.
    const std::string lines =
        Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out + " 2>&1");
    EXPECT_NE(lines.find("image 0: image too large or of an unsupported format"), std::string::npos)
        << lines;
    // At 3 bytes a pixel the declared size comes to 30,000,000,000 bytes, while the stream holds
    // 3.
    EXPECT_NE(lines.find("image 1: image too large"), std::string::npos) << lines;
    // Short data is padded, long data cut, a palette shorter than hival
    // needs is filled with black.
    EXPECT_EQ(Rgba(out + "/p3-2.png").size(), 4u * 4 * 4);
    EXPECT_EQ(Rgba(out + "/p4-3.png").size(), 4u);
    // Sample 0 is the one palette entry given, red. Sample 0xC7 is 199, within hival 200 but past
    // the supplied data, so it comes out black.
    EXPECT_EQ(Rgb(Rgba(out + "/p5-4.png")), std::string("\xFF\0\0\0\0\0", 6));
}

}  // namespace

namespace {

// Checks that one failed image neither stops the run nor changes the exit status. The first JPEG
// is copied out as stored, so refusing the decoder does not affect it; the second has to be
// decoded and fails.
TEST_F(ImagesCommand, RefusedDecoderLosesOnlyItsImage) {
    const std::string jpeg = Jpeg(8, 8);
    const std::string dict = "/Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode ";
    // The second image, hex around the JPEG with a Decode array that inverts
    // it, is decoded through the stream, where the host refuses its DCT layer.
    std::string hex;
    // The loop variable is unsigned so that %02X prints two digits; a negative char would be
    // widened and overflow the three-byte buffer's room for two digits and the terminator. The >
    // added later marks the end of the hex data.
    for (unsigned char c : jpeg) {
        char b[3];
        snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    const std::vector<Img> wrapped = {
        {"direct", dict + "/ColorSpace /DeviceRGB", jpeg},
        {"through the stream",
         "/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/AHx /DCTDecode] "
         "/Decode [1 0 1 0 1 0]",
         hex + ">"},
        {"after", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"},
    };
    const std::string pdf_path = dir_ + "/refuse.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(wrapped);
    const std::string out = dir_ + "/out";
    // Shell drops the exit status, so the command prints it as text for the last check to find.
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
    // The stencil's bits are 1 0, and a 1 masks the sample out, giving alpha 0 and then 255. The
    // length is explicit because the expected string begins with a zero byte.
    EXPECT_EQ(Channel(rgba, 3), std::string("\x00\xFF", 2));
    EXPECT_EQ(Channel(rgba, 0), "\x40\xC0") << "the samples kept under the alpha";
}

TEST_F(ImagesCommand, InvertedCmykJpegComesOutInItsColours) {
    // Red (C 0, M 255, Y 255, K 0) and a dark blue, each stored inverted with
    // the Decode array that turns the samples back; without the Adobe marker
    // a viewer would not invert them, so they are decoded.
    const std::string dict =
        "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
        "/Filter /DCTDecode /Decode [1 0 1 0 1 0 1 0]";
    const std::vector<Img> images = {{"red", dict, InvertedCmykJpeg(0, 255, 255, 0, false)},
                                     {"blue", dict, InvertedCmykJpeg(255, 255, 0, 128, false)}};
    const std::string pdf_path = dir_ + "/cmyk.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Document(images);
    const std::string out = dir_ + "/out";
    Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out);
    const std::string red = Rgba(out + "/p1-0.png");
    const std::string blue = Rgba(out + "/p2-1.png");
    // The size is checked first because the pixel checks below index into the strings, which are
    // empty if a file could not be read.
    ASSERT_EQ(red.size(), 16u * 16 * 4);
    ASSERT_EQ(blue.size(), 16u * 16 * 4);
    // JPEG is lossy, so a difference of up to 6 is accepted. The cast to uint8_t matters where
    // char is signed: 255 would otherwise read as -1.
    auto near = [](char got, int want) { return std::abs(static_cast<uint8_t>(got) - want) <= 6; };
    EXPECT_TRUE(near(red[0], 255) && near(red[1], 0) && near(red[2], 0))
        << int(uint8_t(red[0])) << " " << int(uint8_t(red[1])) << " " << int(uint8_t(red[2]));
    // With C and M at 255, red and green are 0. Y is 0 and K is 128, which leaves 255 - 128 = 127
    // for blue.
    EXPECT_TRUE(near(blue[0], 0) && near(blue[1], 0) && near(blue[2], 127))
        << int(uint8_t(blue[0])) << " " << int(uint8_t(blue[1])) << " " << int(uint8_t(blue[2]));
}

}  // namespace

namespace {

// Pages drawing the given images by resource name: page i draws each name of
// draws[i] once; image objects are 5, 6, ...
std::string Uses(const std::vector<Img>& images, const std::vector<std::string>& draws) {
    // Images are numbered from 5 and pages from 100 in steps of two, page p using 100 + 2p and its
    // content 101 + 2p. The ranges stay apart for up to 95 images.
    PdfWriter w;
    std::string kids, xobjects;
    for (size_t i = 0; i < images.size(); ++i)
        xobjects += "/" + images[i].name + " " + std::to_string(5 + i) + " 0 R ";
    for (size_t p = 0; p < draws.size(); ++p) kids += std::to_string(100 + 2 * p) + " 0 R ";
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The resources sit on the page tree node and are inherited, so a name means the same image
    // object on every page. That is what makes repeated uses of one object possible.
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(draws.size()) +
                    " /Resources << /XObject << " + xobjects + ">> >> >>");
    for (size_t i = 0; i < images.size(); ++i)
        w.Stream(static_cast<uint32_t>(5 + i), "/Subtype /Image " + images[i].dict, images[i].data);
    for (size_t p = 0; p < draws.size(); ++p) {
        const uint32_t page = static_cast<uint32_t>(100 + 2 * p);
        std::string content;
        std::istringstream names(draws[p]);
        // Names are split at white space, and a repeated name produces another Do: "A J A" draws A
        // twice.
        for (std::string n; names >> n;) content += "q 20 0 0 20 10 10 cm /" + n + " Do Q ";
        w.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " +
                           std::to_string(page + 1) + " 0 R >>");
        w.Stream(page + 1, "", content);
    }
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// ls sorts by name, and callers compare the whole list, so an unexpected extra file fails the test
// as well as a missing one.
std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> out;
    std::istringstream in(Shell("ls " + dir));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(ImagesCommand, EachImageIsWrittenOnceAndLinkedFromEveryUse) {
    const std::string rgb = "/Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB";
    // B holds A's samples in an object of its own: an image of its own.
    const std::vector<Img> images = {{"A", rgb, Pattern(36, 7)},
                                     {"B", rgb, Pattern(36, 7)},
                                     {"J", rgb + " /Filter /DCTDecode", Jpeg(16, 8)}};
    const std::string pdf_path = dir_ + "/uses.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Uses(images, {"A J A", "B A J"});
    const std::string out = dir_ + "/out";
    const std::vector<std::string> lines =
        Lines(Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out));
    ASSERT_EQ(lines.size(), 6u);
    // The index counts uses, not files: A J A are 0, 1, 2 and B A J are 3, 4, 5. Each use links
    // the name made at the first use of its object, so uses 2 and 4 give p1-0.png, while B, first
    // met as use 3, gives p2-3.png.
    const char* linked[] = {"p1-0.png", "p1-1.jpg", "p1-0.png", "p2-3.png", "p1-0.png", "p1-1.jpg"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("\"file\": \"" + out + "/" + linked[i] + "\""), std::string::npos)
            << lines[i];
    EXPECT_EQ(Files(out), (std::vector<std::string>{"p1-0.png", "p1-1.jpg", "p2-3.png"}));
    EXPECT_EQ(Rgb(Rgba(out + "/p1-0.png")), Pattern(36, 7));

    // --list still lists every use.
    EXPECT_EQ(Lines(Shell(std::string(KORD_PDFIMPORT) + " images --list " + pdf_path)).size(), 6u);

    // The SVG pages link the files of the first uses, and no other is written.
    const std::string svg = dir_ + "/svg";
    Shell(std::string(KORD_PDFIMPORT) + " svg " + pdf_path + " -o " + svg);
    EXPECT_EQ(Files(svg),
              (std::vector<std::string>{"p1-0.png", "p1-1.jpg", "p1.svg", "p2-3.png", "p2.svg"}));
    const std::string page2 = ReadFile(svg + "/p2.svg");
    EXPECT_NE(page2.find("href=\"p2-3.png\""), std::string::npos) << page2;
    EXPECT_NE(page2.find("href=\"p1-0.png\""), std::string::npos) << page2;
    EXPECT_NE(page2.find("href=\"p1-1.jpg\""), std::string::npos) << page2;
    // A is use 4 on the second page, so a name starting with p2-4 would mean it had been written
    // again.
    EXPECT_EQ(page2.find("href=\"p2-4"), std::string::npos) << page2;
}

// The stored bytes may be kept only if a viewer opening the file alone would show what the page
// shows. I, J and K meet that. L inverts RGB and N inverts only the second CMYK component, which
// the JPEG itself does not express, and M needs alpha from its colour key, which JPEG cannot hold,
// so these three become PNGs.
TEST_F(ImagesCommand, StoredJpegIsKeptWhereAViewerShowsItAsThePageDoes) {
    const std::string jpeg = Jpeg(16, 8);
    std::string hex;
    for (unsigned char c : jpeg) {
        char b[3];
        snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    const std::string rgb = "/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    const std::string cmyk =
        "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode ";
    const std::string adobe = InvertedCmykJpeg(0, 255, 255, 0);
    // An empty bytes means a PNG is expected, and then only the file name is checked.
    struct Case {
        Img image;
        std::string file;  // the file written, and the bytes it holds when a JPEG
        std::string bytes;
    } cases[] = {
        // Through the stream (a JPEG with one filter alone the filter
        // delivers as stored).
        {{"I", rgb + "/Filter [/AHx /DCTDecode]", hex + ">"}, "p1-0.jpg", jpeg},
        {{"J", cmyk + "/Decode [1 0 1 0 1 0 1 0]", adobe}, "p1-1.jpg", adobe},
        {{"K", cmyk, adobe}, "p1-2.jpg", adobe},
        {{"L", rgb + "/Filter [/AHx /DCTDecode] /Decode [1 0 1 0 1 0]", hex + ">"}, "p1-3.png", ""},
        {{"M", rgb + "/Filter [/AHx /DCTDecode] /Mask [0 10 0 10 0 10]", hex + ">"},
         "p1-4.png",
         ""},
        {{"N", cmyk + "/Decode [0 1 1 0 0 1 0 1]", adobe}, "p1-5.png", ""},
    };
    std::vector<Img> images;
    std::string draws;
    // All cases are drawn on one page in list order, so a case's position is the index in its file
    // name, p1-0 to p1-5.
    for (const Case& c : cases) {
        images.push_back(c.image);
        draws += c.image.name + " ";
    }
    const std::string pdf_path = dir_ + "/stored.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Uses(images, {draws});
    const std::string out = dir_ + "/out";
    const std::string lines =
        Shell(std::string(KORD_PDFIMPORT) + " images " + pdf_path + " -o " + out + " 2>&1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.name);
        EXPECT_NE(lines.find(out + "/" + c.file), std::string::npos) << lines;
        if (!c.bytes.empty()) {
            EXPECT_EQ(ReadFile(out + "/" + c.file), c.bytes);
        }
    }
}

TEST_F(ImagesCommand, PngLevelTradesSpeedForSize) {
    // Smooth samples that deflate compresses better with more effort.
    std::string samples;
    // i / 3 is the pixel number, its remainder by 256 the column, and i / 768 the row, so all
    // three channels hold column XOR row. Column 5 of row 3 starts at i = 2319: 773 % 256 = 5, and
    // 5 ^ 3 = 6.
    for (int i = 0; i < 256 * 256 * 3; ++i) samples += static_cast<char>((i / 3) % 256 ^ (i / 768));
    const std::vector<Img> images = {
        {"A", "/Width 256 /Height 256 /BitsPerComponent 8 /ColorSpace /DeviceRGB", samples}};
    const std::string pdf_path = dir_ + "/level.pdf";
    std::ofstream(pdf_path, std::ios::binary) << Uses(images, {"A"});
    const std::string fast = dir_ + "/fast", small = dir_ + "/small";
    const std::string cmd = std::string(KORD_PDFIMPORT) + " images " + pdf_path;
    Shell(cmd + " -o " + fast);
    Shell(cmd + " --png-level 9 -o " + small);
    const std::string a = ReadFile(fast + "/p1-0.png"), b = ReadFile(small + "/p1-0.png");
    ASSERT_FALSE(a.empty());
    // A smaller file alone could also mean lost data, so the next check requires identical pixels
    // from both levels.
    EXPECT_LT(b.size(), a.size());
    EXPECT_EQ(Rgba(fast + "/p1-0.png"), Rgba(small + "/p1-0.png"));
    // One value just above the accepted 9, one negative and one that is not a number must each
    // bring up the usage text.
    for (const char* bad : {"10", "-1", "x"})
        EXPECT_NE(Shell(cmd + " --png-level " + bad + " -o " + fast + " 2>&1").find("usage"),
                  std::string::npos)
            << bad;
}

}  // namespace
