// Images read back through the embedded-object stream of a real document:
// decode parameters, masks, re-reads and seeks, and a refused decoder.

#include <string>

#include "host/images/images.h"
#include "tests/filters/pdf/graphics/image_fixture.h"
#include "tests/host/io_encoders.h"

namespace image_test {
namespace {

using kord::test::Deflate;

// Rows of 2 RGB pixels with PNG "Sub" predictor bytes.
std::string PredictedRows(const std::string& raw, size_t row) {
    std::string out;
    for (size_t y = 0; y < raw.size() / row; ++y) {
        out += '\x01';
        for (size_t x = 0; x < row; ++x) {
            // The first pixel of a row has no left neighbor and uses 0; later bytes subtract the
            // one 3 back, modulo 256. "ABCDEF" becomes 01 41 42 43 03 03 03.
            const uint8_t left = x >= 3 ? static_cast<uint8_t>(raw[y * row + x - 3]) : 0;
            out += static_cast<char>(static_cast<uint8_t>(raw[y * row + x]) - left);
        }
    }
    return out;
}

std::string ReadData(VwIo* s, uint32_t selector, uint32_t count) {
    std::string out(count, '\0');
    // This variable goes in as the selector and comes back as the byte count. A short read still
    // delivers its bytes; any other failure gives an empty string.
    uint32_t got = selector;
    const int32_t status = s->read(s, out.data(), count, &got);
    out.resize(status == 0 || status == PDF_SPECIAL_SHORT_READ ? got : 0);
    return out;
}

TEST(ImageStream, DecodeParmsMaskRereadAndSeek) {
    const std::string raw = "ABCDEFGHIJKL";  // 2 x 2 RGB
    Doc d("/Im1 Do", "/Im1 5 0 R");
    d.Stream(5,
             "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
             "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 2 /Colors 3 >> "
             "/SMask 6 0 R",
             Deflate(PredictedRows(raw, 6)));
    d.Stream(6,
             "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray "
             "/Filter /AHx",
             "00FF80 7F>");
    kord::DriveOptions o;
    o.no_images = true;
    std::vector<std::string> reads;
    o.between_calls = [&](kord::Document& doc) {
        PdfProc* proc = doc.proc();
        VwDoSpecialFn special = doc.do_special();
        if (proc->res.images.count == 0) return;  // after the section call
        // The second pass asks for the stream again after closing it, so no read position may
        // carry over from the first.
        for (int pass = 0; pass < 2; ++pass) {
            VwIo* s = nullptr;
            special(0, PDF_EMBEDDED_XOBJECT, &s, 0, 0, 0, proc);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->open(reinterpret_cast<VwIo**>(s), VW_OPEN_SPECIAL, nullptr, 1), 0);
            reads.push_back(ReadData(s, PDF_SPECIAL_SELECT_DATA, 5));
            // Seven of the 12 bytes are left here, so asking for 100 must return those seven as a
            // short read.
            reads.push_back(ReadData(s, PDF_SPECIAL_SELECT_DATA, 100));
            // After this seek the pixel data starts again at its first byte.
            EXPECT_EQ(s->seek(s, 20481, 0), 0);
            reads.push_back(ReadData(s, PDF_SPECIAL_SELECT_DATA, 3));
            // The mask is read from its own beginning, although the pixel data has been read just
            // in part.
            reads.push_back(ReadData(s, PDF_SPECIAL_SELECT_MASK, 4));
            s->close(s);
        }
    };
    Driven r = Drive(d.w.Build(), o);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].kind, PDF_IMAGE_MASK_STREAM);
    // The length 4 keeps the mask's leading zero byte from ending the string.
    const std::vector<std::string> once = {"ABCDE", "FGHIJKL", "ABC",
                                           std::string("\x00\xFF\x80\x7F", 4)};
    ASSERT_EQ(reads.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 4), once);
    EXPECT_EQ(std::vector<std::string>(reads.begin() + 4, reads.end()), once) << "a second read";
}

TEST(ImageStream, RefusedDecoderStopsTheDocumentCleanly) {
    // A CMYK JPEG is not handed to the host directly, so the decoder is needed and its refusal
    // becomes the document's error.
    Doc d("/Im1 Do /Im1 Do", "/Im1 5 0 R");
    d.Stream(5,
             "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
             "/Filter /DCTDecode",
             "\xFF\xD8\xFF\xE0 not really a JPEG");
    kord::DriveOptions o;
    o.refuse_dct = true;
    Driven r = Drive(d.w.Build(), o);
    EXPECT_EQ(r.result.bail_out, PDF_ERR_REFUSED_DECODER);
    EXPECT_TRUE(Lines(r, "\"entry\": \"image\"").empty());
    // Puts the default host options back, so that the refusal does not reach later tests.
    kord::ApplyHostOptions(kord::DriveOptions{});
}

}  // namespace
}  // namespace image_test
