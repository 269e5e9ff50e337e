// Replays the decoder fuzz seeds (fuzz/corpus_decoders) through the fuzz
// target's own checks in every test build, so a seed that once crashed,
// hung or broke an invariant keeps being tried without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The fuzz target itself: its LLVMFuzzerTestOneInput traps on a finding.
#include "fuzz/fuzz_decoders.cpp"

namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, DecoderSeedsPassTheTargetsChecks) {
    fs::path dir = fs::path(KORD_SOURCE_DIR) / "fuzz" / "corpus_decoders";
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0) << entry.path();
        ++replayed;
    }
    EXPECT_GE(replayed, 3u);
}

}  // namespace
