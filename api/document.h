// The open document behind a pdfimport_document handle, and what every call
// of the C interface shares: turning a drive's result into a status and a
// message, the page ranges, the caller's buffers and the guard that keeps
// C++ exceptions inside the library.
#ifndef API_DOCUMENT_H
#define API_DOCUMENT_H

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/driver/driver.h"
#include "host/sink/sink.h"
#include "include/pdfimport/pdfimport.h"

struct pdfimport_document {
    pdfimport_document() = default;
    pdfimport_document(const pdfimport_document&) = delete;
    pdfimport_document& operator=(const pdfimport_document&) = delete;
    ~pdfimport_document();

    std::string path;          // the file the filter reads: the caller's, or the memory copy's
    std::string name;          // the document in messages
    int memory_fd = -1;        // the anonymous file holding a memory document, -1 for a path
    kord::DriveOptions drive;  // filter, extensions and passwords of every read
    int first_page = 1;        // the open options' range
    int last_page = 0;         // 0: the last page
    pdfimport_info info{};
    std::vector<std::pair<std::string, std::string>> properties;
};

namespace pdfimport_api {

// Sets this thread's message to "NAME: why" and returns `status`.
pdfimport_status Fail(pdfimport_status status, const std::string& name,
                      const std::string& why) noexcept;
// Clears this thread's message.
pdfimport_status Succeed() noexcept;

// The status of a document read: the first thing that went wrong, with its
// message, or PDFIMPORT_OK.
pdfimport_status Judge(const std::string& name, const kord::DriveResult& r);

// The drive options of a read of pages first ... last (0: the open
// range's bound); PDFIMPORT_ERR_ARGUMENT for a range that ends before it
// begins, PDFIMPORT_ERR_RANGE for one past the last page.
pdfimport_status PageRange(const pdfimport_document* doc, int first, int last,
                           kord::DriveOptions* options);

// Copies `text` with its terminating zero into the caller's buffer, as the
// text calls describe; leaves the thread's message as it is unless the
// buffer is too small.
pdfimport_status CopyOut(const std::string& name, const std::string& text, char* buffer,
                         size_t size, size_t* length);

// Reads pages first ... last (0: the open range's bounds) into `sink`;
// `stop`, which the caller's callback sets, stops the reading. With `text`
// the read is a text run (kord::TextOptions).
pdfimport_status ReadPages(const pdfimport_document* doc, int first, int last, kord::Sink& sink,
                           const bool& stop, bool text = false);

// Runs `call`, turning an exception into a status: nothing of C++ leaves
// the library.
template <typename Call>
pdfimport_status Guard(const std::string& name, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Fail(PDFIMPORT_ERR_MEMORY, name, "out of memory");
    } catch (...) {
        return Fail(PDFIMPORT_ERR_DAMAGED, name, "an unexpected failure inside the library");
    }
}

}  // namespace pdfimport_api

#endif  // API_DOCUMENT_H
