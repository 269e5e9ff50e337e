// pdfimport, the command-line host: loads the filter module, drives it
// through its entry points and prints what it delivers. main only picks the
// command.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "tools/pdfimport/cli.h"
#include "tools/pdfimport/commands.h"

#ifndef KORD_VERSION
#define KORD_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace pdfimport;
    Args a;
    if (!ParseArgs(argc, argv, &a)) {
        Usage();
        return kCannotOpen;
    }
    if (a.version) {
        std::printf("pdfimport %s\n", KORD_VERSION);
        return kOk;
    }
    struct Command {
        const char* name;
        int (*run)(const Args&);
    };
    static const Command kCommands[] = {
        {"trace", RunTraceCommand},   {"info", RunInfoCommand},   {"stream", RunStreamCommand},
        {"text", RunTextCommand},     {"fonts", RunFontsCommand}, {"svg", RunSvgCommand},
        {"images", RunImagesCommand},
    };
    for (const Command& c : kCommands) {
        if (a.command != c.name) continue;
        // The filter module is loaded as any host loads it, once.
        std::string why;
        if (!kord::Filter::Default(&why)) {
            std::fprintf(stderr, "pdfimport: cannot load the filter: %s\n", why.c_str());
            return kCannotOpen;
        }
        // Each file's work catches its own; this is for what the commands
        // hold beyond it.
        try {
            return c.run(a);
        } catch (const std::bad_alloc&) {
            std::fputs("pdfimport: out of memory\n", stderr);
            return kFatal;
        }
    }
    Usage();
    return kCannotOpen;
}
