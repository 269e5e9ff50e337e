// The font-program service on real programs (URW Type 1, DejaVu TrueType, a
// Type 1 and a CFF program that pdflatex and Ghostscript embed at test time)
// and on TrueType programs written here: symbol subtables, missing names,
// damaged tables; and on bad bytes of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/common/libkord_ut.h"
#include "tests/support/commands.h"
#include "tests/support/font_programs.h"
#include "tests/support/sfnt_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::FileBytes;
using kord::test::HaveTool;
using kord::test::SfntWriter;

// Codes, their glyph names and Unicode values ("" / 0: none).
struct Codes {
    int32_t status = -1;
    UTFontCodes codes{};
    // name[c] is the offset into names plus one, which leaves 0 free for a code without a name: a
    // value of 1 means the name at names + 0.
    std::string Name(int c) const { return codes.name[c] ? codes.names + codes.name[c] - 1 : ""; }
    uint32_t Unicode(int c) const { return codes.unicode[c]; }
    int Count() const {
        int n = 0;
        for (int c = 0; c < 256; ++c) n += codes.name[c] || codes.unicode[c];
        return n;
    }
};

// Returns the result on failure as well, so that tests can look at what was left in it. Callers
// pass temporary strings and read the names afterwards, so the result must not point into the
// program's bytes.
std::unique_ptr<Codes> Read(const std::string& bytes) {
    auto out = std::make_unique<Codes>();
    out->status =
        UTFontProgramCodes(bytes.data(), static_cast<uint32_t>(bytes.size()), &out->codes);
    return out;
}

// Checks only the codes listed; an empty name in the list demands that the code has none.
void ExpectNames(const Codes& got, const std::map<int, std::string>& want) {
    for (const auto& [code, name] : want) EXPECT_EQ(got.Name(code), name) << "code " << code;
}

TEST(FontProgramService, Type1BuiltInEncodings) {
    struct Case {
        const char* file;
        std::map<int, std::string> names;
    } cases[] = {
        // StandardEncoding: 39 quoteright, 0xAE fi, 0xF5 dotlessi.
        {"NimbusRoman-Regular.t1",
         {{65, "A"}, {39, "quoteright"}, {0xAE, "fi"}, {0xF5, "dotlessi"}}},
        // The Symbol font's own encoding.
        {"StandardSymbolsPS.t1", {{97, "alpha"}, {0x2D, "minus"}, {0xA5, "infinity"}}},
        {"D050000L.t1", {{0x21, "a1"}, {0x6C, "a71"}}},
    };
    for (const Case& c : cases) {
        std::string bytes = FileBytes(std::string(kord::test::kUrwDir) + c.file);
        KORD_REQUIRE_OR_SKIP(!bytes.empty(), std::string("fonts-urw-base35 (") + c.file + ")");
        SCOPED_TRACE(c.file);
        auto got = Read(bytes);
        EXPECT_EQ(got->status, 0);
        ExpectNames(*got, c.names);
        EXPECT_EQ(got->Name(0), "") << ".notdef is no name";
        EXPECT_EQ(got->Unicode(65), 0u) << "Type 1 programs have no Unicode cmap";
    }
}

TEST(FontProgramService, EmbeddedType1AndCffPrograms) {
    KORD_REQUIRE_OR_SKIP(HaveTool("pdflatex") && HaveTool("qpdf") && HaveTool("gs"),
                         "pdflatex (texlive-latex-base), qpdf and gs are needed");
    kord::test::TempDir dir("kord_fontprog");
    // pdfTeX embeds Computer Modern with its TeX text encoding (OT1).
    fs::path tex =
        kord::test::Pdflatex(dir.path(), "ot1",
                             "\\pdfgentounicode=0\\documentclass{article}\\begin{document}"
                             "office filename flow ---\\end{document}\n");
    ASSERT_FALSE(tex.empty());
    // FontFile is the PDF key for a Type 1 program. In the text, office uses ffi (14), filename fi
    // (12), flow fl (13) and the three hyphens emdash (124); no word needs the ff ligature, so
    // code 11 has no name in the subset.
    auto type1 = Read(kord::test::EmbeddedProgram(tex, "FontFile", dir.path()));
    EXPECT_EQ(type1->status, 0);
    // The subset's encoding names the glyphs the text uses.
    ExpectNames(*type1, {{12, "fi"}, {13, "fl"}, {14, "ffi"}, {124, "emdash"}, {11, ""}});
    // Ghostscript writes a CFF (Type 1C) subset with the encoding it uses.
    fs::path gs = kord::test::Ghostscript(dir.path(), "cff",
                                          "%!PS\n/NimbusRoman-Regular findfont 20 scalefont "
                                          "setfont 72 650 moveto (fi\\256 \\047q) show showpage\n");
    ASSERT_FALSE(gs.empty());
    // FontFile3 is the key for the CFF form. In the PostScript string octal 256 is 0xAE, the fi
    // ligature, and octal 047 is 39, quoteright; the typed letters f and i stay separate glyphs.
    auto cff = Read(kord::test::EmbeddedProgram(gs, "FontFile3", dir.path()));
    EXPECT_EQ(cff->status, 0);
    ExpectNames(*cff, {{39, "quoteright"}, {0xAE, "fi"}, {'f', "f"}, {'q', "q"}});
}

TEST(FontProgramService, TrueTypeCmapsGiveNamesAndCharacters) {
    std::string bytes = FileBytes(kord::test::kDejaVuSans);
    KORD_REQUIRE_OR_SKIP(!bytes.empty(), "fonts-dejavu-core (DejaVuSans.ttf)");
    auto got = Read(bytes);
    EXPECT_EQ(got->status, 0);
    // DejaVu has (1,0) and (3,1) subtables: codes are MacRoman codes.
    ExpectNames(*got, {{'A', "A"}, {0xA5, "bullet"}, {0xDE, "fi"}});
    EXPECT_EQ(got->Unicode('A'), 0x41u);
    // This code tells MacRoman from Latin-1, where 0xA5 would be the yen sign, U+00A5.
    EXPECT_EQ(got->Unicode(0xA5), 0x2022u);
    EXPECT_EQ(got->Unicode(0x8A), 0xE4u) << "MacRoman adieresis";
}

// A character is found by going back through the glyph. In the first case 0xF041 gives code 0x41
// glyph 1, and the (3,1) subtable reaches glyph 1 from U+03B1, so A means alpha. Glyph 2 is
// reached only from U+E000, a private-use value, which counts as no character, and glyph 3 has no
// name. 0x44 shows that a (3,0) subtable may also hold the code itself.
TEST(FontProgramService, SymbolSubtablesAndGlyphsWithoutNames) {
    struct Case {
        const char* what;
        SfntWriter font;
        std::map<int, std::string> names;
        std::map<int, uint32_t> unicode;
    } cases[] = {
        {"(3,0) at 0xF000 and at the codes",
         SfntWriter({"alpha", "beta", "", "uni2212"})
             .Cmap(3, 0, {{0xF041, 1}, {0xF042, 2}, {0xF043, 3}, {0x44, 4}})
             .Cmap(3, 1, {{0x3B1, 1}, {0xE000, 2}}),
         {{'A', "alpha"}, {'B', "beta"}, {'C', ""}, {'D', "uni2212"}, {'E', ""}},
         {{'A', 0x3B1}, {'B', 0}, {'C', 0}}},
        {"no post names: characters only",
         SfntWriter({"alpha", "beta"})
             .NoNames()
             .Cmap(3, 0, {{0xF041, 1}, {0xF042, 2}})
             .Cmap(3, 1, {{0x3B1, 1}}),
         {{'A', ""}, {'B', ""}},
         {{'A', 0x3B1}, {'B', 0}}},
        {"(1,0) only", SfntWriter({"x", "y"}).Cmap(1, 0, {{'a', 1}, {'b', 2}}), {{'a', "x"}}, {}},
        {"(3,1) only gives no codes", SfntWriter({"x"}).Cmap(3, 1, {{'a', 1}}), {{'a', ""}}, {}},
        {"a name with a space, one of 63 bytes",
         SfntWriter({"a b", std::string(63, 'm')}).Cmap(1, 0, {{1, 1}, {2, 2}}),
         {{1, ""}, {2, std::string(63, 'm')}},
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = Read(c.font.Build());
        EXPECT_EQ(got->status, 0);
        ExpectNames(*got, c.names);
        for (const auto& [code, value] : c.unicode) EXPECT_EQ(got->Unicode(code), value) << code;
    }
}

TEST(FontProgramService, Type1ClearPartWhenTheProgramDoesNotRead) {
    // Most entries test one rule of the scan: 66 stands in a comment, 300 is beyond the 256 codes,
    // 67 and 69 have names longer than 63 bytes, and 70 has one of exactly 63. Code 68 follows the
    // 10000-byte name and must still be found.
    const std::string clear =
        "%!PS-AdobeFont-1.0: Damaged 001\n/FontName /Damaged def\n"
        "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
        "dup 65 /A put % a comment: dup 66 /B put\ndup 102 /f_f_i put\ndup 300 /big put\n"
        "dup 67 /" +
        std::string(10000, 'x') + " put\ndup 68 /D put\ndup 69 /" + std::string(64, 'y') +
        " put\ndup 70 /" + std::string(63, 'z') + " put\nreadonly def\ncurrentfile eexec\n";
    // The 64 equal bytes after eexec are not a readable encrypted part, so the names can come only
    // from the clear text before them.
    auto got = Read(clear + std::string(64, '\x9a'));
    EXPECT_EQ(got->status, 0);
    ExpectNames(*got, {{65, "A"},
                       {66, ""},
                       {102, "f_f_i"},
                       {67, ""},
                       {68, "D"},
                       {69, ""},
                       {70, std::string(63, 'z')}});
    // The four are 65, 68, 70 and 102. The count also shows that 300 was dropped and not wrapped
    // to 300 - 256 = 44.
    EXPECT_EQ(got->Count(), 4);
    // A clear part with StandardEncoding, or none, gives nothing to scan.
    EXPECT_NE(Read("%!PS-AdobeFont-1.0: X\n/Encoding StandardEncoding def\neexec\x01")->status, 0);
    EXPECT_NE(Read("%!PS-AdobeFont-1.0: X\n")->status, 0);
}

TEST(FontProgramService, BadProgramsGiveADefinedResult) {
    std::vector<std::string> programs = {"",
                                         "x",
                                         std::string(1000, '\0'),
                                         "OTTO",
                                         "true",
                                         "\x01\x00\x04\x02",
                                         "%!PS-AdobeFont-1.0",
                                         "ttcf"};
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        std::string junk(1 + random() % 4096, '\0');
        for (char& b : junk) b = static_cast<char>(random());
        programs.push_back(junk);
        // The same junk behind the TrueType version number, so that it stands where the table
        // directory belongs. The length 4 is needed because the literal holds zero bytes.
        programs.push_back(std::string("\x00\x01\x00\x00", 4) + junk);
    }
    // Real programs cut anywhere.
    for (std::string whole : {FileBytes(std::string(kord::test::kUrwDir) + "NimbusSans-Regular.t1"),
                              FileBytes(kord::test::kDejaVuSans)})
        for (size_t n = 1; n < 40 && !whole.empty(); ++n)
            programs.push_back(whole.substr(0, whole.size() * n / 40));
    // Tables that lie: a subtable beyond the font, a segment count far too
    // large, a table directory pointing past the end.
    SfntWriter font({"alpha"});
    font.Cmap(3, 0, {{0xF041, 1}});
    std::string good = font.Build();
    auto patched = [&](size_t at, std::string bytes) {
        std::string out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    const size_t cmap = font.Offset("cmap");
    // The cmap header takes 4 bytes, and the subtable's offset sits 4 bytes into the record after
    // it: hence cmap + 8.
    programs.push_back(patched(cmap + 8, "\x7F\xFF\xFF\x00"));
    // After the header and one 8-byte record the subtable starts at cmap + 12. Byte 6 of a format
    // 4 subtable holds twice the segment count, so FFFE claims 32767 segments.
    programs.push_back(patched(cmap + 4 + 8 + 6, "\xFF\xFE"));
    // The sfnt header has 12 bytes, and a table's offset sits 8 bytes into its directory entry,
    // after the tag and the checksum.
    programs.push_back(patched(12 + 8, "\x7F\xFF\xFF\xF0"));
    programs.push_back(good.substr(0, cmap + 20));
    for (const std::string& p : programs) {
        auto got = Read(p);
        // A damaged program may still read with status 0; what is checked is that a failure leaves
        // nothing behind and that any name given ends within 63 bytes.
        if (got->status != 0) {
            EXPECT_EQ(got->Count(), 0) << "a failure leaves every code empty";
        }
        for (int c = 0; c < 256; ++c) {
            if (got->codes.name[c]) {
                EXPECT_LT(strlen(got->codes.names + got->codes.name[c] - 1), 64u);
            }
        }
    }
    // Longer than the cap: refused without a look.
    std::string huge(UT_FONT_PROGRAM_MAX + 1, 'x');
    EXPECT_NE(Read(huge)->status, 0);
    EXPECT_NE(UTFontProgramCodes(nullptr, 10, nullptr), 0);
}

}  // namespace
