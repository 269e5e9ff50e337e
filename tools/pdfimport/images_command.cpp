// pdfimport images.
#include <cstdio>

#include "tools/pdfimport/commands.h"

namespace pdfimport {

int RunImagesCommand(const Args&) {
    std::fprintf(stderr, "pdfimport: the images command is not available yet\n");
    return kCannotOpen;
}

}  // namespace pdfimport
