// The font tables against independent sources on the machine: iconv's
// CP1252 and MACINTOSH code pages, the URW base35 AFM files (StandardEncoding
// codes and glyph metrics) and the Adobe Glyph List.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "filters/pdf/text/text.h"
#include "tests/support/commands.h"

namespace {

// ReadAfm and Sources append a file name straight to this path, so the trailing slash has to stay.
const char* kAfmDir = "/usr/share/fonts/type1/urw-base35/";
const char* kAgl = "/usr/share/texlive/texmf-dist/fonts/map/glyphlist/glyphlist.txt";

// One font's metrics as ReadAfm fills them. A glyph outside the built-in encoding appears in width
// but not in glyph, so a lookup by code can miss where a lookup by name succeeds.
struct Afm {
    std::map<std::string, int> width;  // by glyph name
    std::map<int, std::string> glyph;  // by code of the built-in encoding
};

// Adds one font's character metrics to afm. False means only that the file could not be opened; a
// file with no usable metric line still gives true and leaves the maps as they were.
bool ReadAfm(const std::string& name, Afm* afm) {
    std::ifstream in(std::string(kAfmDir) + name + ".afm");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("C ", 0) != 0) continue;
        int code = 0, wx = 0;
        char glyph[64] = {};
        // The limit of 63 leaves room for the terminator in glyph, and a line counts only if code,
        // width and name were all read.
        if (std::sscanf(line.c_str(), "C %d ; WX %d ; N %63s", &code, &wx, glyph) != 3) continue;
        afm->width.emplace(glyph, wx);
        // AFM files give unencoded glyphs the code -1. Their width is already kept above; the
        // range check keeps them out of the code map.
        if (code >= 0 && code < 256) afm->glyph.emplace(code, glyph);
    }
    return true;
}

// Unicode values of each glyph name.
std::map<std::string, std::set<unsigned>> ReadAgl() {
    std::map<std::string, std::set<unsigned>> out;
    std::ifstream in(kAgl);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t semi = line.find(';');
        std::string codes = line.substr(semi + 1);
        // A name that stands for a sequence of code points cannot match a single code page byte,
        // so it is left out.
        if (codes.find(' ') != std::string::npos) continue;
        // The hex value goes into a set, so a name listed on several lines keeps all its values.
        out[line.substr(0, semi)].insert(static_cast<unsigned>(std::stoul(codes, nullptr, 16)));
    }
    return out;
}

// The Unicode value of one byte of a code page, or 0 when it has none.
unsigned Decode(const char* charset, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-16BE", charset);
    // iconv_open reports an unknown conversion as -1 cast to its handle type, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Of the four output bytes exactly two must be left, which means one UTF-16 unit was written.
    // CP1252 byte 128 gives 20 AC, joined below as 0x20AC.
    if (r == static_cast<size_t>(-1) || ol != 2) return 0;
    return (out[0] << 8) | out[1];
}

// One AFM file stands for the whole font directory here; the tests assert that each further file
// opens when they read it.
bool Sources() {
    return std::ifstream(kAgl).good() &&
           std::ifstream(std::string(kAfmDir) + "NimbusSans-Regular.afm").good();
}

TEST(FontTables, GlyphNamesAgreeWithCodePagesAfmAndGlyphList) {
    KORD_REQUIRE_OR_SKIP(Sources(), "fonts-urw-base35 and texlive-base (glyph list) are needed");
    auto agl = ReadAgl();
    Afm std_afm;
    ASSERT_TRUE(ReadAfm("NimbusSans-Regular", &std_afm));
    // Turns code-to-name into name-to-code. The source map runs in ascending order and emplace
    // keeps the first entry, so a glyph with two codes gets the lower one.
    std::map<std::string, int> std_code;
    for (const auto& [code, glyph] : std_afm.glyph) std_code.emplace(glyph, code);
    // Code page bytes by glyph name, lowest byte first.
    auto by_name = [&](const char* charset) {
        std::map<std::string, int> out;
        // Running downwards lets a lower byte overwrite a higher one with the same glyph name.
        // Bytes below 32 are control codes and get no name.
        for (int b = 255; b >= 32; --b) {
            unsigned u = Decode(charset, static_cast<unsigned char>(b));
            for (const auto& [name, codes] : agl)
                if (u && codes.count(u)) out[name] = b;
        }
        return out;
    };
    auto mac = by_name("MACINTOSH");
    auto win = by_name("CP1252");
    // The PDF encoding differs from iconv's MACINTOSH at one byte: 219 is
    // the currency sign there, the Euro sign in today's code page.
    mac["currency"] = 219;
    // With the entry gone, code_of returns 0 for Euro, so the table must give it no MacRoman code.
    mac.erase("Euro");

    const PdfGlyphName* g = PdfFontInit.glyphs;
    for (int i = 0; i < PDF_GLYPH_NAME_COUNT; ++i) {
        SCOPED_TRACE(g[i].name);
        if (i > 0) {
            // Strictly less also rules out a name listed twice.
            EXPECT_LT(strcmp(g[i - 1].name, g[i].name), 0) << "sorted by name";
        }
        EXPECT_TRUE(agl.count(g[i].name)) << "a name the glyph list knows";
        auto code_of = [](const std::map<std::string, int>& m, const char* name) {
            auto it = m.find(name);
            return it == m.end() ? 0 : it->second;
        };
        EXPECT_EQ(g[i].codes[PDF_GLYPH_STD], code_of(std_code, g[i].name));
        EXPECT_EQ(g[i].codes[PDF_GLYPH_MAC], code_of(mac, g[i].name));
        EXPECT_EQ(g[i].codes[PDF_GLYPH_WIN], code_of(win, g[i].name));
        EXPECT_EQ(g[i].codes[3], 0);
    }
    // The expected misses differ: minus gives 0, an unknown name gives 32, and A under the Symbol
    // encoding gives 0.
    uint16_t flag = 0;
    EXPECT_EQ(FindDifferencesCode("Euro", PDF_ENC_WINANSI, &flag, nullptr), 128);
    EXPECT_EQ(FindDifferencesCode("minus", PDF_ENC_WINANSI, &flag, nullptr), 0);
    // Cleared so that the check after the two Adieresis lookups shows that neither of them set it.
    flag = 0;
    EXPECT_EQ(FindDifferencesCode("Adieresis", PDF_ENC_WINANSI, &flag, nullptr), 196);
    EXPECT_EQ(FindDifferencesCode("Adieresis", PDF_ENC_MACROMAN, &flag, nullptr), 128);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(FindDifferencesCode("Lslash", PDF_ENC_WINANSI, &flag, nullptr), 232)
        << "no WinAnsi or MacRoman code: the StandardEncoding one";
    EXPECT_EQ(flag, 1) << "the MacRoman column was tried";
    EXPECT_EQ(FindDifferencesCode("noSuchGlyph", PDF_ENC_WINANSI, &flag, nullptr), 32);
    EXPECT_EQ(FindDifferencesCode("A", PDF_ENC_SYMBOL, &flag, nullptr), 0);
}

// Builds the expected table from the glyph names: each StandardEncoding code whose MacRoman code
// differs. A glyph with no MacRoman code is included and maps to 0.
TEST(FontTables, StandardToMacRomanFollowsTheGlyphNames) {
    std::map<int, int> expected;
    for (const PdfGlyphName& g : PdfFontInit.glyphs)
        if (g.codes[PDF_GLYPH_STD] && g.codes[PDF_GLYPH_STD] != g.codes[PDF_GLYPH_MAC])
            expected[g.codes[PDF_GLYPH_STD]] = g.codes[PDF_GLYPH_MAC];
    ASSERT_EQ(expected.size(), static_cast<size_t>(PDF_STD_TO_MAC_COUNT));
    int i = 0;
    // The map iterates by ascending code, so comparing by index also checks that std_to_mac is
    // sorted by its std field.
    for (const auto& [std, mac] : expected) {
        EXPECT_EQ(PdfFontInit.std_to_mac[i].std, std);
        EXPECT_EQ(PdfFontInit.std_to_mac[i].mac, mac);
        EXPECT_EQ(TranslateStdToMacEnc(static_cast<uint8_t>(std)), mac);
        ++i;
    }
    // Code 225 is translated, while 65 has the same code in both encodings and comes back
    // unchanged.
    EXPECT_EQ(TranslateStdToMacEnc(225), 174);
    EXPECT_EQ(TranslateStdToMacEnc(65), 65);
}

TEST(FontTables, EncodingNamesAreSortedAndSpotRowsHold) {
    const PdfEncodingName* e = PdfFontInit.encodings;
    for (int i = 1; i < PDF_ENCODING_NAME_COUNT; ++i)
        EXPECT_LT(strcmp(e[i - 1].name, e[i].name), 0);
    struct Row {
        const char* name;
        uint32_t charset, two_byte, vertical, code;
    } rows[] = {
        {"83pv-RKSJ-H", 0x13A40000, 1, 0, 8},
        {"90ms-RKSJ-V", 0x13A40000, 1, 1, 9},
        {"H", 0x13A40000, 1, 0, 22},
        {"Identity-V", 0, 1, 1, 23},
        {"KSCms-UHC-HW-V", 0x13B50000, 1, 1, 26},
        {"KSCpc-EUC-H", 0x13B50000, 1, 0, 27},
        {"PDFDocEncoding", 0x14E40100, 0, 0, 6},
        {"StandardEncoding", 0x00020100, 0, 0, 0},
        {"UniKS-UCS2-V", 0x14B00000, 1, 1, 32},
        {"WinAnsiEncoding", 0x14E40100, 0, 0, 2},
        {"GBpc-EUC-V", 0x0F050000, 1, 1, 21},
        {"CNS-EUC-H", 0x0F070000, 1, 0, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const void* found = nullptr;
        ASSERT_EQ(FindTableEntry(e, r.name, sizeof *e, PDF_ENCODING_NAME_COUNT, &found), PDF_OK);
        const auto* row = static_cast<const PdfEncodingName*>(found);
        EXPECT_EQ(row->charset, r.charset);
        EXPECT_EQ(row->two_byte, r.two_byte);
        EXPECT_EQ(row->vertical, r.vertical);
        EXPECT_EQ(row->encoding, r.code);
    }
    const void* found = nullptr;
    EXPECT_EQ(FindTableEntry(e, "Nope", sizeof *e, PDF_ENCODING_NAME_COUNT, &found), 25);
    // H is found in the full table above, so only the count of 0 can make this lookup miss.
    EXPECT_EQ(FindTableEntry(e, "H", sizeof *e, 0, &found), 25) << "an empty table finds nothing";
}

// The rows stand in the order of base14, since row i is compared with entry i. Codes 0, 32, 65 and
// 97 are checked exactly; the rest are checked against the AFM files, scaled, when those are
// installed.
TEST(FontTables, StandardFourteenWidthsHoldThePrintedRowsAndFollowTheAfmFiles) {
    struct Row {
        const char* name;
        uint16_t family;
        double adjust;
        uint16_t w32, w65, w97, w0;
        const char* afm;
    } rows[] = {
        {"Courier", 4, 0, 600, 600, 600, 600, "NimbusMonoPS-Regular"},
        {"Courier-Bold", 4, 0, 600, 600, 600, 600, "NimbusMonoPS-Bold"},
        {"Courier-BoldOblique", 4, 0, 600, 600, 600, 600, "NimbusMonoPS-BoldItalic"},
        {"Courier-Oblique", 4, 0, 600, 600, 600, 600, "NimbusMonoPS-Italic"},
        {"Helvetica", 3, -17, 289, 693, 578, 364, "NimbusSans-Regular"},
        {"Helvetica-Bold", 3, -5, 281, 729, 561, 353, "NimbusSans-Bold"},
        {"Helvetica-BoldOblique", 3, -6, 281, 729, 561, 353, "NimbusSans-BoldItalic"},
        {"Helvetica-Oblique", 3, -18, 289, 693, 578, 364, "NimbusSans-Italic"},
        {"Symbol", 7, 22, 240, 692, 605, 240, "StandardSymbolsPS"},
        {"Times-Bold", 2, -17.5, 259, 748, 518, 363, "NimbusRoman-Bold"},
        {"Times-BoldItalic", 2, -22.5, 262, 700, 525, 367, "NimbusRoman-BoldItalic"},
        {"Times-Italic", 2, -30, 274, 669, 547, 383, "NimbusRoman-Italic"},
        {"Times-Roman", 2, -34.5, 270, 778, 479, 377, "NimbusRoman-Regular"},
        {"ZapfDingbats", 7, -93, 314, 782, 892, 314, "D050000L"},
    };
    bool afm_files = Sources();
    // WinAnsi glyph names of the Latin fonts' codes, from the glyph table.
    std::map<int, std::string> win;
    // Inverts the WinAnsi column, from code to glyph name, because AFM widths are looked up by
    // name.
    for (const PdfGlyphName& g : PdfFontInit.glyphs)
        if (g.codes[PDF_GLYPH_WIN]) win[g.codes[PDF_GLYPH_WIN]] = g.name;
    for (int i = 0; i < PDF_BASE14_COUNT; ++i) {
        const Row& r = rows[i];
        const PdfBase14Entry& e = PdfFontInit.base14[i];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(e.name, r.name);
        EXPECT_EQ(FindBase14Index(r.name), i);
        EXPECT_EQ(e.family, r.family);
        EXPECT_EQ(PdfFontInit.base14_adjust[i], r.adjust);
        EXPECT_EQ(e.widths[32], r.w32);
        EXPECT_EQ(e.widths[65], r.w65);
        EXPECT_EQ(e.widths[97], r.w97);
        EXPECT_EQ(e.widths[0], r.w0);
        // Even codes without a glyph must have a width; the AFM pass below expects the width of
        // code 0 for them.
        for (int c = 0; c < 256; ++c) EXPECT_NE(e.widths[c], 0) << c;
        if (!afm_files) continue;
        Afm afm;
        ASSERT_TRUE(ReadAfm(r.afm, &afm));
        bool symbolic = r.family == 7;
        // Symbol and ZapfDingbats use the built-in encoding of their AFM file, the other fonts the
        // WinAnsi names.
        const std::string& a_name = symbolic ? afm.glyph[65] : win[65];
        // The table's widths are the AFM widths times one factor per font, taken from code 65. For
        // Helvetica, an AFM width of 667 for A gives 693 / 667, about 1.039, so a glyph 556 wide
        // is expected near 577.7.
        double factor = static_cast<double>(r.w65) / afm.width[a_name];
        for (int c = 1; c < 256; ++c) {
            // The exact checks above already cover these three codes.
            if (c == 32 || c == 65 || c == 97) continue;
            std::string glyph =
                symbolic ? (afm.glyph.count(c) ? afm.glyph[c] : "") : (win.count(c) ? win[c] : "");
            // Testing with count first keeps operator[] from adding a zero width for a missing
            // name.
            if (glyph.empty() || !afm.width.count(glyph)) {
                EXPECT_EQ(e.widths[c], r.w0) << "code " << c << " has no glyph";
                continue;
            }
            // The tolerance of 2 units absorbs rounding, both in the stored whole numbers and in
            // the factor derived from one of them.
            EXPECT_NEAR(e.widths[c], afm.width[glyph] * factor, 2.0)
                << "code " << c << " " << glyph;
        }
    }
}

}  // namespace
