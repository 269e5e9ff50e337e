// Drives the filter through its entry points exactly as a host does: routine
// table, PdfProc, output routines, open, sections, read calls, close. Used by
// `pdfimport` and by the tests.
#ifndef HOST_DRIVER_DRIVER_H
#define HOST_DRIVER_DRIVER_H

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/driver/stream_watch.h"
#include "host/recorder/recorder.h"

namespace kord {

struct DriveOptions {
    bool text_only = false;   // bit 0 of the open record's option word
    uint32_t extensions = 0;  // extension bits (VW_OPEN_EXT_*) of the option word
    bool refuse_lzw = false;  // host options 273246 / 273247 set to 1
    bool refuse_dct = false;
    int interface_version = 29;     // passed to VwGetRtns
    bool yield_at_objects = false;  // break answers 1 for kinds 10 and 11
    int replay = 0;                 // > 0: save after that read call, restore, read again
    bool no_images = false;         // do not read images back
    int first_page = 1;             // sections outside first..last are started, not read
    int last_page = INT_MAX;
    int max_read_calls = 1000000;  // guard against a filter that never ends
    int max_sections = INT_MAX;    // stop after that many VwStreamSection calls
    // Called after a successful VwStreamOpen, with the open document.
    std::function<void(PdfProc* proc)> on_open;
    // Called once the recorder is installed, before VwStreamOpen (e.g. to
    // attach observers).
    std::function<void(Recorder& recorder)> on_install;
    // Called after each section and read call with the document and the
    // filter's VwDoSpecial (null before interface 19), so that a consumer can
    // read the images announced so far; the trace's own read-back still
    // follows unless no_images is set.
    std::function<void(PdfProc* proc, VwDoSpecialFn do_special)> on_images;
};

struct DriveResult {
    bool opened = false;             // the host could open the file (else nothing was called)
    int open_errno = 0;              // why DriveFile could not open it (errno), 0 if it could
    int32_t open_status = 0;         // VwStreamOpen's result
    int32_t fatal_code = 0;          // first SOReportFatal code, 0 if none
    int fatal_count = 0;             // SOReportFatal calls
    bool reached_end = false;        // break 2 was seen
    int sections = 0;                // VwStreamSection calls made
    int read_calls = 0;              // VwStreamRead calls made
    int32_t bail_out = 0;            // code of a UTBailOut that stopped the document, 0 if none
    bool read_limit = false;         // max_read_calls stopped a document that had not ended
    std::vector<std::string> lines;  // the trace
    // Nonzero status of a section or read call that stopped the document
    // although no error was reported, 0 if none.
    int32_t unreported_status = 0;
    uint32_t page_count = 0;  // pages of the open document
    // Pages the filter's sections reach: all of them, or without the
    // many-pages extension at most 65535 (the section number is 16 bits).
    uint32_t readable_pages = 0;
    // The host ran out of memory (std::bad_alloc) and the document was
    // abandoned there.
    bool out_of_memory = false;
    // Streams whose decoding failed while the filter read them, once each.
    std::vector<StreamFailure> stream_failures;
};

// Pages of a document of `page_count` pages that the filter's sections
// reach with these extension bits: the designed section number is 16 bits
// wide, so without VW_OPEN_EXT_MANY_PAGES no more than 65535.
uint32_t ReadablePages(uint32_t page_count, uint32_t extensions);

// Sets the process-wide host options of `options` (the refused decoders);
// DriveFile and DriveBytes do so before each document.
void ApplyHostOptions(const DriveOptions& options);

// Runs the document at `path` (opened as a kind-1 file by the host).
DriveResult DriveFile(const std::string& path, const DriveOptions& options);
// Runs a document held in memory.
DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options);

}  // namespace kord

#endif
