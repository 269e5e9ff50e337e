// Every listed real document, opened as it is (most use cross-reference and
// object streams): pdfimport's page count must be pdfinfo's, and the content
// calls of the pages must be those of the file's classic rewrite by qpdf, of
// its AES-128 and AES-256 variants, and of copies whose table drifted or was
// cut off. Object numbers, which a rewrite renumbers, are left out of the
// comparison. A missing tool or listed file fails under CI=true and skips
// elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/real_documents.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::Capture;
using kord::test::HaveTool;

// Pages traced per file: all of a short file, the first ones of a long one;
// fewer for the variants, which each file makes two or three of.
constexpr int kTracedPages = 16;
constexpr int kVariantPages = 6;
// Under the sanitizers, which run every file several times slower, one file
// in four is taken; the plain build takes them all.
#ifdef KORD_SANITIZED
constexpr size_t kEveryNthFile = 4;
#else
constexpr size_t kEveryNthFile = 1;
#endif

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

int PdfinfoPages(const fs::path& path) {
    std::string out = Capture("pdfinfo " + Quote(path) + " 2>/dev/null");
    size_t at = out.find("\nPages:");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 7);
}

// The lines the filter sent during read calls (the pages' content), with
// the entry lines of those calls; object numbers blanked. With
// any_image_source, how an image's bytes are to be read (straight from the
// file, or decoded through the filter, as encrypted files need) is left out.
std::string ContentCalls(const fs::path& file, int pages, bool any_image_source = false,
                         int traced = kTracedPages) {
    std::string range = pages > traced ? " --pages 1-" + std::to_string(traced) : "";
    std::string trace = Capture(std::string(KORD_PDFIMPORT) + " trace --no-images" + range + " " +
                                Quote(file) + " 2>/dev/null");
    static const std::regex kObject("\"(font_obj|differences)\": \\[-?[0-9]+, -?[0-9]+\\]");
    // Where a JPEG's bytes start in the file (read straight from it).
    static const std::regex kFileOffset("(\"group\": 193, \"item\": 8, \"v1\": )[0-9]+");
    static const std::regex kSource(
        "(\"SOEmitEmbeddedObject\".*\"words\": \\[-?[0-9]+, -?[0-9]+, -?[0-9]+, )-?[0-9]+");
    std::string out, pending;
    std::istringstream in(trace);
    // The patterns are only tried on the lines that can hold them: most
    // lines are characters, and a trace has hundreds of thousands.
    for (std::string line; std::getline(in, line);) {
        if (line.find("font_obj") != std::string::npos)
            line = std::regex_replace(line, kObject, "\"$1\": []");
        if (line.find("\"group\": 193,") != std::string::npos) {
            if (any_image_source) continue;
            line = std::regex_replace(line, kFileOffset, "$1-");
        }
        if (any_image_source && line.find("SOEmitEmbeddedObject") != std::string::npos)
            line = std::regex_replace(line, kSource, "$1-");
        if (line.rfind("{\"entry\"", 0) == 0) {
            if (line.find("\"VwStreamRead\"") != std::string::npos) out += pending + line + "\n";
            pending.clear();
        } else {
            pending += line + "\n";
        }
    }
    return out;
}

// The text pdfimport extracts from the pages traced.
std::string TextOf(const fs::path& file, int pages) {
    std::string range = pages > kTracedPages ? " --pages 1-" + std::to_string(kTracedPages) : "";
    return Capture(std::string(KORD_PDFIMPORT) + " text" + range + " " + Quote(file) +
                   " 2>/dev/null");
}

// Compares two traces line by line and names the first difference (a whole
// trace in a failure message is too large to read).
void ExpectSameCalls(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, la));
        const bool more_e = static_cast<bool>(std::getline(e, le));
        if (!more_a && !more_e) return;
        if (more_a != more_e || la != le) {
            ADD_FAILURE() << "content calls differ at line " << line << ":\n  " << la
                          << "\nexpected:\n  " << le;
            return;
        }
    }
}

// Page count and flags from `pdfimport info`.
struct Info {
    int pages = -1;
    int status = -1;
    bool repaired = false;
};

Info InfoOf(const fs::path& file, const std::string& options = "") {
    std::string out = Capture(std::string(KORD_PDFIMPORT) + " info " + options + " " + Quote(file) +
                              " 2>/dev/null");
    Info info;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("\"pages\": ([0-9]+)"))) info.pages = std::stoi(m[1]);
    if (std::regex_search(out, m, std::regex("\"status\": (-?[0-9]+)")))
        info.status = std::stoi(m[1]);
    info.repaired = out.find("\"repaired\": true") != std::string::npos;
    return info;
}

struct Source {
    fs::path file;
    bool object_streams;
};

class ModernFiles : public testing::Test {
  protected:
    void SetUp() override {
        KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed");
        KORD_REQUIRE_OR_SKIP(HaveTool("pdfinfo"), "pdfinfo (poppler-utils) is not installed");
        std::vector<const kord::test::RealDocument*> docs;
        std::vector<const kord::test::RealDocument*> all;
        for (const kord::test::RealDocument& doc : kord::test::RealDocuments())
            if (!(doc.traits & kord::test::kBulk)) all.push_back(&doc);
        for (size_t i = 0; i < all.size(); i += kEveryNthFile) docs.push_back(all[i]);
        KORD_REQUIRE_REAL_DOCUMENTS(docs);
        for (const kord::test::RealDocument* doc : docs) {
            fs::path plain = kord::test::UnpackRealDocument(*doc, dir_.path(),
                                                            std::to_string(sources_.size()) + "-");
            ASSERT_FALSE(plain.empty()) << doc->path << " is not a PDF";
            sources_.push_back({plain, (doc->traits & kord::test::kObjectStreams) != 0});
        }
    }

    // A qpdf rewrite of src with classic tables (unless args ask for object
    // streams) and the given arguments.
    fs::path Rewrite(const fs::path& src, const std::string& tag, const std::string& args) {
        return kord::test::QpdfRewrite(src, dir_ / (src.stem().string() + "-" + tag + ".pdf"),
                                       args);
    }

    kord::test::TempDir dir_{"kord_modern"};
    std::vector<Source> sources_;
};

// The file as it is: pdfinfo's page count, and the text of its classic
// rewrite. Calls are compared between two rewrites by qpdf, one with object
// streams and a cross-reference stream, one classic: they order every
// dictionary alike, so fonts are met in the same order, and only the
// structure differs.
TEST_F(ModernFiles, OpenAsTheyAreWithTheContentOfTheirClassicRewrite) {
    int modern = 0;
    for (const auto& [src, object_streams] : sources_) {
        SCOPED_TRACE(src.string());
        const int pages = PdfinfoPages(src);
        ASSERT_GT(pages, 0);
        Info info = InfoOf(src);
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.pages, pages);
        EXPECT_FALSE(info.repaired);
        // The designed reader refuses exactly the files with object streams.
        EXPECT_EQ(InfoOf(src, "--strict").status != 0, object_streams);
        modern += object_streams;
        fs::path classic = Rewrite(src, "classic", "");
        fs::path streams = Rewrite(src, "streams", "--object-streams=generate");
        ASSERT_FALSE(classic.empty());
        ASSERT_FALSE(streams.empty());
        ExpectSameCalls(TextOf(src, pages), TextOf(classic, pages));
        ExpectSameCalls(ContentCalls(streams, pages), ContentCalls(classic, pages));
        fs::remove(classic);
        fs::remove(streams);
    }
    std::printf("%zu files, %d of them open only with the modern structure\n", sources_.size(),
                modern);
}

TEST_F(ModernFiles, AesVariantsGiveThePlainFilesContent) {
    for (const auto& [src, object_streams] : sources_) {
        SCOPED_TRACE(src.string());
        const int pages = PdfinfoPages(src);
        fs::path classic = Rewrite(src, "classic", "");
        ASSERT_FALSE(classic.empty());
        const std::string plain = ContentCalls(classic, pages, true, kVariantPages);
        fs::remove(classic);
        for (const char* args :
             {"--encrypt '' owner 128 --use-aes=y --", "--encrypt '' owner 256 --"}) {
            SCOPED_TRACE(args);
            fs::path file = Rewrite(src, "aes", args);
            ASSERT_FALSE(file.empty());
            Info info = InfoOf(file);
            EXPECT_EQ(info.status, 0);
            EXPECT_EQ(info.pages, pages);
            ExpectSameCalls(ContentCalls(file, pages, true, kVariantPages), plain);
            EXPECT_NE(InfoOf(file, "--strict").status, 0);
            fs::remove(file);
        }
    }
}

TEST_F(ModernFiles, DriftedAndMissingTablesOpenThroughTheRebuiltTable) {
    for (const auto& [src, object_streams] : sources_) {
        SCOPED_TRACE(src.string());
        fs::path classic = Rewrite(src, "classic", "");
        ASSERT_FALSE(classic.empty());
        const int pages = PdfinfoPages(src);
        const std::string expected = ContentCalls(classic, pages, false, kVariantPages);
        const std::string bytes = ReadFile(classic);
        // Offsets drift: line ends after "obj" deleted in two objects in the
        // middle of the file, after the table was written (a drift of one
        // byte would still be caught by the designed offset correction).
        std::vector<size_t> line_ends;
        for (size_t at = bytes.find("obj\n<<"); at != std::string::npos;
             at = bytes.find("obj\n<<", at + 1))
            line_ends.push_back(at + 3);
        ASSERT_GE(line_ends.size(), 2u);
        const size_t middle = line_ends.size() / 2;
        std::string drifted = bytes;
        drifted.erase(line_ends[middle], 1);
        drifted.erase(line_ends[middle - 1], 1);
        // No table at all: the file cut before it.
        std::string cut = bytes.substr(0, bytes.rfind("\nxref\n") + 1);
        for (const auto& [tag, damaged] :
             {std::pair<const char*, std::string>{"drifted", drifted}, {"cut", cut}}) {
            SCOPED_TRACE(tag);
            fs::path file = dir_ / (src.stem().string() + "-" + tag + ".pdf");
            WriteFile(file, damaged);
            Info info = InfoOf(file);
            EXPECT_EQ(info.status, 0);
            EXPECT_EQ(info.pages, pages);
            EXPECT_TRUE(info.repaired);
            ExpectSameCalls(ContentCalls(file, pages, false, kVariantPages), expected);
            fs::remove(file);
        }
        fs::remove(classic);
    }
}

}  // namespace
