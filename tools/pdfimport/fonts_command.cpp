// pdfimport fonts.
#include <cstdio>

#include "tools/pdfimport/commands.h"

namespace pdfimport {

int RunFontsCommand(const Args&) {
    std::fprintf(stderr, "pdfimport: the fonts command is not available yet\n");
    return kCannotOpen;
}

}  // namespace pdfimport
