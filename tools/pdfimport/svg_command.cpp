// pdfimport svg: one SVG per page, DIR/p{page}.svg, drawn from the calls the
// filter made.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/images/images.h"
#include "host/svg/svg_builder.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

// Images whose samples need more are linked but not written.
constexpr uint64_t kImageLimit = uint64_t{1} << 28;

// Writes an announced image beside the SVGs under the name its frame links.
void WriteImage(const std::string& pdf, const std::string& dir, const kord::AnnouncedImage& a,
                PdfProc* proc, VwDoSpecialFn do_special, std::string* err) {
    std::string path = dir + "/" + kord::SvgBuilder::ImageName(a.page, a.index, a.direct);
    std::string why;
    if (a.direct) {
        std::vector<uint8_t> bytes;
        FILE* f = nullptr;
        if (kord::ReadDirectJpeg(pdf, a, &bytes, &why) && (f = std::fopen(path.c_str(), "wb"))) {
            bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            if (std::fclose(f) != 0 || !ok) why = "cannot write " + path;
        } else if (why.empty()) {
            why = "cannot write " + path;
        }
    } else {
        kord::EmbeddedImage e;
        kord::ReadEmbeddedImage(do_special, proc, a.object_type, a.index, kImageLimit, &e);
        if (e.status != 0)
            why = "image could not be read";
        else
            kord::WriteImagePng(path, e, &why);
    }
    if (!why.empty())
        *err += "pdfimport: " + pdf + ": image " + std::to_string(a.index) + ": " + why + "\n";
}

FileOutput Svg(const std::string& file, const Args& a) {
    FileOutput o;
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
            if (image.page >= a.drive.first_page && image.page <= a.drive.last_page)
                WriteImage(file, a.output, image, proc, do_special, &o.err);
    };
    kord::DriveResult r = kord::DriveFile(file, options);
    std::vector<std::string> pages = builder.TakePages();
    // Pages outside --pages are started but not read: they are not written.
    for (size_t i = 0; i < pages.size(); ++i) {
        int page = static_cast<int>(i) + 1;
        if (page < a.drive.first_page || page > a.drive.last_page) continue;
        std::string path = a.output + "/p" + std::to_string(page) + ".svg";
        std::ofstream out(path, std::ios::binary);
        out << pages[i];
        if (!out) {
            o.err += "pdfimport: " + path + ": cannot write the file\n";
            o.exit = kCannotOpen;
            return o;
        }
        o.out += path + "\n";
    }
    Judge(file, r, &o);
    return o;
}

}  // namespace

int RunSvgCommand(const Args& a) {
    if (a.operands.empty() || a.output.empty()) {
        Usage();
        return kCannotOpen;
    }
    if (mkdir(a.output.c_str(), 0777) != 0 && errno != EEXIST)
        return Fail(a.output, "cannot make the directory: " + std::string(std::strerror(errno)),
                    kCannotOpen);
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f) { return Svg(f, a); });
}

}  // namespace pdfimport
