// The list of real documents the tests read: CI installs exactly the
// packages of scripts/packages.txt, so each listed package must be named
// there, and each listed file must belong to the package the list names
// (the one a developer is told to install when it is missing).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/real_documents.h"

namespace {

using kord::test::RealDocument;

TEST(RealDocumentList, NamesEachFileOnceWithAPackageThatCiInstalls) {
    std::ifstream in(KORD_SOURCE_DIR "/scripts/packages.txt");
    std::set<std::string> installed;
    for (std::string name; in >> name;) installed.insert(name);
    ASSERT_FALSE(installed.empty());
    std::set<std::string> paths;
    for (const RealDocument& doc : kord::test::RealDocuments()) {
        EXPECT_TRUE(installed.count(doc.package)) << doc.package << " of " << doc.path;
        EXPECT_TRUE(paths.insert(doc.path).second) << doc.path << " is listed twice";
    }
}

TEST(RealDocumentList, EachFileBelongsToItsPackage) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("dpkg"), "dpkg is not installed");
    std::vector<const RealDocument*> docs;
    std::string paths;
    for (const RealDocument& doc : kord::test::RealDocuments()) {
        docs.push_back(&doc);
        paths += std::string(" '") + doc.path + "'";
    }
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    // dpkg -S prints "PACKAGE[:ARCH]: PATH" for each path it knows.
    std::map<std::string, std::string> owner;
    std::istringstream out(kord::test::Capture("dpkg -S" + paths + " 2>/dev/null"));
    for (std::string line; std::getline(out, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string package = line.substr(0, colon);
        owner[line.substr(colon + 2)] = package.substr(0, package.find(':'));
    }
    for (const RealDocument* doc : docs) EXPECT_EQ(owner[doc->path], doc->package) << doc->path;
}

TEST(RealDocumentList, AMissingFileIsNamedWithItsPackage) {
    const RealDocument a{"some-doc", "/nonexistent/a.pdf", 0},
        b{"some-doc", "/nonexistent/b.pdf", 0};
    const RealDocument& present = kord::test::RealDocuments()[0];
    EXPECT_EQ(kord::test::MissingRealDocuments({&a, &b}),
              "real documents missing: /nonexistent/a.pdf, /nonexistent/b.pdf; install some-doc "
              "(scripts/packages.txt)");
    // A test cannot name a file that the list does not.
    EXPECT_THROW(kord::test::RealDocumentAt(a.path), std::out_of_range);
    EXPECT_EQ(&kord::test::RealDocumentAt(present.path), &present);
}

}  // namespace
