// The per-font tables: a font's ToUnicode CMap, Differences map and encoding
// fallback are read on the font's first use and kept, so switching between
// fonts reads nothing again, a map that fails to parse is not parsed again,
// and the tables kept stay within their budget while a font whose tables
// were dropped reads the same when it comes back.
#include <gtest/gtest.h>

#include <string>

#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/objects/xref_fixture.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;
using xref_test::OpenDoc;
using xref_test::ReadCounter;

const FontRecord* FontNamed(const char* resource, PdfProc* proc) {
    const auto* fonts = static_cast<const FontRecord*>(proc->res.page_fonts.block);
    for (uint32_t i = 1; fonts && i < proc->res.page_fonts.count; ++i)
        if (strcmp(fonts[i].resource, resource) == 0) return &fonts[i];
    ADD_FAILURE() << resource << " not loaded";
    static const FontRecord none{};
    return &none;
}

// The last unit the loaded CMap gives for a code, 0 when it maps none.
uint32_t Mapped(uint16_t code, PdfProc* proc) {
    CMap* map = LoadedCMap(proc);
    const uint16_t* out = nullptr;
    uint16_t count = 0, offset = 0;
    CMapLockBlock(map, proc);
    uint32_t unit = 0;
    if (CMapSearchOutCode(map, code, &out, &count, &offset, proc) == PDF_OK && count > 0)
        unit = static_cast<uint16_t>(out[count - 1] + offset);
    CMapUnlockBlock(map);
    return unit;
}

TEST(FontTableCache, SwitchingBetweenFontsReadsEachFontsTablesOnce) {
    FontDoc doc;
    AddSwitchingFonts(doc)
        .Font("Bad", "23 0 R")
        .Font("F4", "24 0 R")
        .Object(23, Helvetica("/ToUnicode 32 0 R"))
        .Object(24, Helvetica("/Encoding 41 0 R"))
        // The second source code lacks its ">": the designed reader fails.
        .Object(32, OneByteToUnicode("1 beginbfrange\n<61> <62 <0041>\nendbfrange\n"))
        .Object(41, "<< /Type /Encoding /Differences [97 /eacute] >>")
        .Page("BT /F1 10 Tf (a) Tj ET");
    OpenDoc open(doc.Build());
    ASSERT_EQ(open.status, 0);
    PdfProc* proc = open.proc;
    ASSERT_EQ(VwStreamSection(open.file, proc), 0);
    const FontRecord *f1 = FontNamed("F1", proc), *f2 = FontNamed("F2", proc),
                     *bad = FontNamed("Bad", proc), *f3 = FontNamed("F3", proc),
                     *f4 = FontNamed("F4", proc);

    ReadCounter counter(open.file);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(LoadFontCMap(f1, proc), PDF_OK);
        EXPECT_EQ(Mapped('a', proc), uint32_t{'X'});
        EXPECT_EQ(LoadEncodingFallback(f1, proc), PDF_OK);
        EXPECT_EQ(LoadFontCMap(bad, proc), PDF_ERR_NOT_MAPPED) << "the same outcome every time";
        EXPECT_EQ(LoadFontCMap(f2, proc), PDF_OK);
        EXPECT_EQ(Mapped('a', proc), uint32_t{'Y'});
        LoadFontDifferences(f3, proc);
        EXPECT_EQ(proc->res.differences.map['a'], 196) << "WinAnsi Adieresis";
        LoadFontDifferences(f4, proc);
        EXPECT_EQ(proc->res.differences.map['a'], 233) << "WinAnsi eacute";
        if (round == 0) counter.Take();
    }
    EXPECT_EQ(counter.Take(), 0u) << "a switch back to a font read its tables again";
    EXPECT_EQ(proc->res.font_tables.count, 5u);
}

TEST(FontTableCache, TablesStayWithinTheirBudgetAndDroppedFontsReadTheSame) {
    // 200 fonts, each with its own copy of a 4096-entry map: some 60 KB of
    // tables per font, far beyond the budget of a document whose heap is
    // limited to 8 MB (an eighth of it).
    std::string entries = "4096 beginbfchar\n";
    char line[32];
    for (unsigned c = 0; c < 4096; ++c) {
        snprintf(line, sizeof line, "<%04X> <%04X>\n", c, 0x4E00 + c);
        entries += line;
    }
    const std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
        entries + "endbfchar\nendcmap end end\n";
    FontDoc doc;
    for (int i = 0; i < 200; ++i) {
        doc.Font("F" + std::to_string(i), std::to_string(100 + i) + " 0 R")
            .Object(100 + i,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H "
                    "/DescendantFonts [99 0 R] /ToUnicode " +
                        std::to_string(400 + i) + " 0 R >>")
            .Object(400 + i, StreamBody(map));
    }
    doc.Object(99,
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo "
               "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [0 [500]] >>")
        .Page("BT /F0 10 Tf <0001> Tj ET");
    OpenDoc open(doc.Build());
    ASSERT_EQ(open.status, 0);
    PdfProc* proc = open.proc;
    proc->res.heap.limit = 8u << 20;
    ASSERT_EQ(VwStreamSection(open.file, proc), 0);  // reads every font's map

    const FontTableCache* cache = &proc->res.font_tables;
    ASSERT_NE(cache->newest, nullptr);
    const uint64_t entry = cache->newest->bytes;
    EXPECT_GT(entry, 40000u);
    EXPECT_LT(cache->count, 200u) << "nothing was dropped";
    // Beyond the budget only the entries in use: the newest and the loaded ones.
    EXPECT_LE(cache->bytes, (1u << 20) + 3 * entry);

    ReadCounter counter(open.file);
    const FontRecord* first = FontNamed("F0", proc);
    ASSERT_EQ(LoadFontCMap(first, proc), PDF_OK);
    EXPECT_EQ(Mapped(0x0123, proc), 0x4E00u + 0x123);
    EXPECT_EQ(Mapped(0x1000, proc), 0u);
    EXPECT_GT(counter.Take(), 0u) << "the dropped map is read again";
    EXPECT_LE(cache->bytes, (1u << 20) + 3 * entry);
}

}  // namespace
