// Replays the decoder and font-program fuzz seeds (fuzz/corpus_decoders,
// fuzz/corpus_fonts) through the fuzz targets' own checks in every test
// build, so a seed that once crashed, hung or broke an invariant keeps being
// tried without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The fuzz targets themselves: each LLVMFuzzerTestOneInput traps on a
// finding; the second takes a name of its own.
#include "fuzz/fuzz_decoders.cpp"
#define LLVMFuzzerTestOneInput FuzzFontsTestOneInput
#include "fuzz/fuzz_fonts.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

// Runs every seed of fuzz/<corpus> through target; the number replayed.
size_t Replay(const char* corpus, int (*target)(const uint8_t*, size_t)) {
    fs::path dir = fs::path(KORD_SOURCE_DIR) / "fuzz" / corpus;
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(target(data.data(), data.size()), 0) << entry.path();
        ++replayed;
    }
    return replayed;
}

TEST(FuzzReplay, DecoderSeedsPassTheTargetsChecks) {
    EXPECT_GE(Replay("corpus_decoders", LLVMFuzzerTestOneInput), 3u);
}

TEST(FuzzReplay, FontSeedsPassTheTargetsChecks) {
    EXPECT_GE(Replay("corpus_fonts", FuzzFontsTestOneInput), 4u);
}

}  // namespace
