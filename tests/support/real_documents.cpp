#include "tests/support/real_documents.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace kord::test {

namespace {

namespace fs = std::filesystem;

// The documentation PDFs that the packages of scripts/packages.txt install
// under /usr/share/doc, as `dpkg -L` names them (a link to a file already
// listed is left out). Every one opens without repair.
constexpr RealDocument kList[] = {
    {"asymptote-doc", "/usr/share/doc/asymptote/CAD.pdf", kObjectStreams},
    {"asymptote-doc", "/usr/share/doc/asymptote/TeXShopAndAsymptote.pdf", kObjectStreams},
    {"asymptote-doc", "/usr/share/doc/asymptote/asy-latex.pdf", kObjectStreams},
    {"asymptote-doc", "/usr/share/doc/asymptote/asyRefCard.pdf", kObjectStreams},
    {"asymptote-doc", "/usr/share/doc/asymptote/asymptote.pdf", kObjectStreams},
    {"asymptote-doc", "/usr/share/doc/asymptote/examples/pixel.pdf", 0},
    {"bzip2-doc", "/usr/share/doc/bzip2/manual.pdf.gz", kObjectStreams | kSample},
    {"fontconfig", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", kObjectStreams | kSample},
    {"fonts-lmodern", "/usr/share/doc/fonts-lmodern/lm-info.pdf", 0},
    {"glpk-doc", "/usr/share/doc/glpk-doc/cnfsat.pdf", kObjectStreams},
    {"glpk-doc", "/usr/share/doc/glpk-doc/glpk.pdf", kObjectStreams},
    {"glpk-doc", "/usr/share/doc/glpk-doc/gmpl.pdf", kObjectStreams},
    {"glpk-doc", "/usr/share/doc/glpk-doc/gmpl_es.pdf", kObjectStreams},
    {"glpk-doc", "/usr/share/doc/glpk-doc/gmpl_pt-BR.pdf", kObjectStreams},
    {"glpk-doc", "/usr/share/doc/glpk-doc/graphs.pdf", kObjectStreams},
    {"gnuplot-doc", "/usr/share/doc/gnuplot/gnuplot.pdf", kObjectStreams},
    {"groff", "/usr/share/doc/groff-base/examples/mom/letter.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/mom-pdf.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/mon_premier_doc.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/penguin.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/sample_docs.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/slide-demo.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/examples/mom/typesetting.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/pdf/automake.pdf.gz", 0},
    {"groff", "/usr/share/doc/groff-base/pdf/pdfmark.pdf.gz", 0},
    {"libtasn1-doc", "/usr/share/doc/libtasn1-doc/libtasn1.pdf", kObjectStreams | kSample},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.ca.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.ca.letter.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.de.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.de.letter.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.en.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.en.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.es.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.es.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.fr.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.fr.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.it.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.it.letter.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.pl.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.pl.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.pt_BR.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.pt_BR.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.ro.a4.pdf",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.landscape.ro.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.ca.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.ca.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.de.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.de.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.en.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.en.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.es.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.es.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.fr.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.fr.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.it.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.it.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.pl.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.pl.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.pt_BR.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.pt_BR.letter.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.ro.a4.pdf.gz",
     kObjectStreams},
    {"live-manual-pdf", "/usr/share/doc/live-manual/pdf/live-manual.portrait.ro.letter.pdf.gz",
     kObjectStreams},
    {"nettle-dev", "/usr/share/doc/nettle-dev/nettle.pdf.gz", kObjectStreams | kSample},
    {"octave-doc", "/usr/share/doc/octave/liboctave.pdf", kObjectStreams},
    {"octave-doc", "/usr/share/doc/octave/octave.pdf", kObjectStreams},
    {"octave-doc", "/usr/share/doc/octave/refcard-a4.pdf", kObjectStreams},
    {"octave-doc", "/usr/share/doc/octave/refcard-legal.pdf", kObjectStreams},
    {"octave-doc", "/usr/share/doc/octave/refcard-letter.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-FAQ.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-admin.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-data.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-exts.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-intro.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-ints.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-lang.pdf", kObjectStreams},
    {"r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/refman.pdf", kObjectStreams},
    {"shared-mime-info", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
     kObjectStreams | kSample},
    {"texlive-base", "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/bibtex/base/btxhak.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfm/dvipdfm.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfm/something.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfm/transistor.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx-special.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/tug2003-slides.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/tug2005.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/dvips/dvips.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/etex/base/etex_man.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/amsfndoc.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/amsfonts.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/amssymb.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/cmmib57.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/eufrak.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/euscript.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/fonts/modes/modes.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/generic/enctex/encdoc-e.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/generic/enctex/encdoc.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/generic/hyph-utf8/hyph-utf8.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/generic/hyph-utf8/hyphenation-distribution.pdf",
     kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/generic/iftex/iftex.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/kpathsea/kpathsea.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/latex/ifplatform/ifplatform.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/latex/mflogo/mflogo.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/luatex/base/graphics/luaharfbuzz.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/luatex/base/luatex.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/luatex/hyph-utf8/luatex-hyphen.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/pdftex/samplepdftex/pic.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/pdftex/samplepdftex/samplepdf.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/pdftex/samplepdftex/tmp.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/pdftex/tests/06-pkmap/prepatch.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/support/makeindex/ind.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/support/makeindex/makeindex.pdf", 0},
    {"texlive-base", "/usr/share/doc/texlive-doc/support/texdoc/texdoc.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/texlive/texlive-en/texlive-en.pdf",
     kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/texlive/tlbuild/tlbuild.pdf", kObjectStreams},
    {"texlive-base", "/usr/share/doc/texlive-doc/web2c/web2c.pdf", kObjectStreams},
    {"valgrind", "/usr/share/doc/valgrind/valgrind_manual.pdf.gz", kSample},
    {"zlib1g-dev", "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", kSample},
};

}  // namespace

std::span<const RealDocument> RealDocuments() {
    return kList;
}

std::vector<const RealDocument*> RealDocumentsWith(unsigned traits) {
    std::vector<const RealDocument*> out;
    for (const RealDocument& doc : kList)
        if ((doc.traits & traits) == traits) out.push_back(&doc);
    return out;
}

const RealDocument& RealDocumentAt(std::string_view path) {
    for (const RealDocument& doc : kList)
        if (path == doc.path) return doc;
    throw std::out_of_range(std::string(path) + " is not in tests/support/real_documents.cpp");
}

std::string MissingRealDocuments(const std::vector<const RealDocument*>& docs) {
    std::string files, packages;
    for (const RealDocument* doc : docs) {
        std::error_code ec;
        if (fs::is_regular_file(doc->path, ec)) continue;
        files += std::string(files.empty() ? "" : ", ") + doc->path;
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
    gzFile in = gzopen(doc.path, "rb");
    if (in == nullptr) return {};
    char buf[1 << 16];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    const bool complete = n == 0;
    gzclose(in);
    if (!complete || bytes.rfind("%PDF", 0) != 0) return {};
    std::ofstream file(out, std::ios::binary);
    file << bytes;
    return file.good() ? out : fs::path();
}

}  // namespace kord::test
