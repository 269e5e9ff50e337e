// The driver's call order through the routine table, on documents built in
// memory: which entry points it calls, when it stops, and what it prints.
#include "host/driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/objects/objects.h"
#include "host/trace/trace_sink.h"
#include "tests/host/io_encoders.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/sha256.h"

namespace kord {
namespace {

using test::PdfWriter;
using test::Sha256;

// The entry-point names of a trace, in order (VwStreamOpen etc.).
std::vector<std::string> Entries(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const std::string key = "{\"entry\": \"";
        if (l.rfind(key, 0) != 0) continue;
        size_t end = l.find('"', key.size());
        out.push_back(l.substr(key.size(), end - key.size()));
    }
    return out;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& needle) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

const char kBreakSection[] = R"("call": "SOEmitBreak", "id": 5, "kind": 3)";
const char kBreakDocument[] = R"("call": "SOEmitBreak", "id": 5, "kind": 2)";

TEST(Driver, ReadsEachSectionToItsBreakThenCloses) {
    std::string pdf = PdfWriter::SimpleDocument(2).Build();
    DriveResult r = DriveBytes(pdf, DriveOptions{});
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.open_status, 0);
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(r.sections, 2);
    EXPECT_EQ(Entries(r.lines),
              (std::vector<std::string>{"VwStreamOpen", "VwStreamSection", "VwStreamRead",
                                        "VwStreamSection", "VwStreamRead", "VwStreamClose"}));
    EXPECT_EQ(r.lines.front().rfind(R"({"entry": "VwStreamOpen", "status": 0, "open_record": )"
                                    R"({"word0": 6, "word1": 350486784, "name": "PDF"}})",
                                    0),
              0u)
        << r.lines.front();
    EXPECT_EQ(r.lines.back(), R"({"entry": "VwStreamClose"})");
    EXPECT_EQ(CountOf(r.lines, kBreakSection), 1u);
    EXPECT_EQ(CountOf(r.lines, kBreakDocument), 1u);
}

TEST(Driver, TextOnlyReachesTheFilterAsBitZeroOfTheOptionWord) {
    for (bool text_only : {false, true}) {
        DriveOptions o;
        o.text_only = text_only;
        uint32_t options = 0xFFFFFFFF;
        o.on_open = [&](PdfProc* proc) { options = proc->res.options; };
        DriveResult r = DriveBytes(PdfWriter::SimpleDocument(1).Build(), o);
        EXPECT_EQ(r.open_status, 0);
        EXPECT_EQ(options & VW_OPEN_TEXT_ONLY, text_only ? 1u : 0u);
    }
}

TEST(Driver, PagesOutsideTheRangeAreStartedButNotRead) {
    std::string pdf = PdfWriter::SimpleDocument(3).Build();
    struct Case {
        int first, last;
        std::vector<std::string> entries;
        bool reached_end;
    };
    const Case cases[] = {
        // Page 2 only: page 3 is the last and skipped, so its section call ends the loop.
        {2,
         2,
         {"VwStreamOpen", "VwStreamSection", "VwStreamSection", "VwStreamRead", "VwStreamSection",
          "VwStreamClose"},
         false},
        {3,
         3,
         {"VwStreamOpen", "VwStreamSection", "VwStreamSection", "VwStreamSection", "VwStreamRead",
          "VwStreamClose"},
         true},
        {4,
         9,
         {"VwStreamOpen", "VwStreamSection", "VwStreamSection", "VwStreamSection", "VwStreamClose"},
         false},
    };
    for (const Case& c : cases) {
        DriveOptions o;
        o.first_page = c.first;
        o.last_page = c.last;
        DriveResult r = DriveBytes(pdf, o);
        EXPECT_EQ(Entries(r.lines), c.entries) << c.first << "-" << c.last;
        EXPECT_EQ(r.reached_end, c.reached_end) << c.first << "-" << c.last;
        EXPECT_EQ(r.sections, 3);
    }
}

TEST(Driver, RefusedAndUnreadableFilesStopAfterTheOpen) {
    DriveResult r = DriveBytes("not a pdf at all", DriveOptions{});
    EXPECT_TRUE(r.opened);
    EXPECT_NE(r.open_status, 0);
    EXPECT_EQ(r.sections, 0);
    EXPECT_EQ(Entries(r.lines), (std::vector<std::string>{"VwStreamOpen", "VwStreamClose"}));

    DriveResult missing = DriveFile("/nonexistent/file.pdf", DriveOptions{});
    EXPECT_FALSE(missing.opened);
    EXPECT_TRUE(missing.lines.empty());
}

TEST(Driver, ADocumentWithoutPagesEndsWithItsFatalError) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    w.Trailer("/Root 1 0 R");
    DriveResult r = DriveBytes(w.Build(), DriveOptions{});
    EXPECT_EQ(r.open_status, 0);
    EXPECT_EQ(r.fatal_code, 136);
    EXPECT_EQ(Entries(r.lines), (std::vector<std::string>{"VwStreamOpen", "VwStreamSection",
                                                          "VwStreamRead", "VwStreamClose"}));
}

TEST(Driver, ABailOutIsPrintedAsTheEntryStatusAndTheDocumentIsStillClosed) {
    // An LZW content stream with LZW refused: the filter abandons the read call.
    PdfWriter w = PdfWriter::SimpleDocument(2);
    w.Stream(4, "/Filter /LZWDecode", std::string("\x80\x0b\x60\x50\x22", 5));
    DriveOptions o;
    o.refuse_lzw = true;
    DriveResult r = DriveBytes(w.Build(), o);
    EXPECT_EQ(r.bail_out, 270);
    EXPECT_EQ(Entries(r.lines), (std::vector<std::string>{"VwStreamOpen", "VwStreamSection",
                                                          "VwStreamRead", "VwStreamClose"}));
    EXPECT_EQ(CountOf(r.lines, R"({"entry": "VwStreamRead", "status": 270})"), 1u);

    // The option is the host's: without it the same file reads to its end.
    DriveResult ok = DriveBytes(w.Build(), DriveOptions{});
    EXPECT_EQ(ok.bail_out, 0);
    EXPECT_TRUE(ok.reached_end);
}

TEST(Driver, ReadCallsAreBounded) {
    DriveOptions o;
    o.max_read_calls = 1;
    DriveResult r = DriveBytes(PdfWriter::SimpleDocument(3).Build(), o);
    EXPECT_EQ(r.read_calls, 1);
    EXPECT_FALSE(r.reached_end);
    EXPECT_TRUE(r.read_limit);
    EXPECT_FALSE(DriveBytes(PdfWriter::SimpleDocument(3).Build(), DriveOptions{}).read_limit);
    EXPECT_EQ(Entries(r.lines).back(), "VwStreamClose");
}

// The lines a replay run printed after its K-th read call in the first pass,
// and the lines of the second pass (less the close line).
void SplitReplay(const std::vector<std::string>& lines, int k, std::vector<std::string>* first,
                 std::vector<std::string>* second) {
    auto restored = std::find(lines.begin(), lines.end(), R"({"entry": "restored"})");
    ASSERT_NE(restored, lines.end());
    int reads = 0;
    auto after_k = lines.begin();
    for (; after_k != restored; ++after_k)
        if (after_k->rfind(R"({"entry": "VwStreamRead")", 0) == 0 && ++reads == k) break;
    ASSERT_NE(after_k, restored);
    *first = std::vector<std::string>(after_k + 1, restored);
    *second = std::vector<std::string>(restored + 1, lines.end() - 1);
    EXPECT_EQ(lines.back(), R"({"entry": "VwStreamClose"})");
}

TEST(Driver, ReplayRestoresTheSavedPositionAndReadsTheRestAgain) {
    std::string pdf = PdfWriter::SimpleDocument(3).Build();
    for (int k : {1, 2}) {
        DriveOptions o;
        o.yield_at_objects = true;
        o.replay = k;
        DriveResult r = DriveBytes(pdf, o);
        std::vector<std::string> first, second;
        SplitReplay(r.lines, k, &first, &second);
        EXPECT_EQ(first, second) << "replay " << k;
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(r.read_calls, 3 + (3 - k));
    }
    // A K past the document's read calls saves nothing and restores nothing.
    DriveOptions o;
    o.replay = 4;
    DriveResult r = DriveBytes(pdf, o);
    EXPECT_EQ(CountOf(r.lines, "restored"), 0u);
    EXPECT_EQ(r.read_calls, 3);
}

// A page of several finished paths and text objects, each followed by an
// object-boundary break once the interpreter delivers them.
std::string ObjectsDocument() {
    return PdfWriter::SimpleDocument(
               2, "0 0 m 100 100 l S\n10 10 m 50 50 l S\n1 0 0 1 5 5 cm 0 0 m 9 9 l S\n")
        .Build();
}

TEST(Driver, YieldAtObjectsReturnsAfterEveryObjectAndReplayRepeatsTheRest) {
    std::string pdf = ObjectsDocument();
    DriveResult plain = DriveBytes(pdf, DriveOptions{});
    size_t objects = CountOf(plain.lines, R"("kind": 10)") + CountOf(plain.lines, R"("kind": 11)");
    if (objects < 2) GTEST_SKIP() << "the interpreter does not deliver object boundaries yet";

    DriveOptions o;
    o.yield_at_objects = true;
    DriveResult y = DriveBytes(pdf, o);
    EXPECT_TRUE(y.reached_end);
    EXPECT_GT(y.read_calls, plain.read_calls);
    EXPECT_EQ(static_cast<size_t>(y.read_calls), plain.read_calls + objects);

    o.replay = 2;
    DriveResult r = DriveBytes(pdf, o);
    std::vector<std::string> first, second;
    SplitReplay(r.lines, 2, &first, &second);
    EXPECT_EQ(first, second);
}

TEST(Driver, SameInputGivesTheSameTrace) {
    std::string pdf = ObjectsDocument();
    DriveOptions o;
    o.yield_at_objects = true;
    EXPECT_EQ(DriveBytes(pdf, o).lines, DriveBytes(pdf, o).lines);
}

// The image read-back through the embedded-object stream, with an image
// record put straight into the document's image list and announced to the
// driver as the filter's image description would.
struct ImageFixture {
    std::string pdf;
    std::string data;
    uint32_t data_offset = 0;
};

ImageFixture MakeImageFixture(size_t size) {
    ImageFixture f;
    for (size_t i = 0; i < size; ++i) f.data += static_cast<char>((i * 7) % 251);
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(10, "/Type /XObject /Subtype /Image", f.data);
    f.pdf = w.Build();
    f.data_offset = static_cast<uint32_t>(f.pdf.find("stream\n", w.Offset(10)) + 7);
    return f;
}

// The trace of the fixture with its image record put into the document's
// image list after the open and announced as the filter would announce it.
DriveResult DriveWithInjectedImage(const ImageFixture& f, DriveOptions o) {
    std::vector<std::string> lines;
    TraceSink trace([&](std::string&& l) { lines.push_back(std::move(l)); });
    trace.read_images = !o.no_images;
    o.on_open = [&](PdfProc* proc) {
        ImageRecord image;
        std::memset(&image, 0, sizeof image);
        image.kind = PDF_IMAGE_PLAIN;
        image.data.data_offset = f.data_offset;
        image.data.length = static_cast<uint32_t>(f.data.size());
        ASSERT_EQ(AddElementToList(&proc->res.images, &image, sizeof image, proc), 0);
        trace.TaggedValue(PDF_GROUP_IMAGE_DATA, PDF_IMAGE_DATA_THROUGH_STREAM, PDF_EMBEDDED_XOBJECT,
                          0);
    };
    DriveResult r = DriveBytes(f.pdf, o, trace);
    r.lines = std::move(lines);
    return r;
}

TEST(Driver, AnnouncedImagesAreReadBackThroughTheEmbeddedObjectStream) {
    ImageFixture f = MakeImageFixture(70000);  // more than two read chunks
    DriveResult r = DriveWithInjectedImage(f, DriveOptions{});
    std::vector<std::string> expected = {
        R"({"entry": "VwDoSpecial", "status": 0})",
        R"({"entry": "PDFSpecialRead", "status": 0})",  // the image record
        R"({"entry": "PDFSpecialRead", "status": 0})",
        R"({"entry": "PDFSpecialRead", "status": 0})",
        R"({"entry": "PDFSpecialRead", "status": -9})",
        R"({"entry": "image", "index": 0, "bytes": 70000, "sha256": ")" + Sha256(f.data) + "\"}",
    };
    auto at = std::find(r.lines.begin(), r.lines.end(), expected[0]);
    ASSERT_NE(at, r.lines.end());
    // Read right after the section call in which the image was announced.
    ASSERT_NE(at, r.lines.begin());
    EXPECT_EQ(*(at - 1), R"({"entry": "VwStreamSection", "status": 0})");
    EXPECT_EQ(std::vector<std::string>(at, at + std::min<ptrdiff_t>(6, r.lines.end() - at)),
              expected);
    EXPECT_TRUE(r.reached_end);

    // Not read with --no-images, nor without VwDoSpecial in the routine table.
    DriveOptions no_images;
    no_images.no_images = true;
    DriveOptions old_interface;
    old_interface.interface_version = 18;
    for (const DriveOptions& o : {no_images, old_interface}) {
        DriveResult q = DriveWithInjectedImage(f, o);
        EXPECT_EQ(CountOf(q.lines, "VwDoSpecial"), 0u);
        EXPECT_EQ(CountOf(q.lines, R"("entry": "image")"), 0u);
        EXPECT_TRUE(q.reached_end);
    }
}

}  // namespace
}  // namespace kord

namespace kord {
namespace {

// An image whose data cannot be decoded: the read through the embedded-object
// stream answers the decoding layer's failure, and the trace shows it.
TEST(Driver, AnImageThatCannotBeDecodedShowsTheReadsStatus) {
    PdfWriter w = PdfWriter::SimpleDocument(1, "q 10 0 0 10 0 0 cm /Im1 Do Q\n",
                                            "/Resources << /XObject << /Im1 10 0 R >> >>");
    w.Stream(10,
             "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /Filter /FlateDecode",
             std::string(64, '\xFF'));  // no deflate block starts like this
    DriveResult r = DriveBytes(w.Build(), DriveOptions{});
    std::vector<std::string> reads;
    for (const std::string& line : r.lines)
        if (line.find("\"PDFSpecialRead\"") != std::string::npos) reads.push_back(line);
    ASSERT_EQ(reads.size(), 2u);  // the image record, then its data
    EXPECT_EQ(reads[1], R"({"entry": "PDFSpecialRead", "status": 9})");
}

}  // namespace
}  // namespace kord

namespace kord {
namespace {

// Flate data with a wrong checksum: every byte inflates, then the layer
// answers a failure.
std::string BadChecksum(const std::string& data) {
    std::string z = test::Deflate(data);
    z.back() ^= 1;
    return z;
}

std::vector<std::string> Failures(const DriveResult& r) {
    std::vector<std::string> out;
    for (const StreamFailure& f : r.stream_failures)
        out.push_back(DescribeStreamFailure(f) + ": " + f.cause);
    return out;
}

// The host learns which stream failed from where its data starts in the
// file: the object is named even when every offset of the table is off by
// the junk before the header, and each stream once, however often it is
// read (a form drawn twice, a replay).
TEST(Driver, StreamsWhoseDecodingFailsAreNamedOnceWithTheirPage) {
    PdfWriter w =
        PdfWriter::SimpleDocument(2, "/Fm Do /Fm Do", "/Resources << /XObject << /Fm 21 0 R >> >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents [20 0 R 4 0 R] >>");
    w.Stream(20, "", "0 0 m 10 10 l S");
    w.Stream(4, "/Filter /FlateDecode", BadChecksum("0 0 m 20 20 l S"));
    w.Stream(21, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /FlateDecode",
             BadChecksum("0 0 m 5 5 l S"));
    const std::string pdf = w.Build();
    const std::vector<std::string> expected = {"page 1, object 4 0: zlib: incorrect data check",
                                               "page 2, object 21 0: zlib: incorrect data check"};
    const struct {
        const char* name;
        std::string pdf;
        int replay;
    } cases[] = {{"as written", pdf, 0},
                 {"replayed", pdf, 1},
                 {"offsets shifted", std::string(37, '\n') + pdf, 0}};
    for (const auto& c : cases) {
        DriveOptions o;
        o.replay = c.replay;
        DriveResult r = DriveBytes(c.pdf, o);
        EXPECT_TRUE(r.reached_end) << c.name;
        EXPECT_EQ(Failures(r), expected) << c.name;
    }
    EXPECT_TRUE(DriveBytes(PdfWriter::SimpleDocument(2).Build(), {}).stream_failures.empty());
}

}  // namespace
}  // namespace kord

namespace kord {
namespace {

// The module loaded with dlopen is the filter linked into the tests: the
// same document gives the same trace through either, images and fonts
// included.
TEST(Driver, TheLoadedModuleDrivesDocumentsAsTheLinkedFilterDoes) {
    std::string error;
    const Filter* module = Filter::Load(KORD_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    PdfWriter w = PdfWriter::SimpleDocument(
        2, "BT /F1 12 Tf 72 700 Td (text) Tj ET 0 0 m 100 100 l S q 10 0 0 10 0 0 cm /Im Do Q",
        "/Resources << /Font << /F1 20 0 R >> /XObject << /Im 21 0 R >> >>");
    w.Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(21, "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "\x10\xF0");
    const std::string pdf = w.Build();
    DriveOptions through_module;
    through_module.filter = module;
    DriveResult linked = DriveBytes(pdf, DriveOptions{});
    DriveResult loaded = DriveBytes(pdf, through_module);
    EXPECT_TRUE(loaded.reached_end);
    EXPECT_EQ(loaded.page_count, 2u);
    EXPECT_EQ(loaded.lines, linked.lines);
    EXPECT_EQ(CountOf(loaded.lines, R"("entry": "image")"), 2u);
}

TEST(Driver, AModuleThatDoesNotLoadIsNamedWithTheReason) {
    std::string error;
    EXPECT_EQ(Filter::Load("/nonexistent/vs_pdf.so", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/vs_pdf.so"), std::string::npos) << error;
    // A shared object that is no filter.
    error.clear();
    EXPECT_EQ(Filter::Load(KORD_BINARY_DIR "/libkord_ut.so", &error), nullptr);
    EXPECT_NE(error.find("VwGetRtns"), std::string::npos) << error;
}

}  // namespace
}  // namespace kord

namespace kord {
namespace {

// The tests look into the filter's state: the filter they drive by default
// is the one linked into them, not the module beside them.
TEST(Driver, TestsDriveTheFilterLinkedIntoThem) {
    std::string error;
    const Filter* filter = Filter::Default(&error);
    ASSERT_NE(filter, nullptr) << error;
    EXPECT_EQ(filter->Routines(29).open, &VwStreamOpen);
}

}  // namespace
}  // namespace kord
