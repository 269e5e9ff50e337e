// Annotation appearances and form fonts on documents the producers that make
// them write at test time (a hyperref form filled by pdftk, or through qpdf's
// appearance generation; a LibreOffice form; free-text and stamp annotations
// added by mutool), and on shipped documents: pdfimport text against
// pdftotext, with and without the extensions.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/pdfimport_run.h"
#include "tests/support/real_documents.h"

namespace {

using kord::test::Capture;
using kord::test::HaveTool;
using kord::test::RunQuiet;
using Output = kord::test::PdfImportOutput;

std::vector<std::string> SortedWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

constexpr const char* kFormTex = R"(\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
\begin{Form}
Please fill in this application form.

\TextField[name=fullname,width=8cm]{Full name:}

\TextField[name=city,width=8cm]{City:}
\end{Form}
\end{document}
)";

constexpr const char* kFormData = R"(%FDF-1.2
1 0 obj
<< /FDF << /Fields [ << /T (fullname) /V (Margaret Hamilton) >> << /T (city) /V (Paoli Indiana) >> ] >> >>
endobj
trailer
<< /Root 1 0 R >>
%%EOF
)";

// An HTML form that LibreOffice Writer turns into form fields with values.
constexpr const char* kFormHtml = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<p>Tax return summary for the year.</p>
<form><p>Taxpayer name: <input type="text" name="taxpayer" value="Grace Hopper" size="30"></p>
<p>Postal code: <input type="text" name="postcode" value="10027" size="10"></p></form>
</body></html>
)";

class AnnotationFiles : public kord::test::PdfImportTest {
  protected:
    AnnotationFiles() : PdfImportTest("text ") {}

    // The hyperref form, made by pdflatex in the test's dir; "" without it.
    std::string MakeForm() {
        Write("form.tex", kFormTex);
        if (!RunQuiet("cd '" + dir_ + "' && pdflatex -interaction=batchmode form.tex")) return "";
        return dir_ + "/form.pdf";
    }
    // The file rewritten with classic cross-reference tables.
    std::string Classic(const std::string& path) {
        std::string out = path + ".classic.pdf";
        return RunQuiet("qpdf --object-streams=disable '" + path + "' '" + out + "'") ? out : "";
    }
    std::string PdfToText(const std::string& path) {
        return Capture("pdftotext -enc UTF-8 '" + path + "' -");
    }
    // The document's text with the extensions, and checks that the words are
    // pdftotext's and that `wanted` comes and goes with the annotation bit.
    void Compare(const std::string& path, const std::vector<std::string>& wanted) {
        Output with = Run(path);
        Output without = Run("--no-annotations " + path);
        Output strict = Run("--strict " + path);
        EXPECT_EQ(with.exit, 0) << with.err;
        EXPECT_EQ(SortedWords(with.out), SortedWords(PdfToText(path))) << with.out;
        for (const std::string& w : wanted) {
            EXPECT_NE(with.out.find(w), std::string::npos) << w << " in\n" << with.out;
            EXPECT_EQ(without.out.find(w), std::string::npos) << w << " in\n" << without.out;
            EXPECT_EQ(strict.out.find(w), std::string::npos) << w << " in\n" << strict.out;
        }
    }
};

TEST_F(AnnotationFiles, FormFilledByPdftkOrWithQpdfAppearances) {
    KORD_REQUIRE_OR_SKIP(
        HaveTool("pdflatex") && HaveTool("pdftk") && HaveTool("qpdf") && HaveTool("pdftotext"),
        "pdflatex, pdftk (pdftk-java), qpdf and pdftotext are needed");
    std::string form = MakeForm();
    ASSERT_FALSE(form.empty()) << "pdflatex failed";
    Write("data.fdf", kFormData);
    const std::string filled = dir_ + "/filled.pdf", flagged = dir_ + "/flagged.pdf",
                      generated = dir_ + "/generated.pdf";
    ASSERT_TRUE(
        RunQuiet("pdftk '" + form + "' fill_form '" + dir_ + "/data.fdf' output '" + filled + "'"));
    // Values with NeedAppearances set, their appearances made by qpdf.
    ASSERT_TRUE(RunQuiet("pdftk '" + form + "' fill_form '" + dir_ + "/data.fdf' output '" +
                         flagged + "' need_appearances"));
    ASSERT_TRUE(RunQuiet("qpdf --generate-appearances '" + flagged + "' '" + generated + "'"));
    const std::vector<std::string> values = {"Margaret Hamilton", "Paoli Indiana"};
    for (const std::string& made : {filled, generated}) {
        SCOPED_TRACE(made);
        std::string classic = Classic(made);
        ASSERT_FALSE(classic.empty());
        Compare(classic, values);
    }
}

TEST_F(AnnotationFiles, LibreOfficeFormWithQpdfAppearances) {
    KORD_REQUIRE_OR_SKIP(HaveTool("soffice") && HaveTool("qpdf") && HaveTool("pdftotext"),
                         "soffice (libreoffice-writer), qpdf and pdftotext are needed");
    Write("taxform.html", kFormHtml);
    ASSERT_TRUE(RunQuiet("cd '" + dir_ + "' && soffice -env:UserInstallation=file://" + dir_ +
                         "/profile --headless '--infilter=HTML (StarWriter)' --convert-to pdf "
                         "taxform.html"));
    // Writer leaves the fields' appearance streams empty and asks viewers to
    // make them (NeedAppearances); qpdf makes them from the field values.
    const std::string generated = dir_ + "/generated.pdf";
    ASSERT_TRUE(
        RunQuiet("qpdf --generate-appearances '" + dir_ + "/taxform.pdf' '" + generated + "'"));
    std::string classic = Classic(generated);
    ASSERT_FALSE(classic.empty());
    Compare(classic, {"Grace Hopper", "10027"});
}

TEST_F(AnnotationFiles, FreeTextAndStampAddedByMutool) {
    KORD_REQUIRE_OR_SKIP(
        HaveTool("pdflatex") && HaveTool("mutool") && HaveTool("qpdf") && HaveTool("pdftotext"),
        "pdflatex, mutool (mupdf-tools), qpdf and pdftotext are needed");
    std::string form = MakeForm();
    ASSERT_FALSE(form.empty()) << "pdflatex failed";
    // The script the text corpus uses: a free-text note and a stamp.
    const std::string script = std::string(KORD_SOURCE_DIR) + "/tests/text_corpus/annotate.js";
    const std::string annotated = dir_ + "/annotated.pdf";
    ASSERT_TRUE(RunQuiet("mutool run '" + script + "' '" + form + "' '" + annotated + "'"));
    std::string classic = Classic(annotated);
    ASSERT_FALSE(classic.empty());
    Compare(classic, {"Reviewed by the committee", "APPROVED"});
}

TEST_F(AnnotationFiles, ShippedDocuments) {
    KORD_REQUIRE_OR_SKIP(HaveTool("pdftotext"), "pdftotext (poppler-utils) is needed");
    // A stamp whose appearance is typeset text: pdftotext shows it as often
    // as the page content quotes it, plus once for the stamp.
    const std::string stamp = kord::test::RealDocumentAt(kord::test::kStampDocument).path;
    KORD_REQUIRE_OR_SKIP(!kord::test::ReadFile(stamp).empty(), stamp + " (texlive-base)");
    const std::string quoted = "My Own Stamp";
    Output with = Run(stamp), without = Run("--no-annotations " + stamp);
    EXPECT_EQ(Count(with.out, quoted), Count(PdfToText(stamp), quoted));
    EXPECT_EQ(Count(with.out, quoted), Count(without.out, quoted) + 1);

    // Pages inserted as forms whose fonts share the page's resource names:
    // read through the page's fonts, their text was all U+FFFD.
    const std::string pages = kord::test::RealDocumentAt(kord::test::kFormFontsDocument).path;
    KORD_REQUIRE_OR_SKIP(!kord::test::ReadFile(pages).empty(), pages + " (texlive-luatex)");
    const std::string replacement = "\xEF\xBF\xBD";
    Output own = Run(pages), designed = Run("--strict " + pages);
    EXPECT_GT(Count(designed.out, replacement), 1000u);
    EXPECT_EQ(Count(own.out, replacement), 0u);
    const std::string reference = PdfToText(pages);
    for (const char* phrase : {"As any dedicated reader can clearly see", "Human reason depends"})
        EXPECT_NE(own.out.find(phrase), std::string::npos) << phrase;
    EXPECT_NE(reference.find("Human reason depends"), std::string::npos);
}

}  // namespace
