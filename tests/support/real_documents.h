// The real documents the tests read: documentation PDFs that Debian
// packages ship, named by package and path in real_documents.txt beside this
// file (the packages are in scripts/packages.txt). Tests take the whole list
// or a selection by trait, never whatever else the machine holds.
#ifndef TESTS_SUPPORT_REAL_DOCUMENTS_H
#define TESTS_SUPPORT_REAL_DOCUMENTS_H

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/commands.h"

namespace kord::test {

// The traits of real_documents.txt (which says what each one means).
enum RealDocumentTrait : unsigned {
    kObjectStreams = 1u << 0,  // "object-streams"
    kSample = 1u << 1,         // "sample"
    kThreads = 1u << 2,        // "threads"
    kBulk = 1u << 3,           // "bulk"
};

struct RealDocument {
    std::string package;  // the Debian package that installs it
    std::string path;     // where it installs it; gzip-compressed when ".gz"
    unsigned traits = 0;  // RealDocumentTrait bits
};

// The whole list, read once; throws std::runtime_error when the list cannot
// be read or has a line it does not understand.
std::span<const RealDocument> RealDocuments();
// The documents that have every trait in `traits`, in list order.
std::vector<const RealDocument*> RealDocumentsWith(unsigned traits);
// The listed document at `path`; throws std::out_of_range when the list has
// none, so that a test cannot read a file the list does not name.
const RealDocument& RealDocumentAt(std::string_view path);

// "" when all of `docs` are installed, else the missing ones and the
// packages that install them.
std::string MissingRealDocuments(const std::vector<const RealDocument*>& docs);

// The document as a plain PDF in `dir` (decompressed when it is ".gz"),
// named after it with `tag` in front; an empty path when it cannot be read
// or does not start with "%PDF".
std::filesystem::path UnpackRealDocument(const RealDocument& doc, const std::filesystem::path& dir,
                                         const std::string& tag = "");

// A stamp annotation whose appearance is typeset text (dvipdfmx's manual,
// texlive-base).
inline constexpr const char* kStampDocument = "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf";
// Pages of other documents inserted as form XObjects whose fonts have the
// resource names of the page's (newpax's example, LuaTeX, texlive-luatex).
inline constexpr const char* kFormFontsDocument =
    "/usr/share/doc/texlive-doc/latex/newpax/doc-use-newpax.pdf";

}  // namespace kord::test

// For a test that reads `docs`: any of them missing fails the test in CI and
// skips it elsewhere, naming the files and their packages.
#define KORD_REQUIRE_REAL_DOCUMENTS(docs)                                  \
    KORD_REQUIRE_OR_SKIP(::kord::test::MissingRealDocuments(docs).empty(), \
                         ::kord::test::MissingRealDocuments(docs))

#endif
