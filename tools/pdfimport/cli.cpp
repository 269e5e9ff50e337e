// Argument parsing, the per-file runner and the shared messages of pdfimport.
#include "tools/pdfimport/cli.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "core/common/vw_host.h"
#include "tools/pdfimport/password_options.h"
#include "tools/pdfimport/status_text.h"

namespace pdfimport {

// Turns the command line into an Args, runs a piece of work over each file on several threads, and
// puts the results into messages and an exit status. A worker prints into the FileOutput of its
// file, which holds the text until ForEachFile lets it stream, so that output keeps argument order
// whichever file finishes first. Judge and CheckPageRange add error text and a status to the same
// object, and ForEachFile prints that text after the file's output and returns the highest status.
// The remaining helpers name and make output directories and write whole files, handing failures
// back as text.
void Usage() {
    std::fprintf(stderr,
                 "usage: pdfimport info|trace|text|fonts [options] FILE.pdf...\n"
                 "       pdfimport stream [options] FILE.pdf NUM [GEN]\n"
                 "       pdfimport images|svg [options] FILE.pdf -o DIR\n"
                 "       pdfimport --version\n"
                 "options: --text-only --refuse-lzw --refuse-dct --interface N\n"
                 "         --yield-at-objects --replay K --no-images --pages A-B --jobs N\n"
                 "         --strict --no-annotations -o FILE|DIR --json --list\n"
                 "         --max-decoded BYTES --png-level N\n"
                 "         --password PW -upw PW -opw PW --password-file FILE|-\n"
                 "         (or the password in PDFIMPORT_PASSWORD)\n");
}

// Accepts a decimal number only if it fills the whole string, so "12x" fails at *end and an
// overlong number fails through errno. Callers keep min and max within the range of int, which
// makes the cast exact. On failure *out is untouched.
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
    // "-5" fails here, because the text before the dash is empty. "3-" gives 3 to INT_MAX, "2-2"
    // gives page 2 alone, and "5-3" is refused by the last comparison, after *first and *last have
    // already been set.
    if (!ParseInt(text.substr(0, dash), 1, INT_MAX, first)) return false;
    std::string rest = text.substr(dash + 1);
    if (rest.empty()) {
        *last = INT_MAX;
        return true;
    }
    return ParseInt(rest, 1, INT_MAX, last) && *last >= *first;
}

}  // namespace

// Fills *a from left to right and returns false at the first bad option, leaving *a partly filled.
// The first argument is the command unless it starts with a dash, in which case the loop reads it
// as an option.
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
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. A value may itself start with a dash.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (int taken = TakePasswordOption(argc, argv, &i, &a->drive.passwords)) {
            if (taken < 0) return false;
        } else if (arg == "--text-only") {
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
        } else if (arg == "--max-decoded") {
            // Digits only, and at most 19 of them: the largest such number, 9999999999999999999,
            // is below 2 to the 64th, so stoull cannot throw for being out of range.
            if (!value(&v) || v.empty() || v.find_first_not_of("0123456789") != v.npos ||
                v.size() > 19)
                return false;
            a->drive.max_decoded = std::stoull(v);
        } else if (arg == "--png-level") {
            if (!value(&v) || !ParseInt(v, 0, 9, &a->png_level)) return false;
        } else if (arg == "-o") {
            if (!value(&a->output) || a->output.empty()) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            a->operands.push_back(arg);
        }
    }
    TakePasswordFromEnvironment(&a->drive.passwords);
    // Worked out after the loop, so the order of --strict and --no-annotations on the command line
    // does not matter.
    a->drive.extensions = a->strict ? 0 : VW_OPEN_EXTENSIONS;
    if (a->no_annotations) a->drive.extensions &= ~static_cast<uint32_t>(VW_OPEN_EXT_ANNOTATIONS);
    // Without a command only --version makes sense.
    return !a->command.empty() || a->version;
}

// fwrite may take only part of the text, so the loop goes on from where it stopped. It gives up
// when nothing is taken, or a failed stdout would keep it here forever.
void WriteAll(std::string_view s) {
    size_t done = 0;
    while (done < s.size()) {
        size_t n = std::fwrite(s.data() + done, 1, s.size() - done, stdout);
        if (n == 0) return;
        done += n;
    }
}

// The lock is needed because the thread in ForEachFile may call Stream while a worker is printing.
// Text goes either behind what is kept or, once that has been written, straight to stdout, so its
// order holds.
void FileOutput::Print(std::string_view text) {
    std::lock_guard<std::mutex> guard(lock_);
    if (streaming_)
        WriteAll(text);
    else
        kept_.append(text);
}

void FileOutput::Stream() {
    std::lock_guard<std::mutex> guard(lock_);
    WriteAll(kept_);
    kept_ = std::string();
    streaming_ = true;
}

// Discards only text still held; what has been streamed stays written, and the streaming state
// does not change.
void FileOutput::Drop() {
    std::lock_guard<std::mutex> guard(lock_);
    kept_ = std::string();
}

int ForEachFile(const std::vector<std::string>& files, int jobs, const FileWork& work) {
    std::vector<std::unique_ptr<FileOutput>> outputs;
    for (size_t i = 0; i < files.size(); ++i) outputs.push_back(std::make_unique<FileOutput>());
    // The first file has nothing to wait for, so its text goes out while it is being worked on.
    if (!outputs.empty()) outputs[0]->Stream();
    std::vector<char> done(files.size(), 0);
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    // The largest files first, so that no large file starts last and
    // leaves the other threads idle; the output keeps argument order.
    std::vector<std::pair<off_t, size_t>> order;
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        // Sizes are negated so that an ascending sort puts the largest first: sizes 10, 500 and 40
        // are taken as files 1, 2, 0. With one job, or when stat fails, the key is 0, and equal
        // keys fall back to argument order through the index.
        order.emplace_back(jobs > 1 && stat(files[i].c_str(), &st) == 0 ? -st.st_size : 0, i);
    }
    std::stable_sort(order.begin(), order.end());
    auto worker = [&] {
        // The atomic counter hands each position in the order to exactly one worker.
        for (size_t k = next++; k < files.size(); k = next++) {
            const size_t i = order[k].second;
            FileOutput& o = *outputs[i];
            // Caught per file, so that running out of memory costs this file and not the run; an
            // exception leaving a thread would end the process.
            try {
                work(files[i], i, o);
            } catch (const std::bad_alloc&) {
                // What the file kept so far is gone with the memory.
                o.Drop();
                o.err = "pdfimport: " + files[i] + ": out of memory\n";
                o.exit = kFatal;
            }
            // Setting the flag under the lock keeps the waiting thread from missing the wake-up,
            // and makes err and exit, written before it, visible to that thread.
            std::lock_guard<std::mutex> guard(lock);
            done[i] = 1;
            ready.notify_all();
        }
    };
    size_t count = std::min<size_t>(static_cast<size_t>(jobs), files.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; count > 1 && t < count; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // the threads made so far (or this one) do the work
        }
    }
    // With one job or one file the calling thread does all the work before the loop below, so the
    // waits there return at once and later files are held until then.
    if (threads.empty()) worker();

    int exit = kOk;
    for (size_t i = 0; i < files.size(); ++i) {
        {
            std::unique_lock<std::mutex> guard(lock);
            ready.wait(guard, [&] { return done[i] != 0; });
        }
        FileOutput& o = *outputs[i];
        o.Stream();  // what the file kept, if it was not streaming yet
        // Flushed before the messages, so that a file's errors follow its text when both streams
        // go to the same place.
        std::fflush(stdout);
        if (!o.err.empty()) std::fputs(o.err.c_str(), stderr);
        exit = std::max(exit, o.exit);
        // The next file may still be running: its kept text comes out now and the rest as it is
        // printed.
        if (i + 1 < files.size()) outputs[i + 1]->Stream();
    }
    // The workers use this function's locals by reference, so they must end before it returns.
    for (auto& t : threads) t.join();
    return exit;
}

std::string WithReason(const std::string& text, int error) {
    if (error == 0) return text;
    char buf[256];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in buf).
    return text + ": " + strerror_r(error, buf, sizeof buf);
}

std::string CannotOpen(int error) {
    return WithReason("cannot open the file", error);
}

// Gives one directory per file, in the order of files; a single file uses dir itself. For a/x.pdf,
// b/x.PDF and c/x-2.pdf the names are x, x-2 and x-2-2, since each candidate is tried against all
// names taken so far.
std::vector<std::string> OutputDirs(const std::string& dir, const std::vector<std::string>& files) {
    if (files.size() == 1) return {dir};
    std::vector<std::string> dirs;
    std::set<std::string> taken;
    for (const std::string& file : files) {
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".pdf") == 0)
            name.resize(name.size() - 4);
        // Never the directory itself or its parent.
        if (name.empty() || name == "." || name == "..") name = "file";
        std::string unique = name;
        for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "-" + std::to_string(n);
        dirs.push_back(dir + "/" + unique);
    }
    return dirs;
}

bool MakeOutputDir(const std::string& dir, std::string* why) {
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    // Saved at once, because the stat call below may change errno. An existing directory counts as
    // success; anything else of that name is reported as ENOTDIR.
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    *why = WithReason("cannot make the directory", error == EEXIST ? ENOTDIR : error);
    return false;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* why) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = WithReason("cannot write " + path, errno);
        return false;
    }
    int error = 0;
    if (size > 0 && std::fwrite(data, 1, size, f) != size) error = errno;
    // Buffered data may reach the disk only at fclose, so its failure counts too, but an earlier
    // write error is the one kept.
    if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error == 0) return true;
    *why = WithReason("cannot write " + path, error);
    return false;
}

// Reports one cause per document, the earliest stage that failed, because later fields mean little
// after it. Stream failures come first and pass kOk, so they add messages without changing the
// status.
void Judge(const std::string& file, const kord::DriveResult& r, FileOutput* o) {
    auto report = [&](const std::string& why, int code) {
        o->err += "pdfimport: " + file + ": " + why + "\n";
        o->exit = std::max(o->exit, code);
    };
    for (const kord::StreamFailure& f : r.stream_failures)
        report(kord::DescribeStreamFailure(f) + ": decoding failed (" + f.cause + ")", kOk);
    if (!r.filter_error.empty()) {
        report("cannot load the filter: " + r.filter_error, kCannotOpen);
    } else if (!r.opened) {
        report(CannotOpen(r.open_errno), kCannotOpen);
    } else if (r.out_of_memory) {
        report("out of memory", kFatal);
    } else if (r.open_status != 0) {
        report(DescribeRefusal(r.open_status), kCannotOpen);
    } else if (r.bail_out != 0) {
        report("the filter abandoned the call (" + DescribeStatus(r.bail_out) + ")", kFatal);
    } else if (r.fatal_count != 0) {
        report("fatal error (" + DescribeStatus(r.fatal_code) + ")", kFatal);
    } else if (r.unreported_status != 0) {
        // A stop the filter did not explain is still not a document read to
        // its end.
        report("the filter stopped without reporting an error (" +
                   DescribeStatus(r.unreported_status) + ")",
               kFatal);
    } else if (r.read_limit) {
        report("the document did not end after " + std::to_string(r.read_calls) + " read calls",
               kFatal);
    } else if (r.unread_pages != 0) {
        // The range is inclusive: 4465 unread pages from 65536 end at 65536 + 4465 - 1 = 70000.
        const uint32_t last = r.first_unread_page + r.unread_pages - 1;
        report("pages " + std::to_string(r.first_unread_page) + " to " + std::to_string(last) +
                   " of " + std::to_string(r.page_count) +
                   " were not read: with --strict no page past 65535 is read",
               kFatal);
    }
}

// Speaks up only for a document that opened, as Judge has already reported the others. With 3
// pages, a range from 3 passes and one from 4 is an error. A first page of 1 passes even when
// there are no pages.
void CheckPageRange(const std::string& file, const kord::DriveResult& r, int first_page,
                    FileOutput* o) {
    if (!r.opened || r.open_status != 0 || r.out_of_memory || first_page <= 1 ||
        static_cast<uint64_t>(first_page) <= r.page_count)
        return;
    o->err += "pdfimport: " + file + ": the page range starts at page " +
              std::to_string(first_page) + ", after the last page (" +
              std::to_string(r.page_count) + ")\n";
    o->exit = std::max(o->exit, kCannotOpen);
}

// Writes to stderr at once, outside the ordering of ForEachFile, and hands the code back so that a
// caller can return it directly.
int Fail(const std::string& file, const std::string& why, int code) {
    std::fprintf(stderr, "pdfimport: %s: %s\n", file.c_str(), why.c_str());
    return code;
}

}  // namespace pdfimport
