// Resource lookups: a name costs the same however many resources the page
// or form has, and however many pages share them.
#include <gtest/gtest.h>

#include <string>

#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;

constexpr const char* kImage =
    "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8";

std::string Name(int i) {
    return "/I" + std::to_string(i);
}

// Heap bytes handed out while reading the whole document.
uint64_t HandedOut(const std::string& pdf, int* images = nullptr) {
    uint64_t bytes = 0;
    kord::DriveOptions options;
    options.no_images = true;
    options.between_calls = [&](kord::Document& doc) {
        PdfProc* proc = doc.proc();
        bytes = proc->res.heap.handed_out;
        if (images) *images = static_cast<int>(proc->res.images.count);
    };
    kord::DriveResult r = kord::DriveBytes(pdf, options);
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(r.fatal_count, 0);
    return bytes;
}

// One page drawing n images, each its own XObject resource; `in_form` puts
// them in a form's resources instead of the page's.
std::string ImagesOnOnePage(int n, bool in_form) {
    PdfWriter w;
    std::string names, content;
    for (int i = 0; i < n; ++i) {
        names += Name(i) + " " + std::to_string(100 + i) + " 0 R ";
        content += "q 1 0 0 1 " + std::to_string(i % 500) + " 0 cm " + Name(i) + " Do Q\n";
        w.Stream(100 + i, kImage, "\x80");
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    if (in_form) {
        w.Object(3,
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Resources << /XObject << /Fm 5 0 R >> >> >>");
        w.Stream(4, "", "/Fm Do");
        w.Stream(5,
                 "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << " +
                     names + ">> >>",
                 content);
    } else {
        w.Object(3,
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                 "/Resources << /XObject << " +
                     names + ">> >> >>");
        w.Stream(4, "", content);
    }
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// n pages sharing one Resources dictionary of n images; page i draws image i.
std::string PagesSharingResources(int n) {
    PdfWriter w;
    std::string kids, names;
    for (int i = 0; i < n; ++i) {
        const int page = 1000 + 3 * i;
        kids += std::to_string(page) + " 0 R ";
        names += Name(i) + " " + std::to_string(page + 2) + " 0 R ";
        w.Object(page, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents " +
                           std::to_string(page + 1) + " 0 R >>");
        w.Stream(page + 1, "", "q 10 0 0 10 0 0 cm " + Name(i) + " Do Q");
        w.Stream(page + 2, kImage, "\x80");
    }
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) +
                    " /MediaBox [0 0 612 792] >>");
    w.Object(5, "<< /XObject << " + names + ">> >>");
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// Copying the resources for each Do (as a plain lookup would) costs their
// size: ten times the images would take a hundred times the bytes.
TEST(Resources, EachNameCostsTheSameWhateverTheirNumber) {
    const struct {
        const char* what;
        std::string (*make)(int);
    } cases[] = {
        {"images of one page", [](int n) { return ImagesOnOnePage(n, false); }},
        {"images of a form", [](int n) { return ImagesOnOnePage(n, true); }},
        {"pages sharing resources", PagesSharingResources},
    };
    for (const auto& c : cases) {
        int small_images = 0, large_images = 0;
        const double small = static_cast<double>(HandedOut(c.make(200), &small_images)) / 200;
        const double large = static_cast<double>(HandedOut(c.make(2000), &large_images)) / 2000;
        EXPECT_EQ(small_images, 200) << c.what;
        EXPECT_EQ(large_images, 2000) << c.what;
        EXPECT_LT(large, 1.5 * small)
            << c.what << ": " << small << " and " << large << " bytes per image";
    }
}

}  // namespace
