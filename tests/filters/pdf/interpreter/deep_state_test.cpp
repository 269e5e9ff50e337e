// Graphics state as deep as the page goes, through the entry points: a cm
// made ten levels down ends at its Q, clips set there are re-selected, and a
// host that saves the position at any read call and restores it later reads
// on exactly as it did the first time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/common/vw_host.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"
#include "tests/support/replay_passes.h"

namespace {

using graphics_test::CompactGraphics;
using graphics_test::PageDocument;

// Ten levels, each moved by its own cm, with a filled square and a clip on
// the way down and a stroke after every Q on the way up.
std::string DeepPage() {
    std::string content;
    for (int i = 1; i <= 10; ++i) {
        content += "q 1 0 0 1 10 5 cm 0 0 4 4 re f ";
        if (i % 3 == 0) content += "0 0 50 50 re W n ";
    }
    for (int i = 1; i <= 10; ++i) content += "Q 0 0 m 3 3 l S ";
    return content;
}

// After each clip reset (266 0) of a Q: the x offset of the transform that
// follows and the clip tags re-selected under it, as "x:t,t".
std::string Restores(const std::vector<std::string>& graphics) {
    std::string out;
    for (size_t i = 0; i < graphics.size(); ++i) {
        if (graphics[i] != "A266 0") continue;
        size_t j = i + 1;
        while (j < graphics.size() && graphics[j].rfind("A265 ", 0) != 0) ++j;
        if (j == graphics.size()) break;
        int w[6] = {};
        sscanf(graphics[j].c_str(), "A265 %d %d %d %d %d %d", &w[0], &w[1], &w[2], &w[3], &w[4],
               &w[5]);
        out += (out.empty() ? "" : " ") + std::to_string(w[4]) + ":";
        std::string tags;
        for (++j; j < graphics.size() && graphics[j].rfind("A272 ", 0) == 0; ++j)
            tags += (tags.empty() ? "" : ",") + graphics[j].substr(5, graphics[j].find(' ', 5) - 5);
        out += tags;
    }
    return out;
}

TEST(DeepState, EveryLevelRestoresItsTransformAndClips) {
    kord::DriveOptions deep;
    deep.extensions = VW_OPEN_EXT_DEEP_STATE;
    EXPECT_EQ(Restores(CompactGraphics(kord::DriveBytes(PageDocument(DeepPage()), deep).lines)),
              "90:1,2,3 80:1,2 70:1,2 60:1,2 50:1 40:1 30:1 20: 10: 0:");
    // As designed, five levels: the Q of levels 10 to 6 restore nothing and
    // send nothing, so the strokes after them stay where the deepest cm put
    // them.
    const auto designed = CompactGraphics(kord::DriveBytes(PageDocument(DeepPage()), {}).lines);
    EXPECT_EQ(Restores(designed), "40:1 30:1 20: 10: 0:");
    int at_deepest = 0;
    for (const std::string& g : designed) at_deepest += g.rfind("A265 1 252 0 0 100 50 ", 0) == 0;
    EXPECT_EQ(at_deepest, 1 + 5) << "the deepest square and the five strokes after it";
}

TEST(DeepState, ReplayFromEveryReadCallRepeatsTheOutput) {
    const std::string pdf =
        kord::test::PdfWriter::SimpleDocument(2, DeepPage() + " q q q q q q q 1 0 0 1 7 7 cm")
            .Build();
    kord::DriveOptions options;
    options.extensions = VW_OPEN_EXT_DEEP_STATE;
    options.yield_at_objects = true;
    const int reads = kord::DriveBytes(pdf, options).read_calls;
    ASSERT_GT(reads, 40);
    kord::test::ExpectReplaysRepeat(pdf, options, reads);
}

}  // namespace
