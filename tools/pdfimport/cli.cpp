// Argument parsing, the per-file runner and the shared messages of pdfimport.
#include "tools/pdfimport/cli.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/common/vw_host.h"
#include "tools/pdfimport/status_text.h"

namespace pdfimport {

void Usage() {
    std::fprintf(stderr,
                 "usage: pdfimport info|trace|text|fonts [options] FILE.pdf...\n"
                 "       pdfimport stream [options] FILE.pdf NUM [GEN]\n"
                 "       pdfimport images|svg [options] FILE.pdf -o DIR\n"
                 "       pdfimport --version\n"
                 "options: --text-only --refuse-lzw --refuse-dct --interface N\n"
                 "         --yield-at-objects --replay K --no-images --pages A-B --jobs N\n"
                 "         --strict --no-annotations -o FILE|DIR --json --list\n");
}

bool ParseInt(const std::string& text, long min, long max, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < min || v > max) return false;
    *out = static_cast<int>(v);
    return true;
}

namespace {

// "A-B", "A" (that page only) or "A-" (from A on); pages count from 1.
bool ParsePages(const std::string& text, int* first, int* last) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, 1, INT_MAX, first)) return false;
        *last = *first;
        return true;
    }
    if (!ParseInt(text.substr(0, dash), 1, INT_MAX, first)) return false;
    std::string rest = text.substr(dash + 1);
    if (rest.empty()) {
        *last = INT_MAX;
        return true;
    }
    return ParseInt(rest, 1, INT_MAX, last) && *last >= *first;
}

}  // namespace

bool ParseArgs(int argc, char** argv, Args* a) {
    if (argc < 2) return false;
    int i = 1;
    std::string first = argv[1];
    if (first.empty() || first[0] != '-') {
        a->command = first;
        i = 2;
    }
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--text-only") {
            a->drive.text_only = true;
        } else if (arg == "--refuse-lzw") {
            a->drive.refuse_lzw = true;
        } else if (arg == "--refuse-dct") {
            a->drive.refuse_dct = true;
        } else if (arg == "--yield-at-objects") {
            a->drive.yield_at_objects = true;
        } else if (arg == "--no-images") {
            a->drive.no_images = true;
        } else if (arg == "--strict") {
            a->strict = true;
        } else if (arg == "--no-annotations") {
            a->no_annotations = true;
        } else if (arg == "--json") {
            a->json = true;
        } else if (arg == "--list") {
            a->list = true;
        } else if (arg == "--version") {
            a->version = true;
        } else if (arg == "--interface") {
            if (!value(&v) || !ParseInt(v, 0, INT_MAX, &a->drive.interface_version)) return false;
        } else if (arg == "--replay") {
            if (!value(&v) || !ParseInt(v, 1, INT_MAX, &a->drive.replay)) return false;
        } else if (arg == "--pages") {
            if (!value(&v) || !ParsePages(v, &a->drive.first_page, &a->drive.last_page))
                return false;
        } else if (arg == "--jobs") {
            if (!value(&v) || !ParseInt(v, 1, 256, &a->jobs)) return false;
        } else if (arg == "-o") {
            if (!value(&a->output) || a->output.empty()) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            a->operands.push_back(arg);
        }
    }
    a->drive.extensions = a->strict ? 0 : VW_OPEN_EXTENSIONS;
    if (a->no_annotations) a->drive.extensions &= ~static_cast<uint32_t>(VW_OPEN_EXT_ANNOTATIONS);
    // Without a command only --version makes sense.
    return !a->command.empty() || a->version;
}

void WriteAll(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        size_t n = std::fwrite(s.data() + done, 1, s.size() - done, stdout);
        if (n == 0) return;
        done += n;
    }
}

int ForEachFile(const std::vector<std::string>& files, int jobs, const FileWork& work) {
    std::vector<FileOutput> outputs(files.size());
    std::vector<char> done(files.size(), 0);
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            FileOutput o = work(files[i]);
            std::lock_guard<std::mutex> guard(lock);
            outputs[i] = std::move(o);
            done[i] = 1;
            ready.notify_all();
        }
    };
    size_t count = std::min<size_t>(static_cast<size_t>(jobs), files.size());
    std::vector<std::thread> threads;
    if (count <= 1) {
        worker();
    } else {
        for (size_t t = 0; t < count; ++t) threads.emplace_back(worker);
    }

    int exit = kOk;
    for (size_t i = 0; i < files.size(); ++i) {
        FileOutput o;
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [&] { return done[i] != 0; });
            o = std::move(outputs[i]);
        }
        WriteAll(o.out);
        std::fflush(stdout);
        if (!o.err.empty()) std::fputs(o.err.c_str(), stderr);
        exit = std::max(exit, o.exit);
    }
    for (auto& t : threads) t.join();
    return exit;
}

std::string CannotOpen(int error) {
    if (error == 0) return "cannot open the file";
    char buf[256];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in buf).
    return std::string("cannot open the file: ") + strerror_r(error, buf, sizeof buf);
}

void Judge(const std::string& file, const kord::DriveResult& r, FileOutput* o) {
    if (!r.opened) {
        o->err = "pdfimport: " + file + ": " + CannotOpen(r.open_errno) + "\n";
        o->exit = kCannotOpen;
    } else if (r.open_status != 0) {
        o->err = "pdfimport: " + file + ": the filter refused the file (" +
                 DescribeStatus(r.open_status) + ")\n";
        o->exit = kCannotOpen;
    } else if (r.bail_out != 0) {
        o->err = "pdfimport: " + file + ": the filter abandoned the call (" +
                 DescribeStatus(r.bail_out) + ")\n";
        o->exit = kFatal;
    } else if (r.fatal_count != 0) {
        o->err = "pdfimport: " + file + ": fatal error (" + DescribeStatus(r.fatal_code) + ")\n";
        o->exit = kFatal;
    } else if (r.unreported_status != 0) {
        // A stop the filter did not explain is still not a document read to
        // its end.
        o->err = "pdfimport: " + file + ": the filter stopped without reporting an error (" +
                 DescribeStatus(r.unreported_status) + ")\n";
        o->exit = kFatal;
    } else if (r.read_limit) {
        o->err = "pdfimport: " + file + ": the document did not end after " +
                 std::to_string(r.read_calls) + " read calls\n";
        o->exit = kFatal;
    }
}

int Fail(const std::string& file, const std::string& why, int code) {
    std::fprintf(stderr, "pdfimport: %s: %s\n", file.c_str(), why.c_str());
    return code;
}

}  // namespace pdfimport
