// What the shared objects of the host side export: libkord_ut its utility
// services and the bail-out's type, libkord_host its C functions and the
// C++ names of namespace kord, nothing of the I/O objects' insides or the
// C++ runtime; and pdfimport holds no filter code, loading the module.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/commands.h"

namespace {

using kord::test::Capture;

// The defined dynamic symbols of `file`, demangled with `demangle`.
std::set<std::string> Exported(const std::string& file, bool demangle) {
    std::set<std::string> names;
    std::istringstream in(Capture(std::string("nm -D --defined-only ") + (demangle ? "-C " : "") +
                                  "'" + file + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        // "address type name", the name possibly with spaces when demangled.
        const size_t first = line.find(' '), second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        names.insert(line.substr(second + 1));
    }
    return names;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

TEST(LibraryExports, KordUtExportsItsServicesAndTheBailOutType) {
    const std::set<std::string> expected = {"UTAESCBC",
                                            "UTBailOut",
                                            "UTFontProgramCodes",
                                            "UTGetGlobalOption",
                                            "UTMD5",
                                            "UTRC4",
                                            "UTSASLprep",
                                            "UTSHA256",
                                            "UTSHA384",
                                            "UTSHA512",
                                            "UTSetGlobalOption",
                                            "typeinfo for kord::BailOut",
                                            "typeinfo name for kord::BailOut"};
    EXPECT_EQ(Exported(KORD_UT_LIBRARY, true), expected);
}

TEST(LibraryExports, KordHostExportsItsCFunctionsAndTheKordNamesOnly) {
    const std::set<std::string> exported = Exported(KORD_HOST_LIBRARY, true);
    for (const char* name : {"KordOpenFile", "KordOpenMemory", "KordDecodeFailure", "KordClose",
                             "KordLoadFilter", "KordExtractText"})
        EXPECT_EQ(exported.count(name), 1u) << name;
    bool sink = false, driver = false;
    for (const std::string& name : exported) {
        const bool kord_name =
            StartsWith(name, "kord::") || StartsWith(name, "vtable for kord::") ||
            StartsWith(name, "typeinfo for kord::") || StartsWith(name, "typeinfo name for kord::");
        EXPECT_TRUE(StartsWith(name, "Kord") || kord_name) << "unexpected export " << name;
        // Past "kord::", a name of the interface starts with a capital.
        const size_t at = name.find("kord::");
        if (at != std::string::npos) {
            const char first = name[at + 6];
            EXPECT_TRUE(first >= 'A' && first <= 'Z') << "internal name exported: " << name;
        }
        sink |= StartsWith(name, "vtable for kord::Sink");
        driver |= StartsWith(name, "kord::DriveFile(");
    }
    EXPECT_TRUE(sink && driver) << "the C++ interface is exported";
    const std::string soname =
        Capture("readelf -d '" KORD_HOST_LIBRARY "' | sed -n 's/.*(SONAME).*\\[\\(.*\\)\\]/\\1/p'");
    EXPECT_EQ(soname, "libkord_host.so.0\n");
}

TEST(LibraryExports, PdfimportLoadsTheModuleInsteadOfLinkingTheFilter) {
    const std::set<std::string> defined =
        Exported(KORD_PDFIMPORT, false);  // what the program would offer the module
    EXPECT_EQ(defined.count("VwGetRtns"), 0u);
    const std::string symbols = Capture("nm '" KORD_PDFIMPORT "' 2>/dev/null");
    EXPECT_EQ(symbols.find(" T VwGetRtns\n"), std::string::npos);
    EXPECT_EQ(symbols.find(" T cmdTj\n"), std::string::npos);
    const std::string needed = Capture("readelf -d '" KORD_PDFIMPORT "'");
    EXPECT_NE(needed.find("[libkord_host.so.0]"), std::string::npos) << needed;
}

}  // namespace
