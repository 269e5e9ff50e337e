// pdfimport's command line in the peers' conventions: help and version,
// options and values named when wrong, standard input and output, and the
// options of text, info and fonts that pdftotext, pdfinfo and pdffonts
// users reach for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"

namespace {

using kord::test::PdfWriter;
using Output = kord::test::PdfImportOutput;

// Runs pdfimport with whole argument strings, the command's name included, and checks the exit
// status, standard output and standard error of each run. ThreePages writes the document that the
// tests share, and its page words, boxes and font object number reappear in their expectations.
// Where it can, a test derives the expected output from another run instead of spelling it out,
// after first asserting that this run holds what the comparison depends on.
class CommandLine : public kord::test::PdfImportTest {
  protected:
    // Three pages: "one", "Café" (WinAnsi) and "three", the second rotated
    // with a CropBox.
    std::string ThreePages() {
        const std::string font = "/Resources << /Font << /F1 20 0 R >> >>";
        PdfWriter w = PdfWriter::SimpleDocument(3, "", font);
        w.Stream(4, "", "BT /F1 12 Tf 72 700 Td (one) Tj ET");
        // The page has no MediaBox of its own, yet the info test expects [0, 0, 612, 792] for it.
        // The 300.5 shows that fractions survive into the output.
        w.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R " + font +
                        " /CropBox [10 20 300.5 400] /Rotate 90 >>");
        w.Stream(6, "", "BT /F1 12 Tf 72 700 Td (Caf\xE9) Tj ET");
        w.Stream(8, "", "BT /F1 12 Tf 72 700 Td (three) Tj ET");
        // Byte 0xE9 is é only under WinAnsiEncoding; in Adobe's standard encoding it is another
        // letter, and the encoding checks would fail. The fonts test expects this object's number,
        // 20.
        w.Object(20,
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding /WinAnsiEncoding >>");
        return Write("three.pdf", w.Build());
    }
};

TEST_F(CommandLine, HelpGoesToStandardOutputWithEachCommandsOwnOptions) {
    for (const char* args : {"--help", "-h", "help"}) {
        Output o = Run(args);
        EXPECT_EQ(o.exit, 0) << args;
        EXPECT_EQ(o.err, "") << args;
        // The two spaces before and the one after match a row of the command list, not a mention
        // of the word elsewhere.
        EXPECT_NE(o.out.find("  fonts "), std::string::npos) << args << o.out;
    }
    Output text = Run("text --help");
    EXPECT_EQ(text.exit, 0);
    EXPECT_EQ(text.out, Run("help text").out);
    EXPECT_NE(text.out.find("  -nopgbrk "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  -enc NAME "), std::string::npos) << text.out;
    // The trace host's switches belong to the trace.
    EXPECT_EQ(text.out.find("--yield-at-objects"), std::string::npos) << text.out;
    // Shows that the switch is documented somewhere, so that its absence from the text help means
    // something.
    EXPECT_NE(Run("help trace").out.find("--yield-at-objects"), std::string::npos);
    EXPECT_EQ(Run("help fonts").out.find("-nopgbrk"), std::string::npos);
    for (const char* args : {"-v", "--version"}) {
        Output v = Run(args);
        EXPECT_EQ(v.exit, 0);
        // rfind with position 0 matches only at the start, so this is a prefix test, as elsewhere
        // in these tests.
        EXPECT_EQ(v.out.rfind("pdfimport ", 0), 0u) << v.out;
    }
}

TEST_F(CommandLine, WrongArgumentsAreNamedAndExitWithTwo) {
    const std::string f = ThreePages();
    // Each case pairs the arguments with the message that must follow "pdfimport: ". A bad value
    // is quoted whole, so "1,x" is named although its first part is a valid page.
    const struct {
        std::string args, message;
    } cases[] = {
        {"text --bogus " + f, "unknown option --bogus"},
        {"fonts -nopgbrk " + f, "option -nopgbrk is not one of fonts's options"},
        {"text -f x " + f, "bad value for -f: 'x'"},
        {"text -eol vms " + f, "bad value for -eol: 'vms'"},
        {"text --pages 1,x " + f, "bad value for --pages: '1,x'"},
        {"text " + f + " -l", "option -l needs a value"},
        {"text -f 3 -l 2 " + f, "-l comes before -f"},
        {"trace --pages 1,3 " + f, "a list of pages is for text and info"},
        {"images " + f, "images needs -o DIR"},
        {"text", "no input file"},
        {"nosuch " + f, "no command nosuch"},
        {"help nosuch", "no command nosuch"},
        {"text -enc NO-SUCH-CODE " + f, "NO-SUCH-CODE: no such encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Output o = Run(c.args);
        EXPECT_EQ(o.exit, 2);
        // Standard output must stay empty, so that a pipe never takes an error message for
        // document text.
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("pdfimport: " + c.message), std::string::npos) << o.err;
    }
    EXPECT_NE(Run("text -f x " + f).err.find("usage: pdfimport text "), std::string::npos);
}

TEST_F(CommandLine, AFileOfDashIsStandardInputAndDashOutputStandardOutput) {
    const std::string f = ThreePages();
    const std::string text = Run("text " + f).out;
    // Without this check two empty outputs would compare equal below and the test would prove
    // nothing.
    ASSERT_NE(text.find("three"), std::string::npos) << text;
    // The third argument names the file that is fed to standard input.
    EXPECT_EQ(Run("text -", "", f).out, text);
    EXPECT_EQ(Run("text - -o -", "", f).out, text);
    // As pdftotext: a last - after a file is standard output.
    Output last = Run("text " + f + " -");
    EXPECT_EQ(last.exit, 0) << last.err;
    EXPECT_EQ(last.out, text);
    Output info = Run("info -", "", f);
    EXPECT_EQ(info.exit, 0) << info.err;
    EXPECT_EQ(info.out.rfind("{\"file\": \"-\", \"pages\": 3,", 0), 0u) << info.out;
    EXPECT_NE(Run("fonts -", "", f).out.find("Helvetica "), std::string::npos);
    // Nothing on standard input is a file that cannot be opened.
    Output empty = Run("text -");
    EXPECT_EQ(empty.exit, 2);
    EXPECT_NE(empty.err.find("pdfimport: -: "), std::string::npos) << empty.err;
}

TEST_F(CommandLine, TextPagesBreaksLineEndsAndEncodings) {
    const std::string f = ThreePages();
    const std::string all = Run("text " + f).out;
    const std::string two_three = Run("text -f 2 -l 3 " + f).out;
    EXPECT_EQ(two_three, Run("text --pages 2-3 " + f).out);
    EXPECT_EQ(two_three.find("one"), std::string::npos) << two_three;
    EXPECT_NE(two_three.find("three"), std::string::npos) << two_three;
    // Without -l the range runs to the last page.
    EXPECT_EQ(Run("text -f 2 " + f).out, two_three);
    // A list is read in the order given.
    const std::string list = Run("text --pages 3,1 " + f).out;
    ASSERT_NE(list.find("three"), std::string::npos) << list;
    // Page 3 is asked for first, so its word must come first; sorting the list into page order
    // would fail here.
    EXPECT_LT(list.find("three"), list.find("one")) << list;
    EXPECT_EQ(list.find("Caf"), std::string::npos) << list;

    // If the normal output had no form feed, the -nopgbrk comparison would hold even when the
    // option did nothing.
    ASSERT_NE(all.find('\f'), std::string::npos);
    const std::string plain = Run("text -nopgbrk " + f).out;
    EXPECT_EQ(plain.find('\f'), std::string::npos);
    std::string expected;
    // Dropping the form feeds from the full text must give exactly the -nopgbrk output, so the
    // option may change nothing else.
    for (char c : all)
        if (c != '\f') expected += c;
    EXPECT_EQ(plain, expected);

    std::string dos, mac;
    for (char c : all) {
        // Only line feeds are translated: "one\n" becomes "one\r\n" for dos and "one\r" for mac,
        // while form feeds pass through.
        dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
        mac += c == '\n' ? '\r' : c;
    }
    EXPECT_EQ(Run("text -eol dos " + f).out, dos);
    EXPECT_EQ(Run("text -eol mac " + f).out, mac);
    EXPECT_EQ(Run("text -eol unix " + f).out, all);

    ASSERT_NE(all.find("Caf\xC3\xA9"), std::string::npos) << all;
    // In UTF-8 the é is two bytes, in Latin1 the single byte E9, and ASCII7 falls back to a plain
    // e. The line feed in the pattern shows that nothing is left over after the letter.
    EXPECT_NE(Run("text -enc Latin1 " + f).out.find("Caf\xE9\n"), std::string::npos);
    EXPECT_NE(Run("text -enc ASCII7 " + f).out.find("Cafe\n"), std::string::npos);
    EXPECT_EQ(Run("text -enc UTF-8 " + f).out, all);
}

TEST_F(CommandLine, InfoPageBoxesMetadataAndIsoDates) {
    std::string f = ThreePages();
    // The document has three pages, so page 9 must be passed over without an error. The closing
    // bracket right after page 2's entry in the expected text proves that it adds none.
    Output o = Run("info --pages 2,9 " + f);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("\"page_size\": [612, 792], \"page_boxes\": [{\"page\": 2, \"media_box\": "
                         "[0, 0, 612, 792], \"crop_box\": [10, 20, 300.5, 400], \"rotate\": 90}]"),
              std::string::npos)
        << o.out;
    // The boxes appear only when pages are asked for.
    EXPECT_EQ(Run("info " + f).out.find("page_boxes"), std::string::npos);

    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    const std::string xmp = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    w.Stream(4, "/Type /Metadata /Subtype /XML", xmp);
    // One date is complete with a zone and the other has just a year, to cover both ends of the
    // conversion.
    w.Object(5, "<< /CreationDate (D:20240501123456+02'00') /ModDate (D:2023) /Title (t) >>");
    w.Trailer("/Root 1 0 R /Info 5 0 R");
    f = Write("meta.pdf", w.Build());
    Output meta = Run("info --meta " + f);
    EXPECT_EQ(meta.exit, 0) << meta.err;
    // The whole output is compared, so not even a line end may be added to the stream's bytes.
    EXPECT_EQ(meta.out, xmp);
    EXPECT_EQ(Run("info --meta " + ThreePages()).out, "") << "no metadata stream";

    Output iso = Run("info --iso-dates " + f);
    EXPECT_NE(iso.out.find("\"page_size\": [200, 100]"), std::string::npos) << iso.out;
    // The year alone is filled up to 1 January at midnight and gets no zone, since the source
    // gives none.
    EXPECT_NE(iso.out.find("\"CreationDate\": \"2024-05-01T12:34:56+02:00\", \"ModDate\": "
                           "\"2023-01-01T00:00:00\", \"Title\": \"t\""),
              std::string::npos)
        << iso.out;
    EXPECT_NE(Run("info " + f).out.find("\"CreationDate\": \"D:20240501123456+02'00'\""),
              std::string::npos);
}

TEST_F(CommandLine, FontsNameTheFileWhenThereAreSeveral) {
    const std::string a = ThreePages();
    // A name as long as the first's: the column is as wide as the longest.
    const std::string b = Write("other.pdf", kord::test::ReadFile(a));
    Output one = Run("fonts " + a);
    EXPECT_EQ(one.out.rfind("name ", 0), 0u) << one.out;
    Output two = Run("fonts " + a + " " + b);
    EXPECT_EQ(two.out.rfind("file", 0), 0u) << two.out;
    EXPECT_NE(two.out.find("\n" + b + " Helvetica "), std::string::npos) << two.out;
    Output json = Run("fonts --json " + a + " " + b);
    EXPECT_NE(json.out.find("{\"file\": \"" + b +
                            "\", \"name\": \"Helvetica\", \"type\": \"Type 1\", \"encoding\": "
                            "\"WinAnsi\", \"emb\": false, \"sub\": false, \"uni\": false, "
                            "\"object\": [20, 0]"),
              std::string::npos)
        << json.out;
    // With a single file the key is left out, as the file column is in the table.
    EXPECT_EQ(Run("fonts --json " + a).out.find("\"file\""), std::string::npos);
}

}  // namespace
