// pdfimport svg.
#include <cstdio>

#include "tools/pdfimport/commands.h"

namespace pdfimport {

int RunSvgCommand(const Args&) {
    std::fprintf(stderr, "pdfimport: the svg command is not available yet\n");
    return kCannotOpen;
}

}  // namespace pdfimport
