// The sample of the real documents, rewritten by qpdf with
// classic cross-reference tables and in RC4 and AES encrypted variants, and
// one re-distilled by Ghostscript. The page count of the open document must
// equal pdfinfo's, RC4 strings must decrypt to the plain file's, AES files
// must be refused, and every page must read through to the document's end.
// The files are built at test time in a temp dir.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/objects/xref_fixture.h"
#include "tests/support/commands.h"
#include "tests/support/real_documents.h"
#include "tests/support/replay_passes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::Capture;
using kord::test::HaveTool;
using kord::test::RunQuiet;
using xref_test::OpenDoc;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int PdfinfoPages(const fs::path& path) {
    std::string out = Capture("pdfinfo '" + path.string() + "' 2>/dev/null");
    size_t at = out.find("\nPages:");
    if (at == std::string::npos) return -1;
    return std::atoi(out.c_str() + at + 7);
}

// The Info dictionary's Title as the filter reads it, through the trailer.
std::string TitleOf(OpenDoc& doc) {
    PDFObj trailer{}, info{}, title{};
    std::string out = "<none>";
    if (ReadPDFTrailer(doc.file, &trailer, doc.proc) != 0xFFFFFFFFu &&
        GetDictObj(&trailer, "Info", &info, doc.proc) == 0 &&
        GetDictObj(&info, "Title", &title, doc.proc) == 0 && title.type == PDF_STRING)
        out.assign(PDFObjText(&title), title.length);
    FreePDFObj(&title, doc.proc);
    FreePDFObj(&info, doc.proc);
    FreePDFObj(&trailer, doc.proc);
    return out;
}

class RealFiles : public testing::Test {
  protected:
    void SetUp() override {
        KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed");
        KORD_REQUIRE_OR_SKIP(HaveTool("pdfinfo"), "pdfinfo (poppler-utils) is not installed");
        // The Ghostscript variant adds a producer.
        const auto docs = kord::test::RealDocumentsWith(kord::test::kSample);
        KORD_REQUIRE_REAL_DOCUMENTS(docs);
        for (const kord::test::RealDocument* doc : docs) {
            fs::path plain = kord::test::UnpackRealDocument(
                *doc, dir_.path(), "src-" + std::to_string(sources_.size()) + "-");
            ASSERT_FALSE(plain.empty()) << doc->path << " is not a PDF";
            sources_.push_back(plain);
        }
    }

    // qpdf rewrite with classic tables and the given extra arguments.
    fs::path Variant(const fs::path& src, const std::string& tag, const std::string& args) {
        return kord::test::QpdfRewrite(src, dir_ / (src.stem().string() + "-" + tag + ".pdf"),
                                       args);
    }

    kord::test::TempDir dir_{"kord_real"};
    std::vector<fs::path> sources_;
};

TEST_F(RealFiles, ClassicAndRc4VariantsOpenWithPdfinfosPageCount) {
    struct Kind {
        const char* tag;
        const char* args;
    };
    const Kind kinds[] = {
        {"classic", ""},
        {"rc4-40", "--allow-weak-crypto --encrypt '' owner 40 --"},
        {"rc4-128", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"},
        {"rc4-v4", "--allow-weak-crypto --encrypt '' owner 128 --force-V4 --use-aes=n --"},
    };
    int checked = 0, titles = 0;
    for (const fs::path& src : sources_) {
        fs::path classic;
        std::string plain_title, plain_content;
        for (const Kind& k : kinds) {
            fs::path file = Variant(src, k.tag, k.args);
            if (file.empty()) {
                ADD_FAILURE() << "qpdf could not make " << k.tag << " of " << src;
                continue;
            }
            SCOPED_TRACE(file.string());
            const int expected = PdfinfoPages(file);
            ASSERT_GT(expected, 0);
            OpenDoc doc(ReadFile(file));
            ASSERT_EQ(doc.status, 0);
            EXPECT_EQ(doc.proc->res.page_count, static_cast<uint32_t>(expected));
            EXPECT_EQ(doc.proc->res.encrypted, std::string(k.tag) == "classic" ? 0 : 1);
            // Every page's attributes can be read.
            for (uint32_t p = 0; p < doc.proc->res.page_count; ++p)
                ASSERT_EQ(GetPageInfo(static_cast<uint16_t>(p), doc.proc), 0) << "page " << p;
            // Strings and streams decrypt to the plain file's bytes.
            std::string title = TitleOf(doc);
            std::string content;
            if (doc.proc->res.page_count > 0 && GetPageInfo(0, doc.proc) == 0 &&
                doc.proc->section.f.stream_count > 0 && OpenPageStreamN(0, 0, doc.proc) == 0)
                content = xref_test::ReadAll(doc.proc->res.content.top);
            EXPECT_FALSE(content.empty()) << "first page content";
            if (classic.empty()) {
                classic = file;
                plain_title = title;
                plain_content = content;
                if (title != "<none>" && !title.empty()) ++titles;
            } else {
                EXPECT_EQ(title, plain_title) << "decrypted Title";
                EXPECT_EQ(content, plain_content) << "decrypted content";
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
    if (titles == 0) std::printf("note: no source document has a Title to compare\n");
}

TEST_F(RealFiles, AesVariantsAreRefused) {
    const fs::path& src = sources_[0];
    for (const char* args :
         {"--encrypt '' owner 128 --use-aes=y --", "--encrypt '' owner 256 --"}) {
        SCOPED_TRACE(args);
        fs::path file = Variant(src, "aes", args);
        ASSERT_FALSE(file.empty());
        OpenDoc doc(ReadFile(file));
        EXPECT_EQ(doc.status, -4);
        fs::remove(file);
    }
}

TEST_F(RealFiles, GhostscriptRedistilledFileOpens) {
    KORD_REQUIRE_OR_SKIP(HaveTool("gs"), "ghostscript (gs) is not installed");
    fs::path distilled = dir_ / "gs.pdf";
    ASSERT_TRUE(
        RunQuiet("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dLastPage=6 -sOutputFile='" +
                 distilled.string() + "' '" + sources_[0].string() + "'"));
    fs::path file = Variant(distilled, "classic", "");
    ASSERT_FALSE(file.empty());
    OpenDoc doc(ReadFile(file));
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.page_count, static_cast<uint32_t>(PdfinfoPages(file)));
    EXPECT_EQ(doc.proc->res.page_count, 6u);
}

// Every document reads section by section to the end-of-document break
// without a fatal error, plain and encrypted, with the same trace as when
// every object is parsed anew; and a run restored from a saved position
// delivers the same content as the first pass did.
TEST_F(RealFiles, EveryPageReadsToTheEndOfTheDocument) {
    for (const fs::path& src : sources_) {
        for (const char* args : {"", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"}) {
            fs::path file = Variant(src, *args ? "rc4" : "plain", args);
            ASSERT_FALSE(file.empty());
            SCOPED_TRACE(file.string());
            kord::DriveResult r = kord::DriveFile(file.string(), {});
            EXPECT_TRUE(r.reached_end);
            EXPECT_EQ(r.fatal_code, 0);
            EXPECT_EQ(r.sections, PdfinfoPages(file));
            // The document's object cache changes nothing a host sees.
            kord::DriveOptions uncached;
            uncached.on_open = [](PdfProc* proc) { proc->res.obj_cache.enabled = 0; };
            EXPECT_EQ(r.lines, kord::DriveFile(file.string(), uncached).lines);
        }
    }
}

TEST_F(RealFiles, ReplayFromASavedPositionRepeatsThePageContent) {
    fs::path file = Variant(sources_[0], "replay", "");
    ASSERT_FALSE(file.empty());
    for (int k : {1, 3, 8}) {
        kord::DriveOptions o;
        o.yield_at_objects = true;
        o.replay = k;
        kord::DriveResult r = kord::DriveFile(file.string(), o);
        auto passes = kord::test::ReplayPasses(r.lines, k);
        ASSERT_TRUE(passes.has_value()) << "replay " << k;
        const std::vector<std::string>& first = passes->first;
        const std::vector<std::string>& second = passes->second;
        EXPECT_EQ(first, second) << "replay " << k;
        EXPECT_FALSE(first.empty());
    }
}

}  // namespace
