// The image files pdfimport writes: DIR/p{page}-{index}.jpg holding the
// JPEG bytes stored in the PDF file when the filter delivers them directly,
// else DIR/p{page}-{index}.png from the decoded samples.
#ifndef TOOLS_PDFIMPORT_IMAGE_FILES_H
#define TOOLS_PDFIMPORT_IMAGE_FILES_H

#include <string>

#include "host/images/images.h"

namespace pdfimport {

struct ImageFile {
    std::string path;           // the file written; empty when none was
    std::string why;            // why none was written
    bool write_failed = false;  // the file itself could not be made or written
};

// Writes image `a` of the PDF file `pdf` into `dir`; `e` holds the decoded
// samples of an image that is not direct.
ImageFile SaveImage(const std::string& pdf, const std::string& dir, const kord::AnnouncedImage& a,
                    const kord::EmbeddedImage& e);

}  // namespace pdfimport

#endif
