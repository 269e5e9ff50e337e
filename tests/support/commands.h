// Running outside tools from tests: fixture makers and binary inspectors.
#ifndef TESTS_SUPPORT_COMMANDS_H
#define TESTS_SUPPORT_COMMANDS_H

#include <filesystem>
#include <string>

namespace kord::test {

// True when the named program is on PATH.
bool HaveTool(const char* name);
// Runs a shell command with its output discarded; true when it exits 0.
bool RunQuiet(const std::string& command);
// Standard output of a shell command.
std::string Capture(const std::string& command);
// True in CI (the environment variable CI is "true").
bool InCi();
// qpdf's rewrite of `src` as `out`, with classic cross-reference tables
// unless `args` asks for object streams, and with `args` (encryption, ...):
// `out`, or an empty path when qpdf wrote nothing. qpdf's exit 3, for
// damage it repaired, still counts as a rewrite.
std::filesystem::path QpdfRewrite(const std::filesystem::path& src,
                                  const std::filesystem::path& out, const std::string& args = "");

}  // namespace kord::test

// For a test that needs an outside tool or file: when `available` is false,
// the test is skipped with `what` on a developer's machine and fails naming
// `what` in CI, where a skip would let a run pass without testing.
#define KORD_REQUIRE_OR_SKIP(available, what)              \
    do {                                                   \
        if (!(available)) {                                \
            if (::kord::test::InCi()) {                    \
                GTEST_FAIL() << "missing in CI: " << what; \
            } else {                                       \
                GTEST_SKIP() << what;                      \
            }                                              \
        }                                                  \
    } while (0)

namespace kord::test {}  // namespace kord::test

#endif
