// Font programs for tests: files that Debian font packages install, and the
// programs that documents made at test time embed (pdflatex Type 1,
// Ghostscript CFF), taken out with qpdf.
#ifndef TESTS_SUPPORT_FONT_PROGRAMS_H
#define TESTS_SUPPORT_FONT_PROGRAMS_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support/commands.h"

namespace kord::test {

// Type 1 fonts of fonts-urw-base35 and TrueType fonts of fonts-dejavu-core.
inline constexpr const char* kUrwDir = "/usr/share/fonts/type1/urw-base35/";
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bytes of a file, empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoded bytes of the first stream a document's font descriptors name
// under key (FontFile, FontFile2 or FontFile3); empty when there is none or
// qpdf is missing. Works in dir.
inline std::string EmbeddedProgram(const std::filesystem::path& pdf, const std::string& key,
                                   const std::filesystem::path& dir) {
    std::filesystem::path qdf = dir / "program-qdf.pdf";
    if (!RunQuiet("qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + qdf.string() +
                  "'"))
        return {};
    std::smatch m;
    std::string text = FileBytes(qdf);
    if (!std::regex_search(text, m, std::regex("/" + key + " (\\d+) 0 R"))) return {};
    std::filesystem::path out = dir / "program.bin";
    if (!RunQuiet("qpdf --show-object=" + m[1].str() + " --filtered-stream-data '" + qdf.string() +
                  "' > '" + out.string() + "'"))
        return {};
    return FileBytes(out);
}

// Runs pdflatex on tex in dir; the PDF, or an empty path when it failed.
inline std::filesystem::path Pdflatex(const std::filesystem::path& dir, const std::string& name,
                                      const std::string& tex) {
    std::ofstream(dir / (name + ".tex")) << tex;
    RunQuiet("cd '" + dir.string() + "' && timeout 120 pdflatex -interaction=batchmode " + name +
             ".tex");
    std::filesystem::path pdf = dir / (name + ".pdf");
    return std::filesystem::exists(pdf) ? pdf : std::filesystem::path();
}

// A PostScript program turned into PDF by Ghostscript in dir; the PDF, or an
// empty path.
inline std::filesystem::path Ghostscript(const std::filesystem::path& dir, const std::string& name,
                                         const std::string& ps) {
    std::ofstream(dir / (name + ".ps")) << ps;
    std::filesystem::path pdf = dir / (name + ".pdf");
    RunQuiet("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + pdf.string() +
             "' '" + (dir / (name + ".ps")).string() + "'");
    return std::filesystem::exists(pdf) ? pdf : std::filesystem::path();
}

}  // namespace kord::test

#endif
