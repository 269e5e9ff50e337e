// Simple fonts whose ToUnicode CMap declares a two-byte code space and maps
// only a few codes (as groff writes them): codes stay one byte each, and the
// codes the map leaves out are read through the font's own encoding.
#include <gtest/gtest.h>

#include <iconv.h>
#include <string.h>

#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

const char* kSparseMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
    "2 beginbfrange\n<008b> <008c> [<00660066> <00660069>]\n<00ad> <00ad> <002d>\nendbfrange\n"
    "endcmap end end\n";

std::string MapStream() {
    return StreamBody(kSparseMap);
}

TEST(ToUnicodeFallback, SimpleFontCodesAreOneByteAndUnmappedOnesUseTheEncoding) {
    struct Case {
        const char* encoding;
        const char* text;
        std::vector<long> chars;
    } cases[] = {
        // Differences: 0 asciicircum, 65 Adieresis, 140 quotedblleft (mapped
        // by the CMap to "fi", which wins), 141 fi; mapped 0x8b ff and 0xad.
        {"/Encoding 23 0 R",
         "(A\\213\\255B\\214\\215x\\000\\001)",
         {196, 'f', 'f', '-', 'B', 'f', 'i', 'f', 'i', 'x', '^', 0xFFFD}},
        // No Encoding: WinAnsi, 0x93 a left double quote.
        {"", "(Hi\\223)", {'H', 'i', 0x201C}},
        // StandardEncoding: 0x27 quoteright, 0xAE fi.
        {"/Encoding /StandardEncoding", "(\\047\\256)", {0x2019, 'f', 'i'}},
        // MacRomanEncoding: 0x8A adieresis.
        {"/Encoding /MacRomanEncoding", "(\\212)", {0xE4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kord::DriveResult r =
            DriveFont(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman ") +
                          c.encoding + " /ToUnicode 22 0 R >>",
                      std::string("BT /F1 10 Tf 0 0 Td ") + c.text + " Tj ET",
                      {{22, MapStream()},
                       {23,
                        "<< /Type /Encoding /Differences [0 /asciicircum 65 /Adieresis 140 "
                        "/quotedblleft /fi] >>"}});
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_EQ(Chars(r), c.chars);
    }
}

TEST(ToUnicodeFallback, TwoByteFontsStillReadTheCodeSpace) {
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
        "/DescendantFonts [21 0 R] /ToUnicode 22 0 R >>",
        "BT /F1 10 Tf <008b00ad0041> Tj ET",
        {{21,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << "
          "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"},
         {22, MapStream()}});
    EXPECT_EQ(Chars(r), (std::vector<long>{'f', 'f', '-', 0xFFFD}));
}

TEST(ToUnicodeFallback, WinAnsiCodesMatchTheCodePage) {
    iconv_t cd = iconv_open("UCS-2BE", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 in iconv";
    for (int c = 32; c < 256; ++c) {
        char in[1] = {static_cast<char>(c)};
        unsigned char out[2] = {0, 0};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 1, ol = 2;
        long want =
            iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) ? 0 : out[0] * 256 + out[1];
        EXPECT_EQ(WinAnsiToUnicode(static_cast<uint8_t>(c)), want) << c;
    }
    iconv_close(cd);
}

}  // namespace
