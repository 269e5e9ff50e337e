// The inspection items of VwGetInfo on documents built in memory: the
// document's structure, its font records, its cross-reference entries, and
// stream objects opened with their decoding layers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/common/libkord_ut.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"
#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;
using lifecycle_test::Doc;

// Two capital digits per byte, high half first: the byte 0x3E becomes "3E". The loop variable is
// unsigned because a negative char would give an index outside kDigits.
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
    // VwGetInfo compares this size with the item's record and refuses one that is too small, so it
    // is set before every call, also when a record is used again.
    r->size = sizeof(Record);
    return VwGetInfo(r, id, proc);
}

// The item is asked for twice, before and after the first section is started, because the font
// count grows as pages are read while the other fields are known from the open.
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
    // The highest object number is 20, and entry 0 counts too, which gives 21 although not every
    // number between is used.
    EXPECT_EQ(info.xref_count, 21u);
    EXPECT_EQ(info.font_count, 0u) << "no page read yet";
    ASSERT_EQ(VwStreamSection(&d.file->io, d.proc), 0);
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, d.proc), 1);
    EXPECT_GT(info.font_count, 0u);

    // A record smaller than the item's is left alone.
    VwDocumentInfo small{};
    // One byte too small is enough to be refused; the 77 shows that nothing was written before the
    // size was checked.
    small.size = sizeof small - 1;
    small.page_count = 77;
    EXPECT_EQ(VwGetInfo(&small, VW_INFO_DOCUMENT, d.proc), 0);
    EXPECT_EQ(small.page_count, 77u);
}

// F1 reaches a font program through its descriptor (20 to 22 to 23), while F2 has no descriptor at
// all, so only F1 may be marked as embedded.
TEST(Inspection, FontItemsFollowTheFontCacheWithTheirProgram) {
    PdfWriter w = PdfWriter::SimpleDocument(1, "BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET",
                                            "/Resources << /Font << /F1 20 0 R /F2 21 0 R >> >>");
    w.Object(20,
             "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FirstChar 32 /LastChar 32 "
             "/Widths [500] /FontDescriptor 22 0 R >>");
    w.Object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    w.Object(22, "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontFile2 23 0 R >>");
    // The bytes are no usable font on purpose: the embedded mark says that a program is present,
    // not that it can be read.
    w.Stream(23, "", "not really a font program");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);
    ASSERT_EQ(VwStreamSection(&d.file->io, d.proc), 0);
    ASSERT_EQ(VwStreamRead(&d.file->io, d.proc), 0);

    VwDocumentInfo info{};
    ASSERT_EQ(Inspect(VW_INFO_DOCUMENT, &info, d.proc), 1);
    // Keyed by resource name, so the test does not depend on the order of the font cache.
    std::map<std::string, uint32_t> embedded;
    for (uint32_t i = 0; i < info.font_count; ++i) {
        VwFontInfo font{};
        font.index = i;
        ASSERT_EQ(Inspect(VW_INFO_FONT, &font, d.proc), 1) << i;
        embedded[font.record.resource] = font.embedded;
        EXPECT_TRUE(font.font_id == 0 || (font.font_id & PDF_FONT_ID_BASE) != 0) << font.font_id;
    }
    EXPECT_EQ(embedded["F1"], 1u);
    EXPECT_EQ(embedded["F2"], 0u);
    VwFontInfo past{};
    // Valid indexes run from 0 to font_count - 1, so the count itself is the first one refused.
    past.index = info.font_count;
    EXPECT_EQ(Inspect(VW_INFO_FONT, &past, d.proc), 0);
}

TEST(Inspection, CrossReferenceEntriesAsTheTableHasThem) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    const std::string pdf = w.Build();
    Doc d(pdf);
    ASSERT_EQ(d.Open(), 0);
    VwXrefInfo e{};
    // Entry 0 heads the list of free entries in a PDF cross-reference table, so it is never an
    // object in the file.
    e.number = 0;
    ASSERT_EQ(Inspect(VW_INFO_XREF_ENTRY, &e, d.proc), 1);
    EXPECT_EQ(e.kind, static_cast<uint32_t>(VW_XREF_FREE));
    e.number = 3;
    ASSERT_EQ(Inspect(VW_INFO_XREF_ENTRY, &e, d.proc), 1);
    EXPECT_EQ(e.kind, static_cast<uint32_t>(VW_XREF_IN_FILE));
    EXPECT_EQ(e.offset, w.Offset(3));
    EXPECT_EQ(e.generation, 0u);
    // The one-page document has objects 1 to 4, so its entries are 0 to 4 and 5 is the first
    // number outside.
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
        // Appended before the status is looked at, so bytes delivered together with a failure are
        // kept. The 5000-byte text needs several rounds, which also checks that the layers keep
        // their place between reads.
        out.append(buf, got);
        if (*status != 0 || got == 0) return out;
    }
}

TEST(Inspection, StreamObjectsOpenWithTheirDecodingLayers) {
    const std::string text(5000, 'q');
    PdfWriter w = PdfWriter::SimpleDocument(1);
    // Filters are undone in the order they are listed, so the data is made the other way round:
    // deflated first, then written as hex digits, with ">" as the end mark of the hex data.
    w.Stream(10, "/Filter [/ASCIIHexDecode /FlateDecode]", Hex(kord::test::Deflate(text)) + ">");
    // These bytes are no valid zlib header. The dictionary is in order, so the open succeeds and
    // the failure shows only on reading.
    w.Stream(11, "/Filter /FlateDecode", std::string(64, '\xFF'));
    w.Stream(12, "/Filter 5", "x");
    Doc d(w.Build());
    ASSERT_EQ(d.Open(), 0);

    VwObjectStream s{};
    s.number = 10;
    ASSERT_EQ(Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc), 1);
    // The return value 1 only says that the item was answered; whether the object was opened is
    // told by result.
    ASSERT_EQ(s.result, static_cast<uint32_t>(VW_OBJECT_OPENED));
    ASSERT_NE(s.io, nullptr);
    int32_t status = 0;
    EXPECT_EQ(ReadAll(s.io, &status), text);
    EXPECT_EQ(status, 0);
    // The opened stream belongs to the caller. Left open, it would make the count of live objects
    // in the destructor of Doc fail.
    s.io->close(s.io);

    // A layer's failure is read through the stream's getinfo.
    s = VwObjectStream{};
    s.number = 11;
    ASSERT_EQ(Inspect(VW_INFO_OPEN_OBJECT, &s, d.proc), 1);
    ASSERT_NE(s.io, nullptr);
    ReadAll(s.io, &status);
    EXPECT_NE(status, 0);
    // Asked before the close, which deletes the object.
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
        // A number that cannot be opened still returns 1, with the reason in result, unlike the
        // cross-reference item, which returns 0 past its last entry.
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
    // Set after the document is open, so only the opening of object 10 meets the refusal. The
    // option is global and outlives this document, so it is cleared again below, before the
    // expectations.
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, 1);
    VwObjectStream s{};
    s.number = 10;
    // Stays 0 if nothing is thrown, so a call that returns normally fails the comparison below.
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
