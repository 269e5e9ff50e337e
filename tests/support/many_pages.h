// A document of more pages than a 16-bit section number reaches: every page
// shows "p" through one shared content stream, but page 65536 (the first
// past 65535) shows "wide" and the last "last".
#ifndef TESTS_SUPPORT_MANY_PAGES_H
#define TESTS_SUPPORT_MANY_PAGES_H

#include <string>

#include "tests/support/pdf_writer.h"

namespace kord::test {

inline std::string ManyPagesDocument(int pages) {
    PdfWriter w;
    std::string kids;
    kids.reserve(static_cast<size_t>(pages) * 9);
    for (int i = 0; i < pages; ++i) {
        const char* contents = i + 1 == pages ? "5" : i == 65535 ? "6" : "4";
        kids += std::to_string(10 + i) + " 0 R ";
        w.Object(10 + i,
                 std::string("<< /Type /Page /Parent 2 0 R /Contents ") + contents + " 0 R >>");
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids +
                    "] /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>");
    w.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    w.Stream(4, "", "BT /F1 12 Tf 72 700 Td (p) Tj ET");
    w.Stream(5, "", "BT /F1 12 Tf 72 700 Td (last) Tj ET");
    w.Stream(6, "", "BT /F1 12 Tf 72 700 Td (wide) Tj ET");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

}  // namespace kord::test

#endif
