// The inspection items of VwGetInfo on documents built in memory: the
// document's structure, its font records, its cross-reference entries, and
// stream objects opened with their decoding layers.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

#include "core/common/libkord_ut.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"
#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;
using lifecycle_test::Doc;

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

template <typename Record>
int32_t Inspect(int32_t id, Record* r, PdfProc* proc) {
    r->size = sizeof(Record);
    return VwGetInfo(r, id, proc);
}

// Calls fn(index, font) for every font record the document has built.
template <typename Fn>
void ForEachFont(PdfProc* proc, Fn fn) {
    VwDocumentInfo info{};
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, proc), 1);
    for (uint32_t i = 0; i < info.font_count; ++i) {
        VwFontInfo font{};
        font.index = i;
        ASSERT_EQ(Inspect(VW_INFO_FONT, &font, proc), 1) << i;
        fn(i, font);
    }
}

TEST(Inspection, TheDocumentItemGivesPagesVersionTableAndFonts) {
    PdfWriter w = PdfWriter::SimpleDocument(3, "BT /F1 12 Tf (x) Tj ET",
                                            "/Resources << /Font << /F1 20 0 R >> >>");
    w.Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    VwDocumentInfo info{};
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, d.proc), 1);
    EXPECT_EQ(info.page_count, 3u);
    EXPECT_EQ(info.version, 4);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.xref_count, 21u);
    EXPECT_EQ(info.font_count, 0u) << "no page read yet";
    ASSERT_EQ(VwStreamSection(&d.file->io, d.proc), 0);
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, d.proc), 1);
    EXPECT_GT(info.font_count, 0u);

    // A record smaller than the item's first form is left alone; one of
    // that form (a host built before the metadata field) gets its fields
    // and nothing past them.
    VwDocumentInfo small{};
    small.size = offsetof(VwDocumentInfo, metadata) - 1;
    small.page_count = 77;
    EXPECT_EQ(VwGetInfo(&small, VW_INFO_DOCUMENT, d.proc), 0);
    EXPECT_EQ(small.page_count, 77u);
    VwDocumentInfo old{};
    old.size = offsetof(VwDocumentInfo, metadata);
    old.metadata[0] = 77;
    EXPECT_EQ(VwGetInfo(&old, VW_INFO_DOCUMENT, d.proc), 1);
    EXPECT_EQ(old.page_count, 3u);
    EXPECT_EQ(old.metadata[0], 77u);
    EXPECT_EQ(info.metadata[0], 0u) << "no Metadata in the catalog";
}

TEST(Inspection, TheDocumentItemNamesTheCatalogsMetadataStream) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    w.Stream(4, "/Type /Metadata /Subtype /XML", "<x:xmpmeta/>");
    w.Trailer("/Root 1 0 R");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    VwDocumentInfo info{};
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, d.proc), 1);
    EXPECT_EQ(info.metadata[0], 4u);
    EXPECT_EQ(info.metadata[1], 0u);
}

// Page items: the boxes as written, inherited from the page tree, normalised;
// the defaults for what a page lacks; Rotate brought into 0 to 359.
TEST(Inspection, PageItemsGiveTheBoxesAndRotation) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2,
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 595.5 842] "
             "/Rotate 90 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /CropBox [500 800 10.25 20] /Rotate -90 >>");
    w.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 x 1] >>");
    w.Object(5, "<< /Type /Page /Parent 2 0 R >>");
    w.Trailer("/Root 1 0 R");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    struct Case {
        int32_t rotate;
        uint32_t flags;
        double media[4], crop[4];
    } cases[] = {
        {270, VW_PAGE_HAS_CROP_BOX, {0, 0, 595.5, 842}, {10.25, 20, 500, 800}},
        {90, 0, {0, 0, 612, 792}, {0, 0, 612, 792}},  // an unusable MediaBox is Letter
        {90, 0, {0, 0, 595.5, 842}, {0, 0, 595.5, 842}},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        VwPageInfo page{};
        page.index = i;
        ASSERT_EQ(Inspect(VW_INFO_PAGE, &page, d.proc), 1);
        EXPECT_EQ(page.rotate, cases[i].rotate);
        EXPECT_EQ(page.flags, cases[i].flags);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(page.media_box[k], cases[i].media[k]) << k;
            EXPECT_EQ(page.crop_box[k], cases[i].crop[k]) << k;
        }
    }
    VwPageInfo past{};
    past.index = 3;
    EXPECT_EQ(Inspect(VW_INFO_PAGE, &past, d.proc), 0);
}

// Font-file items: Subtype (a Type 0 font's descendant's), the program by
// its key and FontFile3 Subtype, BaseFont with its subset prefix, Encoding.
TEST(Inspection, FontFileItemsSayHowEachFontIsWritten) {
    PdfWriter w = PdfWriter::SimpleDocument(
        1, "BT /F1 9 Tf (a) Tj /F2 9 Tf (b) Tj /F3 9 Tf <0001> Tj /F4 9 Tf (c) Tj ET",
        "/Resources << /Font << /F1 20 0 R /F2 21 0 R /F3 22 0 R /F4 23 0 R >> >>");
    w.Object(20,
             "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Minion /FontDescriptor 30 0 R "
             "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [32 /space] >> >>");
    w.Object(21,
             "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica "
             "/Encoding /MacRomanEncoding >>");
    w.Object(22,
             "<< /Type /Font /Subtype /Type0 /BaseFont /KLMNOP+Mincho /Encoding /Identity-H "
             "/DescendantFonts [24 0 R] >>");
    w.Object(23, "<< /Type /Font /Subtype /Type1 /BaseFont /Open /FontDescriptor 31 0 R >>");
    w.Object(24,
             "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KLMNOP+Mincho "
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
             "/FontDescriptor 32 0 R >>");
    w.Object(30,
             "<< /Type /FontDescriptor /FontName /ABCDEF+Minion /Flags 32 /FontFile3 40 0 R >>");
    w.Object(31, "<< /Type /FontDescriptor /FontName /Open /Flags 32 /FontFile3 41 0 R >>");
    w.Object(32, "<< /Type /FontDescriptor /FontName /KLMNOP+Mincho /Flags 4 /FontFile3 42 0 R >>");
    w.Stream(40, "/Subtype /Type1C", "x");
    w.Stream(41, "/Subtype /OpenType", "x");
    w.Stream(42, "/Subtype /CIDFontType0C", "x");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    ASSERT_EQ(VwStreamSection(&d.file->io, d.proc), 0);
    ASSERT_EQ(VwStreamRead(&d.file->io, d.proc), 0);

    struct Want {
        uint32_t subtype, program, differences;
        std::string base_font, encoding;
    };
    const std::map<std::string, Want> want = {
        {"F1", {PDF_FONT_TYPE1, VW_FONT_PROGRAM_TYPE1C, 1, "ABCDEF+Minion", "WinAnsiEncoding"}},
        {"F2", {PDF_FONT_TRUETYPE, VW_FONT_PROGRAM_NONE, 0, "Helvetica", "MacRomanEncoding"}},
        {"F3", {PDF_FONT_CID0, VW_FONT_PROGRAM_CID_TYPE0C, 0, "KLMNOP+Mincho", "Identity-H"}},
        {"F4", {PDF_FONT_TYPE1, VW_FONT_PROGRAM_OPENTYPE, 0, "Open", ""}},
    };
    std::map<std::string, Want> got;
    uint32_t count = 0;
    ForEachFont(d.proc, [&](uint32_t i, const VwFontInfo& font) {
        count = i + 1;
        VwFontFileInfo file{};
        file.index = i;
        ASSERT_EQ(Inspect(VW_INFO_FONT_FILE, &file, d.proc), 1);
        EXPECT_EQ(font.embedded, file.program != VW_FONT_PROGRAM_NONE ? 1u : 0u);
        got[font.record.resource] = {file.subtype, file.program, file.differences, file.base_font,
                                     file.encoding};
    });
    for (const auto& [resource, w] : want) {
        SCOPED_TRACE(resource);
        ASSERT_EQ(got.count(resource), 1u);
        const Want& g = got[resource];
        EXPECT_EQ(g.subtype, w.subtype);
        EXPECT_EQ(g.program, w.program);
        EXPECT_EQ(g.differences, w.differences);
        EXPECT_EQ(g.base_font, w.base_font);
        EXPECT_EQ(g.encoding, w.encoding);
    }
    VwFontFileInfo past{};
    past.index = count;
    EXPECT_EQ(Inspect(VW_INFO_FONT_FILE, &past, d.proc), 0);
}

TEST(Inspection, FontItemsFollowTheFontCacheWithTheirProgram) {
    PdfWriter w = PdfWriter::SimpleDocument(1, "BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET",
                                            "/Resources << /Font << /F1 20 0 R /F2 21 0 R >> >>");
    w.Object(20,
             "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FirstChar 32 /LastChar 32 "
             "/Widths [500] /FontDescriptor 22 0 R >>");
    w.Object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    w.Object(22, "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontFile2 23 0 R >>");
    w.Stream(23, "", "not really a font program");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    ASSERT_EQ(VwStreamSection(&d.file->io, d.proc), 0);
    ASSERT_EQ(VwStreamRead(&d.file->io, d.proc), 0);

    std::map<std::string, uint32_t> embedded;
    uint32_t count = 0;
    ForEachFont(d.proc, [&](uint32_t i, const VwFontInfo& font) {
        count = i + 1;
        embedded[font.record.resource] = font.embedded;
        EXPECT_TRUE(font.font_id == 0 || (font.font_id & PDF_FONT_ID_BASE) != 0) << font.font_id;
    });
    EXPECT_EQ(embedded["F1"], 1u);
    EXPECT_EQ(embedded["F2"], 0u);
    VwFontInfo past{};
    past.index = count;
    EXPECT_EQ(Inspect(VW_INFO_FONT, &past, d.proc), 0);
}

TEST(Inspection, CrossReferenceEntriesAsTheTableHasThem) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    const std::string pdf = w.Build();
    Doc d(pdf);
    ASSERT_EQ(d.Open(), 0);
    VwXrefInfo e{};
    e.number = 0;
    ASSERT_EQ(Inspect(VW_INFO_XREF_ENTRY, &e, d.proc), 1);
    EXPECT_EQ(e.kind, static_cast<uint32_t>(VW_XREF_FREE));
    e.number = 3;
    ASSERT_EQ(Inspect(VW_INFO_XREF_ENTRY, &e, d.proc), 1);
    EXPECT_EQ(e.kind, static_cast<uint32_t>(VW_XREF_IN_FILE));
    EXPECT_EQ(e.offset, w.Offset(3));
    EXPECT_EQ(e.generation, 0u);
    e.number = 5;
    EXPECT_EQ(Inspect(VW_INFO_XREF_ENTRY, &e, d.proc), 0) << "past the last entry";
}

// A stream object opened through the item: its decoded data, every layer
// closed by its close (the fixture counts the host objects left open).
std::string ReadAll(VwIo* io, int32_t* status) {
    std::string out;
    char buf[1000];
    for (;;) {
        uint32_t got = 0;
        *status = io->read(io, buf, sizeof buf, &got);
        out.append(buf, got);
        if (*status != 0 || got == 0) return out;
    }
}

TEST(Inspection, StreamObjectsOpenWithTheirDecodingLayers) {
    const std::string text(5000, 'q');
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(10, "/Filter [/ASCIIHexDecode /FlateDecode]", Hex(kord::test::Deflate(text)) + ">");
    w.Stream(11, "/Filter /FlateDecode", std::string(64, '\xFF'));
    w.Stream(12, "/Filter 5", "x");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);

    VwObjectStream s{};
    s.number = 10;
    ASSERT_EQ(Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc), 1);
    ASSERT_EQ(s.result, static_cast<uint32_t>(VW_OBJECT_OPENED));
    ASSERT_NE(s.io, nullptr);
    int32_t status = 0;
    EXPECT_EQ(ReadAll(s.io, &status), text);
    EXPECT_EQ(status, 0);
    s.io->close(s.io);

    // A layer's failure is read through the stream's getinfo.
    s = VwObjectStream{};
    s.number = 11;
    ASSERT_EQ(Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc), 1);
    ASSERT_NE(s.io, nullptr);
    ReadAll(s.io, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(KordDecodeFailure(s.io), nullptr);
    s.io->close(s.io);

    const struct {
        uint32_t number;
        uint32_t result;
    } failing[] = {
        {1, VW_OBJECT_NOT_A_STREAM},     // the catalog
        {999, VW_OBJECT_NOT_FOUND},      // no such object
        {12, VW_OBJECT_BAD_DICTIONARY},  // a filter that is no name
    };
    for (const auto& c : failing) {
        s = VwObjectStream{};
        s.number = c.number;
        ASSERT_EQ(Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc), 1) << c.number;
        EXPECT_EQ(s.result, c.result) << c.number;
        EXPECT_EQ(s.io, nullptr) << c.number;
    }
}

// The host's refused decoders count as they do for content streams: the
// open bails out, and nothing it opened is left.
TEST(Inspection, ARefusedDecoderBailsOutOfTheOpen) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(10, "/Filter /LZWDecode", std::string("\x80\x0b\x60\x50\x22", 5));
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, 1);
    VwObjectStream s{};
    s.number = 10;
    int32_t code = 0;
    try {
        Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc);
    } catch (const kord::BailOut& b) {
        code = b.code;
    }
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, 0);
    EXPECT_EQ(code, PDF_ERR_REFUSED_DECODER);
    EXPECT_EQ(s.io, nullptr);
}

}  // namespace
