// Cross-reference streams, object streams and the table rebuild, opened with
// the modern-structure bit; without it the same files keep their designed
// status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "tests/filters/pdf/objects/modern_writer.h"
#include "tests/support/commands.h"
#include "tests/support/temp_dir.h"

namespace xref_test {
namespace {

constexpr uint32_t kModern = VW_OPEN_EXT_MODERN;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(XrefStream, ObjectsInAnObjectStreamResolveAndTheStreamIsDecodedOnce) {
    ModernFile f = ModernFile::Document(3);
    f.packed[20] = "(packed string)";
    f.direct[21] = "<< /A 20 0 R >>";
    const std::string bytes = f.Build();

    OpenDoc classic(bytes);
    EXPECT_EQ(classic.status, PDF_ERR_NO_TRAILER);

    OpenDoc doc(bytes, kModern);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.page_count, 3u);
    EXPECT_EQ(doc.proc->res.modern.repaired, 0);
    EXPECT_EQ(doc.Entry(3).in_use, PDF_XREF_COMPRESSED);
    EXPECT_EQ(doc.Entry(21).offset, f.offsets[21]);
    EXPECT_EQ(doc.StringEntry(21, "A"), "packed string");
    PDFObj obj{};
    // A generation other than 0 does not name a packed object.
    EXPECT_EQ(doc.Resolve(20, &obj, 1), PDF_ERR_NOT_FOUND);
    // One decoded object stream served every lookup.
    int filled = 0;
    for (const PdfObjStm& slot : doc.proc->res.modern.objstm) filled += slot.data != nullptr;
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(doc.proc->res.modern.objstm[0].number, f.objstm);
}

TEST(XrefStream, HybridFileReadsItsXRefStmBeforeOlderSections) {
    // A classic table that lists only the direct objects, and an XRefStm
    // with the packed ones.
    ModernFile f = ModernFile::Document(2);
    std::string modern = f.Build();
    const size_t stm = f.xref_offset;
    std::string body = modern.substr(0, modern.find("startxref"));
    std::string table = "xref\n0 1\n0000000000 65535 f\r\n";
    for (auto& [number, offset] : f.offsets) {
        char line[64];
        snprintf(line, sizeof line, "%u 1\n%010zu 00000 n\r\n", number, offset);
        table += line;
    }
    const size_t xref = body.size();
    std::string file = body + table + "trailer\n<< /Size 100 /Root 1 0 R /XRefStm " +
                       std::to_string(stm) + " >>\nstartxref\n" + std::to_string(xref) +
                       "\n%%EOF\n";
    OpenDoc classic(file);
    EXPECT_EQ(classic.status, PDF_ERR_NOT_FOUND);  // Root is in the object stream
    OpenDoc doc(file, kModern);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.page_count, 2u);
    EXPECT_EQ(doc.proc->res.modern.repaired, 0);
}

// A row of a cross-reference stream with /W [0 4 2]: offset and generation.
std::string RowWithoutType(size_t offset, uint16_t generation) {
    return {static_cast<char>(offset >> 24),    static_cast<char>(offset >> 16),
            static_cast<char>(offset >> 8),     static_cast<char>(offset),
            static_cast<char>(generation >> 8), static_cast<char>(generation)};
}

TEST(XrefStream, RowsWithoutTheTypeFieldAndAnUpdateOfOneObject) {
    // Every row of a type field of width 0 is an object at an offset; the
    // update's Index names object 7 alone.
    std::string file = "%PDF-1.5\n";
    std::map<uint32_t, size_t> at;
    const char* bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                            "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                            "<< /Length 0 >>\nstream\n\nendstream",
                            "5",
                            "6",
                            "7"};
    for (uint32_t n = 1; n <= 7; ++n) {
        at[n] = file.size();
        file += std::to_string(n) + " 0 obj\n" + bodies[n - 1] + "\nendobj\n";
    }
    const size_t first = file.size();
    at[8] = first;
    std::string rows = RowWithoutType(0, 65535);
    for (uint32_t n = 1; n <= 8; ++n) rows += RowWithoutType(at[n], 0);
    file += "8 0 obj\n<< /Type /XRef /W [0 4 2] /Size 9 /Root 1 0 R /Length " +
            std::to_string(rows.size()) + " >>\nstream\n" + rows +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(first) + "\n%%EOF\n";
    const size_t seven = file.size();
    file += "7 0 obj\n70\nendobj\n";
    const size_t second = file.size();
    file += "9 0 obj\n<< /Type /XRef /W [0 4 2] /Size 10 /Index [7 1] /Prev " +
            std::to_string(first) + " /Root 1 0 R /Length 6 >>\nstream\n" +
            RowWithoutType(seven, 0) + "\nendstream\nendobj\nstartxref\n" + std::to_string(second) +
            "\n%%EOF\n";

    OpenDoc doc(file, kModern);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.modern.repaired, 0) << "read through the streams, not rebuilt";
    EXPECT_EQ(doc.proc->res.page_count, 1u);
    EXPECT_EQ(doc.Entry(7).offset, seven);
    EXPECT_EQ(doc.IntObject(7), 70);
    EXPECT_EQ(doc.IntObject(6), 6);
    EXPECT_EQ(doc.Entry(8).offset, first);
}

TEST(XrefStream, DamagedCrossReferenceStreamsGiveAStatusOrTheRebuiltTable) {
    struct Case {
        const char* what;
        std::string entries;
        bool repaired;
    };
    const std::vector<Case> cases = {
        {"width over 8", "/W [1 9 2] /Size 100", true},
        {"all widths 0", "/W [0 0 0] /Size 100", true},
        {"too few widths", "/W [1 4] /Size 100", true},
        {"Size 2^31", "/W [1 4 2] /Size 2147483648", true},
        {"Index past 2^32", "/W [1 4 2] /Size 100 /Index [4294967290 100]", true},
        {"Index far beyond the file", "/W [1 4 2] /Size 100 /Index [0 50 2000000000 50]", true},
        {"overlapping Index ranges", "/W [1 4 2] /Size 100 /Index [0 100 0 100]", false},
        {"odd Index", "/W [1 4 2] /Size 100 /Index [0]", true},
        {"Prev to itself", "/W [1 4 2] /Size 100 /Prev SELF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModernFile f = ModernFile::Document(2);
        f.xref_entries = c.entries;
        std::string bytes = f.Build();
        if (c.entries.find("SELF") != std::string::npos)
            bytes = Replace(bytes, "SELF", std::to_string(f.xref_offset) + "  ");
        const auto start = std::chrono::steady_clock::now();
        OpenDoc doc(bytes, kModern);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (c.entries.find("SELF") != std::string::npos) {
            // The Prev offset moved the stream: the table now points two
            // bytes off and is rebuilt.
            EXPECT_EQ(doc.status, 0);
            continue;
        }
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 2u);
        EXPECT_EQ(doc.proc->res.modern.repaired, c.repaired ? 1 : 0);
    }
}

TEST(ObjectStream, LyingOrLoopingObjectStreamsGiveAStatusNotACrash) {
    struct Case {
        const char* what;
        std::string entries;
        std::string tail;
        int32_t status;
    };
    // An object stream that cannot be read hides the catalog: after the
    // rebuild there is still no trailer (9).
    const std::vector<Case> cases = {
        {"N larger than the pairs", "/N 400 /First FIRST", "", 0},
        {"First past the data", "/N 4 /First 100000", "", PDF_ERR_NO_TRAILER},
        {"negative First", "/N 4 /First -5", "", PDF_ERR_NO_TRAILER},
        {"N not an integer", "/N /Four /First FIRST", "", PDF_ERR_NO_TRAILER},
        {"Extends itself", "/N 4 /First FIRST /Extends 90 0 R", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModernFile f = ModernFile::Document(1);
        // The header's length, for First.
        std::string header;
        size_t at = 0;
        for (auto& [number, body] : f.packed) {
            header += std::to_string(number) + " " + std::to_string(at) + " ";
            at += body.size() + 1;
        }
        f.objstm_entries = c.entries;
        size_t first = f.objstm_entries.find("FIRST");
        if (first != std::string::npos)
            f.objstm_entries.replace(first, 5, std::to_string(header.size()));
        OpenDoc doc(f.Build(), kModern);
        EXPECT_EQ(doc.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(doc.proc->res.page_count, 1u);
        }
    }
}

TEST(ObjectStream, AnIndexAtAnotherObjectsPairFindsTheObjectByItsNumber) {
    ModernFile f = ModernFile::Document(1);
    f.packed[20] = "(twenty)";
    f.packed[21] = "(twenty-one)";
    // The packed objects are 1, 2, 3, 20 and 21: index 4 is the pair of 21.
    f.forced_rows[20] = {f.objstm, 4};
    f.forced_rows[25] = {f.objstm, 4};  // 25 has no pair at all
    f.direct[30] = "<< /A 20 0 R /B 25 0 R >>";
    OpenDoc doc(f.Build(), kModern);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.modern.repaired, 0);
    EXPECT_EQ(doc.StringEntry(30, "A"), "twenty");
    PDFObj obj{};
    EXPECT_EQ(doc.Resolve(25, &obj), PDF_ERR_NOT_FOUND);
    EXPECT_EQ(obj.type, PDF_NONE);
}

TEST(ObjectStream, StreamsAndObjectStreamsInsideObjectStreamsAreRefused) {
    ModernFile f = ModernFile::Document(1);
    f.packed[30] = "<< /Length 3 >>\nstream\nabc\nendstream";
    // Object 31 claims to be kept in object 90 of itself.
    OpenDoc doc(f.Build(), kModern);
    ASSERT_EQ(doc.status, 0);
    PDFObj obj{};
    EXPECT_EQ(doc.Resolve(30, &obj), PDF_ERR_STRUCTURE);
    EXPECT_EQ(obj.type, PDF_NONE);
    // The object stream named as packed in itself, and in a second object
    // stream that is packed in the first: the table that cannot lead to the
    // pages is replaced by the rebuilt one.
    for (uint32_t holder : {90u, 91u}) {
        ModernFile loop = ModernFile::Document(1);
        loop.forced_rows[90] = {holder, 0};
        loop.forced_rows[91] = {90, 0};
        OpenDoc looped(loop.Build(), kModern);
        EXPECT_EQ(looped.status, 0);
        EXPECT_EQ(looped.proc->res.modern.repaired, 1);
        EXPECT_EQ(looped.proc->res.page_count, 1u);
    }
}

// A classic file with an object moved by deleting bytes before it.
std::string DriftedFile(int pages, size_t* deleted_at) {
    PdfWriter w = PdfWriter::SimpleDocument(pages, "BT ET");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >> % pad");
    std::string bytes = w.Build();
    *deleted_at = bytes.find(" % pad");
    return bytes.erase(*deleted_at, 6);
}

TEST(Rebuild, DriftedOffsetsAndMissingTablesOpenThroughTheRebuiltTable) {
    size_t at = 0;
    const std::string drifted = DriftedFile(2, &at);
    {
        OpenDoc classic(drifted);
        EXPECT_NE(classic.status, 0);
        OpenDoc doc(drifted, kModern);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 2u);
        EXPECT_EQ(doc.proc->res.modern.repaired, 1);
    }
    // No table and no trailer at all: the catalog is found by its Type.
    std::string bare = PdfWriter::SimpleDocument(3).Build();
    bare.erase(bare.find("xref"));
    {
        OpenDoc doc(bare, kModern);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 3u);
        EXPECT_EQ(doc.proc->res.modern.repaired, 1);
    }
    // A modern file whose cross-reference stream is gone: the object stream
    // found by the scan gives the packed objects.
    ModernFile f = ModernFile::Document(2);
    std::string modern = f.Build();
    modern.erase(f.xref_offset);
    {
        OpenDoc doc(modern, kModern);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 2u);
    }
    // Later definitions of an object win, as in an incremental update.
    PdfWriter w = PdfWriter::SimpleDocument(1);
    std::string updated = w.Build();
    updated.erase(updated.find("xref"));
    updated += "2 0 obj\n<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>\nendobj\n";
    {
        OpenDoc doc(updated, kModern);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.page_count, 2u);
    }
}

TEST(Rebuild, JunkWithoutObjectsFailsWithNineInBoundedTime) {
    std::string junk(16u << 20, 'x');
    for (size_t i = 0; i < junk.size(); i += 97) junk[i] = ' ';
    for (size_t i = 50; i < junk.size(); i += 4099) junk.replace(i, 6, " 1 obj");
    junk.replace(0, 9, "%PDF-1.4\n");
    const auto start = std::chrono::steady_clock::now();
    OpenDoc doc(junk, kModern);
    EXPECT_EQ(doc.status, PDF_ERR_NO_TRAILER);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Rebuild, ClassicFilesKeepTheirTableWithTheModernBit) {
    PdfWriter w = PdfWriter::SimpleDocument(2);
    w.Trailer("/Root 1 0 R /Info 9 0 R");
    w.Object(9, "<< /Title (t) >>");
    const std::string bytes = w.Build();
    OpenDoc doc(bytes, kModern);
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.modern.repaired, 0);
    EXPECT_EQ(doc.Entry(9).offset, w.Offset(9));
    EXPECT_EQ(doc.proc->res.page_count, 2u);
}

}  // namespace
}  // namespace xref_test

namespace xref_test {
namespace {

TEST(Aes, StringsAndStreamsOfAes128And256FilesDecrypt) {
    if (!kord::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    PdfWriter w = PdfWriter::SimpleDocument(2, "BT (some page text) Tj ET");
    // Author ends within a block; Subject fills one, so its padding is a
    // whole block.
    w.Object(9,
             "<< /Title (A title longer than one AES block) /Author (ab) "
             "/Subject (sixteen bytes ok) >>");
    w.Trailer("/Root 1 0 R /Info 9 0 R");
    const std::string plain = w.Build();
    for (const char* args : {"--encrypt '' owner 128 --use-aes=y --", "--encrypt '' owner 256 --",
                             "--encrypt '' owner 256 --cleartext-metadata --"}) {
        SCOPED_TRACE(args);
        const std::string file = QpdfEncrypt(plain, args);
        ASSERT_FALSE(file.empty());
        OpenDoc strict(file);
        EXPECT_EQ(strict.status, PDF_ERR_NO_KEY);
        OpenDoc doc(file, kModern);
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.encrypted, 1);
        EXPECT_EQ(doc.proc->res.page_count, 2u);
        // qpdf renumbers: find the Info dictionary through the trailer.
        PDFObj trailer{}, info{}, title{}, author{};
        uint32_t offset = 0;
        ASSERT_EQ(ReadTrailerDict(doc.file, &trailer, &offset, doc.proc), 0);
        ASSERT_EQ(GetDictObj(&trailer, "Info", &info, doc.proc), 0);
        ASSERT_EQ(GetDictObj(&info, "Title", &title, doc.proc), 0);
        EXPECT_EQ(std::string(PDFObjText(&title), title.length),
                  "A title longer than one AES block");
        ASSERT_EQ(GetDictObj(&info, "Author", &author, doc.proc), 0);
        EXPECT_EQ(std::string(PDFObjText(&author), author.length), "ab");
        PDFObj subject{};
        ASSERT_EQ(GetDictObj(&info, "Subject", &subject, doc.proc), 0);
        EXPECT_EQ(std::string(PDFObjText(&subject), subject.length), "sixteen bytes ok");
        for (PDFObj* o : {&subject, &author, &title, &info, &trailer}) FreePDFObj(o, doc.proc);
        // The page content decrypts through the AES layer.
        ASSERT_EQ(GetPageInfo(1, doc.proc), 0);
        ASSERT_EQ(OpenPageStreamN(1, 0, doc.proc), 0);
        EXPECT_EQ(ReadAll(doc.proc->res.content.top), "BT (some page text) Tj ET");
    }
}

}  // namespace
}  // namespace xref_test
