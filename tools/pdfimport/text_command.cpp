// pdfimport text: the text of each file as UTF-8, on standard output or in
// the file -o names, files in argument order.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "host/text/structured_text.h"
#include "host/text/text_sink.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/text_output.h"

namespace pdfimport {

namespace {

// Progress is shown only on a terminal, for documents longer than this.
constexpr int kProgressPages = 5;

std::mutex g_stderr;

bool TextRange(const std::string& file, const Args& a, const kord::DriveOptions& base,
               TextOutput& out, FileOutput& o);

void Text(const std::string& file, const Args& a, FileOutput& o) {
    TextOutput out(a.encoding, a.eol, !a.no_page_breaks);
    // Each range of a --pages list is read in turn.
    const std::vector<PageRange> ranges =
        a.pages.empty() ? std::vector<PageRange>{PageRange{}} : a.pages;
    for (const PageRange& range : ranges) {
        kord::DriveOptions base = a.drive;
        base.first_page = range.first;
        base.last_page = range.last;
        if (!TextRange(file, a, base, out, o)) break;
    }
}

// The text of one range of pages; false when the file cannot be read.
bool TextRange(const std::string& file, const Args& a, const kord::DriveOptions& base,
               TextOutput& out, FileOutput& o) {
    kord::DriveOptions options = kord::TextOptions(base);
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
        // Words with their places: one JSON document per file (per range of
        // a --pages list), TSV rows under a header, or the pages' physical
        // layout (with -enc, -eol and -nopgbrk as the plain text).
        bool first = true;
        if (a.json) o.Print("{\"file\":" + kord::JsonQuote(file) + ",\"pages\":[");
        if (a.tsv) o.Print(kord::TextTsvHeader());
        kord::StructuredTextSink words(
            [&](const kord::TextPage& page) {
                std::string text = a.json && !first ? "," : "";
                first = false;
                if (a.json)
                    kord::WriteTextPageJson(page, &text);
                else if (a.tsv)
                    kord::WriteTextPageTsv(page, &text);
                else
                    kord::WriteTextPageLayout(page, &text);
                o.Print(a.layout && !a.json && !a.tsv ? out.Convert(text) : text);
            },
            warn, file);
        r = DriveInput(file, kord::StructuredTextOptions(options), words);
        if (a.json) o.Print("]}\n");
    } else {
        kord::TextSink text([&](std::string_view page) { o.Print(out.Convert(page)); }, warn,
                            options.extensions);
        r = DriveInput(file, options, text);
    }
    Judge(file, r, &o);
    CheckPageRange(file, r, base.first_page, &o);
    return r.opened && r.open_status == 0;
}

}  // namespace

int RunTextCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    if (!a.encoding.empty()) PrepareTransliteration();
    if (!TextOutput(a.encoding, a.eol, true).ok())
        return Fail(a.encoding, "no such encoding (see iconv --list)", kCannotOpen);
    auto work = [&](const std::string& f, size_t, FileOutput& o) { Text(f, a, o); };
    if (a.output.empty() || a.output == "-") return ForEachFile(a.operands, a.jobs, work);

    // The text goes where standard output would, in argument order.
    if (!std::freopen(a.output.c_str(), "wb", stdout))
        return Fail(a.output, CannotOpen(errno), kCannotOpen);
    int exit = ForEachFile(a.operands, a.jobs, work);
    if (std::fflush(stdout) != 0) return Fail(a.output, "cannot write the file", kCannotOpen);
    return exit;
}

}  // namespace pdfimport
