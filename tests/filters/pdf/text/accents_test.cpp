// Spacing accents combined with their letters (VW_OPEN_EXT_ACCENTS): the
// text host's text of small pages, with the extension and as designed.
#include <gtest/gtest.h>

#include <string>

#include "core/common/vw_host.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

constexpr uint32_t kAccents = VW_OPEN_EXT_ACCENTS;

// A Computer Modern-like font with a ToUnicode map, as pdfTeX writes it:
// 0x10 a dotless i, 0x12 a grave, 0x13 an acute and 0x14 a caron, each
// accent 500 wide; letters of ASCII, C 722, e 444, others 500.
std::string TeXDoc(const std::string& content) {
    const std::string map =
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "4 beginbfchar\n<10> <0131>\n<12> <0060>\n<13> <00B4>\n<14> <02C7>\nendbfchar\n"
        "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n";
    std::string widths;
    for (int c = 16; c <= 126; ++c)
        widths += std::to_string(c == 0x10 ? 278 : c == 'C' ? 722 : c == 'e' ? 444 : 500) + " ";
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20,
                "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 16 /LastChar 126 "
                "/Widths [" +
                    widths + "] /ToUnicode 21 0 R >>")
        .Object(21, StreamBody(map))
        .Page("BT /F1 10 Tf 72 700 Td " + content + " ET");
    return doc.Build();
}

TEST(Accents, DrawnBeforeOrAfterTheirLetter) {
    struct Case {
        std::string content, designed, composed;
    } cases[] = {
        // TeX: the accent, a move back, the letter; after a kern here.
        {"[(k) 28 <13> 472 (e)] TJ", "k´e", "ké"},
        // Over a capital the accent is raised, with moves of Td.
        {"1.11 2.5 Td <14> Tj -1.11 -2.5 Td (C) Tj (esko) Tj", "ˇ Cesko", "Česko"},
        // Over a dotless i: the letter with its dot.
        {"[(p) 111 <13> 389 <10> (s)] TJ", "p´ıs", "pís"},
        // Drawn after the letter, moved back over it.
        {"[(e) 472 <12> (s)] TJ", "e`s", "ès"},
        // At the start of a word after a move: the gap comes first.
        {"[(a) -400 <14> 389 (z)] TJ", "a ˇz", "a ž"},
        // An accent over no letter stays as it is.
        {"[(a) -300 <13> -300 (b)] TJ", "a ´ b", "a ´ b"},
        {"(x^2) Tj", "x^2", "x^2"},
    };
    for (const Case& c : cases) {
        std::string pdf = TeXDoc(c.content);
        EXPECT_EQ(FirstLine(TextOf(pdf, 0)), c.designed) << c.content;
        EXPECT_EQ(FirstLine(TextOf(pdf, kAccents | VW_OPEN_EXT_WORD_GEOMETRY)), c.composed)
            << c.content;
    }
    // An accent waiting for its letter goes out before a line break.
    std::string pdf = TeXDoc("(a) Tj <13> Tj 0 -12 Td (b) Tj");
    EXPECT_EQ(TextOf(pdf, kAccents), "a´\nb\n\f");
}

TEST(Accents, SingleByteFontsAndTheirCharacterSets) {
    // Without ToUnicode: the standard encoding's acute (0xC2) goes out as its
    // Mac Roman code, the mark in UTF-16 after the letter.
    std::string widths;
    for (int c = 101; c <= 194; ++c) widths += std::to_string(c == 194 ? 333 : 444) + " ";
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Garamond /Encoding /StandardEncoding "
                "/FirstChar 101 /LastChar 194 /Widths [" +
                    widths + "] >>")
        .Page("BT /F1 10 Tf 72 700 Td [(\\302) 360 (e)] TJ ET");
    std::string pdf = doc.Build();
    EXPECT_EQ(FirstLine(TextOf(pdf, 0)), "´e");
    EXPECT_EQ(FirstLine(TextOf(pdf, kAccents)), "é");
    kord::DriveOptions on;
    on.extensions = kAccents;
    kord::DriveResult r = kord::DriveBytes(pdf, on);
    std::vector<long> codes, sets;
    for (const std::string& line : r.lines) {
        if (Has(line, "SOEmitChar")) codes.push_back(Field(line, "code"));
        if (Has(line, "SOSelectCharSet")) sets.push_back(Field(line, "charset"));
    }
    EXPECT_EQ(codes, (std::vector<long>{'e', 0x0301}));
    ASSERT_GE(sets.size(), 3u);
    EXPECT_EQ(sets[sets.size() - 2], 0x14B00000L) << "the mark in UTF-16";
    EXPECT_EQ(sets.back(), sets[sets.size() - 3]) << "then the font's set again";
}

}  // namespace
