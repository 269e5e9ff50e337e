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

FileOutput Svg(const std::string& file, const std::string& dir, const Args& a) {
    FileOutput o;
    std::string why;
    if (!MakeOutputDir(dir, &why)) {
        o.err = "pdfimport: " + dir + ": " + why + "\n";
        o.exit = kCannotOpen;
        return o;
    }
    kord::SvgBuilder builder;
    kord::ImageWatcher watcher;
    kord::DriveOptions options = a.drive;
    options.no_images = true;
    options.on_install = [&](kord::Recorder& recorder) {
        recorder.on_line = [&](int32_t id, const std::string& line) { builder.OnCall(id, line); };
        watcher.Attach(recorder);
    };
    options.on_images = [&](PdfProc* proc, VwDoSpecialFn do_special) {
        for (const kord::AnnouncedImage& image : watcher.Take())
            if (image.page >= a.drive.first_page && image.page <= a.drive.last_page &&
                !WriteImage(file, dir, image, proc, do_special, &o.err))
                o.exit = kCannotOpen;
    };
    kord::DriveResult r = kord::DriveFile(file, options);
    std::vector<std::string> pages = builder.TakePages();
    // Pages outside --pages are started but not read: they are not written.
    for (size_t i = 0; i < pages.size(); ++i) {
        int page = static_cast<int>(i) + 1;
        if (page < a.drive.first_page || page > a.drive.last_page) continue;
        std::string path = dir + "/p" + std::to_string(page) + ".svg";
        if (!WriteOutputFile(path, pages[i].data(), pages[i].size(), &why)) {
            o.err += "pdfimport: " + file + ": " + why + "\n";
            o.exit = kCannotOpen;
            break;
        }
        o.out += path + "\n";
    }
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
    return o;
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
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t i) { return Svg(f, dirs[i], a); });
}

}  // namespace pdfimport
