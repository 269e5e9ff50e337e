// pdfimport text.
#include <cstdio>

#include "tools/pdfimport/commands.h"

namespace pdfimport {

int RunTextCommand(const Args&) {
    std::fprintf(stderr, "pdfimport: the text command is not available yet\n");
    return kCannotOpen;
}

}  // namespace pdfimport
