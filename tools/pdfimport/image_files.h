// The image files pdfimport writes, each image of a document once: under the
// name of its first use, DIR/p{page}-{index}.jpg holding the JPEG bytes
// stored in the PDF file (delivered directly by the filter, or a stored JPEG
// a viewer shows as the page does), else DIR/p{page}-{index}.png from the
// decoded samples. Later uses of the same image link that file.
#ifndef TOOLS_PDFIMPORT_IMAGE_FILES_H
#define TOOLS_PDFIMPORT_IMAGE_FILES_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/driver/driver.h"
#include "host/images/images.h"

namespace pdfimport {

struct ImageFile {
    std::string name;           // the file's name in the directory; empty when none was written
    std::string path;           // the file written (or linked); empty when none was
    std::string why;            // why none was written
    bool write_failed = false;  // the file itself could not be made or written
    bool repeat = false;        // an earlier use wrote (or failed to write) it
};

// The images of one document, written into `dir`.
class ImageFiles {
  public:
    // Samples of more than `limit` bytes are not read; `png_level` is the
    // PNG compression level.
    ImageFiles(std::string pdf, std::string dir, uint64_t limit, int png_level)
        : pdf_(std::move(pdf)), dir_(std::move(dir)), limit_(limit), png_level_(png_level) {}

    // Writes announced image `a`, read through `doc`, unless an earlier use
    // of the same image did; `*record` (if given) receives its record and read status, not its
    // samples.
    ImageFile Save(kord::Document& doc, const kord::AnnouncedImage& a,
                   kord::EmbeddedImage* record = nullptr);

  private:
    ImageFile Write(const kord::AnnouncedImage& a, const kord::EmbeddedImage& e, bool stored_jpeg,
                    kord::Document& doc);

    std::string pdf_, dir_;
    uint64_t limit_;
    int png_level_;
    std::unordered_map<std::string, ImageFile> written_;  // by image identity
};

// Why an image's samples could not be read, from its read status.
std::string ImageReadFailure(int32_t status);

}  // namespace pdfimport

#endif
