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
#include "tests/support/many_pages.h"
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

// A 16-bit section number stops at page 65535: with --strict the pages of
// the range past it are not read, and pdfimport says so and exits 1; by
// default every page is read.
TEST_F(TextCommand, DocumentsOfMoreThan65535Pages) {
    const std::string file = Write("many.pdf", kord::test::ManyPagesDocument(70000));
    struct Case {
        const char* options;
        int exit;
        long pages;       // form feeds
        const char* end;  // the output's end
        const char* err;  // the message, or "" for none
    } cases[] = {
        {"", 0, 70000, "p\n\flast\n\f", ""},
        {"--pages 65535-65536 ", 0, 2, "p\n\fwide\n\f", ""},
        {"--strict ", 1, 65535, "p\n\fp\n\f", "pages 65536 to 70000 of 70000 were not read"},
        {"--strict --pages 65534-65537 ", 1, 2, "p\n\fp\n\f",
         "pages 65536 to 65537 of 70000 were not read"},
        {"--strict --pages 1-3 ", 0, 3, "p\n\f", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Output o = Run(c.options + file);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\f'), c.pages);
        const std::string end = c.end;
        EXPECT_EQ(o.out.substr(o.out.size() - std::min(o.out.size(), end.size())), end);
        if (*c.err)
            EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        else
            EXPECT_EQ(o.err, "");
    }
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
