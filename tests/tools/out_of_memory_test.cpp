// pdfimport when the host runs out of memory: a command that holds a page
// names the file and exits 1, a --jobs worker's failure leaves the other
// files' output, and nothing terminates the process; the commands that hold
// nothing of the pages read on within the limit. A subshell's address-space
// limit stands in for the gigabytes a document could make the host hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORD_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define KORD_SHADOW_MEMORY 1
#endif
#endif

namespace {

using kord::test::PdfWriter;
using Output = kord::test::PdfImportOutput;

// Twice what pdfimport needs for a small document, far below what the bomb
// makes the host hold.
constexpr char kLimit[] = "ulimit -v 65536; exec";

const char kFont[] = "/Resources << /Font << /F1 100 0 R >> >>";

// A content stream of `lines` text objects of 200 Euro signs (three bytes of
// text each), compressed.
std::string EuroText(int lines) {
    std::string line = "BT /F1 10 Tf 72 700 Td (" + std::string(200, '\x80') + ") Tj ET\n";
    std::string content;
    for (int i = 0; i < lines; ++i) content += line;
    return kord::test::Deflate(content);
}

// `pages` pages, each showing stream 4 `repeats` times over.
std::string Shared(int pages, int repeats, const std::string& content) {
    PdfWriter w = PdfWriter::SimpleDocument(pages, "", kFont);
    w.Object(100,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    w.Stream(4, "/Filter /FlateDecode", content);
    std::string contents = "[";
    for (int i = 0; i < repeats; ++i) contents += " 4 0 R";
    contents += " ]";
    for (int i = 0; i < pages; ++i)
        w.Object(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + contents + " " +
                                std::string(kFont) + " >>");
    return w.Build();
}

class OutOfMemory : public kord::test::PdfImportTest {};

// One page of 300 MB of text, from a 5 KB stream shown a hundred times: the
// text and the SVG of a page are held until the page ends.
TEST_F(OutOfMemory, ACommandHoldingAPageNamesTheFileAndExitsOne) {
#ifdef KORD_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
    const std::string bomb = Write("bomb.pdf", Shared(1, 100, EuroText(5000)));
    PdfWriter small = PdfWriter::SimpleDocument(1, "BT /F1 12 Tf 72 700 Td (small) Tj ET", kFont);
    small.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string fine = Write("small.pdf", small.Build());
    const struct {
        std::string command;
        std::string others_output;  // in standard output, from the small file
    } cases[] = {
        {"text", "small"},
        {"text --jobs 2", "small"},
        {"svg -o " + dir_ + "/svg", dir_ + "/svg/small/p1.svg"},
    };
    for (const auto& c : cases) {
        Output o = Run(c.command + " " + bomb + " " + fine, kLimit);
        EXPECT_EQ(o.exit, 1) << c.command << ": " << o.err;
        EXPECT_NE(o.err.find("pdfimport: " + bomb + ": out of memory\n"), std::string::npos)
            << c.command << ": " << o.err;
        EXPECT_EQ(o.err.find(fine), std::string::npos) << c.command << ": " << o.err;
        EXPECT_NE(o.out.find(c.others_output), std::string::npos) << c.command;
    }
}

// Pages that the trace, the fonts and the images follow call by call but
// hold nothing of: 400 000 trace lines, written as they come, in the same
// limit.
TEST_F(OutOfMemory, CommandsHoldingNoPageReadLongDocumentsWithinTheLimit) {
#ifdef KORD_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
    const std::string pdf = Write("long.pdf", Shared(40, 1, EuroText(50)));
    for (const std::string command : {"trace", "fonts", "images --list"}) {
        Output o = Run(command + " " + pdf, kLimit);
        EXPECT_EQ(o.exit, 0) << command << ": " << o.err;
        EXPECT_EQ(o.err, "") << command;
    }
}

// An image whose samples do not fit is lost alone: the others and the rest
// of the document are still read.
TEST_F(OutOfMemory, AnImageTooLargeForMemoryLosesOnlyItself) {
#ifdef KORD_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
    PdfWriter w =
        PdfWriter::SimpleDocument(1, "q 9 0 0 9 0 0 cm /Big Do Q q 9 0 0 9 0 0 cm /Im Do Q",
                                  "/Resources << /XObject << /Big 10 0 R /Im 11 0 R >> >>");
    // 100 MB of samples, 100 KB compressed.
    const kord::test::Bytes zeros(size_t{10000} * 10000, 0);
    const kord::test::Bytes big = kord::test::Deflate(zeros, true, 1);
    w.Stream(10,
             "/Subtype /Image /Width 10000 /Height 10000 /BitsPerComponent 8 /ColorSpace "
             "/DeviceGray /Filter /FlateDecode",
             std::string(big.begin(), big.end()));
    w.Stream(11, "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "\x10\xF0");
    const std::string path = Write("big.pdf", w.Build());
    Output o = Run("images " + path + " -o " + dir_ + "/images", kLimit);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find(path + ": image 0: out of memory for its samples"), std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find(dir_ + "/images/p1-1.png"), std::string::npos) << o.out;
}

}  // namespace
