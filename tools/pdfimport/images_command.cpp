// pdfimport images: every image the filter announces, written once per
// document to DIR as the JPEG bytes stored in the file where a viewer shows
// them as the page does, else as PNG from the decoded samples read through
// the embedded-object stream; one JSON line per use of an image on standard
// output, naming the file of its first use. --list writes no files; with
// several files each writes into DIR/NAME/.
#include <cstdio>

#include "host/images/images.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/image_files.h"

namespace pdfimport {

namespace {

// Samples beyond this are not read or written: the image is listed without a
// file.
constexpr uint64_t kImageLimit = uint64_t{1} << 30;

std::string Line(const kord::AnnouncedImage& a, const kord::EmbeddedImage& e,
                 const std::string& file) {
    const ImageRecord& r = e.record;
    std::string s =
        "{\"page\": " + std::to_string(a.page) + ", \"index\": " + std::to_string(a.index);
    if (e.has_record) {
        s += ", \"width\": " + std::to_string(r.width) +
             ", \"height\": " + std::to_string(r.height) + ", \"colorspace\": \"" +
             kord::ImageColorSpaceName(r) + "\", \"bpc\": " + std::to_string(r.bits) +
             ", \"filter\": \"" + kord::ImageFilterName(r) + "\"";
    } else {
        s += ", \"width\": null, \"height\": null, \"colorspace\": null, \"bpc\": null, "
             "\"filter\": null";
    }
    s += ", \"file\": " + (file.empty() ? std::string("null") : kord::JsonQuoteUtf8(file)) + "}\n";
    return s;
}

void Extract(const std::string& file, const std::string& dir, const Args& a, FileOutput& o) {
    std::string why;
    if (!a.list && !MakeOutputDir(dir, &why)) {
        o.err = "pdfimport: " + dir + ": " + why + "\n";
        o.exit = kCannotOpen;
        return;
    }
    ImageFiles files(file, dir, kImageLimit, a.png_level);
    kord::ImageSink images([&](kord::Document& doc, const kord::AnnouncedImage& image) {
        kord::EmbeddedImage e;
        ImageFile written;
        if (a.list) {
            kord::ReadEmbeddedImage(doc.do_special(), doc.proc(), image.object_type, image.index, 0,
                                    &e);
        } else {
            written = files.Save(doc, image, &e);
            if (written.path.empty())
                o.err += "pdfimport: " + file + ": image " + std::to_string(image.index) + ": " +
                         written.why + "\n";
            if (written.write_failed) o.exit = kCannotOpen;
        }
        o.Print(Line(image, e, written.path));
    });
    kord::DriveResult r = kord::DriveFile(file, a.drive, images);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
}

}  // namespace

int RunImagesCommand(const Args& a) {
    if (a.operands.empty() || (!a.list && a.output.empty())) {
        Usage();
        return kCannotOpen;
    }
    std::string why;
    if (!a.list && !MakeOutputDir(a.output, &why)) return Fail(a.output, why, kCannotOpen);
    const std::vector<std::string> dirs =
        a.list ? std::vector<std::string>(a.operands.size()) : OutputDirs(a.output, a.operands);
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f, size_t i, FileOutput& o) {
        Extract(f, dirs[i], a, o);
    });
}

}  // namespace pdfimport
