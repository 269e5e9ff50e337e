// pdfimport text: the text of each file as UTF-8, on standard output or in
// the file -o names, files in argument order.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "host/text/structured_text.h"
#include "host/text/text_sink.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

// Progress is shown only on a terminal, for documents longer than this.
constexpr int kProgressPages = 5;

std::mutex g_stderr;

void Text(const std::string& file, const Args& a, FileOutput& o) {
    kord::DriveOptions options = kord::TextOptions(a.drive);
    if (isatty(STDERR_FILENO)) {
        options.progress = [&file](int done, int total) {
            if (total <= kProgressPages) return;
            std::lock_guard<std::mutex> guard(g_stderr);
            std::fprintf(stderr, "\r%s: page %d of %d%s", file.c_str(), done, total,
                         done >= total ? "\n" : "");
        };
    }
    auto warn = [](const std::string& message) {
        std::lock_guard<std::mutex> guard(g_stderr);
        std::fprintf(stderr, "pdfimport: %s\n", message.c_str());
    };
    kord::DriveResult r;
    if (a.json || a.tsv || a.layout) {
        // Words with their places: one JSON document per file, TSV rows
        // under a header, or the pages' physical layout.
        bool first = true;
        if (a.json) o.Print("{\"file\":" + kord::JsonQuote(file) + ",\"pages\":[");
        if (a.tsv) o.Print(kord::TextTsvHeader());
        kord::StructuredTextSink words(
            [&](const kord::TextPage& page) {
                std::string out = a.json && !first ? "," : "";
                first = false;
                if (a.json)
                    kord::WriteTextPageJson(page, &out);
                else if (a.tsv)
                    kord::WriteTextPageTsv(page, &out);
                else
                    kord::WriteTextPageLayout(page, &out);
                o.Print(out);
            },
            warn, file);
        r = kord::DriveFile(file, kord::StructuredTextOptions(options), words);
        if (a.json) o.Print("]}\n");
    } else {
        kord::TextSink text([&](std::string_view page) { o.Print(page); }, warn,
                            options.extensions);
        r = kord::DriveFile(file, options, text);
    }
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
}

}  // namespace

int RunTextCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    auto work = [&](const std::string& f, size_t, FileOutput& o) { Text(f, a, o); };
    if (a.output.empty()) return ForEachFile(a.operands, a.jobs, work);

    // The text goes where standard output would, in argument order.
    if (!std::freopen(a.output.c_str(), "wb", stdout))
        return Fail(a.output, CannotOpen(errno), kCannotOpen);
    int exit = ForEachFile(a.operands, a.jobs, work);
    if (std::fflush(stdout) != 0) return Fail(a.output, "cannot write the file", kCannotOpen);
    return exit;
}

}  // namespace pdfimport
