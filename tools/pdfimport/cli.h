// pdfimport's command line: the parsed arguments, the per-file runner that
// keeps output in argument order, and the exit statuses and messages every
// command shares.
#ifndef TOOLS_PDFIMPORT_CLI_H
#define TOOLS_PDFIMPORT_CLI_H

#include <functional>
#include <string>
#include <vector>

#include "host/driver/driver.h"

namespace pdfimport {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFatal = 1;       // the filter reported a fatal error for a file
constexpr int kCannotOpen = 2;  // a file that cannot be opened, or wrong arguments

struct Args {
    std::string command;
    std::vector<std::string> operands;
    kord::DriveOptions drive;  // the trace options; extensions set unless --strict
    int jobs = 1;              // --jobs N
    std::string output;        // -o FILE|DIR, empty if not given
    bool json = false;         // --json
    bool list = false;         // --list
    bool strict = false;       // --strict: no extension bits
    bool version = false;      // --version
    // --no-annotations: annotation appearances are left out
    bool no_annotations = false;
};

// Parses argv into `a`; false for arguments that do not parse (the caller
// prints the usage and exits with kCannotOpen).
bool ParseArgs(int argc, char** argv, Args* a);
void Usage();
// A decimal integer in [min, max].
bool ParseInt(const std::string& text, long min, long max, int* out);

// What one file produced.
struct FileOutput {
    std::string out;  // standard output
    std::string err;  // standard error
    int exit = kOk;
};
using FileWork = std::function<FileOutput(const std::string& file)>;

// Runs `work` for every file on up to `jobs` threads and prints each file's
// output in argument order as soon as it and all before it are done. Returns
// the worst exit status.
int ForEachFile(const std::vector<std::string>& files, int jobs, const FileWork& work);

// Writes all of `s` to standard output.
void WriteAll(const std::string& s);

// Sets the exit status and message of a driven document.
void Judge(const std::string& file, const kord::DriveResult& r, FileOutput* o);

// "cannot open the file: REASON", REASON the system's text for `error`.
std::string CannotOpen(int error);

// "pdfimport: FILE: WHY" on standard error; returns `code`.
int Fail(const std::string& file, const std::string& why, int code);

}  // namespace pdfimport

#endif
