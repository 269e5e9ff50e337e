// Text of simple fonts through glyph names and embedded font programs (the
// font-program extension): the glyph-name rules, fonts whose codes the
// program's encoding names (Type 1, TrueType with symbol and Mac subtables),
// Differences beyond the name table, numeric names of Type 3 and subset
// fonts, codes a ToUnicode map leaves out, subsets named like a standard
// font, and damaged or oversized programs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/text/fonts_fixture.h"
#include "tests/support/font_programs.h"
#include "tests/support/replay_passes.h"
#include "tests/support/sfnt_writer.h"

namespace {

using namespace fonts_test;
using kord::test::FileBytes;
using kord::test::SfntWriter;

// The two masks differ in one bit, so when a test drives the same document with both, a change in
// the result comes from the font-program extension alone.
constexpr uint32_t kAll = VW_OPEN_EXTENSIONS;
constexpr uint32_t kWithout = VW_OPEN_EXTENSIONS & ~VW_OPEN_EXT_FONT_PROGRAM;

// Wraps an expected list in a call so that it can stand inside EXPECT_EQ, where the commas of a
// bare braced list would split the macro's arguments. Characters and code units can be mixed, as
// both become long, the type the fixture's Chars result is compared in.
std::vector<long> Units(std::initializer_list<long> units) {
    return units;
}

// A few rows show the rules at their edges. "u1F600" lies above 0xFFFF and becomes a surrogate
// pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD800 + 0x3D = 0xD83D and whose
// lower ten give 0xDC00 + 0x200 = 0xDE00. "uni004" and "u12" have too few digits, and "uniD800" is
// half a pair, so they give nothing. In "f_uni0069_quux" the unknown part is dropped and the
// others stay.
TEST(GlyphNames, RulesGiveTheText) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<long> text;
    } cases[] = {
        {"A", 0, {'A'}},
        {"minus", 0, {0x2212}},
        {"Omegagreek", 0, {0x03A9}},  // beyond the name table: the glyph list
        {"ff", 0, {0xFB00}},
        {"dotlessj", 0, {0x0237}},  // TeX names
        {"angbracketleft", 0, {0x27E8}},
        {"FFsmall", 0, {'f', 'f'}},  // the alternative without private use
        {"emptyslot", 0, {}},        // TeX: a glyph without text
        {"uni00410042", 0, {'A', 'B'}},
        {"uni00e9", 0, {0xE9}},
        {"uni004", 0, {}},
        {"uniD800", 0, {}},
        {"u1F600", 0, {0xD83D, 0xDE00}},
        {"u12", 0, {}},
        {"f_f_i", 0, {'f', 'f', 'i'}},
        {"T_h.alt", 0, {'T', 'h'}},
        {"a.sc", 0, {'a'}},
        {"one.oldstyle", 0, {'1'}},
        {".notdef", 0, {}},
        {"a97", 0, {}},  // numeric names need the font's scheme
        {"f_uni0069_quux", 0, {'f', 'i'}},
        {"uni0041004200430044", 0, {'A', 'B', 'C', 'D'}},
        {"uni004100420043004400450046", 0, {}},  // more than the room
    };
    // The returned n counts the units written, so an empty expected list means n is 0. A name
    // whose text does not fit gives nothing rather than a cut text: four "uni" groups come back
    // whole, six come back as none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t out[PDF_CODE_TEXT_MAX] = {};
        uint32_t n = GlyphNameText(c.name, c.flags, out, PDF_CODE_TEXT_MAX);
        EXPECT_EQ(std::vector<long>(out, out + n), c.text);
    }
    // Very long names must end in "no text" with room for only four units. B is a hex digit, so
    // the second name is well formed up to its end: 4 + 10000 digits make 2501 units, far more
    // than the four that fit.
    uint16_t out[PDF_CODE_TEXT_MAX];
    EXPECT_EQ(GlyphNameText(std::string(10000, 'a').c_str(), PDF_GLYPH_NUMERIC, out, 4), 0u);
    EXPECT_EQ(GlyphNameText(("uni0041" + std::string(10000, 'B')).c_str(), 0, out, 4), 0u);
}

// The text of each named code of a Differences-like list ("97 /a97 /a98"),
// read by the numeric scheme the whole list follows; -1 for a code without.
std::vector<long> SchemeText(const std::string& differences) {
    // The names are owned here and the table built below only points into them, so this vector has
    // to outlive the last GlyphNameText call.
    std::vector<std::string> storage;
    std::vector<uint32_t> codes;
    // Follows the rule of a Differences array: a number sets the current code, and a name takes
    // that code and moves it on by one. "97 /a /b 100 /a100 /uni0041" therefore names the codes
    // 97, 98, 100 and 101.
    uint32_t code = 0;
    for (size_t i = 0; i < differences.size();) {
        size_t end = differences.find(' ', i);
        if (end == std::string::npos) end = differences.size();
        std::string token = differences.substr(i, end - i);
        i = end + 1;
        if (token.empty()) continue;
        if (token[0] == '/') {
            storage.push_back(token.substr(1));
            codes.push_back(code++);
        } else {
            code = static_cast<uint32_t>(std::stoul(token));
        }
    }
    // The pointers are taken after the parsing loop because a growing vector may move its strings,
    // which would leave earlier c_str() pointers dangling. Codes that the list does not name stay
    // null. The codes index a table of 256 without a check, so test lists must stay below 256.
    const char* names[256] = {};
    for (size_t i = 0; i < codes.size(); ++i) names[codes[i]] = storage[i].c_str();
    // The scheme is settled from the whole table before a single name is read, since one name can
    // change the reading of the others. The result is passed on as the flags of GlyphNameText.
    const uint32_t scheme = NumericNameScheme(names);
    std::vector<long> text;
    for (uint32_t c : codes) {
        uint16_t out[PDF_CODE_TEXT_MAX] = {};
        uint32_t n = GlyphNameText(names[c], scheme, out, PDF_CODE_TEXT_MAX);
        // The -1 keeps the place of a code without text, so that a missing character shows in the
        // comparison and the later ones do not slide into its position.
        if (n == 0) text.push_back(-1);
        text.insert(text.end(), out, out + n);
    }
    return text;
}

// A number in a name can be decimal or hex, and the rows show what decides. "g3A" at code 58 is
// hex because 0x3A is 58. In "/g41 /g3F" the F cannot be decimal, so g41 is 0x41, an A. "/g66
// /g67" at code 1 has no such hint and is read as decimal 66 and 67, B and C. Bare names count
// only when they equal their codes: "BA" is 186 in hex but sits at 46, so it gives no text.
TEST(GlyphNames, NumericNamesFollowTheSchemeOfTheWholeFont) {
    struct Case {
        const char* what;
        const char* differences;
        std::vector<long> text;
    } cases[] = {
        {"pdfTeX bitmap fonts: the codes", "97 /a97 /a98 /a99", {'a', 'b', 'c'}},
        {"hex names that are their codes", "58 /g3A /g3B", {':', ';'}},
        {"a hex letter makes every name hex", "1 /g41 /g3F", {'A', '?'}},
        {"subset names keep their old codes", "1 /g66 /g67", {'B', 'C'}},
        {"cid names", "1 /cid65 /cid66", {'A', 'B'}},
        {"bare names that are their codes", "65 /65 /66", {'A', 'B'}},
        {"bare hex names that are their codes", "65 /41 /42", {'A', 'B'}},
        {"bare names counting glyphs are no codes", "46 /BA /BB /C7", {-1, -1, -1}},
        {"mixed prefixes are no scheme", "1 /g66 /cid67", {-1, -1}},
        {"glyph names read as ever beside numeric ones",
         "97 /a /b 100 /a100 /uni0041",
         {'a', 'b', 'd', 'A'}},
        {"names with a suffix", "97 /a97.alt /a98", {'a', 'b'}},
        {"a control code is no text", "12 /c12 /c13 /c65", {-1, -1, 'A'}},
        {"matplotlib: real names only", "32 /space /t /i", {' ', 't', 'i'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SchemeText(c.differences), c.text);
    }
}

// A simple font dictionary with a descriptor (object 21) whose key names the
// program (object 22).
std::string Font(const std::string& subtype, const std::string& base, const std::string& extra,
                 const char* program_key = nullptr) {
    // Only the presence of program_key matters here: it adds the reference to object 21. The key
    // itself is written by Descriptor, so a caller has to give the same key to both.
    return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + base + " " + extra +
           (program_key ? " /FontDescriptor 21 0 R" : "") + " >>";
}

// The key must suit the kind of program: FontFile for a Type 1 program, FontFile2 for a TrueType
// one. Flags 4 marks the font as symbolic, which in PDF means that its characters are not limited
// to the standard Latin set.
std::string Descriptor(const char* key) {
    return std::string(
               "<< /Type /FontDescriptor /FontName /F /Flags 4 /FontBBox [0 0 1000 1000] "
               "/ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 /") +
           key + " 22 0 R >>";
}

// Runs one font with its descriptor and program added as objects 21 and 22. With a null key
// neither object is written and the program argument is ignored, so the font must then be built
// without a program_key as well. Objects passed in extra need other numbers; the tests here use 23
// and 30.
kord::DriveResult DriveProgram(const std::string& font, const char* key, const std::string& program,
                               const std::string& content, uint32_t extensions,
                               std::vector<std::pair<uint32_t, std::string>> extra = {}) {
    kord::DriveOptions options;
    options.extensions = extensions;
    if (key) {
        extra.push_back({21, Descriptor(key)});
        extra.push_back({22, StreamBody(program)});
    }
    return DriveFont(font, content, extra, options);
}

// Looks at the first declared font. The -1 for a run that declared none makes the comparison fail
// with a message instead of reading past an empty list.
long DeclaredCharset(const kord::DriveResult& r) {
    auto fonts = Calls(r, "SODeclareFont");
    return fonts.empty() ? -1 : Field(fonts[0], "charset");
}

// As with the charset, -1 stands for "no font was declared" and so differs from the types the
// tests expect.
long DeclaredType(const kord::DriveResult& r) {
    auto fonts = Calls(r, "SODeclareFont");
    return fonts.empty() ? -1 : Field(fonts[0], "type");
}

// Each case is run with and without the extension over the same bytes. The codes are octal
// escapes: \047 is 0x27, \256 is 0xAE, \245 is 0xA5 and \201 is 0x81. In StandardEncoding 0x27 is
// quoteright (0x2019) and 0xAE is the fi ligature, which comes out as two characters. Without the
// extension the same codes come out as they are.
TEST(FontPrograms, CodesTakeTheGlyphsOfTheProgramsOwnEncoding) {
    const std::string urw = kord::test::kUrwDir;
    std::string roman = FileBytes(urw + "NimbusRoman-Regular.t1");
    std::string symbol = FileBytes(urw + "StandardSymbolsPS.t1");
    std::string dejavu = FileBytes(kord::test::kDejaVuSans);
    KORD_REQUIRE_OR_SKIP(!roman.empty() && !symbol.empty() && !dejavu.empty(),
                         "fonts-urw-base35 and fonts-dejavu-core are needed");
    // A small font made for the symbol case. Code A is found at 0xF041 and leads to glyph 1,
    // alpha. B leads to glyph 2, whose name is empty. C is mapped at plain 0x43, not 0xF043, so
    // both ways of storing a code in a (3,0) subtable are covered.
    std::string symbolic = SfntWriter({"alpha", "", "uni2212"})
                               .Cmap(3, 0, {{0xF041, 1}, {0xF042, 2}, {0x43, 3}})
                               .Build();
    // Makes 129 - 39 + 1 = 91 widths, which matches the FirstChar 39 and LastChar 129 of the case
    // that uses them. A change to one of the three needs the others changed too.
    std::string widths;
    for (int i = 39; i <= 129; ++i) widths += "500 ";
    struct Case {
        const char* what;
        std::string font;
        const char* key;
        std::string program;
        const char* text;
        std::vector<long> with, without;
    } cases[] = {
        // StandardEncoding built in: quoteright and the fi ligature.
        {"Type 1, built-in StandardEncoding",
         Font("Type1", "ABCDEF+NimbusRoman-Regular", "", "FontFile"), "FontFile", roman,
         "(\\047\\256A)", Units({0x2019, 'f', 'i', 'A'}), Units({0x27, 0xAE, 'A'})},
        // A subset Symbol with its program is no standard Symbol font.
        {"Type 1, the Symbol program", Font("Type1", "XYZABC+Symbol", "", "FontFile"), "FontFile",
         symbol, "(ab-)", Units({0x3B1, 0x3B2, 0x2212}), Units({'a', 'b', '-'})},
        // (1,0) codes are MacRoman codes: 0xA5 is the bullet there.
        {"TrueType, Mac subtable", Font("TrueType", "DejaVuSans", "", "FontFile2"), "FontFile2",
         dejavu, "(\\245A)", Units({0x2022, 'A'}), Units({0xA5, 'A'})},
        // Symbol subtable at 0xF000; a glyph without a name keeps the code.
        {"TrueType, symbol subtable", Font("TrueType", "Sym", "", "FontFile2"), "FontFile2",
         symbolic, "(ABC)", Units({0x3B1, 'B', 0x2212}), Units({'A', 'B', 'C'})},
        // An Encoding name decides; a code it leaves out (WinAnsi 0x81) is a
        // bullet, as WinAnsiEncoding has it.
        {"an Encoding name wins",
         Font("Type1", "ABCDEF+NimbusRoman-Regular",
              "/Encoding /WinAnsiEncoding /FirstChar 39 /LastChar 129 /Widths [" + widths + "]",
              "FontFile"),
         "FontFile", roman, "(\\047\\201)", Units({0x27, 0x2022}), Units({0x27, 0x81})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kord::DriveResult on = DriveProgram(c.font, c.key, c.program,
                                            std::string("BT /F1 10 Tf ") + c.text + " Tj ET", kAll);
        EXPECT_EQ(on.fatal_code, 0);
        EXPECT_EQ(Chars(on), c.with);
        // The font is expected to be declared as UTF-16 in each of these cases, including the one
        // where an Encoding name decides, since the characters sent are then units of text and not
        // codes of the font.
        EXPECT_EQ(DeclaredCharset(on), static_cast<long>(PDF_CHARSET_UTF16));
        kord::DriveResult off = DriveProgram(
            c.font, c.key, c.program, std::string("BT /F1 10 Tf ") + c.text + " Tj ET", kWithout);
        EXPECT_EQ(Chars(off), c.without);
    }
}

// The first row checks that one code may give several characters: seven names make ten units, with
// ff giving two and f_f_i three. In the subset row g66, g67 and g63 are decimal codes for B, C and
// the question mark, while g12 would be a control code and gives nothing. The codes 5 to 7 of that
// text have no name and add nothing either.
TEST(FontPrograms, DifferencesNamesBeyondTheNameTable) {
    struct Case {
        const char* base;
        const char* differences;
        std::vector<long> with;
    } cases[] = {
        {"Times-Roman", "1 /ff /f_f_i /uni2212 /a.sc /dotlessj /minus /Tcedilla",
         Units({'f', 'f', 'f', 'f', 'i', 0x2212, 'a', 0x237, 0x2212, 0x162})},
        // Numeric names count in subsets; elsewhere they are unknown and the
        // code keeps its base encoding's glyph.
        {"ABCDEF+Foo", "1 /g66 /g67 /g63 /g12", Units({'B', 'C', '?'})},
        {"Foo", "65 /g66 /cid67", Units({'A', 'B'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.differences);
        std::string font = Font("Type1", c.base, "/Encoding 23 0 R");
        std::string encoding =
            std::string("<< /Type /Encoding /Differences [") + c.differences + "] >>";
        // The shown text has to use the codes that the Differences array names. The "Foo" row
        // starts at 65, so its text is AB; the other rows start at 1 and use up to seven codes.
        const char* text =
            std::string(c.base) == "Foo" ? "(AB)" : "(\\001\\002\\003\\004\\005\\006\\007)";
        kord::DriveResult r =
            DriveProgram(font, nullptr, "", std::string("BT /F1 10 Tf ") + text + " Tj ET", kAll,
                         {{23, encoding}});
        EXPECT_EQ(Chars(r), c.with);
    }
}

// Type 3 glyphs have no outline font to fall back on, so their text depends on names and base
// encoding. With "a97" the number equals the code 97 and gives an a. "BA" is 0xBA, not 97, so it
// is no code; WinAnsiEncoding then supplies the a, and without a base encoding nothing is left to
// read.
TEST(FontPrograms, Type3NumericNamesWithTheType3TextExtension) {
    struct Case {
        const char* what;
        const char* encoding;
        const char* names[2];
        std::vector<long> with;
    } cases[] = {
        {"pdfTeX bitmap fonts: names are codes", "", {"a97", "a98"}, Codes("ab")},
        // Old Ghostscript counts glyphs /BA, /BB, ... (hex-like, no codes);
        // the base encoding gives the codes their text.
        {"names counting glyphs over a base encoding",
         "/BaseEncoding /WinAnsiEncoding",
         {"BA", "BB"},
         Codes("ab")},
        {"names counting glyphs, no base encoding", "", {"BA", "BB"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both glyph names point to the same procedure, object 30, which sets a width and draws
        // nothing. The characters the host receives can therefore come only from reading the
        // codes.
        std::string font =
            std::string(
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 "
                "0 0.1 0 0] /CharProcs << /") +
            c.names[0] + " 30 0 R /" + c.names[1] + " 30 0 R >> /Encoding << /Type /Encoding " +
            c.encoding + " /Differences [97 /" + c.names[0] + " /" + c.names[1] +
            "] >> /FirstChar 97 /LastChar 98 /Widths [5 5] >>";
        auto drive = [&](uint32_t extensions) {
            return DriveProgram(font, nullptr, "", "BT /F1 10 Tf (ab) Tj ET", extensions,
                                {{30, StreamBody("5 0 d0")}});
        };
        EXPECT_EQ(Chars(drive(kAll)), c.with);
        EXPECT_TRUE(Chars(drive(kWithout)).empty()) << "unknown names: no text, as before";
    }
}

// The ToUnicode map covers the code 0x41 alone and sends it to 0x58, so the X proves that the map
// goes before the program, which would give an A. The code 0x27 is missing from the map and takes
// quoteright from the program's encoding. The code 1 has text in neither and ends as U+FFFD in
// both runs.
TEST(FontPrograms, CodesAToUnicodeMapLeavesOutComeFromTheProgram) {
    std::string roman = FileBytes(std::string(kord::test::kUrwDir) + "NimbusRoman-Regular.t1");
    KORD_REQUIRE_OR_SKIP(!roman.empty(), "fonts-urw-base35 is needed");
    std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n"
        "<00> <FF>\nendcodespacerange\n1 beginbfchar\n<41> <0058>\nendbfchar\nendcmap end end\n";
    std::string font = Font("Type1", "ABCDEF+NimbusRoman-Regular", "/ToUnicode 23 0 R", "FontFile");
    auto drive = [&](uint32_t extensions) {
        return DriveProgram(font, "FontFile", roman, "BT /F1 10 Tf (A\\047\\001) Tj ET", extensions,
                            {{23, StreamBody(map)}});
    };
    EXPECT_EQ(Chars(drive(kAll)), Units({'X', 0x2019, 0xFFFD}));
    EXPECT_EQ(Chars(drive(kWithout)), Units({'X', 0x27, 0xFFFD}));
}

TEST(FontPrograms, WidthsGoToTheHostByTheCodesText) {
    // Widths are matched to codes from FirstChar on: code 1 has 600 and code 2 has 700. The
    // Encoding gives the first a single character and the second two, which decides how each width
    // is reported.
    std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding 23 0 R /FirstChar 1 "
        "/LastChar 2 /Widths [600 700] >>";
    kord::DriveResult r =
        DriveProgram(font, nullptr, "", "BT /F1 10 Tf (\\001\\002) Tj ET", kAll,
                     {{23, "<< /Type /Encoding /Differences [1 /uni2212 /f_f] >>"}});
    // The host gets pairs of a number and a width. For code 1 the number is its character, 0x2212
    // or 8722 in decimal; f_f has no single character to stand for it, so the number stays the
    // code 2.
    auto widths = Calls(r, "SODeclareFontWidths");
    ASSERT_EQ(widths.size(), 1u);
    // One character: reported by it; two: by the code.
    EXPECT_NE(widths[0].find("[8722, 600]"), std::string::npos) << widths[0];
    EXPECT_NE(widths[0].find("[2, 700]"), std::string::npos) << widths[0];
    EXPECT_EQ(Chars(r), Units({0x2212, 'f', 'f'}));
}

// Three things together make the font an ordinary Type 1 font: a subset prefix, an embedded
// program and the extension. The other rows each take away one of them, and the font counts as a
// standard one again.
TEST(FontPrograms, SubsetsNamedLikeAStandardFont) {
    std::string sans = FileBytes(std::string(kord::test::kUrwDir) + "NimbusSans-Regular.t1");
    KORD_REQUIRE_OR_SKIP(!sans.empty(), "fonts-urw-base35 is needed");
    struct Case {
        const char* base;
        bool program;
        uint32_t extensions;
        long type;
    } cases[] = {
        {"RBFYGC+Helvetica", true, kAll, PDF_FONT_TYPE1},
        {"RBFYGC+Helvetica", true, kWithout, PDF_FONT_BASE14},
        {"RBFYGC+Helvetica", false, kAll, PDF_FONT_BASE14},
        {"Helvetica", true, kAll, PDF_FONT_BASE14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + (c.program ? " embedded" : ""));
        const char* key = c.program ? "FontFile" : nullptr;
        kord::DriveResult r = DriveProgram(Font("Type1", c.base, "/Encoding /WinAnsiEncoding", key),
                                           key, sans, "BT /F1 10 Tf (A) Tj ET", c.extensions);
        EXPECT_EQ(DeclaredType(r), c.type);
    }
}

// n zero bytes, deflated in pieces.
std::string DeflatedZeros(size_t n) {
    // The zero-filled stream state selects zlib's default allocators, which deflateInit reads.
    z_stream zs{};
    deflateInit(&zs, 9);
    // One block of 1 MB serves as input again and again, so the n bytes are never in memory at
    // once. For 100 MB it is handed over 100 times.
    std::string zeros(1 << 20, '\0'), out;
    char buffer[1 << 16];
    // New input is set only after the last piece is used up, and the loop also goes on while input
    // is left, since a full output buffer can stop deflate early. From the call that takes the
    // last piece on, the flush mode is Z_FINISH.
    for (size_t done = 0; done < n || zs.avail_in;) {
        if (zs.avail_in == 0 && done < n) {
            size_t piece = std::min(zeros.size(), n - done);
            zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
            zs.avail_in = static_cast<uInt>(piece);
            done += piece;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        deflate(&zs, done < n ? Z_NO_FLUSH : Z_FINISH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    // Input being used up does not mean that the output is complete, as deflate may still hold
    // data and the stream's trailer. It is called until it reports Z_STREAM_END. For n = 0 the
    // loop above does not run and this one writes an empty stream.
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = deflate(&zs, Z_FINISH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    deflateEnd(&zs);
    return out;
}

TEST(FontPrograms, BadProgramsLeaveTheFontAsItWas) {
    // There is no skip here: if the font is not installed and roman is empty, the truncated case
    // becomes another empty program, and the test still holds.
    std::string roman = FileBytes(std::string(kord::test::kUrwDir) + "NimbusRoman-Regular.t1");
    std::string font = Font("Type1", "ABCDEF+Foo", "", "FontFile");
    const std::string content = "BT /F1 10 Tf (A\\047) Tj ET";
    std::vector<std::pair<std::string, std::string>> programs = {
        {"garbage", std::string(5000, '\x9a')},
        {"truncated", roman.substr(0, roman.size() / 3)},
        {"empty", ""},
    };
    // For these programs the test asks only that the document is read to its end without a fatal
    // error.
    for (const auto& [what, program] : programs) {
        SCOPED_TRACE(what);
        kord::DriveResult r = DriveProgram(font, "FontFile", program, content, kAll);
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_TRUE(r.reached_end);
    }
    // 100 MB of decoded program: read up to the service's cap, then dropped.
    kord::DriveOptions options;
    options.extensions = kAll;
    // The stream object is written out by hand below because it needs a FlateDecode filter, and
    // its Length has to be the packed size, not the 100 MB it unpacks to.
    std::string packed = DeflatedZeros(100u << 20);
    kord::DriveResult r =
        DriveFont(font, content,
                  {{21, Descriptor("FontFile")},
                   {22, "<< /Length " + std::to_string(packed.size()) +
                            " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream"}},
                  options);
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_EQ(Chars(r), Codes("A'")) << "the font keeps its encoding's text";
}

TEST(FontPrograms, CodeTextDroppedWithTheFontsTablesIsBuiltAgain) {
    // 400 fonts whose code text (2 KB each) is kept with their other tables,
    // beyond the 1 MB those may hold in a document whose heap is limited to
    // 8 MB: fonts met early lose their tables and read their codes again.
    FontDoc doc;
    // Font i is object 100 + i and its encoding is object 600 + i, so the ranges 100 to 499 and
    // 600 to 999 do not meet. Having an encoding object per font gives each its own code text to
    // build.
    std::string content = "BT ";
    for (int i = 0; i < 400; ++i) {
        doc.Font("F" + std::to_string(i), std::to_string(100 + i) + " 0 R")
            .Object(100 + i,
                    Font("Type1", "Times-Roman", "/Encoding " + std::to_string(600 + i) + " 0 R"))
            .Object(600 + i, "<< /Type /Encoding /Differences [1 /uni2212 /f_f] >>");
        content += "/F" + std::to_string(i) + " 10 Tf (\\001) Tj ";
    }
    // F0 was the first font used and is asked for again after the 399 others. Code 2, not shown
    // until now, is read as well as code 1, so both entries of the rebuilt table are checked.
    doc.Page(content + "/F0 10 Tf (\\002\\001) Tj ET");
    kord::DriveOptions options;
    options.extensions = kAll;
    // The limit is set by the open hook on the document's own heap record, because the drive
    // options used here carry no such setting themselves.
    options.on_open = [](PdfProc* proc) { proc->res.heap.limit = 8u << 20; };
    kord::DriveResult r = Drive(doc, options);
    EXPECT_EQ(r.fatal_code, 0);
    // The 400 fonts show one minus sign each, and the return to F0 adds f, f and a minus: 403
    // characters in order.
    std::vector<long> want(400, 0x2212);
    for (long c : Units({'f', 'f', 0x2212})) want.push_back(c);
    std::vector<long> chars = Chars(r);
    // The entries of -14 are word gaps, not characters, and would upset the comparison.
    chars.erase(std::remove(chars.begin(), chars.end(), -14), chars.end());
    EXPECT_EQ(chars, want);
}

// Stops at objects and replays from saved positions with three settings of the replay. The second
// page shows the codes in the other order, so text for a code cannot be right merely by following
// the first page.
TEST(FontPrograms, SavedPositionsReadTheSameText) {
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20, Font("Type1", "Times-Roman", "/Encoding 23 0 R"))
        .Object(23, "<< /Type /Encoding /Differences [1 /ff /uni2212] >>")
        .Page("BT /F1 10 Tf (\\001) Tj ET BT /F1 10 Tf (\\002) Tj ET")
        .Page("BT /F1 10 Tf (\\002\\001) Tj ET");
    for (int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        kord::DriveOptions options;
        options.extensions = kAll;
        options.yield_at_objects = true;
        options.replay = k;
        kord::DriveResult r = Drive(doc, options);
        auto passes = kord::test::ReplayPasses(r.lines, k);
        // The passes may be absent, and this check must come before they are dereferenced.
        ASSERT_TRUE(passes);
        EXPECT_EQ(passes->first, passes->second);
        // Two passes without text would also be equal, so the minus sign is looked for to show
        // that the font was really read.
        std::vector<long> chars = Chars(r);
        EXPECT_NE(std::find(chars.begin(), chars.end(), 0x2212), chars.end());
    }
}

}  // namespace
