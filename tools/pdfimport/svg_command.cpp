// pdfimport svg: one SVG per page, DIR/p{page}.svg, drawn from the calls the
// filter made; with several files each writes into DIR/NAME/.
#include <cstdio>

#include "host/images/images.h"
#include "host/svg/svg_builder.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/image_files.h"

namespace pdfimport {

namespace {

// Images whose samples need more are linked but not written.
constexpr uint64_t kImageLimit = uint64_t{1} << 28;

// Writes an announced image beside the SVGs under the name its frame links;
// false when the file itself could not be written.
bool WriteImage(const std::string& pdf, const std::string& dir, const kord::AnnouncedImage& a,
                PdfProc* proc, VwDoSpecialFn do_special, std::string* err) {
    kord::EmbeddedImage e;
    if (!a.direct)
        kord::ReadEmbeddedImage(do_special, proc, a.object_type, a.index, kImageLimit, &e);
    ImageFile f = SaveImage(pdf, dir, a, e);
    if (f.path.empty())
        *err += "pdfimport: " + pdf + ": image " + std::to_string(a.index) + ": " + f.why + "\n";
    return !f.write_failed;
}

void Svg(const std::string& file, const std::string& dir, const Args& a, FileOutput& o) {
    std::string why;
    if (!MakeOutputDir(dir, &why)) {
        o.err = "pdfimport: " + dir + ": " + why + "\n";
        o.exit = kCannotOpen;
        return;
    }
    const int first = a.drive.first_page, last = a.drive.last_page;
    bool write_failed = false;
    // Pages outside --pages are started but not read: they are not written.
    kord::SvgBuilder builder([&](int page, std::string&& svg) {
        if (page < first || page > last || write_failed) return;
        std::string path = dir + "/p" + std::to_string(page) + ".svg";
        std::string why;
        if (!WriteOutputFile(path, svg.data(), svg.size(), &why)) {
            o.err += "pdfimport: " + file + ": " + why + "\n";
            o.exit = kCannotOpen;
            write_failed = true;
            return;
        }
        o.Print(path + "\n");
    });
    builder.SetExtensions(a.drive.extensions);
    kord::ImageSink images([&](kord::Document& doc, const kord::AnnouncedImage& image) {
        if (image.page >= first && image.page <= last &&
            !WriteImage(file, dir, image, doc.proc(), doc.do_special(), &o.err))
            o.exit = kCannotOpen;
    });
    kord::TeeSink sinks({&builder, &images});
    kord::DriveResult r = kord::DriveFile(file, a.drive, sinks);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
}

}  // namespace

int RunSvgCommand(const Args& a) {
    if (a.operands.empty() || a.output.empty()) {
        Usage();
        return kCannotOpen;
    }
    std::string why;
    if (!MakeOutputDir(a.output, &why)) return Fail(a.output, why, kCannotOpen);
    const std::vector<std::string> dirs = OutputDirs(a.output, a.operands);
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f, size_t i, FileOutput& o) {
        Svg(f, dirs[i], a, o);
    });
}

}  // namespace pdfimport
