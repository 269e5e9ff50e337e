// pdfimport images: every image the filter announces, written to DIR as the
// JPEG bytes stored in the file when the filter delivers them directly, else
// as PNG from the decoded samples read through the embedded-object stream;
// one JSON line per image on standard output. --list writes no files; with
// several files each writes into DIR/NAME/.
#include <cstdio>

#include "host/images/images.h"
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

FileOutput Extract(const std::string& file, const std::string& dir, const Args& a) {
    FileOutput o;
    std::string why;
    if (!a.list && !MakeOutputDir(dir, &why)) {
        o.err = "pdfimport: " + dir + ": " + why + "\n";
        o.exit = kCannotOpen;
        return o;
    }
    kord::ImageWatcher watcher;
    kord::DriveOptions options = a.drive;
    options.no_images = true;
    auto install = options.on_install;
    options.on_install = [&](kord::Recorder& rec) {
        if (install) install(rec);
        watcher.Attach(rec);
    };
    options.on_images = [&](PdfProc* proc, VwDoSpecialFn do_special) {
        for (const kord::AnnouncedImage& image : watcher.Take()) {
            kord::EmbeddedImage e;
            const bool want_samples = !a.list && !image.direct;
            kord::ReadEmbeddedImage(do_special, proc, image.object_type, image.index,
                                    want_samples ? kImageLimit : 0, &e);
            ImageFile written;
            if (!a.list) {
                written = SaveImage(file, dir, image, e);
                if (written.path.empty())
                    o.err += "pdfimport: " + file + ": image " + std::to_string(image.index) +
                             ": " + written.why + "\n";
                if (written.write_failed) o.exit = kCannotOpen;
            }
            o.out += Line(image, e, written.path);
        }
    };
    kord::DriveResult r = kord::DriveFile(file, options);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
    return o;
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
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t i) { return Extract(f, dirs[i], a); });
}

}  // namespace pdfimport
