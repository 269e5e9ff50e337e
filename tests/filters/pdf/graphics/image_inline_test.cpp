// Inline images: the dictionary and its abbreviations, the search for EI in
// chunks, the data read back through the embedded-object stream, and the
// image list across a host restore.
#include <string>

#include "tests/filters/pdf/graphics/image_fixture.h"
#include "tests/support/sha256.h"

namespace image_test {
namespace {

std::string Bytes(size_t n, char from = 'a') {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(from + i % 20);
    return s;
}

// The content's bytes read back for image `index`, from the trace's image line.
std::string ImageLine(const Driven& r, int index) {
    for (const std::string& l : Lines(r, "\"entry\": \"image\""))
        if (l.find("\"index\": " + std::to_string(index) + ",") != std::string::npos) return l;
    return "";
}

TEST(InlineImage, OffsetLengthAndWhatFollows) {
    const std::string head = "q BI /W 4 /H 4 /BPC 8 /CS /G ID ";
    const std::string content = head + Bytes(16) + "\nEI Q /Im1 Do";
    Doc d(content, "/Im1 5 0 R");
    d.Stream(5, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "x");
    Driven r = Drive(d.w.Build());
    ASSERT_EQ(r.records.size(), 2u) << "reading went on after EI";
    const ImageRecord& rec = r.records[0];
    EXPECT_EQ(rec.data.data_offset, head.size());
    EXPECT_EQ(rec.data.length, 17u) << "the data and the line feed";
    EXPECT_EQ(rec.kind, 16);
    EXPECT_EQ(rec.width, 4u);
    EXPECT_EQ(rec.cs.type, 0x102u);
    EXPECT_EQ(rec.components, 1);
    EXPECT_EQ(rec.d.inl.content.length, content.size()) << "the holding content stream";
    EXPECT_NE(ImageLine(r, 0).find("\"bytes\": 17,"), std::string::npos);
}

TEST(InlineImage, EndFoundAcrossChunkBoundaries) {
    const std::string head = "BI /W 1 /H 1 /BPC 8 /CS /G ID ";
    // "EI" at every offset around the first 512-byte chunk's end.
    for (size_t data = 505; data <= 515; ++data) {
        SCOPED_TRACE(data);
        Doc d(head + Bytes(data, 'a') + " EI BI /W 1 /H 1 /BPC 8 /CS /G ID z EI");
        Driven r = Drive(d.w.Build(), NoImages());
        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(r.records[0].data.length, data + 1);
        EXPECT_EQ(r.records[1].data.length, 2u);
    }
    // EI ending the stream after white space.
    Doc end(head + "abc EI");
    Driven r = Drive(end.w.Build(), NoImages());
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].data.length, 4u);
}

TEST(InlineImage, EIFollowedByOtherBytesIsData) {
    // "EI" then a byte that is not white space, in a chunk and across the
    // first chunk's end; only the "EI" after the line feed ends the data.
    const std::string head = "BI /W 4 /H 4 /BPC 8 /CS /G ID ";
    const std::string in_chunk("abEIxEI\0EI/EIEI", 16);
    const std::string across = Bytes(510) + "EIx" + Bytes(4) + std::string("EI\0", 3);
    for (const std::string& data : {in_chunk, across}) {
        SCOPED_TRACE(data.size());
        Doc d(head + data + "\nEI Q");
        Driven r = Drive(d.w.Build());
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].data.length, data.size() + 1);
        EXPECT_NE(ImageLine(r, 0).find("\"bytes\": " + std::to_string(data.size() + 1) +
                                       ", \"sha256\": \"" + kord::test::Sha256(data + "\n") + "\""),
                  std::string::npos)
            << ImageLine(r, 0);
    }
}

TEST(InlineImage, AbbreviationsFiltersAndDecodeParms) {
    // Hex data with a PNG predictor on Flate is not needed: AHx alone shows
    // the filter list, DP the parameter block of the last filter.
    Doc d(
        "BI /W 2 /H 1 /BPC 8 /CS /RGB /F [/AHx] /DP << /Predictor 1 >> /D [1 0 1 0 1 0] "
        "/I true /Intent /Perceptual /L 12 ID 0102030405>\nEI");
    Driven r = Drive(d.w.Build());
    ASSERT_EQ(r.records.size(), 1u);
    const ImageRecord& rec = r.records[0];
    EXPECT_EQ(rec.cs.type, 0x101u);
    EXPECT_EQ(rec.components, 3);
    EXPECT_EQ(rec.data.filter_count, 1);
    EXPECT_EQ(rec.data.codes[0], VW_FILTER_ASCIIHEX);
    EXPECT_EQ(rec.decode_flag, 1);
    EXPECT_EQ(rec.d.decode[0], 1.0);
    EXPECT_EQ(rec.interpolate, 1);
    EXPECT_NE(ImageLine(r, 0).find("\"bytes\": 5,"), std::string::npos) << "hex decoded";

    Doc mask("1 0 0 rg BI /IM true /W 8 /H 1 ID \xAA\nEI");
    Driven m = Drive(mask.w.Build());
    ASSERT_EQ(m.records.size(), 1u);
    EXPECT_EQ(m.records[0].image_mask, 1);
    EXPECT_EQ(m.records[0].bits, 1);
}

TEST(InlineImage, BadInlineImagesStopWithoutOverreading) {
    struct Case {
        const char* name;
        std::string content;
        size_t records;
    };
    const Case cases[] = {
        {"no EI", "BI /W 4 /H 4 /BPC 8 /CS /G ID " + Bytes(3000), 0},
        {"EI inside the data ends it early", "BI /W 4 /H 4 /BPC 8 /CS /G ID ab EI cd\nEI", 1},
        {"width 0", "BI /W 0 /H 4 /BPC 8 /CS /G ID ab EI", 0},
        {"negative height", "BI /W 4 /H -4 /BPC 8 /CS /G ID ab EI", 0},
        {"number as key", "BI 5 /W 4 ID ab EI", 0},
        {"no ID", "BI /W 4 /H 4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.content);
        Driven r = Drive(d.w.Build());
        EXPECT_EQ(r.records.size(), c.records);
        EXPECT_EQ(r.result.fatal_count, 0);
    }
}

TEST(InlineImage, RestoreReusesRecordsAndReadsTheSameBytes) {
    // Two pages, one inline image and one XObject each; the host saves after
    // the first page and reads the second again after restoring.
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2,
             "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] "
             "/Resources << /XObject << /Im1 7 0 R >> >> >>");
    for (uint32_t p : {3u, 5u}) {
        w.Object(p, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(p + 1) + " 0 R >>");
        w.Stream(p + 1, "",
                 "BI /W 2 /H 1 /BPC 8 /CS /G ID " + Bytes(2, p == 3 ? 'a' : 'k') + " EI /Im1 Do");
    }
    w.Stream(7, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "x");
    w.Trailer("/Root 1 0 R");
    kord::DriveOptions o;
    o.yield_at_objects = true;
    o.replay = 1;
    Driven r = Drive(w.Build(), o);
    EXPECT_EQ(r.records.size(), 4u) << "no record is built twice";
    std::vector<std::string> images = Lines(r, "\"entry\": \"image\"");
    ASSERT_EQ(images.size(), 6u);
    // Page 2's images (indexes 2 and 3) come out the same after the restore.
    EXPECT_EQ(images[2], images[4]);
    EXPECT_EQ(images[3], images[5]);
    EXPECT_NE(images[2].find("\"index\": 2,"), std::string::npos);
}

}  // namespace
}  // namespace image_test
