// pdfimport's command line: the parsed arguments, the per-file runner that
// keeps output in argument order, and the exit statuses and messages every
// command shares.
#ifndef TOOLS_PDFIMPORT_CLI_H
#define TOOLS_PDFIMPORT_CLI_H

#include <climits>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/driver/driver.h"

namespace pdfimport {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFatal = 1;       // the filter reported a fatal error for a file
constexpr int kCannotOpen = 2;  // a file that cannot be opened, or wrong arguments

// Pages first to last, 1-based.
struct PageRange {
    int first = 1;
    int last = INT_MAX;
};

struct Args {
    std::string command;
    std::vector<std::string> operands;
    kord::DriveOptions drive;  // the trace options; extensions set unless --strict
    int jobs = 1;              // --jobs N
    int png_level = 1;         // --png-level N: zlib level of the PNG files written
    std::string output;        // -o FILE|DIR, empty if not given
    bool json = false;         // --json
    bool list = false;         // --list
    bool tsv = false;          // --tsv
    bool layout = false;       // --layout
    bool strict = false;       // --strict: no extension bits
    bool version = false;      // -v, --version
    bool help = false;         // -h, --help, or the help command (command: its subject)
    // --pages, or -f/-l: the ranges in the order given, empty for all
    // pages; drive.first_page and last_page hold the first range.
    std::vector<PageRange> pages;
    int first = 0, last = 0;      // -f N, -l N; 0 when not given
    bool no_page_breaks = false;  // -nopgbrk
    std::string encoding;         // -enc NAME, empty for UTF-8
    std::string eol = "\n";       // -eol unix|dos|mac
    bool meta = false;            // --meta
    bool iso_dates = false;       // --iso-dates
    // --no-annotations: annotation appearances are left out
    bool no_annotations = false;
};

// Parses argv into `a`; false for arguments that do not parse, after the
// message naming the option or value and the command's usage line (the
// caller exits with kCannotOpen).
bool ParseArgs(int argc, char** argv, Args* a);
// The short usage line on standard error.
void Usage();
// The help on standard output: the commands, or one command's options.
void PrintHelp(const std::string& command);
// A decimal integer in [min, max].
bool ParseInt(const std::string& text, long min, long max, int* out);

// What one file produces: its standard output, written as it comes once the
// files before it are done and kept until then; its messages for standard
// error; its exit status.
class FileOutput {
  public:
    void Print(std::string_view text);
    std::string err;
    int exit = kOk;

  private:
    friend int ForEachFile(
        const std::vector<std::string>& files, int jobs,
        const std::function<void(const std::string&, size_t, FileOutput&)>& work);
    // Writes what was kept and what comes later straight to standard output.
    void Stream();
    // Drops what was kept (after the file ran out of memory).
    void Drop();
    std::mutex lock_;
    bool streaming_ = false;
    std::string kept_;
};
// The work for one file; index is its place among the files.
using FileWork = std::function<void(const std::string& file, size_t index, FileOutput& o)>;

// Runs `work` for every file on up to `jobs` threads; each file's output
// comes in argument order, the first file's as it is produced. Returns the
// worst exit status. A file whose work runs out of memory gets that message
// and exit status 1; the other files go on.
int ForEachFile(const std::vector<std::string>& files, int jobs, const FileWork& work);

// An input FILE of "-" is standard input, read whole on first use: the
// format needs a seekable file. Its bytes, or null with errno set when it
// cannot be read.
const std::string* StandardInput();
// Drives the document `file` ("-" standard input) into `sink`.
kord::DriveResult DriveInput(const std::string& file, const kord::DriveOptions& options,
                             kord::Sink& sink);
// Opens `file` ("-" standard input) as the host's file object; null with
// errno set when it cannot be.
VwIo* OpenInput(const std::string& file);

// Writes all of `s` to standard output.
void WriteAll(std::string_view s);

// Sets the exit status and messages of a driven document: one warning per
// stream whose decoding failed (the status stays 0: the document was read
// to its end, and what could be decoded is delivered), then the error that
// stopped the document, if any.
void Judge(const std::string& file, const kord::DriveResult& r, FileOutput* o);
// A --pages range that starts after the document's last page is wrong
// arguments for that file (kCannotOpen), as pdftotext has it.
void CheckPageRange(const std::string& file, const kord::DriveResult& r, int first_page,
                    FileOutput* o);

// The directory each file of `files` writes into under `dir`: `dir` itself
// for one file, else dir/NAME, NAME the file's base name without ".pdf"
// (made unique with -2, -3, ... in argument order).
std::vector<std::string> OutputDirs(const std::string& dir, const std::vector<std::string>& files);
// Makes `dir` unless it is a directory already; false with the reason in
// *why.
bool MakeOutputDir(const std::string& dir, std::string* why);
// Writes `size` bytes to the file at `path`; false with the reason (the
// system's text) in *why.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* why);
// "TEXT: REASON", REASON the system's text for `error`.
std::string WithReason(const std::string& text, int error);

// "cannot open the file: REASON", REASON the system's text for `error`.
std::string CannotOpen(int error);

// "pdfimport: FILE: WHY" on standard error; returns `code`.
int Fail(const std::string& file, const std::string& why, int code);

}  // namespace pdfimport

#endif
