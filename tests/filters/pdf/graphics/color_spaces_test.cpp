// Colour-space arrays and resource spaces: parameters and their defaults,
// ICCBased, DeviceN, Indexed palettes, and the inputs that must fail.
#include "tests/filters/pdf/graphics/color_fixture.h"

namespace color_test {
namespace {

// Reads colour-space array `body` (object 5 of a one-page file with extra
// objects from 6 up) into a record.
struct ReadCase {
    std::string body;
    std::map<uint32_t, std::string> extra;
};

// Reals come from the parser, to within rounding.
void ExpectNear(const double* got, std::vector<double> want) {
    // Only the leading want.size() elements are compared, so a caller may pass a longer array, but
    // got must hold at least that many doubles.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// The fixture keeps the last document read and one record. Tests may call Read repeatedly: each
// call replaces doc and refills cs, so what Entry or GetColorBPP reports belongs to the latest
// Read only.
class SpaceTest : public ::testing::Test {
  protected:
    PdfStatus Read(const std::string& body, ColorSpace* cs,
                   const std::map<uint32_t, std::string>& extra = {}) {
        PdfWriter w = OnePage("");
        w.Object(5, body);
        for (const auto& [n, b] : extra) w.Object(n, b);
        doc = std::make_unique<ColorDoc>(w);
        EXPECT_EQ(doc->open_status, 0);
        PDFObj array = doc->Object(5);
        // Clearing the record first keeps an earlier read in the same test from showing through:
        // the rows that fail before a family is known expect type 0, not the type of the row
        // before.
        memset(cs, 0, sizeof *cs);
        const PdfStatus status = ReadColorSpace(&array, cs, doc->proc());
        // The array is released before the caller looks at the record, so later checks also prove
        // that the record does not depend on this object.
        FreePDFObj(&array, doc->proc());
        return status;
    }
    // Palette entry i of an Indexed record as a colour word.
    uint32_t Entry(ColorSpace* cs, int32_t i) {
        PDFObj index = Int(i);
        // The start value is a colour that no test expects, so a ReadColor that reports success
        // without storing a colour is noticed.
        uint32_t color = 0xDEAD;
        EXPECT_EQ(ReadColor(&index, 1, cs, &color, doc->proc()), PDF_OK);
        return color;
    }
    void TearDown() override {
        // DestroyColor needs the document's proc and so must run before doc is reset. Tests that
        // build their own ColorDoc and never call Read leave doc null and have no record to
        // release.
        if (doc) DestroyColor(&cs, doc->proc());
        doc.reset();
    }
    std::unique_ptr<ColorDoc> doc;
    ColorSpace cs{};
};

TEST_F(SpaceTest, CalibratedParametersKeepTheirDefaultsWhereTheyAreMissing) {
    ASSERT_EQ(Read("[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", &cs), PDF_OK);
    EXPECT_EQ(cs.type, uint32_t{PDF_CS_CAL_GRAY});
    ExpectNear(cs.params.cal_gray.white, {0.9505, 1, 1.089});
    EXPECT_DOUBLE_EQ(cs.params.cal_gray.gamma, 1.0);

    ASSERT_EQ(Read("[/Lab << /WhitePoint [0.9505 1 1.089] >>]", &cs), PDF_OK);
    EXPECT_EQ(cs.type, uint32_t{PDF_CS_LAB});
    // These defaults are not parsed from text, so they are compared exactly rather than through
    // ExpectNear.
    EXPECT_EQ(std::vector<double>(cs.params.lab.range, cs.params.lab.range + 4),
              (std::vector<double>{-100, 100, -100, 100}));

    ASSERT_EQ(Read("[/CalRGB << /WhitePoint [0.9 1 1.1] /BlackPoint [0.25 0.5 0.75] "
                   "/Gamma [1.5 2 2.25] /Matrix [1 2 3 4 5 6 7 8 9] >>]",
                   &cs),
              PDF_OK);
    // The reference points into the fixture's cs, which Read refills in place, so after the next
    // CalRGB read p shows the new values.
    const auto& p = cs.params.cal_rgb;
    ExpectNear(p.black, {0.25, 0.5, 0.75});
    ExpectNear(p.gamma, {1.5, 2, 2.25});
    EXPECT_EQ(p.matrix[0], 1);
    EXPECT_EQ(p.matrix[8], 9);

    // Ill-typed or short optional entries leave their defaults.
    ASSERT_EQ(Read("[/CalRGB << /WhitePoint [0.9 1] /Gamma 2 /Matrix [2 0 0] >>]", &cs), PDF_OK);
    // Elements are replaced one by one: [0.9 1] sets two and the third stays 1. In the same way
    // Matrix [2 0 0] overwrites only the first row of the identity matrix, while Gamma 2, not
    // being an array, changes nothing.
    ExpectNear(p.white, {0.9, 1, 1});
    EXPECT_EQ(std::vector<double>(p.gamma, p.gamma + 3), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(std::vector<double>(p.matrix, p.matrix + 9),
              (std::vector<double>{2, 0, 0, 0, 1, 0, 0, 0, 1}));
    // A WhitePoint that is no array: all defaults, status 0.
    ASSERT_EQ(Read("[/CalGray << /WhitePoint 7 /Gamma 3 >>]", &cs), PDF_OK);
    EXPECT_DOUBLE_EQ(cs.params.cal_gray.white[0], 1.0);
    // The dictionary does carry a usable Gamma of 3, but it is not taken once WhitePoint has the
    // wrong type.
    EXPECT_DOUBLE_EQ(cs.params.cal_gray.gamma, 1.0);
    // The dictionary by reference.
    ASSERT_EQ(Read("[/CalGray 6 0 R]", &cs, {{6, "<< /WhitePoint [1 1 1] /Gamma 2.2 >>"}}), PDF_OK);
    EXPECT_NEAR(cs.params.cal_gray.gamma, 2.2, 1e-9);
    // Without WhitePoint the lookup's status comes back.
    EXPECT_NE(Read("[/CalRGB << /Gamma [2 2 2] >>]", &cs), PDF_OK);
    EXPECT_NE(Read("[/Lab]", &cs), PDF_OK);
}

TEST_F(SpaceTest, IccBasedNeedsAStreamWithAnIntegerN) {
    // The profile data is empty, so the component count can come only from N.
    const std::string profile = "<< /N 4 /Length 0 >>\nstream\n\nendstream";
    ASSERT_EQ(Read("[/ICCBased 6 0 R]", &cs, {{6, profile}}), PDF_OK);
    EXPECT_EQ(cs.type, uint32_t{PDF_CS_ICC_BASED});
    EXPECT_EQ(cs.params.components, 4);
    EXPECT_EQ(GetColorBPP(&cs, doc->proc()), 4);
    // Here six is the body of object 6. An N of 3.0 is refused although its value is whole,
    // because it is a real; 0 and 100000 are integers but refused as counts.
    struct Case {
        std::string body, six;
    } bad[] = {
        {"[/ICCBased 6 0 R]", "<< /Length 0 >>\nstream\n\nendstream"},
        {"[/ICCBased 6 0 R]", "<< /N 3 >>"},  // not a stream
        {"[/ICCBased 6 0 R]", "<< /N 3.0 /Length 0 >>\nstream\n\nendstream"},
        {"[/ICCBased 6 0 R]", "<< /N 0 /Length 0 >>\nstream\n\nendstream"},
        {"[/ICCBased 6 0 R]", "<< /N 100000 /Length 0 >>\nstream\n\nendstream"},
        {"[/ICCBased << /N 3 >>]", "null"},
        {"[/ICCBased]", "null"},
        {"[/ICCBased 9 0 R]", "null"},  // no such object
    };
    for (auto& c : bad) EXPECT_EQ(Read(c.body, &cs, {{6, c.six}}), PDF_ERR_MALFORMED) << c.six;
}

TEST_F(SpaceTest, FamiliesWithoutParametersAndUnknownFirstElements) {
    struct Case {
        std::string body;
        PdfStatus status;
        uint32_t type;
        // For DeviceN the expected value is the number of names, so [/C /M /Spot] gives 3 and
        // object 7, reached by reference, gives 2. Names that are no array count as 0 without
        // failing the read. Separation and Pattern report 0 as well.
        uint16_t bpp;
    } cases[] = {
        {"[/DeviceRGB]", PDF_OK, PDF_CS_DEVICE_RGB, 3},
        {"[/G]", PDF_OK, PDF_CS_DEVICE_GRAY, 1},
        {"[/CMYK]", PDF_OK, PDF_CS_DEVICE_CMYK, 4},
        {"[/Pattern /DeviceRGB]", PDF_OK, PDF_CS_PATTERN, 0},
        {"[/Pattern /Pattern]", PDF_OK, PDF_CS_PATTERN, 0},
        {"[/Separation /Spot /DeviceCMYK 6 0 R]", PDF_OK, PDF_CS_SEPARATION, 0},
        {"[/DeviceN [/C /M /Spot] /DeviceCMYK 6 0 R]", PDF_OK, PDF_CS_DEVICE_N, 3},
        {"[/DeviceN 7 0 R /DeviceCMYK 6 0 R]", PDF_OK, PDF_CS_DEVICE_N, 2},
        {"[/DeviceN /NotAnArray]", PDF_OK, PDF_CS_DEVICE_N, 0},
        {"[/Foo /Bar]", PDF_ERR_NOT_FOUND, PDF_CS_NONE, 0},
        {"[1 2]", PDF_ERR_NOT_FOUND, PDF_CS_NONE, 0},
        {"[]", PDF_ERR_MALFORMED, 0, 0},
        {"<< /N 1 >>", PDF_ERR_MALFORMED, 0, 0},
    };
    for (auto& c : cases) {
        // Object 6 stands where the tint transform belongs. An empty dictionary is enough, since
        // the read succeeds without a usable function.
        EXPECT_EQ(Read(c.body, &cs, {{6, "<< >>"}, {7, "[/A /B]"}}), c.status) << c.body;
        EXPECT_EQ(cs.type, c.type) << c.body;
        EXPECT_EQ(GetColorBPP(&cs, doc->proc()), c.bpp) << c.body;
    }
}

TEST_F(SpaceTest, DeviceNWithMoreNamesThanTheCountHoldsSaturates) {
    std::string names;
    // 70000 is chosen to exceed 16 bits: a count that wrapped would come out as 70000 - 65536 =
    // 4464 instead of stopping at 65535.
    for (int i = 0; i < 70000; ++i) names += "/a ";
    ASSERT_EQ(
        Read("[/DeviceN 6 0 R /DeviceCMYK 7 0 R]", &cs, {{6, "[" + names + "]"}, {7, "<< >>"}}),
        PDF_OK);
    EXPECT_EQ(GetColorBPP(&cs, doc->proc()), 65535);
    // As an Indexed base it gives no palette rather than 65535-byte entries.
    ASSERT_EQ(Read("[/Indexed [/DeviceN 6 0 R /DeviceCMYK 7 0 R] 255 <00>]", &cs,
                   {{6, "[" + names + "]"}, {7, "<< >>"}}),
              PDF_OK);
    // Index 200 lies within the declared 0 to 255, so black here comes from the absent palette and
    // not from an index out of range.
    EXPECT_EQ(Entry(&cs, 200), 0u);
}

TEST_F(SpaceTest, IndexedPalettesComeFromStringsOrStreams) {
    ASSERT_EQ(Read("[/Indexed /DeviceRGB 1 <FF000000FF00>]", &cs), PDF_OK);
    EXPECT_EQ(cs.type, uint32_t{PDF_CS_INDEXED});
    // The array gives the highest index, 1, and the record holds the number of entries, one more.
    EXPECT_EQ(cs.params.indexed.count, 2);
    // An Indexed space reports the components of its base, 3 for DeviceRGB, not the single index
    // operand.
    EXPECT_EQ(GetColorBPP(&cs, doc->proc()), 3);
    // A colour word has red in its low byte: palette bytes FF 00 00 become 0x0000FF.
    EXPECT_EQ(Entry(&cs, 0), 0x0000FFu);
    EXPECT_EQ(Entry(&cs, 1), 0x00FF00u);
    EXPECT_EQ(Entry(&cs, 9), 0x00FF00u);  // past the end: the last entry
    // The record itself holds no pointer.
    EXPECT_EQ(cs.params.indexed.base, nullptr);
    // Entry still finds its colours through the document's proc, so code that uses the record must
    // not expect the palette here.
    EXPECT_EQ(cs.params.indexed.palette, nullptr);

    // A short string: the rest of the palette is black.
    ASSERT_EQ(Read("[/Indexed /DeviceGray 3 <4080>]", &cs), PDF_OK);
    // With one byte per gray entry, <4080> fills entries 0 and 1; byte 80 is repeated in all three
    // channels. Entries 2 and 3 have no bytes.
    EXPECT_EQ(Entry(&cs, 1), 0x808080u);
    EXPECT_EQ(Entry(&cs, 3), 0u);

    // A stream of exactly the palette's length, the base by reference.
    ASSERT_EQ(Read("[/Indexed 6 0 R 1 7 0 R]", &cs,
                   {{6, "/DeviceCMYK"},
                    {7, "<< /Length 8 >>\nstream\n" + std::string("\0\0\0\0\xFF\0\0\0", 8) +
                            "\nendstream"}}),
              PDF_OK);
    // Two entries of four components need 8 bytes. The stream text is built with an explicit
    // length because its zero bytes would otherwise end the string. CMYK 0 0 0 0 is white; full
    // cyan in entry 1 leaves green and blue, 0xFFFF00.
    EXPECT_EQ(Entry(&cs, 0), 0xFFFFFFu);
    EXPECT_EQ(Entry(&cs, 1), 0xFFFF00u);

    // An ICCBased base of three components.
    ASSERT_EQ(Read("[/Indexed [/ICCBased 6 0 R] 0 <102030>]", &cs,
                   {{6, "<< /N 3 /Length 0 >>\nstream\n\nendstream"}}),
              PDF_OK);
    // Bytes 10 20 30 are taken as red, green and blue, which the colour word holds in reverse
    // order.
    EXPECT_EQ(Entry(&cs, 0), 0x302010u);

    // A DeviceN base: no palette, every index black.
    ASSERT_EQ(
        Read("[/Indexed [/DeviceN [/A /B] /DeviceRGB 6 0 R] 3 <00112233>]", &cs, {{6, "<< >>"}}),
        PDF_OK);
    EXPECT_EQ(Entry(&cs, 0), 0u);
    EXPECT_EQ(Entry(&cs, 2), 0u);
}

TEST_F(SpaceTest, IndexedSpacesThatCannotBeReadGive4100) {
    // Three bytes are one DeviceRGB entry, while the row using this stream asks for two. A string
    // may be too short and is filled up, but a stream may not.
    const std::string stream3 = "<< /Length 3 >>\nstream\nabc\nendstream";
    const std::string n40 = "<< /N 32 /Length 0 >>\nstream\n\nendstream";
    std::string bad[] = {
        "[/Indexed /Separation 1 <0000>]",  // the base has no components
        "[/Indexed /Indexed 1 <0000>]",
        "[/Indexed [/Indexed /DeviceRGB 0 <000000>] 0 <00>]",
        "[/Indexed /Pattern 1 <0000>]",
        "[/Indexed [/Pattern /DeviceRGB] 1 <0000>]",
        "[/Indexed /CS0 1 <0000>]",   // a resource name is no base
        "[/Indexed 5 0 R 1 <0000>]",  // refers to itself
        "[/Indexed /DeviceRGB 1.0 <000000>]",
        "[/Indexed /DeviceRGB -1 <000000>]",
        "[/Indexed /DeviceRGB 70000 <000000>]",
        "[/Indexed /DeviceRGB 1]",
        "[/Indexed /DeviceRGB 1 /Name]",
        "[/Indexed /DeviceRGB 1 6 0 R]",        // stream of 3 bytes, 6 needed
        "[/Indexed [/ICCBased 7 0 R] 1 <00>]",  // ICCBased without N
        "[/Indexed]",
    };
    for (auto& body : bad) {
        EXPECT_EQ(Read(body, &cs, {{6, stream3}, {7, "<< /Length 0 >>\nstream\n\nendstream"}}),
                  PDF_ERR_MALFORMED)
            << body;
        // After a failed read the record can still be used: ReadColor returns PDF_OK and gives
        // black.
        EXPECT_EQ(Entry(&cs, 0), 0u) << body;
    }
    // The largest palette: 65535 entries of a 32-component base, zero-filled.
    ASSERT_EQ(Read("[/Indexed [/ICCBased 6 0 R] 65534 <FF>]", &cs, {{6, n40}}), PDF_OK);
    // Highest index 65534 plus one is 65535, the largest 16-bit count. The palette then takes
    // 65535 * 32 = 2097120 bytes, of which the string supplies one.
    EXPECT_EQ(cs.params.indexed.count, 65535);
    EXPECT_EQ(GetColorBPP(&cs, doc->proc()), 32);
}

TEST_F(SpaceTest, ArrayReadersTakeNumbersAndLeaveWhatIsMissing) {
    PdfWriter w = OnePage("");
    w.Object(5, "[1 2.5 true /x]");
    ColorDoc e(w);
    PDFObj array = e.Object(5);
    // The nines mark elements that the reader did not write.
    double dest[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(Read33Matrix(&array, dest, e.proc()), PDF_OK);
    // The four array elements are all stored: true becomes 1 and the name becomes 0. The five that
    // the array lacks keep their 9.
    ExpectNear(dest, {1, 2.5, 1, 0, 9, 9, 9, 9, 9});
    double matrix[6] = {};
    EXPECT_EQ(Read23Matrix(&array, matrix, e.proc()), PDF_OK);
    EXPECT_EQ(matrix[1], 2.5);
    PDFObj not_array = Int(3);
    EXPECT_EQ(Read3DPoint(&not_array, dest, e.proc()), PDF_OK);
    EXPECT_EQ(ReadRange2(&not_array, dest, e.proc()), PDF_OK);
    // A number in place of an array is no error and writes nothing, so the 1 from the matrix read
    // is still there.
    EXPECT_EQ(dest[0], 1);
    FreePDFObj(&array, e.proc());
}

TEST_F(SpaceTest, ColorTypeNamesAndTwoElementArrays) {
    ColorDoc d(OnePage(""));
    struct Case {
        std::string name;
        uint32_t type;
    } cases[] = {
        {"DeviceRGB", PDF_CS_DEVICE_RGB},
        {"RGB", PDF_CS_DEVICE_RGB},
        {"DeviceCMYK", PDF_CS_DEVICE_CMYK},
        {"CMYK", PDF_CS_DEVICE_CMYK},
        {"DeviceGray", PDF_CS_DEVICE_GRAY},
        {"G", PDF_CS_DEVICE_GRAY},
        {"CalRGB", PDF_CS_CAL_RGB},
        {"CalGray", PDF_CS_CAL_GRAY},
        {"Lab", PDF_CS_LAB},
        {"ICCBased", PDF_CS_ICC_BASED},
        {"Separation", PDF_CS_SEPARATION},
        {"DeviceN", PDF_CS_DEVICE_N},
        {"Indexed", PDF_CS_INDEXED},
        {"I", PDF_CS_INDEXED},
        {"Pattern", PDF_CS_PATTERN},
        {"devicergb", PDF_CS_NONE},
        {"CS0", PDF_CS_NONE},
    };
    // Names must match exactly, including case, so devicergb is unknown, as is a resource name
    // such as CS0.
    for (auto& c : cases) {
        PDFObj name = Name(c.name);
        EXPECT_EQ(GetColorType(&name, d.proc()), c.type) << c.name;
    }
    PdfWriter w = OnePage("");
    w.Object(5, "[/Indexed /DeviceRGB 1 <00>]")
        .Object(6, "[/DeviceRGB]")
        .Object(7, "[/x /DeviceRGB]");
    ColorDoc e(w);
    // The first element decides, so DeviceRGB in second place does not count. [/DeviceRGB] gives
    // PDF_CS_NONE here, although ReadColorSpace accepts that same array.
    for (auto [n, type] : std::vector<std::pair<uint32_t, uint32_t>>{
             {5, PDF_CS_INDEXED}, {6, PDF_CS_NONE}, {7, PDF_CS_NONE}}) {
        PDFObj array = e.Object(n);
        EXPECT_EQ(GetColorType(&array, e.proc()), type) << n;
        FreePDFObj(&array, e.proc());
    }
    PDFObj number = Int(1);
    // An object that is neither a name nor an array also gives PDF_CS_NONE.
    EXPECT_EQ(GetColorType(&number, e.proc()), uint32_t{PDF_CS_NONE});
}

}  // namespace
}  // namespace color_test
