// One entry per pdfimport command; each returns the process exit status.
#ifndef TOOLS_PDFIMPORT_COMMANDS_H
#define TOOLS_PDFIMPORT_COMMANDS_H

#include "tools/pdfimport/cli.h"

namespace pdfimport {

int RunTraceCommand(const Args& a);
int RunInfoCommand(const Args& a);
int RunStreamCommand(const Args& a);
int RunTextCommand(const Args& a);
int RunFontsCommand(const Args& a);
int RunSvgCommand(const Args& a);
int RunImagesCommand(const Args& a);

}  // namespace pdfimport

#endif
