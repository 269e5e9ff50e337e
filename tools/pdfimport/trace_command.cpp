// pdfimport trace: every host call of each file as JSON Lines, written as
// the filter makes them.
#include "host/trace/trace_sink.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

void Trace(const std::string& file, const kord::DriveOptions& options, bool label, FileOutput& o) {
    if (label) o.Print("{\"file\": " + kord::JsonQuoteUtf8(file) + "}\n");
    std::string line;
    kord::TraceSink trace([&](std::string&& call) {
        line = std::move(call);
        line += '\n';
        o.Print(line);
    });
    trace.read_images = !options.no_images;
    kord::DriveResult r = kord::DriveFile(file, options, trace);
    Judge(file, r, &o);
    CheckPageRange(file, r, options.first_page, &o);
}

}  // namespace

int RunTraceCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    bool label = a.operands.size() > 1;
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f, size_t, FileOutput& o) {
        Trace(f, a.drive, label, o);
    });
}

}  // namespace pdfimport
