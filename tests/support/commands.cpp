/*
 * Runs outside programs for tests through the shell, reporting failure as false, an empty string
 * or an empty path.
 */
#include "tests/support/commands.h"

#include <cstdio>
#include <cstdlib>

namespace kord::test {

bool HaveTool(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool RunQuiet(const std::string& command) {
    // The parentheses put the redirection around the whole command; without them, in "a && b" only
    // b would be silenced.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::filesystem::path QpdfRewrite(const std::filesystem::path& src,
                                  const std::filesystem::path& out, const std::string& args) {
    std::error_code ec;
    // An earlier output is removed first, since success is judged by the file existing and not by
    // qpdf's exit status.
    std::filesystem::remove(out, ec);
    std::system(("qpdf --object-streams=disable " + args + " '" + src.string() + "' '" +
                 out.string() + "' >/dev/null 2>&1")
                    .c_str());
    return std::filesystem::exists(out, ec) ? out : std::filesystem::path();
}

}  // namespace kord::test
