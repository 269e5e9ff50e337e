// Fonts of form XObjects by their own resources: a form's font wins over the
// page's font of the same resource name, nested forms look in their own
// fonts first and then in those of the forms around them, and after a form
// the page's font is in force again. Without the extension the page's font
// of that name is used everywhere, as designed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/common/vw_host.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

// Helvetica whose code 'A' shows `glyph`: every F1 below shows (A), and the
// letter that comes out tells which font the name was taken for.
std::string Showing(const char* glyph) {
    return std::string(
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << "
               "/Differences [65 /") +
           glyph + "] >> >>";
}

std::string Letters(const kord::DriveResult& r) {
    std::string out;
    for (long c : Chars(r))
        if (c > 32) out += static_cast<char>(c);
    return out;
}

TEST(FormFonts, AFormsOwnFontWinsAndNestedFormsLookOutwards) {
    const std::string show = "BT /F1 12 Tf 72 700 Td (A) Tj ET ";
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20, Showing("B"))
        .Object(21, Showing("C"))
        .Object(22, Showing("D"))
        .Object(23, Showing("E"))
        .Object(24, "<< /Type /Font /BaseFont /Helvetica >>")  // no Subtype: skipped
        // Fm1 has its own F1 and draws three forms: Fm2 with its own F1,
        // Fm3 without fonts of its own, Fm4 whose F1 is skipped while its
        // F2 is loaded after it; the last two find Fm1's F1.
        .Stream(30,
                "/Subtype /Form /Resources << /Font << /F1 21 0 R >> /XObject << /Fm2 31 0 R "
                "/Fm3 32 0 R /Fm4 33 0 R >> >>",
                show + "/Fm2 Do /Fm3 Do /Fm4 Do " + show)
        .Stream(31, "/Subtype /Form /Resources << /Font << /F1 22 0 R >> >>", show)
        .Stream(32, "/Subtype /Form", show)
        .Stream(33, "/Subtype /Form /Resources << /Font << /F1 24 0 R /F2 23 0 R >> >>", show)
        // Two page fonts whose names agree in the 15 characters kept: the
        // first is taken for both, as without the extension.
        .Font("LongResourceNameA", "20 0 R")
        .Font("LongResourceNameB", "23 0 R")
        .Page(show + "/Fm1 Do " + show + "BT /LongResourceNameB 12 Tf (A) Tj ET",
              "3 0 R /XObject << /Fm1 30 0 R >>");
    const std::string pdf = doc.Build();

    kord::DriveOptions own;
    own.extensions = VW_OPEN_EXT_FORM_FONTS;
    kord::DriveResult r = kord::DriveBytes(pdf, own);
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_EQ(Letters(r), "BCDCCCBB");

    kord::DriveResult designed = kord::DriveBytes(pdf, {});
    EXPECT_EQ(Letters(designed), "BBBBBBBB");
}

}  // namespace
