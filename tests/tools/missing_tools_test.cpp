// A test that needs an outside tool skips on a developer's machine but fails
// in CI, naming the tool, so a CI run cannot pass by skipping.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/commands.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ChildRun {
    int exit = -1;
    std::string out;
};

// The real-file tests with a PATH that has the shell tools but no qpdf.
ChildRun RealFilesWithoutQpdf(const std::string& ci) {
    kord::test::TempDir temp("kord_no_qpdf");
    const fs::path& bin = temp.path();
    for (const char* tool : {"sh", "cat", "gzip", "pdfinfo"}) {
        std::string found = kord::test::Capture(std::string("command -v ") + tool);
        while (!found.empty() && found.back() == '\n') found.pop_back();
        if (!found.empty() && !fs::exists(bin / tool)) fs::create_symlink(found, bin / tool);
    }
    std::string cmd = "CI=" + ci + " PATH='" + bin.string() +
                      "' " KORD_BINARY_DIR "/objects_tests --gtest_filter='RealFiles.*' 2>&1";
    ChildRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    int status = pclose(pipe);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(MissingTools, FailInCiAndSkipElsewhere) {
    ChildRun ci = RealFilesWithoutQpdf("true");
    EXPECT_NE(ci.exit, 0) << ci.out;
    EXPECT_NE(ci.out.find("missing in CI: qpdf is not installed"), std::string::npos) << ci.out;

    ChildRun dev = RealFilesWithoutQpdf("");
    EXPECT_EQ(dev.exit, 0) << dev.out;
    EXPECT_NE(dev.out.find("qpdf is not installed"), std::string::npos) << dev.out;
    EXPECT_NE(dev.out.find("SKIPPED"), std::string::npos) << dev.out;
}

}  // namespace
