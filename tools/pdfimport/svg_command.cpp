// pdfimport svg: one SVG per page, DIR/p{page}.svg, drawn from the calls the
// filter made; with several files each writes into DIR/NAME/.
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "host/images/images.h"
#include "host/svg/svg_builder.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/image_files.h"

namespace pdfimport {

namespace {

// Images whose samples need more are linked but not written.
constexpr uint64_t kImageLimit = uint64_t{1} << 28;

// Pages whose image frames link the files written for them: a page is
// handed out once the images announced with it are written (between calls
// into the filter), each link renamed to the file of the image's first use.
class PageLinks : public kord::Sink {
  public:
    explicit PageLinks(kord::SvgBuilder::PageOutput output) : output_(std::move(output)) {}
    void Keep(int page, std::string&& svg) { pages_.emplace_back(page, std::move(svg)); }
    // The builder links `linked`; the image is in `file`.
    void Rename(const std::string& linked, const std::string& file) {
        if (linked != file) renamed_[linked] = file;
    }
    void BetweenCalls(kord::Document&) override { Flush(); }
    void Flush() {
        for (auto& [page, svg] : pages_) output_(page, Relink(std::move(svg)));
        pages_.clear();
    }

  private:
    std::string Relink(std::string&& svg) const {
        if (renamed_.empty()) return std::move(svg);
        static const std::string kHref = " href=\"";
        std::string out;
        size_t at = 0;
        for (size_t h; (h = svg.find(kHref, at)) != std::string::npos;) {
            const size_t start = h + kHref.size(), end = svg.find('"', start);
            if (end == std::string::npos) break;
            auto it = renamed_.find(svg.substr(start, end - start));
            out.append(svg, at, start - at);
            out += it != renamed_.end() ? it->second : svg.substr(start, end - start);
            at = end;
        }
        out.append(svg, at, std::string::npos);
        return out;
    }

    kord::SvgBuilder::PageOutput output_;
    std::vector<std::pair<int, std::string>> pages_;
    std::map<std::string, std::string> renamed_;
};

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
    PageLinks links([&](int page, std::string&& svg) {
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
    kord::SvgBuilder builder(
        [&](int page, std::string&& svg) { links.Keep(page, std::move(svg)); });
    ImageFiles files(file, dir, kImageLimit, a.png_level);
    builder.SetExtensions(a.drive.extensions);
    kord::ImageSink images([&](kord::Document& doc, const kord::AnnouncedImage& image) {
        if (image.page < first || image.page > last) return;
        ImageFile f = files.Save(doc, image);
        if (f.path.empty())
            o.err += "pdfimport: " + file + ": image " + std::to_string(image.index) + ": " +
                     f.why + "\n";
        if (f.write_failed) o.exit = kCannotOpen;
        if (!f.name.empty())
            links.Rename(kord::SvgBuilder::ImageName(image.page, image.index, image.direct),
                         f.name);
    });
    kord::TeeSink sinks({&builder, &images, &links});
    kord::DriveResult r = DriveInput(file, a.drive, sinks);
    links.Flush();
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
