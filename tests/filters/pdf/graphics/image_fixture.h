// Helpers for the image and form tests: a one-page document with XObjects
// and content, driven through the entry points, with the image records the
// filter built and the trace lines it printed.
#ifndef TESTS_FILTERS_PDF_GRAPHICS_IMAGE_FIXTURE_H
#define TESTS_FILTERS_PDF_GRAPHICS_IMAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/vw_records.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace image_test {

using kord::test::PdfWriter;

// A document whose page has XObject resources `xobjects` ("/Im1 5 0 R ...")
// and the given content; extra objects start at 5.
struct Doc {
    PdfWriter w;
    explicit Doc(const std::string& content, const std::string& xobjects = "",
                 const std::string& page_extra = "") {
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        w.Object(3,
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Resources << /XObject << " +
                     xobjects + " >> >> " + page_extra + " >>");
        w.Stream(4, "", content);
        w.Trailer("/Root 1 0 R");
    }
    Doc& Stream(uint32_t n, const std::string& dict, const std::string& data) {
        w.Stream(n, dict, data);
        return *this;
    }
    Doc& Object(uint32_t n, const std::string& body) {
        w.Object(n, body);
        return *this;
    }
};

struct Driven {
    kord::DriveResult result;
    std::vector<ImageRecord> records;  // the image list after each read call
};

inline kord::DriveOptions NoImages() {
    kord::DriveOptions o;
    o.no_images = true;
    return o;
}

inline kord::DriveOptions TextOnly() {
    kord::DriveOptions o;
    o.text_only = true;
    return o;
}

inline Driven Drive(const std::string& pdf, kord::DriveOptions options = {}) {
    Driven run;
    auto user = options.between_calls;
    options.between_calls = [&](kord::Document& doc) {
        const List& l = doc.proc()->res.images;
        run.records.assign(static_cast<const ImageRecord*>(l.block),
                           static_cast<const ImageRecord*>(l.block) + l.count);
        if (user) user(doc);
    };
    run.result = kord::DriveBytes(pdf, options);
    return run;
}

inline std::vector<std::string> Lines(const Driven& r, const std::string& needle) {
    std::vector<std::string> out;
    for (const std::string& l : r.result.lines)
        if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
}

// The tagged data description lines of every announced image.
inline std::vector<std::string> Descriptions(const Driven& r) {
    return Lines(r, "\"group\": 193");
}

inline std::string Frame(int x, int y, int w, int h) {
    return "\"words\": [1, 2, " + std::to_string(x) + ", " + std::to_string(y) + ", 0, 612, 792, " +
           "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, " + std::to_string(w) + ", " + std::to_string(h);
}

}  // namespace image_test

#endif  // TESTS_FILTERS_PDF_GRAPHICS_IMAGE_FIXTURE_H
