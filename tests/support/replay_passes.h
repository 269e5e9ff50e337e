// The two passes of a driver run that restored a saved position (replay K):
// the trace lines after the K-th read call up to the restore, and the lines
// after the restore up to the last. Font and width declarations are left
// out: fonts are declared once per document, so the second pass selects
// them without declaring them again.
#ifndef TESTS_SUPPORT_REPLAY_PASSES_H
#define TESTS_SUPPORT_REPLAY_PASSES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/driver/driver.h"

namespace kord::test {

using Lines = std::vector<std::string>;

// Empty when the run has no restore or fewer than K read calls before it.
inline std::optional<std::pair<Lines, Lines>> ReplayPasses(const Lines& lines, int k) {
    const std::string restored = R"({"entry": "restored"})";
    auto mark = std::find(lines.begin(), lines.end(), restored);
    if (mark == lines.end()) return std::nullopt;
    int reads = 0;
    auto after_k = lines.begin();
    while (after_k != mark &&
           !(after_k->rfind(R"({"entry": "VwStreamRead")", 0) == 0 && ++reads == k))
        ++after_k;
    if (after_k == mark) return std::nullopt;
    auto content = [](auto from, auto to) {
        Lines out;
        for (auto it = from; it != to; ++it)
            if (it->find(R"("call": "SODeclareFont)") == std::string::npos) out.push_back(*it);
        return out;
    };
    return std::make_pair(content(after_k + 1, mark), content(mark + 1, lines.end() - 1));
}

// Replays `pdf` from each read call 1 .. reads - 1 (the options' other
// settings as given) and expects the pass after the restore to repeat the
// pass before it.
inline void ExpectReplaysRepeat(const std::string& pdf, kord::DriveOptions options, int reads) {
    for (int k = 1; k < reads; ++k) {
        options.replay = k;
        kord::DriveResult r = kord::DriveBytes(pdf, options);
        auto passes = ReplayPasses(r.lines, k);
        ASSERT_TRUE(passes.has_value()) << k;
        EXPECT_EQ(passes->first, passes->second) << "replay after read call " << k;
    }
}

}  // namespace kord::test

#endif
