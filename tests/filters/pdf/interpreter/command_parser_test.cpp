#include <cstring>
#include <string>

#include "filters/pdf/lifecycle/doc_records.h"
#include "host/io/host_io.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace {

using interp_test::ProcTest;

// The parser over one content stream held in memory, as if a page of
// `pages` pages had it as its only content stream.
class ParserTest : public ProcTest {
  protected:
    void Content(const std::string& bytes, uint32_t pages = 1) {
        VwIo* io = KordOpenMemory(bytes.data(), bytes.size());
        ASSERT_NE(io, nullptr);
        proc->res.content.layer_count = 1;
        proc->res.content.layers[0] = io;
        proc->res.content.top = io;
        proc->res.page_count = pages;
        proc->section.f.stream_count = 1;
    }
    void TearDown() override {
        CloseStream(&proc->res.content, proc);
        ProcTest::TearDown();
    }
    // Parses one command; returns "status kind op/count" and frees it.
    std::string Next() {
        Cmd cmd;
        memset(&cmd, 0, sizeof cmd);
        uint16_t kind = 0;
        PdfStatus status = ParseNextCmd(&cmd, &kind, proc);
        std::string op = cmd.op.type == PDF_KEYWORD ? PDFObjText(&cmd.op) : "-";
        std::string out = std::to_string(status) + " " + std::to_string(kind) + " " + op + "/" +
                          std::to_string(cmd.count);
        FreeCmd(&cmd, proc);
        return out;
    }
};

TEST_F(ParserTest, CommandsThenANormalEnd) {
    Content("1 0 0 1 5 5 cm\n/F1 12 Tf [(a) -5 (b)] TJ q");
    EXPECT_EQ(Next(), "0 0 cm/6");
    EXPECT_EQ(Next(), "0 0 Tf/2");
    EXPECT_EQ(Next(), "0 0 TJ/1");
    EXPECT_EQ(Next(), "0 0 q/0");
    // The end of the page's last stream is no error: status 0 and the kind.
    EXPECT_EQ(Next(), "0 2 -/0");
    EXPECT_EQ(proc->res.content.top, nullptr) << "the finished stream is closed";
}

TEST_F(ParserTest, EndKindDependsOnTheLastPage) {
    Content("q", 3);
    EXPECT_EQ(Next(), "0 0 q/0");
    EXPECT_EQ(Next(), "0 3 -/0");
    proc->section.f.stream_count = 1;
    proc->doc.f.stream_index = 0;
    proc->doc.f.section = 2;
    EXPECT_EQ(Next(), "0 2 -/0") << "no stream open: at once the end";
}

TEST_F(ParserTest, EndKindOfLargePageCountsIsNotTakenAs16Bits) {
    // Section number, page count, kind at the end of the page's streams. Only
    // 65535 pages are read, so section 65534 is the last one.
    struct Case {
        uint16_t section;
        uint32_t pages;
        const char* result;
    } cases[] = {
        {0, 65537, "0 3 -/0"},     {65534, 65536, "0 2 -/0"}, {65534, 100000, "0 2 -/0"},
        {65533, 65535, "0 3 -/0"}, {65534, 65535, "0 2 -/0"}, {1, 65538, "0 3 -/0"},
    };
    for (const Case& c : cases) {
        Content("", c.pages);
        proc->doc.f.section = c.section;
        proc->doc.f.stream_index = 0;
        proc->doc.f.stream_pos = 0;
        EXPECT_EQ(Next(), c.result) << c.section << " of " << c.pages;
    }
}

TEST_F(ParserTest, SavedPositionFollowsEveryObject) {
    std::string text = "10 20 m 30 40 l";
    Content(text);
    EXPECT_EQ(Next(), "0 0 m/2");
    uint32_t after_m = proc->doc.f.stream_pos;
    EXPECT_GE(after_m, 7u);
    EXPECT_LE(after_m, 8u);
    EXPECT_EQ(Next(), "0 0 l/2");
    // Back to a saved position: the same command again.
    proc->doc.f.stream_pos = after_m;
    EXPECT_EQ(Next(), "0 0 l/2");
    proc->doc.f.stream_pos = 0;
    EXPECT_EQ(Next(), "0 0 m/2");
}

TEST_F(ParserTest, NineOperandsAreTooMany) {
    Content("1 2 3 4 5 6 7 8 9 re 1 2 3 4 re");
    EXPECT_EQ(Next(), "18 0 -/0") << "the command is freed";
    // Eight are fine.
    proc->doc.f.stream_pos = 2;
    EXPECT_EQ(Next(), "0 0 re/8");
}

TEST_F(ParserTest, InsideAFormTheStreamEndIsEndOfData) {
    Content("1 2 m 3");
    shape()->work.state_flags = PDF_STATE_IN_FORM;
    EXPECT_EQ(Next(), "0 0 m/2");
    EXPECT_EQ(Next(), "31 0 -/1") << "held operands stay with the command";
    EXPECT_NE(proc->res.content.top, nullptr) << "no move to another stream";
    EXPECT_EQ(proc->doc.f.stream_index, 0);
}

// The parser keeps its window from one command to the next: short commands
// do not cost a seek and a 1024-byte read each.
TEST_F(ParserTest, ContentIsReadInBlocksNotOncePerCommand) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += "0 0 m\n";
    Content(content);
    static uint64_t bytes;
    static VwIoReadFn inner;
    bytes = 0;
    VwIo* io = proc->res.content.top;
    inner = io->read;
    io->read = [](VwIo* self, void* buffer, uint32_t count, uint32_t* got) -> int32_t {
        int32_t status = inner(self, buffer, count, got);
        bytes += *got;
        return status;
    };
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(Next(), "0 0 m/2");
    EXPECT_EQ(Next(), "0 2 -/0");
    EXPECT_LT(bytes, 1.25 * content.size());

    // A stream opened after that one was closed is read from its own bytes,
    // at the same saved position.
    Content("1 0 0 1 5 5 cm q");
    proc->doc.f.stream_index = 0;
    proc->doc.f.stream_pos = 14;
    EXPECT_EQ(Next(), "0 0 q/0");
}

}  // namespace
