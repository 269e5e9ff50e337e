// pdfimport svg: one SVG per page, DIR/p{page}.svg, drawn from the calls the
// filter made.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/svg/svg_builder.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

FileOutput Svg(const std::string& file, const Args& a) {
    FileOutput o;
    kord::SvgBuilder builder;
    kord::DriveOptions options = a.drive;
    options.on_install = [&](kord::Recorder& recorder) {
        recorder.on_line = [&](int32_t id, const std::string& line) { builder.OnCall(id, line); };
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
