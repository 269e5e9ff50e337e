// Image XObject records, the direct JPEG rules, frames and the flip flag.
#include <string>

#include "filters/pdf/graphics/images.h"
#include "filters/pdf/vs_pdf.h"
#include "tests/filters/pdf/graphics/image_fixture.h"

namespace image_test {
namespace {

// The explicit length is needed because the bytes contain zeros: built from the bare literal, the
// string would stop after four bytes, at the \x00 behind \xE0. The 13 bytes are the start of a
// JPEG and of its JFIF segment, not a complete picture.
const std::string kJfif = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13);
// The literal is split after \x10 because E is a hex digit: written in one piece, \x10E would be
// read as a single escape. The marker is \xE1 and the name Exif, so a test for JFIF has to fail on
// this data.
const std::string kExif = std::string(
    "\xFF\xD8\xFF\xE1\x00\x10"
    "Exif\x00\x00\x01",
    13);

// One image dictionary and the record fields it has to give. In the table, kind is 16 for a plain
// image, 17 when a soft mask was accepted and 18 when /Mask gave a color key.
struct RecordCase {
    const char* name;
    std::string dict;  // entries of the image stream
    // The component count follows the color space, 1 for DeviceGray and 3 for DeviceRGB. The image
    // masks are recorded with 3 although they have one bit per pixel.
    uint16_t kind, bits, components;
    // The key holds the midpoint of each /Mask pair in one byte, first component in the high byte.
    // [0 10 20 30 40 50] gives 5, 25 and 45, so 0x05192D; the gray [0 10] repeats its 5 in three
    // bytes, 0x050505.
    uint32_t cs_type, color_key;
    // The flag is 1 for the gray /Decode [1 0]. One component needs two numbers, so the array of
    // four leaves the flag at 0 without failing the image.
    uint16_t decode_flag, image_mask;
};

TEST(ImageRecords, FieldsFromTheDictionary) {
    // The base fixes 8 bits per component, so the rows that need another depth, or none at all,
    // write out their whole dictionary.
    const std::string base = "/Subtype /Image /Width 100 /Height 50 /BitsPerComponent 8 ";
    const RecordCase cases[] = {
        {"DCT RGB", base + "/ColorSpace /DeviceRGB /Filter /DCTDecode", 16, 8, 3, 0x101, 0, 0, 0},
        {"image mask", "/Subtype /Image /Width 100 /Height 50 /BitsPerComponent 1 /ImageMask true",
         16, 1, 3, 0x10A, 0, 0, 1},
        {"image mask without bits", "/Subtype /Image /Width 100 /Height 50 /ImageMask true", 16, 1,
         3, 0x10A, 0, 0, 1},
        {"gray key", base + "/ColorSpace /DeviceGray /Mask [0 10]", 18, 8, 1, 0x102, 0x050505, 0,
         0},
        {"rgb key", base + "/ColorSpace /DeviceRGB /Mask [0 10 20 30 40 50]", 18, 8, 3, 0x101,
         0x05192D, 0, 0},
        {"one-number key stays plain", base + "/ColorSpace /DeviceRGB /Mask [7]", 16, 8, 3, 0x101,
         0, 0, 0},
        {"decode of 4 on gray ignored", base + "/ColorSpace /DeviceGray /Decode [0 1 0 1]", 16, 8,
         1, 0x102, 0, 0, 0},
        {"decode inverted", base + "/ColorSpace /DeviceGray /Decode [1 0]", 16, 8, 1, 0x102, 0, 1,
         0},
        {"smask of the same size", base + "/ColorSpace /DeviceRGB /SMask 6 0 R", 17, 8, 3, 0x101, 0,
         0, 0},
        {"smask of another size ignored", base + "/ColorSpace /DeviceRGB /SMask 7 0 R", 16, 8, 3,
         0x101, 0, 0, 0},
        {"bits 3 kept for the host",
         "/Subtype /Image /Width 100 /Height 50 /BitsPerComponent 3 "
         "/ColorSpace /DeviceGray",
         16, 3, 1, 0x102, 0, 0, 0},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d("q /Im1 Do Q", "/Im1 5 0 R");
        d.Stream(5, c.dict, "data");
        // Object 6 has the image's size, 100 x 50, and object 7 does not, which decides between
        // kind 17 and kind 16. Object 6 also names object 7 as its own /SMask; the image that uses
        // object 6 must be recorded with it all the same.
        d.Stream(6,
                 "/Subtype /Image /Width 100 /Height 50 /BitsPerComponent 8 /ColorSpace "
                 "/DeviceGray /SMask 7 0 R",
                 "m");
        d.Stream(7,
                 "/Subtype /Image /Width 10 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                 "m");
        Driven r = Drive(d.w.Build(), NoImages());
        // This has to be an ASSERT, because the next line takes the first record.
        ASSERT_EQ(r.records.size(), 1u);
        const ImageRecord& rec = r.records[0];
        EXPECT_EQ(rec.kind, c.kind);
        EXPECT_EQ(rec.bits, c.bits);
        EXPECT_EQ(rec.components, c.components);
        EXPECT_EQ(rec.width, 100u);
        EXPECT_EQ(rec.height, 50u);
        EXPECT_EQ(rec.cs.type, c.cs_type);
        EXPECT_EQ(rec.color_key, c.color_key);
        EXPECT_EQ(rec.decode_flag, c.decode_flag);
        EXPECT_EQ(rec.image_mask, c.image_mask);
        // The two added and subtracted Offset(5) terms cancel. What remains is the place of
        // "stream\n" after the start of object 5, plus its 7 characters: the file offset of the
        // first data byte. Build() runs again here, so it must give the same bytes as the document
        // that was driven.
        EXPECT_EQ(rec.data.data_offset,
                  d.w.Offset(5) + d.w.Build().find("stream\n", d.w.Offset(5)) - d.w.Offset(5) + 7);
        EXPECT_EQ(rec.data.length, 4u);
        // The mask fields describe object 6: 100 wide, DeviceGray (0x102) and 8 bits.
        if (c.kind == 17) {
            EXPECT_EQ(rec.mask_width, 100u);
            EXPECT_EQ(rec.mask_cs.type, 0x102u);
            EXPECT_EQ(rec.mask_bits, 8u);
        }
        // An image mask is recorded with an indexed color space of two entries, one for each value
        // of its single bit, and the palette block must be set.
        if (c.image_mask) {
            EXPECT_EQ(rec.cs.params.indexed.count, 2);
            EXPECT_NE(rec.cs.params.indexed.block, 0u);
        }
    }
}

// A malformed image or a missing name fails its Do, which ends the document:
// the good image after it is never met.
TEST(ImageRecords, MalformedImagesAndNamesEndTheDocument) {
    // The rows break one thing each: zero width, negative height, zero bits, no color space, an
    // unknown color space, a /Mask that is a plain number, and a subtype that is not an image.
    const std::string cases[] = {
        "/Subtype /Image /Width 0 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceGray",
        "/Subtype /Image /Width 5 /Height -5 /BitsPerComponent 8 /ColorSpace /DeviceGray",
        "/Subtype /Image /Width 5 /Height 5 /BitsPerComponent 0 /ColorSpace /DeviceGray",
        "/Subtype /Image /Width 5 /Height 5 /BitsPerComponent 8",
        "/Subtype /Image /Width 5 /Height 5 /BitsPerComponent 8 /ColorSpace /Nonsense",
        "/Subtype /Image /Width 5 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 5",
        "/Subtype /PS",
    };
    // This dictionary is valid, so its absence from the records shows that interpretation stopped
    // before the second Do.
    const std::string good =
        "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray";
    for (const std::string& dict : cases) {
        SCOPED_TRACE(dict);
        Doc d("/Im1 Do /Im2 Do", "/Im1 5 0 R /Im2 6 0 R");
        d.Stream(5, dict, "xxxxxxxxxxxxxxxxxxxxxxxxx");
        d.Stream(6, good, "x");
        Driven r = Drive(d.w.Build());
        // The document ends quietly: the end is reported as reached, but neither image has a
        // record and no tag was opened for the host.
        EXPECT_TRUE(r.result.reached_end);
        EXPECT_TRUE(r.records.empty());
        EXPECT_TRUE(Lines(r, "SOBeginTag").empty());
    }
    // Here there is no dictionary to reject, just a name that the resources do not have, and the
    // good image must be lost in the same way.
    Doc missing("/Nope Do /Im2 Do", "/Im2 6 0 R");
    missing.Stream(6, good, "x");
    EXPECT_TRUE(Drive(missing.w.Build()).records.empty());
}

TEST(ImageRecords, HugeImageIsRecordedAndItsShortDataReadBounded) {
    // 100000 x 100000 pixels of 3 bytes are 30,000,000,000 bytes, more than 32 bits can count,
    // while the stream holds three. The read must be bounded by the data that is there, not by the
    // size the dictionary promises.
    Doc d("/Im1 Do", "/Im1 5 0 R");
    d.Stream(5,
             "/Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace "
             "/DeviceRGB",
             "abc");
    Driven r = Drive(d.w.Build());
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].width, 100000u);
    ASSERT_EQ(Lines(r, "\"entry\": \"image\"").size(), 1u);
    // The comma belongs to the search: without it a count of 30 or 300 would match as well.
    EXPECT_NE(Lines(r, "\"entry\": \"image\"")[0].find("\"bytes\": 3,"), std::string::npos);
}

// The last field tells whether the host gets the JPEG's place in the file or has to read the image
// through the embedded-object stream.
struct DirectCase {
    const char* name;
    std::string dict;
    std::string data;
    bool direct;
};

TEST(ImageDelivery, DirectJpegRules) {
    const std::string base = "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 ";
    // The direct rows have JFIF data, a DCT filter and one or three components. Whether a second
    // filter is allowed depends on the color space: DeviceRGB is refused with two filters,
    // ICCBased with /N 3 is accepted. The short name /DCT counts like /DCTDecode.
    const DirectCase cases[] = {
        {"JFIF RGB", base + "/ColorSpace /DeviceRGB /Filter /DCTDecode", kJfif, true},
        {"JFIF gray", base + "/ColorSpace /DeviceGray /Filter /DCT", kJfif, true},
        {"two filters RGB", base + "/ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode]",
         kJfif, false},
        {"CMYK", base + "/ColorSpace /DeviceCMYK /Filter /DCTDecode", kJfif, false},
        {"no JFIF marker", base + "/ColorSpace /DeviceRGB /Filter /DCTDecode", kExif, false},
        {"ICC 3 with two filters", base + "/ColorSpace [/ICCBased 6 0 R] /Filter [/AHx /DCTDecode]",
         kJfif, true},
        {"ICC 4", base + "/ColorSpace [/ICCBased 7 0 R] /Filter /DCTDecode", kJfif, false},
        {"Flate", base + "/ColorSpace /DeviceRGB /Filter /FlateDecode", kJfif, false},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d("/Im1 Do", "/Im1 5 0 R");
        d.Stream(5, c.dict, c.data);
        // Objects 6 and 7 stand in the ICCBased arrays without any profile data, so the component
        // count, 3 or 4, has to come from /N.
        d.Stream(6, "/N 3", "");
        d.Stream(7, "/N 4", "");
        const std::string pdf = d.w.Build();
        Driven r = Drive(pdf, NoImages());
        std::vector<std::string> desc = Descriptions(r);
        ASSERT_GE(desc.size(), 1u);
        if (c.direct) {
            // A direct image is described by item 8 with the file offset of its first data byte
            // and the stored length, 13 here. The 7 skips "stream\n".
            const size_t at = pdf.find("stream\n", d.w.Offset(5)) + 7;
            EXPECT_NE(desc[0].find("\"item\": 8, \"v1\": " + std::to_string(at) +
                                   ", \"v2\": " + std::to_string(c.data.size())),
                      std::string::npos)
                << desc[0];
            // The row with /AHx is the one direct case with two filters, and there a second
            // description, item 8192, must follow the first.
            const bool two = c.dict.find("/AHx") != std::string::npos;
            ASSERT_EQ(desc.size(), two ? 2u : 1u);
            if (two) {
                EXPECT_NE(desc[1].find("\"item\": 8192, \"v1\": 5"), std::string::npos);
            }
            // The fourth word separates the two ways: 0 for a direct image, 1609 for one that goes
            // through the stream.
            EXPECT_NE(Lines(r, "SOEmitEmbeddedObject")[0].find("[160, 2, 1, 0,"),
                      std::string::npos);
        } else {
            EXPECT_NE(desc[0].find("\"item\": 256, \"v1\": 1, \"v2\": 0"), std::string::npos);
            EXPECT_NE(Lines(r, "SOEmitEmbeddedObject")[0].find("[160, 2, 1, 1609,"),
                      std::string::npos);
        }
    }
}

TEST(ImageDelivery, CallOrderAndTextOnly) {
    Doc d("/Im1 Do BI /W 1 /H 1 /BPC 8 /CS /G ID x EI", "/Im1 5 0 R");
    d.Stream(5, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "x");
    Driven r = Drive(d.w.Build(), NoImages());
    std::vector<std::string> calls;
    for (const std::string& l : r.result.lines) {
        const size_t at = l.find("\"call\": \"");
        // The 9 is the length of the searched text, so the name runs from there to the next quote.
        // Lines without a call are passed over.
        if (at != std::string::npos)
            calls.push_back(l.substr(at + 9, l.find('"', at + 9) - at - 9));
    }
    const std::vector<std::string> one = {
        "SOBeginTag",           "SOObtainObjectId", "SOSetTaggedValue",      "SOSetTaggedValue",
        "SOEmitEmbeddedObject", "SOEndTag",         "SOSetGraphicAttribute", "SOEmitFrame"};
    // Calls before the first tag are not compared. If no tag was opened, find returns the end and
    // the list becomes empty, so the comparison below fails.
    calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "SOBeginTag"));
    std::vector<std::string> expected;
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), one.begin(), one.end());
    // The break comes once after both images, not once per image.
    expected.push_back("SOEmitBreak");
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(Descriptions(r).size(), 2u);
    EXPECT_NE(Descriptions(r)[1].find("\"item\": 256, \"v1\": 2, \"v2\": 1"), std::string::npos)
        << "inline images go through the stream with object type 2";
    // The 44 bytes are 11 words: the number of entries, 1, and the ten words of one transform.
    // Index 1 picks the attribute of the inline image.
    EXPECT_NE(
        Lines(r, "SOSetGraphicAttribute")[1].find("\"item\": 265, \"size\": 44, \"words\": [1, 1,"),
        std::string::npos);

    // The same document in text mode: the host gets no tags and no images, and this does not count
    // as an error.
    Driven text = Drive(d.w.Build(), TextOnly());
    EXPECT_TRUE(Lines(text, "SOBeginTag").empty());
    EXPECT_TRUE(Lines(text, "\"entry\": \"image\"").empty());
    EXPECT_EQ(text.result.fatal_count, 0);
    EXPECT_EQ(text.records.size(), 1u) << "the inline image is parsed, the XObject skipped";
}

struct FrameCase {
    Matrix ctm;
    int16_t rotation;
    // The box is given as already turned, so it is 792 x 612 for 90 and 270 degrees.
    int32_t box[4];
    int32_t x, y, w, h;
};

TEST(ImageFrame, EveryRotation) {
    // The matrix puts a 100 x 50 image at (200, 300) from the bottom left, while the frame counts
    // y from the top. Unrotated, y is 792 - 300 - 50 = 442. At 90 degrees the coordinates and
    // sizes swap. At 180, x is 612 - 200 - 100 = 312; at 270 the origin is (442, 312).
    const Matrix m = {100, 0, 0, 50, 200, 300};
    // The later rows are the limits. An angle of 45 gives origin 0, 0 with the size unturned. A
    // zero width becomes 1. Negative scales give the same frame as the first row, since 300 - 100
    // = 200 and 350 - 50 = 300. A width of 1e300 is clamped to INT32_MAX.
    const FrameCase cases[] = {
        {m, 0, {0, 0, 612, 792}, 200, 442, 100, 50},
        {m, 90, {0, 0, 792, 612}, 300, 200, 50, 100},
        {m, 180, {0, 0, 612, 792}, 312, 300, 100, 50},
        {m, 270, {0, 0, 792, 612}, 442, 312, 50, 100},
        {m, 45, {0, 0, 612, 792}, 0, 0, 100, 50},
        {{0, 0, 0, 50, 200, 300}, 0, {0, 0, 612, 792}, 200, 442, 1, 50},
        {{-100, 0, 0, -50, 300, 350}, 0, {0, 0, 612, 792}, 200, 442, 100, 50},
        {{1e300, 0, 0, 1, 0, 0}, 0, {0, 0, 612, 792}, 0, 791, INT32_MAX, 1},
    };
    // The rotation, page box and matrix are written straight into proc, so no document is needed.
    // The checks in the loop do not abort, so proc is freed even when a row fails.
    PdfProc* proc = VwAllocProc();
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.rotation);
        proc->section.f.rotation = c.rotation;
        memcpy(proc->section.f.page_box, c.box, sizeof c.box);
        proc->doc.f.shape.saved.ctm = c.ctm;
        FrameRecord f;
        SetFrameObj(&f, &proc->doc.f.shape, proc);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);
        EXPECT_EQ(f.width, c.w);
        EXPECT_EQ(f.height, c.h);
        EXPECT_EQ(f.crop_right, c.box[2]);
        EXPECT_EQ(f.crop_bottom, c.box[3]);
        EXPECT_EQ(f.value24, 24u);
    }
    VwFreeProc(proc);
}

TEST(ImageFrame, FlipFlag) {
    // The flag does not follow the determinant: upside and mirror both have -1, but just upside
    // sets it. Nor does it need a negative d, since turned has d = 0 and sets it too.
    const Matrix identity = {1, 0, 0, 1, 0, 0}, upside = {1, 0, 0, -1, 0, 792},
                 mirror = {-1, 0, 0, 1, 612, 0}, turned = {0, -1, -1, 0, 0, 0};
    EXPECT_EQ(ImageFlipFlag(&identity), 0);
    EXPECT_EQ(ImageFlipFlag(&upside), 1);
    EXPECT_EQ(ImageFlipFlag(&mirror), 0);
    EXPECT_EQ(ImageFlipFlag(&turned), 1);
}

}  // namespace
}  // namespace image_test
