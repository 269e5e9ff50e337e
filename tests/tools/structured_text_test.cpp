// Structured text: word boxes, fonts, colours and directions of a fixture
// with known places, the TSV and JSON forms, the physical layout of tables
// made by three producers, and word boxes of real documents against
// pdftotext -bbox.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/text/structured_text.h"
#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"
#include "tests/support/real_documents.h"
#include "tests/support/temp_dir.h"

namespace {

using kord::TextPage;
using kord::TextWord;
using kord::test::Capture;
using kord::test::HaveTool;
using kord::test::RunQuiet;

// One page of 612 x 792 with two standard fonts whose every character is
// 500 (F1) or 600 (F2) units wide.
std::string FixturePdf(const std::string& content) {
    // The widths arrays need 95 entries, one for each code from FirstChar 32 to LastChar 126.
    // Widths count in thousandths of the font size, so a character of F1 at 10 points is 5 points
    // wide and "Hello" is 25. The expected boxes in the tests below rest on this.
    std::string w1, w2;
    for (int c = 32; c <= 126; ++c) w1 += " 500", w2 += " 600";
    kord::test::PdfWriter pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>")
        .Stream(4, "", content)
        .Object(5,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 "
                "/LastChar 126 /Widths [" +
                    w1 + "] >>")
        .Object(6,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FirstChar 32 "
                "/LastChar 126 /Widths [" +
                    w2 + "] >>")
        .Trailer("/Root 1 0 R");
    return pdf.Build();
}

// Reads the document from the file when a path is given and from the bytes otherwise; with a path
// the bytes are ignored. The sink hands over one page at a time by reference, so each is copied
// into the vector to outlast the call.
std::vector<TextPage> Pages(const std::string& bytes, const std::string& path = "") {
    std::vector<TextPage> pages;
    kord::StructuredTextSink sink([&](const TextPage& p) { pages.push_back(p); }, {}, path);
    kord::DriveOptions o;
    o.extensions = VW_OPEN_EXTENSIONS;
    if (path.empty())
        kord::DriveBytes(bytes, kord::StructuredTextOptions(o), sink);
    else
        kord::DriveFile(path, kord::StructuredTextOptions(o), sink);
    return pages;
}

// The word pointer leads into the page that was searched, so that page must outlive the result. A
// null word with block and line at -1 means that the text was not found.
struct Found {
    const TextWord* word = nullptr;
    int block = -1, line = -1;
    const char* direction = "";
};

// Returns the first word whose whole text is equal, in order of blocks, lines and words. A fixture
// should therefore use each word once.
Found Find(const TextPage& page, const std::string& text) {
    for (size_t b = 0; b < page.blocks.size(); ++b)
        for (size_t l = 0; l < page.blocks[b].lines.size(); ++l)
            for (const TextWord& w : page.blocks[b].lines[l].words)
                if (w.text == text)
                    return {&w, static_cast<int>(b), static_cast<int>(l),
                            page.blocks[b].lines[l].direction};
    return {};
}

TEST(StructuredText, WordsWithTheirBoxesFontsColoursAndDirections) {
    const std::string pdf = FixturePdf(
        "BT /F1 10 Tf 72 700 Td (Hello world) Tj ET\n"
        "BT /F2 12 Tf 1 0 0 rg 72 680 Td (Bold) Tj 0 g ET\n"
        "BT /F1 10 Tf 0 1 -1 0 500 300 Tm (Up) Tj ET\n");
    std::vector<TextPage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].number, 1);
    EXPECT_EQ(pages[0].width, 612);
    EXPECT_EQ(pages[0].height, 792);
    // Helvetica (which the filter names Arial) reaches 0.718 em above its
    // baseline and 0.207 below.
    struct Case {
        const char* text;
        // Left, top, right and bottom in points, with y counted down from the top of the page. A
        // baseline at 700 on a page 792 high is thus at 92. "world" starts at 102, after 25 points
        // of "Hello" and a space of 5, and "Bold" is 4 times 7.2 wide, from 72 to 100.8.
        double box[4];
        const char* font;
        double size;
        bool bold;
        // Red is in the lowest byte, so "1 0 0 rg" gives 0xFF here, while the JSON form writes the
        // same colour as #ff0000.
        uint32_t color;
        const char* direction;
    } cases[] = {
        {"Hello", {72, 92 - 7.18, 97, 92 + 2.07}, "Arial", 10, false, 0, "ltr"},
        {"world", {102, 92 - 7.18, 127, 92 + 2.07}, "Arial", 10, false, 0, "ltr"},
        {"Bold", {72, 112 - 8.62, 100.8, 112 + 2.48}, "Arial", 12, true, 0xFF, "ltr"},
        // Turned a quarter anticlockwise: up the page, its top to the left.
        {"Up", {500 - 7.18, 482, 500 + 2.07, 492}, "Arial", 10, false, 0, "btt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Found f = Find(pages[0], c.text);
        // Ends the test before the null pointer is used below.
        ASSERT_NE(f.word, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.word->box[i], c.box[i], 1.0) << i;
        EXPECT_EQ(f.word->font, c.font);
        EXPECT_EQ(f.word->size, c.size);
        EXPECT_EQ(f.word->bold, c.bold);
        EXPECT_FALSE(f.word->italic);
        EXPECT_EQ(f.word->color, c.color);
        EXPECT_STREQ(f.direction, c.direction);
    }
    Found hello = Find(pages[0], "Hello"), world = Find(pages[0], "world"),
          bold = Find(pages[0], "Bold");
    EXPECT_TRUE(hello.block == world.block && hello.line == world.line);
    // Line numbers start again in each block, so a line is identified by both numbers together.
    // The words may share a block or a line number, but not both.
    EXPECT_FALSE(hello.block == bold.block && hello.line == bold.line);

    // The forms: a TSV row per word under the header, and JSON with the
    // words' style.
    std::string tsv = kord::TextTsvHeader();
    // The writers append to the string, so the header has to be there first.
    kord::WriteTextPageTsv(pages[0], &tsv);
    std::istringstream rows(tsv);
    std::string row;
    int count = 0;
    while (std::getline(rows, row)) {
        ++count;
        // Eight tabs separate the nine columns that the header names, in the header row as well as
        // in the word rows.
        EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 8) << row;
    }
    // The header and four words: Hello, world, Bold and Up.
    EXPECT_EQ(count, 5);
    // Page, block, line and word count from 1 in this form, while the indexes in Found start at 0.
    // The fifth column is the left side.
    EXPECT_NE(tsv.find("1\t1\t1\t1\t72.00\t"), std::string::npos) << tsv;
    std::string json;
    kord::WriteTextPageJson(pages[0], &json);
    EXPECT_NE(json.find("{\"text\":\"Bold\",\"bbox\":[72.00,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"font\":\"Arial\",\"size\":12.00,\"bold\":true,\"italic\":false,"
                        "\"color\":\"#ff0000\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"direction\":\"btt\""), std::string::npos);

    // The same fixture through pdftotext -bbox: the expected places are the
    // peer's.
    if (!HaveTool("pdftotext")) return;
    kord::test::TempDir dir("kord_structured");
    const std::string path = dir.str() + "/fixture.pdf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before pdftotext opens it.
    std::ofstream(path, std::ios::binary) << pdf;
    const std::string peer = Capture("pdftotext -bbox '" + path + "' -");
    for (const Case& c : cases) {
        // The closing quote and bracket in front of the text make the match a whole word. From
        // there the search goes back to the start of the same element, where the four sides are
        // read.
        const std::string tag = "\">" + std::string(c.text) + "</word>";
        const size_t at = peer.find(tag);
        ASSERT_NE(at, std::string::npos) << c.text;
        const size_t begin = peer.rfind("<word", at);
        double peer_box[4];
        ASSERT_EQ(std::sscanf(peer.c_str() + begin,
                              "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                              &peer_box[0], &peer_box[1], &peer_box[2], &peer_box[3]),
                  4);
        // Compares the peer with the expected numbers and not with our own boxes, so a mistake in
        // the table above shows up even when our output agrees with it.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(peer_box[i], c.box[i], 1.0) << c.text << " " << i;
    }
}

TEST(StructuredText, EmptyAndTextlessPages) {
    // A page with a line drawing but no text is still delivered, with no blocks. The layout form
    // keeps its form feed, so the page count can still be told from the text.
    std::vector<TextPage> pages = Pages(FixturePdf("0 0 m 100 100 l S\n"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].blocks.empty());
    std::string layout, json;
    kord::WriteTextPageLayout(pages[0], &layout);
    kord::WriteTextPageJson(pages[0], &json);
    EXPECT_EQ(layout, "\f");
    EXPECT_EQ(json, "{\"page\":1,\"width\":612.00,\"height\":792.00,\"blocks\":[]}");
}

// ---- Layout of tables ------------------------------------------------------

// The cells of each row, in order, must be found on one line of the text;
// every column's cells must lie left of every cell of the next column.
// Empty when they do, else what went wrong.
std::string ColumnsKept(const std::string& text,
                        const std::vector<std::vector<std::string>>& table) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Takes the number of columns from the first row, so the table must not be empty and its rows
    // must have the same length.
    const size_t columns = table[0].size();
    // The starting values lose against the first real position, since the loop keeps the smallest
    // start and the largest end of each column.
    std::vector<size_t> start(columns, SIZE_MAX), end(columns, 0);
    for (const auto& cells : table) {
        bool found = false;
        for (const std::string& line : lines) {
            std::vector<size_t> at;
            size_t from = 0;
            for (const std::string& cell : cells) {
                // Each search begins where the cell before it ended, so the cells must follow one
                // another in the order of the row. A line with just some of the cells is passed
                // over and the next one is tried.
                const size_t p = line.find(cell, from);
                if (p == std::string::npos) break;
                at.push_back(p);
                from = p + cell.size();
            }
            if (at.size() != cells.size()) continue;
            found = true;
            for (size_t c = 0; c < columns; ++c) {
                start[c] = std::min(start[c], at[c]);
                end[c] = std::max(end[c], at[c] + cells[c].size());
            }
            break;
        }
        if (!found) return "row of \"" + cells[0] + "\" not on one line";
    }
    // Compares the right-most end of a column with the left-most start of the next, over all rows.
    // If "Betagamma" ends at 9, the next column may start at 9 but not at 8. Cells of different
    // rows count too, so a single shifted row is enough to fail.
    for (size_t c = 0; c + 1 < columns; ++c)
        if (end[c] > start[c + 1])
            return "column " + std::to_string(c + 1) + " runs into column " + std::to_string(c + 2);
    return "";
}

// The cells are put unescaped into PDF strings, TeX, tbl and HTML, so a new one must not hold a
// character that is special in any of these, such as a bracket, an ampersand or a tab. "Betagamma"
// beside "3" sets the longest first cell against a short second one.
const std::vector<std::vector<std::string>> kTable = {
    {"Name", "Quantity", "Unit", "Remark"}, {"Alpha", "12.5", "kg", "first"},
    {"Betagamma", "3", "m", "second"},      {"Delta", "1024", "mm", "third"},
    {"Epsilon", "7", "s", "fourth"},
};

std::string Layout(const std::string& path) {
    std::string text;
    for (const TextPage& page : Pages("", path)) kord::WriteTextPageLayout(page, &text);
    return text;
}

TEST(StructuredTextLayout, CellsStayInTheirColumns) {
    // The fixture: columns at fixed places, rows 14 points apart.
    std::string content;
    // At 5 points per character, "Betagamma" spans 72 to 117 and "Quantity" 200 to 240, so no cell
    // touches the next column in the fixture itself. An overlap in the text can then come from the
    // layout alone.
    const int x[] = {72, 200, 300, 360};
    for (size_t r = 0; r < kTable.size(); ++r)
        for (size_t c = 0; c < 4; ++c)
            content += "BT /F1 10 Tf " + std::to_string(x[c]) + " " +
                       std::to_string(700 - 14 * static_cast<int>(r)) + " Td (" + kTable[r][c] +
                       ") Tj ET\n";
    std::string text;
    for (const TextPage& page : Pages(FixturePdf(content))) kord::WriteTextPageLayout(page, &text);
    EXPECT_EQ(ColumnsKept(text, kTable), "") << text;
    // Left-aligned cells start in one column of the grid.
    std::istringstream in(text);
    // Just two rows match, the header with "Unit" and the Alpha row with "kg". Neither has a k or
    // a capital U further left, so the search finds the start of the third cell in both.
    std::vector<size_t> starts;
    for (std::string line; std::getline(in, line);)
        if (line.find("kg") != std::string::npos || line.find("Unit") != std::string::npos)
            starts.push_back(line.find_first_of("kU"));
    ASSERT_EQ(starts.size(), 2u) << text;
    EXPECT_EQ(starts[0], starts[1]) << text;
}

// Tables from pdfTeX (tabular), groff (tbl) and LibreOffice (an HTML table),
// made at test time; pdftotext -layout must keep them too, or the table is
// no fair case.
TEST(StructuredTextLayout, TablesOfThreeProducers) {
    kord::test::TempDir dir("kord_layout");
    const std::string d = dir.str();
    struct Producer {
        const char* tool;
        std::string pdf;
        bool made = false;
    } producers[] = {
        {"pdflatex", d + "/tabular.pdf"}, {"groff", d + "/tbl.pdf"}, {"soffice", d + "/sheet.pdf"}};

    // The right-aligned and centred columns make cells of one column start at different places, a
    // harder case than the left-aligned fixture above.
    std::string tex =
        "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
        "\\begin{tabular}{|l|r|c|l|}\\hline\n";
    std::string tbl = ".TS\nbox;\nl r c l.\n";
    std::string html = "<html><body><table border=\"1\" width=\"100%\">";
    for (const auto& row : kTable) {
        for (size_t c = 0; c < row.size(); ++c) {
            tex += row[c] + (c + 1 < row.size() ? " & " : " \\\\\n");
            tbl += row[c] + (c + 1 < row.size() ? "\t" : "\n");
            html += (c == 0 ? "<tr><td>" : "<td>") + row[c] +
                    (c + 1 < row.size() ? "</td>" : "</td></tr>");
        }
    }
    tex += "\\hline\\end{tabular}\\end{document}\n";
    tbl += ".TE\n";
    std::ofstream(d + "/tabular.tex") << tex;
    std::ofstream(d + "/tbl.tr") << tbl;
    std::ofstream(d + "/sheet.html") << html << "</table></body></html>\n";
    // A missing tool leaves "made" false, which the loop over the producers handles, so the three
    // cases are prepared independently of each other.
    if (HaveTool("pdflatex"))
        producers[0].made =
            RunQuiet("cd '" + d + "' && pdflatex -interaction=batchmode tabular.tex");
    // The -t option runs the tbl preprocessor, without which the table source would be set as
    // plain text.
    if (HaveTool("groff"))
        producers[1].made =
            RunQuiet("groff -t -Tpdf '" + d + "/tbl.tr' > '" + producers[1].pdf + "'");
    // A profile inside the temporary directory keeps the conversion apart from the user's own
    // settings and from an instance that is already running. The timeout ends a conversion that
    // hangs.
    if (HaveTool("soffice"))
        producers[2].made =
            RunQuiet("cd '" + d + "' && timeout 120 soffice -env:UserInstallation=file://" + d +
                     "/lo-profile --headless '--infilter=HTML (StarWriter)' "
                     "--convert-to pdf sheet.html");
    for (Producer& p : producers) {
        SCOPED_TRACE(p.tool);
        // Asks for the file as well as the exit status, since a converter can report success
        // without having written its output.
        KORD_REQUIRE_OR_SKIP(p.made && std::ifstream(p.pdf).good(),
                             std::string(p.tool) + " could not make its table");
        if (HaveTool("pdftotext")) {
            const std::string peer = Capture("pdftotext -layout '" + p.pdf + "' -");
            // Comes before our own check and ends the test on failure, so a table that even the
            // peer cannot keep apart is not blamed on our layout.
            ASSERT_EQ(ColumnsKept(peer, kTable), "") << "pdftotext:\n" << peer;
        }
        const std::string ours = Layout(p.pdf);
        EXPECT_EQ(ColumnsKept(ours, kTable), "") << ours;
    }
}

// ---- Real documents against pdftotext -bbox --------------------------------

// Words of the listed documents whose four sides lie within 1 pt of
// pdftotext's, at least the share each reached when the floors were set.
TEST(StructuredTextRealFiles, WordBoxesAgainstPdftotext) {
    struct Case {
        const char* path;
        double floor;  // percent
    } cases[] = {
        {"/usr/share/doc/texlive-doc/support/texdoc/texdoc.pdf", 92},
        {"/usr/share/doc/glpk-doc/cnfsat.pdf", 92},
        {"/usr/share/doc/texlive-doc/generic/enctex/encdoc-e.pdf", 95},
    };
    KORD_REQUIRE_OR_SKIP(HaveTool("pdftotext") && HaveTool("python3"), "pdftotext and python3");
    std::vector<const kord::test::RealDocument*> docs;
    // RealDocumentAt throws for a path that is not in the list, so a new case needs an entry there
    // first. The order of docs follows that of cases, because the loop below uses one index for
    // both.
    for (const Case& c : cases) docs.push_back(&kord::test::RealDocumentAt(c.path));
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    kord::test::TempDir dir("kord_boxes");
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const auto pdf = kord::test::UnpackRealDocument(*docs[i], dir.str());
        ASSERT_FALSE(pdf.empty());
        const std::string report = Capture(
            "python3 '" KORD_SOURCE_DIR "/tests/text_corpus/word_boxes.py' '" KORD_PDFIMPORT "' '" +
            pdf.string() + "'");
        // The newline in front ties the match to the start of a line. The share is the last field
        // of that line: the code finds the end of the line, goes back to the last tab and reads
        // the number after it, so "total", 200, 185 and 92.5 separated by tabs would give 92.5.
        const size_t total = report.find("\ntotal\t");
        ASSERT_NE(total, std::string::npos) << report;
        const double share = std::strtod(
            report.c_str() + report.rfind('\t', report.find('\n', total + 1)) + 1, nullptr);
        EXPECT_GE(share, cases[i].floor) << report;
    }
}

}  // namespace

// ---- pdfimport text --json, --tsv, --layout ---------------------------------

class StructuredTextCommand : public kord::test::PdfImportTest {
  protected:
    // The base class puts this text in front of the arguments, so Run("--json ...") runs
    // "pdfimport text --json ...".
    StructuredTextCommand() : PdfImportTest("text ") {}
};

TEST_F(StructuredTextCommand, ThreeFormsAndAFileThatCannotBeRead) {
    const std::string pdf =
        Write("a.pdf", FixturePdf("BT /F1 10 Tf 72 700 Td (Hello world) Tj ET\n"));
    struct Case {
        const char* option;
        const char* expected;  // the whole output
    } cases[] = {
        {"--json",
         "{\"file\":\"@\",\"pages\":[{\"page\":1,\"width\":612.00,\"height\":792.00,\"blocks\":["
         "{\"lines\":[{\"baseline\":92.00,\"direction\":\"ltr\",\"words\":["
         "{\"text\":\"Hello\",\"bbox\":[72.00,84.82,97.00,94.07],\"font\":\"Arial\",\"size\":10.00,"
         "\"bold\":false,\"italic\":false,\"color\":\"#000000\"},"
         "{\"text\":\"world\",\"bbox\":[102.00,84.82,127.00,94.07],\"font\":\"Arial\",\"size\":10."
         "00,"
         "\"bold\":false,\"italic\":false,\"color\":\"#000000\"}]}]}]}]}\n"},
        {"--tsv",
         "page\tblock\tline\tword\tleft\ttop\twidth\theight\ttext\n"
         "1\t1\t1\t1\t72.00\t84.82\t25.00\t9.25\tHello\n"
         "1\t1\t1\t2\t102.00\t84.82\t25.00\t9.25\tworld\n"},
        {"--layout", "Hello world\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        kord::test::PdfImportOutput o = Run(std::string(c.option) + " '" + pdf + "'");
        std::string expected = c.expected;
        // The path is known at run time only, so the expected JSON holds an @ in its place. The
        // other two forms contain none and stay as they are.
        if (const size_t at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, pdf);
        EXPECT_EQ(o.exit, 0) << o.err;
        // The whole output is compared. Both forms with numbers describe one box: 84.82 to 94.07
        // in JSON is top 84.82 and height 9.25 in TSV, since that form gives width and height
        // instead of the right and bottom sides.
        EXPECT_EQ(o.out, expected);
    }
    // A missing file: its own message and exit 2; the JSON stays whole.
    kord::test::PdfImportOutput o = Run("--json '" + dir_ + "/missing.pdf'");
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("missing.pdf: cannot open the file"), std::string::npos) << o.err;
    // The file object is still opened and closed around an empty page list, so the output can be
    // parsed although the run failed. The info and trace commands differ here and print nothing
    // for a lone file that cannot be opened.
    EXPECT_EQ(o.out, "{\"file\":\"" + dir_ + "/missing.pdf\",\"pages\":[]}\n");
}
