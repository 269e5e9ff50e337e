// pdfimport, the command-line host: drives the filter through its entry
// points and prints what it delivers.
//
//   pdfimport info FILE.pdf...             one JSON object per file
//   pdfimport stream FILE.pdf NUM [GEN]    decoded data of a stream object
//   pdfimport trace FILE.pdf...            every host call as JSON Lines
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "tools/pdfimport/properties.h"
#include "tools/pdfimport/status_text.h"

namespace {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFatal = 1;       // the filter reported a fatal error for a file
constexpr int kCannotOpen = 2;  // a file that cannot be opened, or wrong arguments

struct Args {
    std::string command;
    std::vector<std::string> operands;
    kord::DriveOptions drive;
    int jobs = 1;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: pdfimport info|trace [options] FILE.pdf...\n"
                 "       pdfimport stream [options] FILE.pdf NUM [GEN]\n"
                 "options: --text-only --refuse-lzw --refuse-dct --interface N\n"
                 "         --yield-at-objects --replay K --no-images --pages A-B --jobs N\n");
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

bool ParseArgs(int argc, char** argv, Args* a) {
    if (argc < 2) return false;
    a->command = argv[1];
    for (int i = 2; i < argc; ++i) {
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
        } else if (arg == "--interface") {
            if (!value(&v) || !ParseInt(v, 0, INT_MAX, &a->drive.interface_version)) return false;
        } else if (arg == "--replay") {
            if (!value(&v) || !ParseInt(v, 1, INT_MAX, &a->drive.replay)) return false;
        } else if (arg == "--pages") {
            if (!value(&v) || !ParsePages(v, &a->drive.first_page, &a->drive.last_page))
                return false;
        } else if (arg == "--jobs") {
            if (!value(&v) || !ParseInt(v, 1, 256, &a->jobs)) return false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return false;
        } else {
            a->operands.push_back(arg);
        }
    }
    return true;
}

void WriteAll(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        size_t n = std::fwrite(s.data() + done, 1, s.size() - done, stdout);
        if (n == 0) return;
        done += n;
    }
}

// ---- Per-file work, possibly on several threads --------------------------

struct FileOutput {
    std::string out;  // standard output
    std::string err;  // standard error
    int exit = kOk;
};

// Runs `work` for every file on up to `jobs` threads and prints each file's
// output in argument order as soon as it and all before it are done.
template <typename Work>
int ForEachFile(const std::vector<std::string>& files, int jobs, Work work) {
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

// The exit status and message of a driven document.
void Judge(const std::string& file, const kord::DriveResult& r, FileOutput* o) {
    if (!r.opened) {
        o->err = "pdfimport: " + file + ": cannot open the file\n";
        o->exit = kCannotOpen;
    } else if (r.open_status != 0) {
        o->err = "pdfimport: " + file + ": the filter refused the file (" +
                 pdfimport::DescribeStatus(r.open_status) + ")\n";
        o->exit = kCannotOpen;
    } else if (r.bail_out != 0) {
        o->err = "pdfimport: " + file + ": the filter abandoned the call (" +
                 pdfimport::DescribeStatus(r.bail_out) + ")\n";
        o->exit = kFatal;
    } else if (r.fatal_count != 0) {
        o->err = "pdfimport: " + file + ": fatal error (" +
                 pdfimport::DescribeStatus(r.fatal_code) + ")\n";
        o->exit = kFatal;
    } else if (r.unreported_status != 0) {
        // A stop the filter did not explain is still not a document read to
        // its end.
        o->err = "pdfimport: " + file + ": the filter stopped without reporting an error (" +
                 pdfimport::DescribeStatus(r.unreported_status) + ")\n";
        o->exit = kFatal;
    } else if (r.read_limit) {
        o->err = "pdfimport: " + file + ": the document did not end after " +
                 std::to_string(r.read_calls) + " read calls\n";
        o->exit = kFatal;
    }
}

FileOutput Trace(const std::string& file, const kord::DriveOptions& options, bool label) {
    FileOutput o;
    kord::DriveResult r = kord::DriveFile(file, options);
    if (label) o.out = "{\"file\": " + kord::JsonQuoteUtf8(file) + "}\n";
    for (const std::string& line : r.lines) o.out += line + "\n";
    Judge(file, r, &o);
    return o;
}

FileOutput Info(const std::string& file, const kord::DriveOptions& base) {
    kord::DriveOptions options = base;
    // Only the first section is started: it reports the document properties.
    options.max_sections = 1;
    options.first_page = INT_MAX;
    options.last_page = INT_MAX;
    uint32_t pages = 0;
    int version = 0;
    bool encrypted = false;
    // The reference host peeks at the open document for what the filter
    // does not report: page count, header version, encryption.
    options.on_open = [&](PdfProc* proc) {
        pages = proc->res.page_count;
        version = proc->res.version;
        encrypted = proc->res.encrypted != 0;
    };
    pdfimport::PropertyCollector props;
    options.on_install = [&](kord::Recorder& rec) {
        rec.on_line = [&](int32_t id, const std::string& line) { props.Take(id, line); };
    };
    kord::DriveResult r = kord::DriveFile(file, options);

    FileOutput o;
    Judge(file, r, &o);
    std::string json = "{\"file\": " + kord::JsonQuoteUtf8(file);
    if (r.opened && r.open_status == 0) {
        json += ", \"pages\": " + std::to_string(pages);
        json += ", \"version\": \"1." + std::to_string(version) + "\"";
        json += ", \"encrypted\": ";
        json += encrypted ? "true" : "false";
        json += ", \"properties\": {";
        bool first = true;
        for (const auto& [key, value] : props.properties()) {
            if (!first) json += ", ";
            first = false;
            json += kord::JsonQuoteUtf8(key) + ": " + kord::JsonQuoteUtf8(value);
        }
        json += "}";
        int32_t status = r.bail_out != 0 ? r.bail_out : r.fatal_code;
        json += ", \"status\": " + std::to_string(status) + "}\n";
        o.out = json;
    } else if (r.opened) {
        o.out = json + ", \"status\": " + std::to_string(r.open_status) + "}\n";
    }
    return o;
}

// ---- stream --------------------------------------------------------------

int Fail(const std::string& file, const std::string& why, int code) {
    std::fprintf(stderr, "pdfimport: %s: %s\n", file.c_str(), why.c_str());
    return code;
}

// Writes the decoded data of one stream object through the filter's own
// stream layer: the object is resolved by reference and opened with its
// decoding layers exactly as the filter opens content streams.
int StreamCommand(const Args& a) {
    if (a.operands.size() < 2 || a.operands.size() > 3) {
        Usage();
        return kCannotOpen;
    }
    const std::string& file = a.operands[0];
    int number = 0, generation = 0;
    if (!ParseInt(a.operands[1], 0, INT_MAX, &number) ||
        (a.operands.size() == 3 && !ParseInt(a.operands[2], 0, 65535, &generation))) {
        Usage();
        return kCannotOpen;
    }
    kord::ApplyHostOptions(a.drive);

    VwIo* io = KordOpenFile(file.c_str());
    if (io == nullptr) return Fail(file, "cannot open the file", kCannotOpen);
    PdfProc* proc = VwAllocProc();
    if (proc == nullptr) {
        KordClose(io);
        return Fail(file, "out of memory", kCannotOpen);
    }
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    kord::Recorder rec;
    rec.Install(proc, &VwSetSoRtn, &VwSetUser);

    int exit = kOk;
    std::string object = "object " + std::to_string(number) + " " + std::to_string(generation);
    PDFObj ref, obj;
    std::memset(&ref, 0, sizeof ref);
    std::memset(&obj, 0, sizeof obj);
    StreamRecord sr;
    std::memset(&sr, 0, sizeof sr);
    bool got_obj = false, opened_stream = false;
    try {
        VwOpenRecord open{};
        int32_t status = VwStreamOpen(io, VW_TYPE_PDF, 0, &open, proc);
        if (status != 0) {
            exit = Fail(file,
                        "the filter refused the file (" + pdfimport::DescribeStatus(status) + ")",
                        kCannotOpen);
        } else {
            if (a.drive.refuse_lzw) proc->res.options |= VW_OPEN_REFUSE_LZW;
            if (a.drive.refuse_dct) proc->res.options |= VW_OPEN_REFUSE_DCT;
            ref.type = PDF_REFERENCE;
            ref.value.ref.number = static_cast<uint32_t>(number);
            ref.value.ref.generation = static_cast<uint32_t>(generation);
            status = GetObjByRef(&proc->res.xref, &ref, &obj, proc);
            got_obj = status == 0;
            StreamProps props;
            std::memset(&props, 0, sizeof props);
            if (status != 0) {
                exit = Fail(file, object + " not found (" + pdfimport::DescribeStatus(status) + ")",
                            kCannotOpen);
            } else if (obj.type != PDF_STREAM) {
                exit = Fail(file, object + " is not a stream", kCannotOpen);
            } else if ((status = GetStreamProp(&obj, &props, proc)) != 0) {
                exit = Fail(file,
                            object + ": unusable stream dictionary (" +
                                pdfimport::DescribeStatus(status) + ")",
                            kCannotOpen);
            } else if ((status = OpenStream(&props, &sr, proc->res.file, proc)) != 0 ||
                       sr.top == nullptr) {
                exit = Fail(
                    file,
                    object + ": cannot open its data (" + pdfimport::DescribeStatus(status) + ")",
                    kCannotOpen);
            } else {
                opened_stream = true;
                std::vector<uint8_t> buf(32768);
                for (;;) {
                    uint32_t got = 0;
                    int32_t rs = sr.top->read(sr.top, buf.data(), buf.size(), &got);
                    if (got > buf.size()) got = 0;
                    if (got > 0 && std::fwrite(buf.data(), 1, got, stdout) != got) {
                        exit = Fail(file, "cannot write the output", kFatal);
                        break;
                    }
                    if (rs != 0) {
                        exit = Fail(
                            file,
                            object + ": decoding failed (" + pdfimport::DescribeStatus(rs) + ")",
                            kFatal);
                        break;
                    }
                    if (got < buf.size()) break;
                }
            }
        }
    } catch (const kord::BailOut& b) {
        exit = Fail(
            file, object + ": the filter abandoned the call (code " + std::to_string(b.code) + ")",
            kFatal);
    }
    std::fflush(stdout);
    if (opened_stream) CloseStream(&sr, proc);
    if (got_obj) FreePDFObj(&obj, proc);
    VwStreamClose(io, proc);
    VwFreeProc(proc);
    KordClose(io);
    return exit;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!ParseArgs(argc, argv, &a)) {
        Usage();
        return kCannotOpen;
    }
    if (a.command == "stream") return StreamCommand(a);
    if (a.command != "info" && a.command != "trace") {
        Usage();
        return kCannotOpen;
    }
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    const kord::DriveOptions& options = a.drive;
    if (a.command == "info")
        return ForEachFile(a.operands, a.jobs,
                           [&](const std::string& f) { return Info(f, options); });
    bool label = a.operands.size() > 1;
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f) { return Trace(f, options, label); });
}
