// Documentation PDFs that Debian packages ship (the packages are in
// scripts/packages.txt), used by the tests on real files. Producers: MiKTeX
// pdfTeX, pdfTeX (several versions), Apache FOP, GNU Texinfo via pdfTeX.
#ifndef TESTS_SUPPORT_REAL_DOCUMENTS_H
#define TESTS_SUPPORT_REAL_DOCUMENTS_H

namespace kord::test {

inline constexpr const char* kRealDocuments[] = {
    "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz",
    "/usr/share/doc/nettle-dev/nettle.pdf.gz",
    "/usr/share/doc/bzip2/manual.pdf.gz",
    "/usr/share/doc/valgrind/valgrind_manual.pdf.gz",
    "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz",
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
    "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
};

// A stamp annotation whose appearance is typeset text (dvipdfmx's manual,
// texlive-base).
inline constexpr const char* kStampDocument = "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf";
// Pages of other documents inserted as form XObjects whose fonts have the
// resource names of the page's (newpax's example, LuaTeX, texlive-luatex).
inline constexpr const char* kFormFontsDocument =
    "/usr/share/doc/texlive-doc/latex/newpax/doc-use-newpax.pdf";

}  // namespace kord::test

#endif
