// Writes the documents the C interface's tests read into the directory it is
// given: text on three pages with two fonts and properties, images (samples
// and JPEG bytes), eight small documents for the threads, one of 70 000 pages, and encrypted
// copies made by qpdf when it is installed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/commands.h"
#include "tests/support/many_pages.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;

bool Save(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::string Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pages of Helvetica text (page 2 also in Times), "NAME page N" and a line
// more, with a Title and an Author.
std::string TextDocument(const std::string& name, int pages) {
    PdfWriter w = PdfWriter::SimpleDocument(pages, "",
                                            "/Resources << /Font << /F1 100 0 R /F2 101 0 R >> >>");
    w.Object(100,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    w.Object(101, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    w.Object(102, "<< /Title (" + name + ") /Author (Kord) >>");
    for (int p = 1; p <= pages; ++p) {
        std::string content = "BT /F1 12 Tf 72 700 Td (" + name + " page " + std::to_string(p) +
                              ") Tj 0 -20 Td (second line \\351t\\351) Tj ET\n";
        if (p == 2) content += "BT /F2 10 Tf 72 600 Td (in Times) Tj ET\n";
        w.Stream(2 + 2 * p, "", content);
    }
    w.Trailer("/Root 1 0 R /Info 102 0 R");
    return w.Build();
}

// Page 1 draws a 4 x 3 gray image, page 2 the JPEG `jpeg` of 16 x 8 RGB
// pixels.
std::string ImageDocument(const std::string& jpeg) {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [10 0 R 20 0 R] /Count 2 >>");
    // Page `page` and its content draw the image `dict` `data` in `cm`.
    auto image_page = [&](uint32_t page, const std::string& cm, const std::string& dict,
                          const std::string& data) {
        w.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                           std::to_string(page + 1) + " 0 R /Resources << /XObject << /Im " +
                           std::to_string(page + 2) + " 0 R >> >> >>");
        w.Stream(page + 1, "", "q " + cm + " cm /Im Do Q");
        w.Stream(page + 2, "/Type /XObject /Subtype /Image /BitsPerComponent 8 " + dict, data);
    };
    std::string gray;
    for (int i = 0; i < 12; ++i) gray += static_cast<char>(i * 20);
    image_page(10, "100 0 0 75 10 10", "/Width 4 /Height 3 /ColorSpace /DeviceGray", gray);
    image_page(20, "160 0 0 80 10 10",
               "/Width 16 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg);
    w.Trailer("/Root 1 0 R");
    return w.Build();
}

// A 16 x 8 JPEG rendered by pdftoppm from a page of text; empty without it.
std::string MakeJpeg(const std::string& dir) {
    if (!kord::test::HaveTool("pdftoppm")) return "";
    const std::string pdf = dir + "/jpeg-source.pdf";
    if (!Save(pdf, TextDocument("JPEG", 1))) return "";
    const std::string out = dir + "/jpeg-source";
    if (!kord::test::RunQuiet("pdftoppm -jpeg -singlefile -scale-to-x 16 -scale-to-y 8 '" + pdf +
                              "' '" + out + "'"))
        return "";
    std::remove(pdf.c_str());
    std::string jpeg = Load(out + ".jpg");
    std::remove((out + ".jpg").c_str());
    return jpeg;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = Save(dir + "/text.pdf", TextDocument("Fixture", 3));
    ok = ok && Save(dir + "/many-pages.pdf", kord::test::ManyPagesDocument(70000));
    // Without pdftoppm there is no JPEG, and no image document.
    const std::string jpeg = MakeJpeg(dir);
    std::remove((dir + "/images.pdf").c_str());
    if (!jpeg.empty()) ok = ok && Save(dir + "/images.pdf", ImageDocument(jpeg));
    for (int i = 0; i < 8; ++i)
        ok = ok && Save(dir + "/doc" + std::to_string(i) + ".pdf",
                        TextDocument("Document " + std::to_string(i), 1 + i % 4));
    // Encrypted copies of text.pdf: AES-256 (R6) and RC4 128 (R3) with user
    // password "usr" and owner password "own", and R6 with a user password
    // of 127 bytes (the longest R6 takes).
    for (const char* name : {"r6.pdf", "r3.pdf", "r6-long.pdf"})
        std::remove((dir + "/" + name).c_str());
    if (kord::test::HaveTool("qpdf")) {
        const std::string src = dir + "/text.pdf";
        const std::string long_password(127, 'p');
        ok = ok &&
             !kord::test::QpdfRewrite(src, dir + "/r6.pdf", "--encrypt usr own 256 --").empty() &&
             !kord::test::QpdfRewrite(src, dir + "/r3.pdf",
                                      "--allow-weak-crypto --encrypt usr own 128 --use-aes=n --")
                  .empty() &&
             !kord::test::QpdfRewrite(src, dir + "/r6-long.pdf",
                                      "--encrypt " + long_password + " own 256 --")
                  .empty();
    }
    if (!ok) std::fprintf(stderr, "make_fixtures: cannot write the documents into %s\n", argv[1]);
    return ok ? 0 : 1;
}
