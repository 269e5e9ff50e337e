// Sections and the read loop, end to end through the entry points: breaks,
// fatal reports, how content streams chain, how errors end a section or the
// document, object boundaries and resuming from a saved position.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "host/trace/trace_sink.h"
#include "tests/host/io_encoders.h"
#include "tests/support/many_pages.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/replay_passes.h"

namespace {

using kord::test::PdfWriter;

// Value of an integer key in a trace line.
long Field(const std::string& line, const char* key) {
    std::string k = std::string("\"") + key + "\": ";
    size_t at = line.find(k);
    return at == std::string::npos ? -1 : strtol(line.c_str() + at + k.size(), nullptr, 10);
}

bool Is(const std::string& line, const char* what) {
    return line.find(std::string("\"") + what + "\"") != std::string::npos;
}

// The trace reduced to what the read loop decides: S and R for section and
// read calls (with a status when it is not 0), bN for a break of kind N, FN
// for a fatal report of code N.
std::string Summary(const std::vector<std::string>& lines) {
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    for (const std::string& line : lines) {
        if (Is(line, "SOEmitBreak")) {
            add("b" + std::to_string(Field(line, "kind")));
        } else if (Is(line, "SOReportFatal")) {
            add("F" + std::to_string(Field(line, "code")));
        } else if (Is(line, "VwStreamSection") || Is(line, "VwStreamRead")) {
            long status = Field(line, "status");
            add(std::string(Is(line, "VwStreamSection") ? "S" : "R") +
                (status != 0 ? std::to_string(status) : ""));
        }
    }
    return out;
}

std::string Drive(const std::string& pdf, kord::DriveOptions options = {}) {
    return Summary(kord::DriveBytes(pdf, options).lines);
}

// Pages with the given content streams each: an empty list leaves the page
// without Contents, one stream is referenced directly, more go in an array.
std::string Document(const std::vector<std::vector<std::string>>& pages,
                     const std::string& filter = "") {
    PdfWriter w;
    std::string kids;
    uint32_t next = 3;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> layout;
    for (const auto& streams : pages) {
        uint32_t page = next++;
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < streams.size(); ++i) ids.push_back(next++);
        layout.push_back({page, ids});
        kids += std::to_string(page) + " 0 R ";
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " /MediaBox [0 0 612 792] >>");
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto& [page, ids] = layout[p];
        std::string contents;
        if (ids.size() == 1) {
            contents = "/Contents " + std::to_string(ids[0]) + " 0 R";
        } else if (!ids.empty()) {
            contents = "/Contents [";
            for (uint32_t id : ids) contents += std::to_string(id) + " 0 R ";
            contents += "]";
        }
        w.Object(page, "<< /Type /Page /Parent 2 0 R " + contents + " >>");
        for (size_t i = 0; i < ids.size(); ++i) {
            std::string data = pages[p][i];
            if (filter == "Flate") {
                uLongf size = compressBound(data.size());
                std::string packed(size, '\0');
                compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), data.size());
                packed.resize(size);
                w.Stream(ids[i], "/Filter /FlateDecode", packed);
            } else {
                w.Stream(ids[i], "", data);
            }
        }
    }
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

TEST(Sections, PagesEndWithOneSectionOrDocumentBreak) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> pages;
        const char* summary;
    } cases[] = {
        {"empty one-page stream", {{""}}, "S b2 R"},
        {"no Contents", {{}, {}}, "S b3 R S b2 R"},
        {"plain commands", {{"q Q"}, {"q 1 0 0 1 5 5 cm Q"}}, "S b3 R S b2 R"},
        {"three streams", {{"q", "", "Q"}, {"q", "Q"}}, "S b3 R S b2 R"},
        {"unknown operator skipped", {{"1 2 foo bar"}}, "S b2 R"},
        {"unbalanced q forgotten", {{"q q q q q q q"}, {"q"}}, "S b3 R S b2 R"},
    };
    for (const Case& c : cases) EXPECT_EQ(Drive(Document(c.pages)), c.summary) << c.name;
}

TEST(Sections, ContentsArrayReadsAsOneStream) {
    // A string operand at the end of one stream and its g at the start of the
    // next make one command, whose wrong operand type ends the document on
    // page 1; read as separate streams the lone g would just be skipped.
    EXPECT_EQ(Drive(Document({{"q Q (x)", "g"}, {""}})), "S b2 R");
    EXPECT_EQ(Drive(Document({{"q Q", "g"}, {""}})), "S b3 R S b2 R");
    // Nine operands over three streams are still too many for one command.
    EXPECT_EQ(Drive(Document({{"1 2 3", "4 5 6", "7 8 9 re"}, {""}})), "S b3 R S b2 R");
    // A q in the first stream balances a Q in the third.
    EXPECT_EQ(Drive(Document({{"q", "1 0 0 1 0 0", "cm Q Q"}, {""}})), "S b2 R");
    EXPECT_EQ(Drive(Document({{"q", "1 0 0 1 0 0", "cm Q"}, {""}})), "S b3 R S b2 R");
}

TEST(Sections, FlateContentStreams) {
    EXPECT_EQ(Drive(Document({{"q Q", "q"}, {"Q q Q"}}, "Flate")), "S b3 R S b2 R");
    EXPECT_EQ(Drive(Document({{"q Q Q"}, {""}}, "Flate")), "S b2 R");
}

// Page 1 of two has the content stream given (dictionary entries and data).
std::string PredictorDocument(const std::string& entries, const std::string& data) {
    PdfWriter w = PdfWriter::SimpleDocument(2);
    w.Stream(4, entries, data);
    return w.Build();
}

TEST(Sections, ContentStreamsWithPredictorsDecodeAsPlainOnes) {
    // Rows of 16 bytes; the wrong operand of the last g ends the document on
    // page 1, which only the correctly decoded stream shows.
    std::string content;
    for (int i = 0; i < 12; ++i) content += "q 1 0 0 1 " + std::to_string(i % 10) + " 5 cm Q\n";
    content += "(x) g";
    content.resize((content.size() + 15) / 16 * 16, ' ');
    const uint32_t rows = static_cast<uint32_t>(content.size() / 16);
    const kord::test::Bytes bytes = kord::test::ToBytes(content);
    const kord::test::Bytes png = kord::test::PngIdat(bytes, 16, rows, 8, PNG_COLOR_TYPE_GRAY);
    const kord::test::Bytes tiff = kord::test::TiffStrip(bytes, 16, rows, 8, 1, true);

    const std::vector<std::string> plain =
        kord::DriveBytes(PredictorDocument("", content), {}).lines;
    ASSERT_EQ(Summary(plain), "S b2 R");
    struct Case {
        const char* what;
        std::string entries;
        const kord::test::Bytes& data;
    };
    for (const Case& c : {
             Case{"PNG predictor",
                  "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 16 >>", png},
             Case{"TIFF predictor",
                  "/Filter /LZWDecode /DecodeParms << /Predictor 2 /Columns 16 /Colors 1 >>", tiff},
         }) {
        SCOPED_TRACE(c.what);
        const std::string data(c.data.begin(), c.data.end());
        EXPECT_EQ(kord::DriveBytes(PredictorDocument(c.entries, data), {}).lines, plain);
    }
}

TEST(Sections, ExecutionErrorEndsTheDocumentWithoutFatal) {
    for (const char* content : {"Q", "(x) g", "1 2 3 4 5 6 scn", "/N 1 2 3 re", "1 2 foo (s) g"}) {
        kord::DriveResult r = kord::DriveBytes(Document({{content}, {""}, {""}}), {});
        EXPECT_EQ(Summary(r.lines), "S b2 R") << content;
        EXPECT_EQ(r.fatal_code, 0) << content;
        EXPECT_EQ(r.sections, 1) << content;
    }
}

TEST(Sections, DamagedContentEndsSectionOrOnLastPageDocument) {
    // Nine operands before an operator and streams that end inside an
    // operand end the section; the document goes on. On the last page the
    // same ends the document, so no section past the end is asked for.
    for (const char* content :
         {"1 2 3 4 5 6 7 8 9 re", "q 1 2", "q (abc", "q [1 2", "q << /A 1", "q <</A"}) {
        EXPECT_EQ(Drive(Document({{content}, {"q Q"}})), "S b3 R S b2 R") << content;
        kord::DriveResult r = kord::DriveBytes(Document({{content}}), {});
        EXPECT_EQ(Summary(r.lines), "S b2 R") << content;
        EXPECT_EQ(r.sections, 1) << content;
        EXPECT_EQ(r.fatal_code, 0) << content;
    }
}

TEST(Sections, NextContentStreamThatCannotBeOpenedEndsOnlyItsSection) {
    // The first stream is read; a missing second one ends the page's content
    // as the end of its last stream would, and the next page is read.
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 99 0 R] >>");
    w.Stream(4, "", "q Q");
    w.Object(6, "<< /Type /Page /Parent 2 0 R >>");
    w.Trailer("/Root 1 0 R");
    kord::DriveResult r = kord::DriveBytes(w.Build(), {});
    EXPECT_EQ(Summary(r.lines), "S b3 R S b2 R");
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_EQ(r.sections, 2);
}

TEST(Sections, RandomBytesEndCleanlyAndDeterministically) {
    uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
        std::string junk(64 + round * 37, '\0');
        for (char& c : junk) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        std::string pdf = Document({{junk}, {junk}});
        kord::DriveResult first = kord::DriveBytes(pdf, {});
        kord::DriveResult second = kord::DriveBytes(pdf, {});
        EXPECT_EQ(first.lines, second.lines) << round;
        EXPECT_TRUE(first.reached_end || first.fatal_code != 0) << round;
        EXPECT_LE(first.sections, 2) << round;
    }
}

TEST(Sections, NoPagesReportsErrorOnFirstRead) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    w.Trailer("/Root 1 0 R");
    kord::DriveResult r = kord::DriveBytes(w.Build(), {});
    EXPECT_EQ(Summary(r.lines), "S F136 b2 R");
    EXPECT_EQ(r.fatal_code, PDF_ERR_NO_PAGES);
}

// ---- Direct calls through the entry points ---------------------------------

// A host that calls the entry points itself, so that tests can look into the
// document data between calls.
class Host {
  public:
    explicit Host(const std::string& pdf) {
        file_ = KordOpenMemory(pdf.data(), pdf.size());
        proc_ = VwAllocProc();
        uint32_t slot = 0;
        VwLocalUp(0, &slot, proc_);
        rec_.Install(proc_, &VwSetSoRtn, &VwSetUser);
        VwOpenRecord record{};
        open_status_ = VwStreamOpen(file_, VW_TYPE_PDF, 0, &record, proc_);
    }
    ~Host() {
        VwStreamClose(file_, proc_);
        EXPECT_EQ(proc_->res.heap.blocks, 0u) << "blocks left after close";
        VwFreeProc(proc_);
        KordClose(file_);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    int32_t Section() { return VwStreamSection(file_, proc_); }
    int32_t Read() { return VwStreamRead(file_, proc_); }
    // The summary of the calls since the last Take.
    std::string Take() {
        std::string s = Summary(rec_.lines());
        rec_.Clear();
        return s;
    }
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines = rec_.lines();
        rec_.Clear();
        return lines;
    }
    // Puts the page into the state a finished object leaves.
    void ObjectEnded(uint8_t flags) {
        shape()->work.path_mode = PDF_PATH_ENDED;
        shape()->work.state_flags = flags;
    }

    Shape* shape() { return &proc_->doc.f.shape; }
    PdfProc* proc() { return proc_; }
    kord::Recorder& rec() { return rec_; }
    int32_t open_status() const { return open_status_; }

  private:
    VwIo* file_ = nullptr;
    PdfProc* proc_ = nullptr;
    kord::Recorder rec_;
    int32_t open_status_ = 0;
};

TEST(Sections, SectionStartDescribesThePage) {
    Host h(Document({{"q"}}));
    ASSERT_EQ(h.open_status(), 0);
    ASSERT_EQ(h.Section(), 0);
    std::vector<std::string> lines = h.TakeLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(Is(lines.front(), "SODeclareSectionType")) << lines.front();
    EXPECT_NE(lines.front().find("[6, 0, 0]"), std::string::npos) << lines.front();
    EXPECT_TRUE(Is(lines[1], "SOSetSectionCharSet")) << lines[1];
    EXPECT_EQ(Field(lines[1], "charset"), 0x14E40100);
    bool geometry = false;
    for (const std::string& l : lines) {
        if (Is(l, "SODeclarePageGeometry")) {
            geometry = true;
            EXPECT_NE(l.find("[48, 0, 0, 612, 792, 72, 72, 2, 16777215, 0, 16777215, 0]"),
                      std::string::npos)
                << l;
        }
    }
    EXPECT_TRUE(geometry);
    EXPECT_TRUE(Is(lines.back(), "SOSetTaggedValue")) << lines.back();
    EXPECT_EQ(Field(lines.back(), "group"), 27);
    EXPECT_EQ(Field(lines.back(), "item"), 641);

    const Shape* s = h.shape();
    EXPECT_EQ(s->saved.ctm.a, 1.0);
    EXPECT_EQ(s->saved.ctm.d, 1.0);
    EXPECT_EQ(s->saved.line_width, 1);
    EXPECT_EQ(s->work.text_scale, 1.0);
    EXPECT_EQ(s->work.word_separator, 1);
    EXPECT_EQ(s->work.line_start[0], 0.0);
    EXPECT_EQ(s->work.line_start[1], 792.0);
    EXPECT_EQ(s->work.prev_line_end[1], 792.0);
    EXPECT_EQ(s->saved.attrs_changed, 1);

    // Past the last page only the section type and character set are sent.
    ASSERT_EQ(h.Read(), 0);
    h.Take();
    EXPECT_EQ(h.Section(), 0);
    std::vector<std::string> past = h.TakeLines();
    ASSERT_EQ(past.size(), 2u);
    EXPECT_TRUE(Is(past[0], "SODeclareSectionType"));
    EXPECT_TRUE(Is(past[1], "SOSetSectionCharSet"));
    // Reading there finds the document ended.
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2");
}

TEST(Sections, SectionStartClearsTheStack) {
    Host h(Document({{"q q q"}, {"Q"}}));
    ASSERT_EQ(h.Section(), 0);
    ASSERT_EQ(h.Read(), 0);
    EXPECT_EQ(h.proc()->doc.f.gs_depth, 3);
    ASSERT_EQ(h.Section(), 0);
    EXPECT_EQ(h.proc()->doc.f.gs_depth, 0);
    EXPECT_EQ(h.proc()->doc.f.section, 1);
    h.Take();
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2") << "Q without q on page 2 ends the document";
}

TEST(Sections, ReadingOnAfterTheEndRepeatsTheEnd) {
    Host h(Document({{"q"}, {"q"}}));
    ASSERT_EQ(h.Section(), 0);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b3 b3");
    ASSERT_EQ(h.Section(), 0);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2 b2") << "the last page's end stays the document's end";
}

TEST(Sections, SectionNumberStopsBeforeItWouldRepeatAPage) {
    // A page tree larger than 65535 pages (faked here by the count): the
    // section number stops at 65535, which is past the end, so the host is
    // not handed the same page again and again. 65534 is the last page read.
    Host h(Document({{"q"}, {"q"}}));
    ASSERT_EQ(h.Section(), 0);
    h.proc()->res.page_count = 70000;
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b3") << "page 0 of 70000 ends only its section";
    h.proc()->doc.f.section = 65534;
    EXPECT_EQ(h.Section(), 0);
    EXPECT_EQ(h.proc()->doc.f.section, 65535);
    std::vector<std::string> past = h.TakeLines();
    ASSERT_EQ(past.size(), 2u) << "section type and character set only";
    EXPECT_TRUE(Is(past[0], "SODeclareSectionType"));
    EXPECT_TRUE(Is(past[1], "SOSetSectionCharSet"));
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2") << "no page is read there";
    EXPECT_EQ(h.Section(), 0);
    EXPECT_EQ(h.proc()->doc.f.section, 65535);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2") << "and it stays the end";
}

TEST(Sections, OneBoundaryBreakPerFinishedObject) {
    struct Case {
        uint8_t flags;
        const char* summary;
    } cases[] = {
        {PDF_STATE_TRANSFORM_SENT, "b10 b3"},
        {PDF_STATE_TEXT_BEGUN, "b11 b3"},
        {PDF_STATE_TRANSFORM_SENT | PDF_STATE_TEXT_BEGUN, "b10 b11 b3"},
        {0, "b3"},
    };
    for (const Case& c : cases) {
        Host h(Document({{"q Q q Q q Q q Q"}, {""}}));
        ASSERT_EQ(h.Section(), 0);
        h.Take();
        h.ObjectEnded(c.flags);
        EXPECT_EQ(h.Read(), 0);
        EXPECT_EQ(h.Take(), c.summary) << int(c.flags);
        EXPECT_EQ(h.shape()->work.state_flags & 0x03, 0);
    }
}

TEST(Sections, YieldAtBoundaryAndResumeAtTheNextCommand) {
    // "q" then "q Q Q": the read stops after the first q; continuing there
    // leaves one Q too many, which ends the document on page 1. Starting over
    // would balance and end only the section.
    std::string content = "q q Q Q Q";
    Host h(Document({{content}, {""}}));
    h.rec().routines().yield_at_objects = true;
    ASSERT_EQ(h.Section(), 0);
    h.Take();
    h.ObjectEnded(PDF_STATE_TRANSFORM_SENT);
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b10");
    EXPECT_GE(h.proc()->doc.f.stream_pos, 1u) << "after the first q";
    EXPECT_LE(h.proc()->doc.f.stream_pos, 2u) << "before the second q";
    EXPECT_EQ(h.proc()->res.content.top, nullptr) << "the stream is closed between reads";
    EXPECT_EQ(h.Read(), 0);
    EXPECT_EQ(h.Take(), "b2");
}

TEST(Sections, RestoredPositionReadsOnExactlyAsBefore) {
    // A boundary is set up before every read call, and the host yields at
    // it, so every read call executes one command. The position is saved
    // before each read call; afterwards each saved position is restored on
    // the same PdfProc and must read on exactly as the first pass did.
    std::string pdf = Document({{"q 1 0 0 1 5 5 cm", "Q q"}, {"q Q Q"}}, "Flate");
    Host h(pdf);
    h.rec().routines().yield_at_objects = true;
    // One read call; a section end starts the next section. True at the end.
    auto step = [&](std::vector<std::string>* lines) {
        h.ObjectEnded(PDF_STATE_TRANSFORM_SENT);
        EXPECT_EQ(h.Read(), 0);
        *lines = h.TakeLines();
        std::string s = Summary(*lines);
        if (s.find("b3") != std::string::npos) {
            h.Section();
            h.TakeLines();
        }
        return s.find("b2") != std::string::npos;
    };
    ASSERT_EQ(h.Section(), 0);
    h.TakeLines();
    std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> saves;
    std::vector<std::vector<std::string>> reads;
    for (bool done = false; !done && reads.size() < 50;) {
        std::vector<uint8_t> doc(PDF_DOC_DATA_SIZE), section(PDF_SECTION_DATA_SIZE);
        VwGetData(doc.data(), h.proc());
        VwGetSectionData(section.data(), h.proc());
        saves.push_back({doc, section});
        reads.emplace_back();
        done = step(&reads.back());
    }
    std::string all;
    for (const auto& r : reads) all += (all.empty() ? "" : " ") + Summary(r);
    // q | cm | (next stream) Q | q | end of page 1 | q | Q | Q: one too many.
    EXPECT_EQ(all, "b10 b10 b10 b10 b3 b10 b10 b2");

    for (size_t k = saves.size(); k-- > 0;) {
        VwSetData(saves[k].first.data(), h.proc());
        VwSetSectionData(saves[k].second.data(), h.proc());
        for (size_t i = k; i < reads.size(); ++i) {
            std::vector<std::string> lines;
            bool done = step(&lines);
            EXPECT_EQ(lines, reads[i]) << "restored " << k << ", read " << i;
            EXPECT_EQ(done, i + 1 == reads.size());
        }
    }
}

// The characters of the trace, in order.
std::string Shown(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        if (Is(line, "SOEmitChar")) out += static_cast<char>(Field(line, "code"));
    return out;
}

// Past 65535 pages: the 16-bit section number stops there; with the wide
// section number every page is reached and read, and a position saved past
// 65535 resumes where it was.
TEST(Sections, PagesPast65535ThroughTheWideSectionNumber) {
    const std::string pdf = kord::test::ManyPagesDocument(70000);
    kord::DriveOptions o;
    o.first_page = 65535;
    o.last_page = 65537;
    kord::DriveResult plain = kord::DriveBytes(pdf, o);
    EXPECT_EQ(plain.sections, 65535);
    EXPECT_EQ(Shown(plain.lines), "p");

    o.extensions = VW_OPEN_EXT_MANY_PAGES;
    kord::DriveResult wide = kord::DriveBytes(pdf, o);
    EXPECT_EQ(wide.sections, 70000);
    EXPECT_EQ(Shown(wide.lines), "pwidep");
    // Saved after page 65535's read: the restore reads page 65536 on.
    o.replay = 1;
    auto passes = kord::test::ReplayPasses(kord::DriveBytes(pdf, o).lines, 1);
    ASSERT_TRUE(passes);
    EXPECT_EQ(passes->first, passes->second);
    EXPECT_EQ(Shown(passes->second), "widep");
}

}  // namespace
