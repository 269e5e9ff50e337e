#include "tools/pdfimport/image_files.h"

#include "host/svg/svg_builder.h"
#include "tools/pdfimport/cli.h"

namespace pdfimport {

ImageFile SaveImage(const std::string& pdf, const std::string& dir, const kord::AnnouncedImage& a,
                    const kord::EmbeddedImage& e) {
    ImageFile f;
    const std::string path = dir + "/" + kord::SvgBuilder::ImageName(a.page, a.index, a.direct);
    if (a.direct) {
        std::vector<uint8_t> bytes;
        if (!kord::ReadDirectJpeg(pdf, a, &bytes, &f.why)) return f;
        if (!WriteOutputFile(path, bytes.data(), bytes.size(), &f.why)) {
            f.write_failed = true;
            return f;
        }
    } else if (e.status != 0) {
        f.why = e.status == -1 ? "image too large or of an unsupported format"
                : e.status == PDF_ERR_MEMORY
                    ? "out of memory for its samples"
                    : "image could not be read (" + std::to_string(e.status) + ")";
        return f;
    } else if (!kord::WriteImagePng(path, e, &f.why, &f.write_failed)) {
        return f;
    }
    f.path = path;
    return f;
}

}  // namespace pdfimport
