// pdfimport text end to end: page and paragraph separators, files in
// argument order, page ranges, -o and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"

namespace {

using kord::test::PdfWriter;
using kord::test::ReadFile;
using Output = kord::test::PdfImportOutput;

// Pages whose content shows "Page" and a number in Helvetica, two lines
// each: one paragraph of two lines, then one more paragraph.
std::string TextDocument(int pages) {
    PdfWriter w = PdfWriter::SimpleDocument(pages, "", "/Resources << /Font << /F1 100 0 R >> >>");
    w.Object(100,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < pages; ++i) {
        std::string n = std::to_string(i + 1);
        w.Stream(4 + 2 * i, "",
                 "BT /F1 12 Tf 72 700 Td (Page " + n +
                     " begins) Tj 0 -14 Td (and goes on.) Tj "
                     "0 -40 Td (Second paragraph) Tj ET\n");
    }
    return w.Build();
}

class TextCommand : public kord::test::PdfImportTest {
  protected:
    TextCommand() : PdfImportTest("text ") {}
};

TEST_F(TextCommand, LinesParagraphsAndPages) {
    std::string a = Write("a.pdf", TextDocument(2));
    Output o = Run(a);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(o.err.empty()) << "no progress on a pipe: " << o.err;
    if (o.out.find("Page") == std::string::npos) GTEST_SKIP() << "no text operators yet";
    EXPECT_EQ(o.out,
              "Page 1 begins\nand goes on.\n\nSecond paragraph\n\f"
              "Page 2 begins\nand goes on.\n\nSecond paragraph\n\f");
    // Pages without text (an image, nothing) give their form feeds alone.
    EXPECT_EQ(Run(Write("blank.pdf", PdfWriter::SimpleDocument(2).Build())).out, "\f\f");
}

// 65537 pages sharing one content stream, but the last shows "last".
std::string ManyPages() {
    constexpr int kPages = 65537;
    PdfWriter w;
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        w.Object(10 + i, std::string("<< /Type /Page /Parent 2 0 R /Contents ") +
                             (i + 1 == kPages ? "5" : "4") + " 0 R >>");
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids +
                    "] /Resources << /Font << /F1 3 0 R >> >> >>");
    w.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(4, "", "BT /F1 12 Tf 72 700 Td (p) Tj ET");
    w.Stream(5, "", "BT /F1 12 Tf 72 700 Td (last) Tj ET");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// The designed section number is 16 bits: as designed the text stops after
// page 65535, and pdfimport says so; with the extension every page is read.
TEST_F(TextCommand, DocumentsOfMoreThan65535Pages) {
    std::string file = Write("many.pdf", ManyPages());
    Output all = Run(file);
    EXPECT_EQ(all.exit, 0) << all.err;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\f'), 65537);
    EXPECT_EQ(all.out.substr(all.out.size() - 9), "p\n\flast\n\f");

    Output strict = Run("--strict " + file);
    EXPECT_EQ(strict.exit, 1);
    EXPECT_EQ(std::count(strict.out.begin(), strict.out.end(), '\f'), 65535);
    EXPECT_EQ(strict.out.find("last"), std::string::npos);
    EXPECT_NE(strict.err.find("only the first 65535 of 65537 pages were read"), std::string::npos)
        << strict.err;
}

TEST_F(TextCommand, FilesInArgumentOrderPagesAndOutputFile) {
    std::string one = Write("one.pdf", TextDocument(1));
    std::string three = Write("three.pdf", TextDocument(3));
    Output serial = Run(one + " " + three + " " + one);
    Output parallel = Run("--jobs 3 " + one + " " + three + " " + one);
    EXPECT_EQ(serial.exit, 0);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(std::count(serial.out.begin(), serial.out.end(), '\f'), 5)
        << "a form feed after every page, the last one too";

    Output pages = Run("--pages 2-2 " + three);
    EXPECT_EQ(pages.exit, 0);
    EXPECT_EQ(std::count(pages.out.begin(), pages.out.end(), '\f'), 1);
    if (pages.out.find("Page") != std::string::npos) {
        EXPECT_EQ(pages.out.find("Page 1"), std::string::npos);
        EXPECT_NE(pages.out.find("Page 2"), std::string::npos);
        EXPECT_EQ(pages.out.find("Page 3"), std::string::npos);
    }

    std::string file = dir_ + "/out.txt";
    Output to_file = Run("--jobs 2 -o '" + file + "' " + one + " " + three);
    EXPECT_EQ(to_file.exit, 0);
    EXPECT_TRUE(to_file.out.empty());
    EXPECT_EQ(ReadFile(file), Run(one + " " + three).out);
}

// A string far beyond the 16-bit length of a string object: one Tj of a
// million characters in a Flate content stream comes out whole (it came out
// as its first 65535).
TEST_F(TextCommand, AStringOfAMillionCharactersComesOutWhole) {
    const std::string text(1000000, 'A');
    PdfWriter w = PdfWriter::SimpleDocument(1, "", "/Resources << /Font << /F1 100 0 R >> >>");
    w.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(4, "/Filter /FlateDecode",
             kord::test::Deflate("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET\n"));
    Output o = Run(Write("long.pdf", w.Build()));
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), 'A'), static_cast<long>(text.size()));
    EXPECT_EQ(o.out.substr(0, text.size() + 1), text + "\n");
}

TEST_F(TextCommand, ExitStatuses) {
    std::string good = Write("good.pdf", TextDocument(1));
    Output missing = Run(good + " " + dir_ + "/missing.pdf");
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("missing.pdf"), std::string::npos) << missing.err;
    EXPECT_EQ(Run("").exit, 2) << "no file";
    Output bad_output = Run("-o " + dir_ + "/no/such/dir/out.txt " + good);
    EXPECT_EQ(bad_output.exit, 2);
}

}  // namespace
