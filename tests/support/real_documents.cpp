/*
 * Reads the list of real PDFs once, picks entries from it by trait or path, reports which are not
 * installed, and unpacks one into a directory as a plain PDF. The selectors hand out pointers and
 * references into one static list, which is not changed after loading, so they stay valid while
 * tests run. A bad list throws, while a missing or unreadable document is reported through the
 * return value.
 */
#include "tests/support/real_documents.h"

#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kord::test {

namespace {

namespace fs = std::filesystem;

std::vector<RealDocument> ReadList(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    const std::map<std::string, unsigned> traits = {{"object-streams", kObjectStreams},
                                                    {"sample", kSample},
                                                    {"threads", kThreads},
                                                    {"bulk", kBulk}};
    std::vector<RealDocument> list;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines and # comments are skipped, so an error names the line as an
        // editor shows it.
        ++number;
        std::istringstream words(line);
        RealDocument doc;
        if (!(words >> doc.package) || doc.package[0] == '#') continue;
        const std::string where = file + ":" + std::to_string(number);
        if (!(words >> doc.path)) throw std::runtime_error(where + ": no path");
        for (std::string trait; words >> trait;) {
            auto it = traits.find(trait);
            if (it == traits.end()) throw std::runtime_error(where + ": unknown trait " + trait);
            doc.traits |= it->second;
        }
        list.push_back(std::move(doc));
    }
    return list;
}

}  // namespace

std::span<const RealDocument> RealDocuments() {
    // If ReadList throws, the static stays uninitialised and the next call tries again.
    static const std::vector<RealDocument> list =
        ReadList(KORD_SOURCE_DIR "/tests/support/real_documents.txt");
    return list;
}

std::vector<const RealDocument*> RealDocumentsWith(unsigned traits) {
    std::vector<const RealDocument*> out;
    // With kSample | kBulk, 2 | 8 = 10, a document that has only kSample gives 2 and is left out;
    // traits of 0 select the whole list.
    for (const RealDocument& doc : RealDocuments())
        if ((doc.traits & traits) == traits) out.push_back(&doc);
    return out;
}

const RealDocument& RealDocumentAt(std::string_view path) {
    for (const RealDocument& doc : RealDocuments())
        if (path == doc.path) return doc;
    throw std::out_of_range(std::string(path) + " is not in tests/support/real_documents.txt");
}

std::string MissingRealDocuments(const std::vector<const RealDocument*>& docs) {
    std::string files, packages;
    for (const RealDocument* doc : docs) {
        std::error_code ec;
        if (fs::is_regular_file(doc->path, ec)) continue;
        files += std::string(files.empty() ? "" : ", ") + doc->path;
        // The spaces on both sides make the search match whole names, so a listed "foo-bar" does
        // not hide a missing "foo".
        if ((" " + packages + " ").find(std::string(" ") + doc->package + " ") == std::string::npos)
            packages += std::string(packages.empty() ? "" : " ") + doc->package;
    }
    if (files.empty()) return "";
    return "real documents missing: " + files + "; install " + packages + " (scripts/packages.txt)";
}

fs::path UnpackRealDocument(const RealDocument& doc, const fs::path& dir, const std::string& tag) {
    std::string name = fs::path(doc.path).filename().string();
    const bool gz = name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
    if (gz) name.resize(name.size() - 3);
    fs::path out = dir / (tag + name);
    std::string bytes;
    // gzread passes a file that is not compressed through as it is.
    gzFile in = gzopen(doc.path.c_str(), "rb");
    if (in == nullptr) return {};
    char buf[1 << 16];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    // gzread ends with 0 at the end of the input and a negative value on an error, so bytes
    // gathered before an error are not passed on as a document.
    const bool complete = n == 0;
    gzclose(in);
    if (!complete || bytes.rfind("%PDF", 0) != 0) return {};
    std::ofstream file(out, std::ios::binary);
    file << bytes;
    return file.good() ? out : fs::path();
}

}  // namespace kord::test
