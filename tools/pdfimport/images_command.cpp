// pdfimport images: every image the filter announces, written to DIR as the
// JPEG bytes stored in the file when the filter delivers them directly, else
// as PNG from the decoded samples read through the embedded-object stream;
// one JSON line per image on standard output. --list writes no files.
#include <sys/stat.h>

#include <cstdio>

#include "host/images/images.h"
#include "tools/pdfimport/commands.h"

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

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes one image; the file's name, or empty with the reason in *why.
std::string Save(const std::string& pdf, const std::string& dir, const kord::AnnouncedImage& a,
                 const kord::EmbeddedImage& e, std::string* why) {
    const std::string stem = dir + "/p" + std::to_string(a.page) + "-" + std::to_string(a.index);
    if (a.direct) {
        std::vector<uint8_t> bytes;
        if (!kord::ReadDirectJpeg(pdf, a, &bytes, why)) return "";
        if (!WriteBytes(stem + ".jpg", bytes)) {
            *why = "cannot write " + stem + ".jpg";
            return "";
        }
        return stem + ".jpg";
    }
    if (e.status != 0) {
        *why = e.status == -1 ? "image too large or of an unsupported format"
                              : "image could not be read (" + std::to_string(e.status) + ")";
        return "";
    }
    if (!kord::WriteImagePng(stem + ".png", e, why)) return "";
    return stem + ".png";
}

FileOutput Extract(const std::string& file, const Args& a) {
    FileOutput o;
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
            std::string written, why;
            if (!a.list) {
                written = Save(file, a.output, image, e, &why);
                if (written.empty())
                    o.err += "pdfimport: " + file + ": image " + std::to_string(image.index) +
                             ": " + why + "\n";
            }
            o.out += Line(image, e, written);
        }
    };
    kord::DriveResult r = kord::DriveFile(file, options);
    Judge(file, r, &o);
    return o;
}

}  // namespace

int RunImagesCommand(const Args& a) {
    if (a.operands.empty() || (!a.list && a.output.empty())) {
        Usage();
        return kCannotOpen;
    }
    if (!a.list) {
        ::mkdir(a.output.c_str(), 0777);
        struct stat st {};
        if (::stat(a.output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(a.output, "not a directory", kCannotOpen);
    }
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f) { return Extract(f, a); });
}

}  // namespace pdfimport
