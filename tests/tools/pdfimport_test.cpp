// pdfimport end to end: the built program run on fixture files, checking
// standard output, standard error and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"

namespace {

using kord::test::PdfWriter;
using kord::test::ReadFile;
using Output = kord::test::PdfImportOutput;

// Adds nothing to the base fixture and just gives the suite its name. Write, Run and dir_ come
// from PdfImportTest: Write stores bytes under a file name and returns the path, and Run takes the
// arguments as one string and returns the exit status with both output streams.
class PdfImport : public kord::test::PdfImportTest {};

TEST_F(PdfImport, InfoPrintsThePropertiesAsUtf8InReportedOrder) {
    PdfWriter w = PdfWriter::SimpleDocument(2);
    // PDFDocEncoding (0xE9 e-acute, 0x80 bullet, 0x18 breve), a number that
    // is skipped, a key outside the table, UTF-16 with a surrogate pair and
    // an odd trailing byte, and a quote that JSON must escape.
    w.Object(20,
             "<< /Title (Caf\xE9 \x80\x18) /Pages 2 /MyKey (a\"b) "
             "/Author <FEFF0041D83DDE0000> /Producer (p) >>");
    // The properties are reached through the trailer's /Info key, so object 20 has to be named
    // here as well as written.
    w.Trailer("/Root 1 0 R /Info 20 0 R");
    std::string path = Write("props.pdf", w.Build());
    Output o = Run("info " + path);
    EXPECT_EQ(o.exit, 0) << o.err;
    // The Title bytes E9, 80 and 18 come out as U+00E9, U+2022 and U+02D8, and the pair D83D DE00
    // as the single character U+1F600 in four UTF-8 bytes, with the lone last byte dropped. MyKey
    // stays between Title and Author, where the dictionary has it. The whole line is compared, so
    // a change of key order or spacing fails here too.
    EXPECT_EQ(o.out, "{\"file\": \"" + path +
                         "\", \"pages\": 2, \"version\": \"1.4\", \"encrypted\": false, "
                         "\"properties\": {\"Title\": \"Caf\xC3\xA9 \xE2\x80\xA2\xCB\x98\", "
                         "\"MyKey\": \"a\\\"b\", \"Author\": \"A\xF0\x9F\x98\x80\", "
                         "\"Producer\": \"p\"}, \"status\": 0}\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(PdfImport, InfoOfADocumentWithoutInfoHasNoProperties) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    std::string path = Write("plain.pdf", w.Build());
    Output o = Run("info " + path);
    EXPECT_EQ(o.exit, 0);
    // A document without an Info dictionary still gets the "properties" key, with an empty object,
    // so a reader of the JSON need not test for the key.
    EXPECT_NE(o.out.find("\"pages\": 1, \"version\": \"1.4\", \"encrypted\": false, "
                         "\"properties\": {}, \"status\": 0}"),
              std::string::npos)
        << o.out;
}

TEST_F(PdfImport, InfoPrintsTheVersionTheHeaderGives) {
    // The filter reports "no 1.x header" for the last three alike.
    const std::pair<const char*, const char*> cases[] = {
        {"%PDF-1.7\n", "\"1.7\""},       {"%PDF-1.9\n", "\"1.9\""}, {"%PDF-2.0\n", "\"2.0\""},
        {"junk\n%PDF-2.0\n", "\"2.0\""}, {"%PDF-x\n", "null"},      {"", "null"}};
    // The header goes to the writer's constructor, so the one-page document is written out by hand
    // instead of taken from SimpleDocument. A missing or unreadable version is no error: the run
    // still exits with 0 and prints an unquoted null. The junk case shows that the header need not
    // stand at the first byte.
    for (const auto& [header, version] : cases) {
        PdfWriter w(header);
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        w.Trailer("/Root 1 0 R");
        std::string path = Write("version.pdf", w.Build());
        Output o = Run("info " + path);
        EXPECT_EQ(o.exit, 0) << header << o.err;
        // The comma ends the match, so the whole value has to agree and not just its beginning.
        EXPECT_NE(o.out.find(std::string("\"version\": ") + version + ","), std::string::npos)
            << header << o.out;
    }
}

TEST_F(PdfImport, FilesThatCannotBeOpenedExitWithTwoAndNameTheFile) {
    std::string junk = Write("junk.pdf", "this is not a PDF file\n");
    Output refused = Run("info " + junk);
    EXPECT_EQ(refused.exit, 2);
    // A file that opens but is refused as a PDF still gets its JSON line, here with status 9. The
    // files further down, which the host cannot open at all, leave standard output empty, although
    // both kinds exit with 2.
    EXPECT_EQ(refused.out, "{\"file\": \"" + junk + "\", \"status\": 9}\n");
    EXPECT_NE(refused.err.find(junk), std::string::npos);
    EXPECT_NE(refused.err.find("9"), std::string::npos);

    // Files the host cannot open: the message gives the system's reason.
    struct Case {
        std::string path;
        std::string reason;
    };
    // Each path fails in its own way: a name that does not exist, a directory in place of a file,
    // and a path that goes through a regular file as if it were a directory.
    std::vector<Case> cases = {
        {dir_ + "/missing.pdf", "No such file or directory"},
        {dir_, "Is a directory"},
        {junk + "/inside.pdf", "Not a directory"},
    };
    // The content is a valid document, so nothing but the file mode can make the open fail.
    std::string locked = Write("locked.pdf", PdfWriter::SimpleDocument(1).Build());
    chmod(locked.c_str(), 0);
    // Root reads any file whatever its mode.
    if (geteuid() != 0) cases.push_back({locked, "Permission denied"});
    for (const Case& c : cases) {
        for (const char* cmd : {"info ", "trace ", "stream "}) {
            // The stream command needs an object number after the path. Without it the run would
            // also exit with 2, but for wrong arguments, and the expected reason would not be
            // printed.
            Output o = Run(cmd + c.path + (std::string(cmd) == "stream " ? " 1" : ""));
            EXPECT_EQ(o.exit, 2) << cmd << c.path;
            EXPECT_EQ(o.out, "") << cmd << c.path;
            EXPECT_NE(o.err.find("pdfimport: " + c.path + ": cannot open the file: " + c.reason),
                      std::string::npos)
                << cmd << o.err;
        }
    }
}

TEST_F(PdfImport, WrongArgumentsExitWithTwo) {
    std::string path = Write("one.pdf", PdfWriter::SimpleDocument(1).Build());
    // The document itself is valid, so exit status 2 has to come from the arguments. The list
    // covers no command at all, an unknown one, options without their value, a reversed page
    // range, zero where counting starts at 1, words where numbers belong, and one argument too
    // many after the object and generation of stream.
    for (const std::string& args : std::vector<std::string>{
             "", "nosuchcommand " + path, "trace", "trace --bogus " + path,
             "trace --interface " + path, "trace --pages 3-1 " + path, "trace --pages 0 " + path,
             "trace --replay 0 " + path, "trace --jobs 0 " + path, "trace --jobs x " + path,
             "stream " + path, "stream " + path + " x", "stream " + path + " 4 0 9", "trace -o",
             "trace -x " + path, "--bogus"}) {
        Output o = Run(args);
        EXPECT_EQ(o.exit, 2) << args;
        EXPECT_EQ(o.out, "") << args;
    }
}

// pdfimport loads the module as any host does: the one $KORD_MODULE names,
// else the one beside it.
TEST_F(PdfImport, LoadsTheFilterModuleKordModuleNames) {
    std::string path = Write("one.pdf", PdfWriter::SimpleDocument(1, "BT (x) Tj ET").Build());
    // The second argument sets the variable for this one run. The macro is a string literal that
    // is joined to its neighbours, and the single quotes keep a path with spaces in one piece.
    Output named = Run("text " + path, "KORD_MODULE='" KORD_MODULE "'");
    EXPECT_EQ(named.exit, 0) << named.err;
    // A module that is named but cannot be loaded ends the run with 2. The program does not fall
    // back to the module beside it, since that would hide a wrong setting.
    Output missing = Run("text " + path, "KORD_MODULE=/nonexistent/vs_pdf.so");
    EXPECT_EQ(missing.exit, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("pdfimport: cannot load the filter: /nonexistent/vs_pdf.so"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(Run("--version", "KORD_MODULE=/nonexistent/vs_pdf.so").exit, 0)
        << "the version needs no filter";
}

TEST_F(PdfImport, VersionPrintsTheProjectVersion) {
    Output o = Run("--version");
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out, "pdfimport " KORD_VERSION "\n");
}

TEST_F(PdfImport, StrictTraceIsTheTraceWithoutExtensions) {
    std::string path = Write("one.pdf", PdfWriter::SimpleDocument(1, "BT ET\n").Build());
    kord::DriveOptions strict;
    std::string expected;
    // The expected text is made in this process by driving the same file with default options, so
    // the test holds no fixed trace and follows the driver when its lines change.
    for (const std::string& l : kord::DriveFile(path, strict).lines) expected += l + "\n";
    Output o = Run("trace --strict " + path);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, expected);
}

TEST_F(PdfImport, StreamWritesTheDecodedDataOfOneObject) {
    std::string data;
    // The 5000 lines make 48890 bytes: 6 bytes of fixed text per line plus 18890 digits.
    for (int i = 0; i < 5000; ++i) data += "line " + std::to_string(i) + "\n";
    // The size works in both directions. It goes into compress as the room in the buffer, the
    // worst case that compressBound gives, and comes back as the length really used. The resize
    // below cuts off the unused tail, which would otherwise become part of the stream object.
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), data.size()),
              Z_OK);
    packed.resize(size);
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(10, "/Filter /FlateDecode", packed);
    // The last argument is the generation number, which is why the command below asks for "11 2".
    // When the command leaves it out, generation 0 is meant, as the messages "object 1 0" and
    // "object 99 0" show.
    w.Stream(11, "", "raw bytes", 2);
    std::string path = Write("streams.pdf", w.Build());

    Output flate = Run("stream " + path + " 10");
    EXPECT_EQ(flate.exit, 0) << flate.err;
    EXPECT_EQ(flate.out, data);
    Output raw = Run("stream " + path + " 11 2");
    EXPECT_EQ(raw.exit, 0) << raw.err;
    // The data is compared byte for byte: the command adds no newline after it.
    EXPECT_EQ(raw.out, "raw bytes");

    struct Case {
        std::string args;
        std::string cause;
    };
    // Object 1 is the catalog, a plain dictionary, and object 99 does not exist. Asking for
    // something that is no stream counts as a wrong request and exits with 2, while a stream that
    // is found but fails to decode exits with 1, as the next test shows.
    const Case errors[] = {
        {"1", "object 1 0 is not a stream"},
        {"99", "object 99 0 not found"},
    };
    for (const Case& c : errors) {
        Output o = Run("stream " + path + " " + c.args);
        EXPECT_EQ(o.exit, 2) << c.args;
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.cause), std::string::npos) << o.err;
    }
}

TEST_F(PdfImport, StreamReportsALayerThatCannotDecode) {
    kord::test::Bytes huge = kord::test::JpegClaiming(60000, 60000);
    std::string plain;
    for (int i = 0; i < 3000; ++i) plain += "line " + std::to_string(i) + "\n";
    kord::test::Bytes z = kord::test::Deflate(kord::test::Bytes(plain.begin(), plain.end()));
    // The last byte belongs to the checksum that closes the zlib data, so flipping a bit there
    // leaves the compressed part whole. All 3000 lines can be written before the mismatch is
    // noticed.
    z.back() ^= 1;  // wrong checksum: every byte inflates, but not as written
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(10, "/Filter /DCTDecode", std::string(huge.begin(), huge.end()));
    w.Stream(11, "/Filter /FlateDecode", std::string(z.begin(), z.end()));
    std::string path = Write("failing.pdf", w.Build());
    const struct {
        const char* object;
        std::string out;
        const char* cause;
    } cases[] = {{"10", "", "object 10 0: decoding failed (libjpeg: "},
                 {"11", plain, "object 11 0: decoding failed (zlib: incorrect data check)"}};
    // What was decoded before the failure is still written: nothing for the JPEG that claims 60000
    // by 60000 pixels, the full text for the stream with the wrong checksum. The exit status is 1
    // in both cases, so a caller has to look at it and not just at the output.
    for (const auto& c : cases) {
        Output o = Run("stream " + path + " " + c.object);
        EXPECT_EQ(o.exit, 1) << c.object;
        EXPECT_EQ(o.out, c.out) << c.object;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests a prefix. The rest of the message is left open because the libraries supply
        // its wording.
        EXPECT_EQ(o.err.rfind("pdfimport: " + path + ": " + c.cause, 0), 0u) << o.err;
    }
}

TEST_F(PdfImport, StreamUndoesPngAndTiffPredictors) {
    std::string data;
    for (int i = 0; i < 40; ++i) data += "0 0 m " + std::to_string(i * 7) + " 10 l S\n";
    // Cuts the text to whole rows of 20 bytes, the /Columns value below. The 40 lines make 663
    // bytes, so 660 remain and the height is 33 rows. A partial last row could not be encoded as
    // image data.
    data.resize(data.size() / 20 * 20);
    const kord::test::Bytes rows = kord::test::ToBytes(data);
    const uint32_t height = static_cast<uint32_t>(rows.size() / 20);
    const kord::test::Bytes png = kord::test::PngIdat(rows, 20, height, 8, PNG_COLOR_TYPE_GRAY);
    const kord::test::Bytes tiff = kord::test::TiffStrip(rows, 20, height, 8, 1, true);
    PdfWriter w = PdfWriter::SimpleDocument(1);
    // Colors and BitsPerComponent are left out, and their defaults in PDF, 1 and 8, match the
    // 8-bit grey samples given to the encoders. One column is therefore one byte of the text.
    w.Stream(10, "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 20 >>",
             std::string(png.begin(), png.end()));
    w.Stream(11, "/Filter /LZWDecode /DecodeParms << /Predictor 2 /Columns 20 >>",
             std::string(tiff.begin(), tiff.end()));
    std::string path = Write("predictors.pdf", w.Build());
    // Both streams hold the same rows under a different filter and predictor, so both must give
    // back the same text.
    for (const char* number : {"10", "11"}) {
        Output o = Run("stream " + path + " " + number);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.out, data) << number;
    }
}

TEST_F(PdfImport, TracePrintsTheDriverLinesAndIsTheSameOnEveryRun) {
    std::string pdf = PdfWriter::SimpleDocument(2, "0 0 m 10 10 l S\n").Build();
    std::string path = Write("two.pdf", pdf);
    // pdfimport sets the extension bits it knows.
    kord::DriveOptions options;
    options.extensions = VW_OPEN_EXTENSIONS;
    // The driver reads the bytes from memory while the program reads them from the file, and the
    // two must yield the same lines. The second run of the program guards against output that
    // varies from run to run.
    kord::DriveResult expected = kord::DriveBytes(pdf, options);
    std::string joined;
    for (const std::string& l : expected.lines) joined += l + "\n";
    Output a = Run("trace " + path);
    Output b = Run("trace " + path);
    EXPECT_EQ(a.exit, 0) << a.err;
    EXPECT_EQ(a.out, joined);
    EXPECT_EQ(a.out, b.out);
}

TEST_F(PdfImport, JobsKeepArgumentOrderAndTheWorstExitStatus) {
    // A well-formed document whose page tree has no kids. It opens, but the trace ends in an
    // error, which gives the list a file that fails between files that succeed.
    PdfWriter empty;
    empty.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    empty.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    empty.Trailer("/Root 1 0 R");
    std::vector<std::string> files = {
        Write("p1.pdf", PdfWriter::SimpleDocument(1).Build()),
        Write("p3.pdf", PdfWriter::SimpleDocument(3).Build()),
        Write("nopages.pdf", empty.Build()),
        Write("p2.pdf", PdfWriter::SimpleDocument(2).Build()),
    };
    std::string sequential;
    for (const std::string& f : files) {
        Output o = Run("trace " + f);
        // A run on one file prints no line with the file's name, while a run on several puts one
        // before each trace. The expected text adds these lines itself and joins the traces in
        // argument order.
        sequential += "{\"file\": \"" + f + "\"}\n" + o.out;
    }
    std::string all = files[0] + " " + files[1] + " " + files[2] + " " + files[3];
    // Three jobs share four files of different length, so they may finish in another order than
    // they were given. The output must still equal the one built file by file.
    Output jobs = Run("trace --jobs 3 " + all);
    EXPECT_EQ(jobs.out, sequential);
    // The document without pages reports error 136: exit 1, named on stderr.
    EXPECT_EQ(jobs.exit, 1);
    EXPECT_NE(jobs.err.find(files[2]), std::string::npos) << jobs.err;
    EXPECT_NE(jobs.err.find("136"), std::string::npos) << jobs.err;

    // A file that cannot be opened outranks a fatal error; the others still print.
    std::string absent = dir_ + "/absent.pdf";
    // The file that cannot be opened still gets its name line, with nothing after it. Exit status
    // 2 replaces the 1 that the document without pages causes, so the highest status of all files
    // is the one reported.
    Output worse = Run("trace --jobs 2 " + all + " " + absent);
    EXPECT_EQ(worse.exit, 2);
    EXPECT_EQ(worse.out, sequential + "{\"file\": \"" + absent + "\"}\n");

    Output info = Run("info --jobs 4 " + all);
    std::istringstream lines(info.out);
    std::string line;
    for (const std::string& f : files) {
        // Stops the test when a line is missing, since the comparison below would otherwise look
        // at the line of the file before.
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind("{\"file\": \"" + f + "\"", 0), 0u) << line;
    }
}

TEST_F(PdfImport, TraceOptionsReachTheDriver) {
    std::string path = Write("three.pdf", PdfWriter::SimpleDocument(3).Build());
    // The three options are given in one run, and the driver options below have to be set to match
    // each of them. The extensions field stays at its default although --strict is not given, so
    // the trace must equal one made without the bits that a plain trace sets.
    Output o = Run("trace --pages 2-2 --text-only --interface 18 " + path);
    EXPECT_EQ(o.exit, 0) << o.err;
    kord::DriveOptions d;
    d.first_page = d.last_page = 2;
    d.text_only = true;
    d.interface_version = 18;
    std::string expected;
    for (const std::string& l : kord::DriveFile(path, d).lines) expected += l + "\n";
    EXPECT_EQ(o.out, expected);
    // Page 2 only: three sections started, one read call.
    size_t reads = 0, pos = 0;
    while ((pos = o.out.find("\"VwStreamRead\"", pos)) != std::string::npos) ++reads, ++pos;
    // The count restarts one character after each hit. Reading all three pages would give more
    // than one call, so this shows that the page range limits the reading and not just the
    // printing.
    EXPECT_EQ(reads, 1u);
}

TEST_F(PdfImport, RefusedDecodersEndTheDocumentWithExitOne) {
    struct Case {
        const char* option;
        const char* filter;
    };
    const Case cases[] = {{"--refuse-lzw", "/LZWDecode"}, {"--refuse-dct", "/DCTDecode"}};
    for (const Case& c : cases) {
        PdfWriter w = PdfWriter::SimpleDocument(2);
        // Writes object 4 of the simple document again with the filter under test. It has to be a
        // stream that the trace reads, since the refusal shows up as the status of a read call.
        w.Stream(4, std::string("/Filter ") + c.filter, std::string("\x80\x0b\x60\x50\x22", 5));
        std::string path = Write("refused.pdf", w.Build());
        Output refused = Run(std::string("trace ") + c.option + " " + path);
        EXPECT_EQ(refused.exit, 1) << c.option;
        EXPECT_NE(refused.err.find(path), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("270"), std::string::npos) << refused.err;
        // The refusal appears twice: as status 270 of the read call in the trace, and on standard
        // error together with the path.
        EXPECT_NE(refused.out.find(R"({"entry": "VwStreamRead", "status": 270})"),
                  std::string::npos)
            << c.option;
        // The other decoder's refusal leaves this file alone.
        const char* other =
            c.option == std::string("--refuse-lzw") ? "--refuse-dct" : "--refuse-lzw";
        // Runs the same file with the option for the filter it does not use. No 270 may appear,
        // which shows that each option acts on its own filter alone.
        Output read = Run(std::string("trace ") + other + " " + path);
        EXPECT_EQ(read.out.find("270"), std::string::npos) << other;
    }
}

}  // namespace

namespace {

using kord::test::PdfWriter;
using Output = kord::test::PdfImportOutput;

// Shares the fixtures of the tests that run one check over several commands. A command added to
// Readers is picked up by each test that loops over that list.
class Commands : public kord::test::PdfImportTest {
  protected:
    // Two pages of text; page 2's content stream is damaged in its middle.
    std::string Damaged() {
        std::string content;
        for (int i = 0; i < 300; ++i)
            content += "BT /F1 12 Tf 72 700 Td (line " + std::to_string(i) + ") Tj ET\n";
        std::string z = kord::test::Deflate(content);
        // Overwrites 16 bytes in the middle and keeps the length. The data before them can still
        // be inflated, so the failure comes partway through the page and not at its start.
        for (size_t i = z.size() / 2; i < z.size() / 2 + 16; ++i) z[i] = '\xFF';
        PdfWriter w = PdfWriter::SimpleDocument(2, "BT /F1 12 Tf 72 700 Td (first) Tj ET",
                                                "/Resources << /Font << /F1 100 0 R >> >>");
        w.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        // Object 6 is the content of page 2, as the expected warnings say. Page 1 keeps its intact
        // text "first", so a test can see that the damage stays on its own page.
        w.Stream(6, "/Filter /FlateDecode", z);
        return Write("damaged.pdf", w.Build());
    }
    // The commands that read pages, with their output directories.
    std::vector<std::string> Readers() {
        return {"text", "fonts", "trace", "svg -o " + dir_ + "/svg", "images -o " + dir_ + "/img"};
    }
};

// A stream whose data is lost is named once on standard error, with its
// page and object; the document was still read to its end (exit 0).
TEST_F(Commands, EveryReaderNamesAStreamThatFailsToDecode) {
    const std::string path = Damaged();
    const std::string warning =
        "pdfimport: " + path + ": page 2, object 6 0: decoding failed (zlib: ";
    for (const std::string& command : Readers()) {
        Output o = Run(command + " " + path);
        EXPECT_EQ(o.exit, 0) << command << ": " << o.err;
        EXPECT_EQ(o.err.rfind(warning, 0), 0u) << command << ": " << o.err;
        // The search starts behind the expected warning, which itself contains these words. A hit
        // there would mean that the same failure was reported a second time.
        EXPECT_EQ(o.err.find("decoding failed", warning.size()), std::string::npos)
            << command << ": " << o.err;
    }
    // The first page comes out whole, with its form feed, even though the second one is damaged.
    EXPECT_EQ(Run("text " + path).out.rfind("first\n\f", 0), 0u);
}

// --max-decoded stops a stream at that many decoded bytes, named as a
// stream that fails to decode is; --strict, 0 and the default (1 GiB) let
// the stream be read whole.
TEST_F(Commands, TheDecodedBudgetStopsAStreamAndNamesIt) {
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += "BT /F1 12 Tf 72 700 Td (line " + std::to_string(i) + ") Tj ET\n";
    PdfWriter w = PdfWriter::SimpleDocument(2, "BT /F1 12 Tf 72 700 Td (first) Tj ET",
                                            "/Resources << /Font << /F1 100 0 R >> >>");
    w.Object(100, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(6, "/Filter /FlateDecode", kord::test::Deflate(content));
    const std::string path = Write("budget.pdf", w.Build());
    const std::string warning = "pdfimport: " + path +
                                ": page 2, object 6 0: decoding failed (the decoded data reaches "
                                "the limit of 2000 bytes)\n";
    for (const std::string& command : Readers()) {
        Output o = Run(command + " --max-decoded 2000 " + path);
        EXPECT_EQ(o.exit, 0) << command << ": " << o.err;
        // Standard error is compared as a whole, so the warning must appear once and with nothing
        // around it.
        EXPECT_EQ(o.err, warning) << command;
        for (const char* whole : {"--max-decoded 2000 --strict", "--max-decoded 0", ""}) {
            Output w = Run(command + " " + whole + " " + path);
            EXPECT_EQ(w.err, "") << command << " " << whole;
        }
    }
    const std::string text = Run("text --max-decoded 2000 " + path).out;
    EXPECT_NE(text.find("line 10 "), std::string::npos) << text;
    EXPECT_EQ(text.find("line 299"), std::string::npos) << text;
    // The last value is larger than a 64-bit number can hold. It must be refused as a wrong
    // argument and not wrap round or be cut to some other limit.
    for (const char* bad : {"-1", "x", "99999999999999999999"})
        EXPECT_EQ(Run(std::string("text --max-decoded ") + bad + " " + path).exit, 2) << bad;
}

TEST_F(Commands, APageRangeThatStartsAfterTheLastPageIsWrongArguments) {
    const std::string eight = Write("eight.pdf", PdfWriter::SimpleDocument(8).Build());
    for (const std::string& command : Readers()) {
        Output past = Run(command + " --pages 9-10 " + eight);
        EXPECT_EQ(past.exit, 2) << command;
        EXPECT_NE(
            past.err.find(eight + ": the page range starts at page 9, after the last page (8)"),
            std::string::npos)
            << command << ": " << past.err;
        // A range may end after the last page: 8-10 on eight pages reads page 8 and succeeds. What
        // counts is that its first page exists.
        Output last = Run(command + " --pages 8-10 " + eight);
        EXPECT_EQ(last.exit, 0) << command << ": " << last.err;
    }
}

// images and svg make DIR, give each of several files its own DIR/NAME/,
// and report a file they cannot write with the system's reason.
TEST_F(Commands, ImagesAndSvgWriteIntoTheirDirectoryAndReportWhatTheyCannotWrite) {
    // The matrix scales the unit square of the image to 10 by 10 points. The image is two grey
    // samples of one byte each, so its data is exactly two bytes.
    PdfWriter w = PdfWriter::SimpleDocument(1, "q 10 0 0 10 0 0 cm /Im Do Q",
                                            "/Resources << /XObject << /Im 10 0 R >> >>");
    w.Stream(10, "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "\x10\xF0");
    const std::string a = Write("a.pdf", w.Build());
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0777), 0);
    // Has the same base name as a.pdf, with the extension in capitals. Both would get the
    // directory "a", so the second one has to become "a-2" or its pages would overwrite those of
    // the first.
    const std::string also_a = Write("sub/a.PDF", w.Build());
    const std::string b = Write("b.pdf", w.Build());
    const struct {
        const char* command;
        const char* file;  // one of the files it writes per page
    } cases[] = {{"images", "p1-0.png"}, {"svg", "p1.svg"}};
    for (const auto& c : cases) {
        // This directory does not exist yet, so the command has to make it. With a single file the
        // pages go straight into it, without a level named after the document.
        const std::string made = dir_ + "/" + c.command + "-made";
        Output one = Run(std::string(c.command) + " " + a + " -o " + made);
        EXPECT_EQ(one.exit, 0) << one.err;
        EXPECT_FALSE(ReadFile(made + "/" + c.file).empty()) << c.command;

        const std::string several = dir_ + "/" + c.command + "-several";
        Output three = Run(std::string(c.command) + " --jobs 2 " + a + " " + also_a + " " + b +
                           " -o " + several);
        EXPECT_EQ(three.exit, 0) << three.err;
        for (const char* name : {"a", "a-2", "b"})
            EXPECT_FALSE(ReadFile(several + "/" + name + "/" + c.file).empty())
                << c.command << " " << name;

        const std::string full = dir_ + "/" + c.command + "-full";
        ASSERT_EQ(mkdir(full.c_str(), 0777), 0);
        // Writing to /dev/full fails with "No space left on device". The link has the name of the
        // output file, so opening it succeeds and the failure comes from the write, the step that
        // is easy to leave unchecked. The directory is made first to hold the link.
        ASSERT_EQ(symlink("/dev/full", (full + "/" + c.file).c_str()), 0);
        Output no_room = Run(std::string(c.command) + " " + a + " -o " + full);
        EXPECT_EQ(no_room.exit, 2) << c.command;
        EXPECT_NE(
            no_room.err.find("cannot write " + full + "/" + c.file + ": No space left on device"),
            std::string::npos)
            << no_room.err;

        // The parent of the wanted directory is the regular file a.pdf, so making the directory
        // fails for root as well, which a test built on permissions could not promise.
        Output no_dir = Run(std::string(c.command) + " " + b + " -o " + a + "/out");
        EXPECT_EQ(no_dir.exit, 2) << c.command;
        EXPECT_NE(no_dir.err.find(a + "/out: cannot make the directory: Not a directory"),
                  std::string::npos)
            << no_dir.err;
    }
}

}  // namespace
