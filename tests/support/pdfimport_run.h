// Running the built pdfimport from tests: a temp dir per test for its input
// files and captured output, and the program's exit status and streams.
#ifndef TESTS_SUPPORT_PDFIMPORT_RUN_H
#define TESTS_SUPPORT_PDFIMPORT_RUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kord::test {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct PdfImportOutput {
    int exit = -1;
    std::string out;
    std::string err;
};

// A fixture that runs pdfimport with `command` (e.g. "text ") before the
// arguments of each Run, standard input empty.
class PdfImportTest : public ::testing::Test {
  protected:
    explicit PdfImportTest(std::string command = "") : command_(std::move(command)) {}

    // Writes `bytes` to `name` in the test's dir; its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        return temp_.Write(name, bytes);
    }

    // `shell` comes before the program in the shell's command line (e.g.
    // "ulimit -v 100000; exec"); `input` is the file standard input reads.
    PdfImportOutput Run(const std::string& args, const std::string& shell = "",
                        const std::string& input = "/dev/null") {
        std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
        std::string cmd = shell + " " + std::string(KORD_PDFIMPORT) + " " + command_ + args +
                          " >'" + out + "' 2>'" + err + "' <'" + input + "'";
        int status = std::system(cmd.c_str());
        PdfImportOutput o;
        o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = ReadFile(out);
        o.err = ReadFile(err);
        return o;
    }

    std::string command_;
    TempDir temp_{"kord_pdfimport"};
    const std::string dir_ = temp_.str();
};

}  // namespace kord::test

#endif
