// Drives the filter through its entry points exactly as a host does: routine
// table, PdfProc, output routines, open, sections, read calls, close; every
// output call goes to a Sink as it comes, and nothing of it is kept here.
// One read loop serves every consumer: the trace, the text, the SVG pages,
// the images and the fonts listing.
#ifndef HOST_DRIVER_DRIVER_H
#define HOST_DRIVER_DRIVER_H

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/driver/filter_module.h"
#include "host/driver/passwords.h"
#include "host/driver/stream_watch.h"
#include "host/sink/output_routines.h"
#include "host/sink/sink.h"

namespace kord {

// The open document as the sinks see it between calls into the filter.
class Document {
  public:
    virtual ~Document() = default;
    // The filter's document block, to be passed back to its entry points
    // and stream routines.
    virtual PdfProc* proc() = 0;
    // The filter's VwDoSpecial; null before interface version 19.
    virtual VwDoSpecialFn do_special() = 0;
    // The routines the filter calls, with the host's ids.
    virtual OutputRoutines& routines() = 0;
    // 1-based section being read; 0 while the document is opened or closed.
    virtual int page() const = 0;
    // Pages of the open document.
    virtual uint32_t page_count() const = 0;
    // Runs fn as a call into the filter. A bail-out, or the host's running
    // out of memory, stops the document as it would in an entry point, and
    // its code is the result.
    virtual int32_t Call(const std::function<int32_t()>& fn) = 0;
    // A bail-out or the host's running out of memory stopped the document.
    virtual bool stopped() const = 0;
    // The filter's VwGetInfo for this document: 1 when it wrote the item.
    virtual int32_t GetInfo(void* buffer, int32_t id) = 0;
    // An inspection item (VW_INFO_DOCUMENT ...) into *record, whose size
    // word is set here; true when the filter filled it. A call into the
    // filter, which may bail out.
    template <typename Record>
    bool Inspect(int32_t id, Record* record) {
        record->size = sizeof(Record);
        return GetInfo(record, id) == 1;
    }
};

struct DriveOptions {
    // The filter to drive; null: Filter::Default().
    const Filter* filter = nullptr;
    bool text_only = false;   // bit 0 of the open record's option word
    uint32_t extensions = 0;  // extension bits (VW_OPEN_EXT_*) of the option word
    Passwords passwords;      // passed with VW_OPEN_EXT_PASSWORD
    // With VW_OPEN_EXT_BUDGET: bytes one decoding layer delivers at most (0:
    // no bound), a stream stopping there as damaged data does.
    uint64_t max_decoded = uint64_t{1} << 30;
    bool refuse_lzw = false;  // host options 273246 / 273247 set to 1
    bool refuse_dct = false;
    int interface_version = 29;     // passed to VwGetRtns
    bool yield_at_objects = false;  // break answers 1 for kinds 10 and 11
    int replay = 0;                 // > 0: save after that read call, restore, read again
    bool no_images = false;         // the trace does not read images back
    int first_page = 1;             // the page range read
    int last_page = INT_MAX;
    // Sections past the range: started but not read (the trace), or not
    // started at all, a document then counting as read to its end once its
    // range is (the text).
    bool start_pages_after_range = true;
    int max_read_calls = 1000000;  // guard against a filter that never ends
    int max_sections = INT_MAX;    // stop after that many VwStreamSection calls
    // Called after each page of the range ends, with pages done and pages
    // in the range; and once more at the end when the last was not reported.
    std::function<void(int done, int total)> progress;
    // For tests of the filter linked into them: called after a successful
    // VwStreamOpen with the open document, and between calls as the sinks
    // are, before them.
    std::function<void(PdfProc* proc)> on_open;
    std::function<void(Document& doc)> between_calls;
};

struct DriveResult {
    // Why no filter could be loaded (nothing was called then); empty if one was.
    std::string filter_error;
    bool opened = false;       // the host could open the file (else nothing was called)
    int open_errno = 0;        // why DriveFile could not open it (errno), 0 if it could
    int32_t open_status = 0;   // VwStreamOpen's result
    int32_t fatal_code = 0;    // first SOReportFatal code, 0 if none
    int fatal_count = 0;       // SOReportFatal calls
    bool reached_end = false;  // break 2 was seen (or the range read to its end)
    int sections = 0;          // VwStreamSection calls made
    int read_calls = 0;        // VwStreamRead calls made
    int32_t bail_out = 0;      // code of a UTBailOut that stopped the document, 0 if none
    bool read_limit = false;   // max_read_calls stopped a document that had not ended
    bool stopped = false;      // a sink stopped the document
    // Nonzero status of a section or read call that stopped the document
    // although no error was reported, 0 if none.
    int32_t unreported_status = 0;
    uint32_t page_count = 0;  // pages of the open document
    // Pages the filter's sections reach: all of them, or without the
    // many-pages extension at most 65535 (the section number is 16 bits).
    uint32_t readable_pages = 0;
    // Pages of the range past those: not read (0 if none), the first of them
    // 1-based.
    uint32_t unread_pages = 0;
    uint32_t first_unread_page = 0;
    // The host ran out of memory (std::bad_alloc) and the document was
    // abandoned there.
    bool out_of_memory = false;
    // Streams whose decoding failed while the filter read them, once each.
    std::vector<StreamFailure> stream_failures;
    // The trace, kept only by the DriveFile and DriveBytes that take no sink.
    std::vector<std::string> lines;
};

// Pages of a document of `page_count` pages that the filter's sections
// reach with these extension bits: the section number is 16 bits
// wide, so without VW_OPEN_EXT_MANY_PAGES no more than 65535.
uint32_t ReadablePages(uint32_t page_count, uint32_t extensions);

// Sets the process-wide host options of `options` (the refused decoders);
// the drive calls do so before each document.
void ApplyHostOptions(const DriveOptions& options);

// Runs the document `file` (which stays the caller's) into `sink`.
DriveResult Drive(VwIo* file, const DriveOptions& options, Sink& sink);
// Runs the document at `path` (opened as a kind-1 file by the host).
DriveResult DriveFile(const std::string& path, const DriveOptions& options, Sink& sink);
// Runs a document held in memory.
DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options, Sink& sink);

// The same with the document's whole trace kept in the result's lines: for
// tests and small documents.
DriveResult DriveFile(const std::string& path, const DriveOptions& options);
DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options);

}  // namespace kord

#endif
