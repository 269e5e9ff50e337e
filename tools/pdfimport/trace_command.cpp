// pdfimport trace: every host call of each file as JSON Lines.
#include "core/common/libkord_ut.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

FileOutput Trace(const std::string& file, const kord::DriveOptions& options, bool label) {
    FileOutput o;
    kord::DriveResult r = kord::DriveFile(file, options);
    if (label) o.out = "{\"file\": " + kord::JsonQuoteUtf8(file) + "}\n";
    for (const std::string& line : r.lines) o.out += line + "\n";
    Judge(file, r, &o);
    CheckPageRange(file, r, options.first_page, &o);
    return o;
}

}  // namespace

int RunTraceCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    bool label = a.operands.size() > 1;
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t) { return Trace(f, a.drive, label); });
}

}  // namespace pdfimport
