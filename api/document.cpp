// Opening and closing documents, their info and properties, and the status
// and message every call leaves.
#include "api/document.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "host/info/header_version.h"
#include "host/info/property_sink.h"
#include "host/text/text_sink.h"

// Opens a PDF from a path or from bytes in memory and hands it to C callers as a handle, or leaves
// a status and a message. Both entry points meet in Open, which takes over the options, makes one
// short read for the document's facts and only then gives the handle out. Later page reads go
// through PageRange and ReadPages, which drive doc->path anew with the settings kept at open, and
// Judge turns each result into a status. A memory document is an anonymous file whose descriptor
// the document owns until this destructor closes it.
pdfimport_document::~pdfimport_document() {
    if (memory_fd >= 0) close(memory_fd);
}

namespace pdfimport_api {

namespace {

// One message per thread: Fail writes it and Succeed clears it, so a failure on one thread never
// shows up in another thread's pdfimport_last_error.
thread_local std::string t_message;

std::string SystemReason(const std::string& what, int error) {
    // The returned text may lie in buf, so it is joined into the result string before buf goes out
    // of scope.
    char buf[128];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in buf).
    return what + ": " + strerror_r(error, buf, sizeof buf);
}

// What the filter's refusal of a file means to its user.
std::string Refusal(int32_t status) {
    // The two password cases have statuses of their own in Judge and need no number; the other
    // texts carry the filter's status, so that refusals sharing PDFIMPORT_ERR_NOT_PDF can still be
    // told apart.
    switch (status) {
        case VW_STATUS_NEEDS_PASSWORD:
            return "needs a password";
        case VW_STATUS_BAD_PASSWORD:
            return "incorrect password";
        case PDF_ERR_REPORTED:
            return "not a PDF file (status " + std::to_string(status) + ")";
        case PDF_ERR_NO_TRAILER:
            return "no readable cross-reference table or trailer (status " +
                   std::to_string(status) + ")";
        case PDF_ERR_NO_KEY:
            return "unsupported encryption (status " + std::to_string(status) + ")";
        default:
            return "the filter refused the file (status " + std::to_string(status) + ")";
    }
}

// "MAJOR.MINOR" of the first "%PDF-" header in the first bytes of the file
// whose version digits are complete; empty when there is none.
// The header version, as `pdfimport info` gives it.
void SetVersion(const std::string& path, int32_t filter_version, char (&out)[16]) {
    std::string v = kord::HeaderVersion(filter_version, path);
    // `out` holds 15 characters and the zero. A longer version is dropped to an empty string, not
    // cut, because a cut number would read as a different version. "1.7" copies 4 bytes.
    if (v.size() >= sizeof out) v.clear();
    std::memcpy(out, v.c_str(), v.size() + 1);
}

// Reads what open reports: the first section only, which gives the
// properties, and the filter's inspection of the document.
pdfimport_status Inspect(pdfimport_document* doc) {
    kord::DriveOptions options = doc->drive;
    // Works on a copy of the drive options, so the limits of this short read do not stick to the
    // document and later reads are whole. With both page bounds at INT_MAX no real page falls in
    // the range.
    options.max_sections = 1;
    options.first_page = INT_MAX;
    options.last_page = INT_MAX;
    struct Inspected : kord::PropertySink {
        void Opened(kord::Document& d, int32_t status, const VwOpenRecord&) override {
            // The document can be inspected only when it opened. Otherwise info stays zeroed, and
            // Judge returns the failure before any of it is used.
            if (status == 0) d.Inspect(VW_INFO_DOCUMENT, &info);
        }
        VwDocumentInfo info{};
    } props;
    const kord::DriveResult r = kord::DriveFile(doc->path, options, props);
    // This form, used throughout, relies on PDFIMPORT_OK being zero: any other status leaves the
    // function with the message already set.
    if (pdfimport_status s = Judge(doc->name, r)) return s;
    doc->info.page_count = static_cast<int>(props.info.page_count);
    SetVersion(doc->path, props.info.version, doc->info.version);
    doc->info.encrypted = (props.info.flags & VW_DOCUMENT_ENCRYPTED) != 0;
    doc->info.repaired = (props.info.flags & VW_DOCUMENT_REPAIRED) != 0;
    doc->properties = props.properties();
    doc->info.property_count = static_cast<int>(doc->properties.size());
    // Checked here because the page count is unknown until the read. A range starting at 12 in a
    // 10-page document is refused, while one ending past the last page is let through.
    if (doc->first_page > doc->info.page_count)
        return Fail(PDFIMPORT_ERR_RANGE, doc->name,
                    "the page range starts at page " + std::to_string(doc->first_page) +
                        ", after the last page (" + std::to_string(doc->info.page_count) + ")");
    return PDFIMPORT_OK;
}

// Takes the caller's options into a new document.
pdfimport_status Prepare(const pdfimport_options* given, pdfimport_document* doc) {
    // Starts from the defaults and lays the caller's bytes over them, as many as both sides have.
    // A caller built with a shorter struct keeps the defaults for the fields it does not know, and
    // a longer struct is cut at the size known here.
    pdfimport_options o = PDFIMPORT_OPTIONS_INIT;
    if (given) {
        // A size too small to cover even a size_t, such as the 0 of a zeroed struct, says nothing
        // about which fields are filled in, so nothing is copied.
        if (given->size < sizeof(size_t))
            return Fail(PDFIMPORT_ERR_ARGUMENT, doc->name, "the options' size is not set");
        std::memcpy(&o, given, given->size < sizeof o ? given->size : sizeof o);
    }
    // Zero means "not given" on either side: 0-0, 0-3 and 5-0 pass, while 5-3 and any negative
    // bound are refused.
    if (o.first_page < 0 || o.last_page < 0 || (o.last_page > 0 && o.first_page > o.last_page))
        return Fail(PDFIMPORT_ERR_ARGUMENT, doc->name, "the page range is empty or negative");
    // An absent first page becomes 1 at once, but last_page keeps its 0, since the page count is
    // not known yet; PageRange resolves it for each read.
    doc->first_page = o.first_page > 0 ? o.first_page : 1;
    doc->last_page = o.last_page;
    // Strict turns the whole set of extensions off. Every later read inherits the choice through
    // doc->drive.
    doc->drive.extensions = o.strict ? 0 : VW_OPEN_EXTENSIONS;
    // The one password is tried in both roles, so the caller need not know whether it is the
    // user's or the owner's.
    if (o.password)
        doc->drive.passwords.user = doc->drive.passwords.owner = kord::Secret(o.password);
    std::string why;
    // The filter is fetched once and kept in the drive options, which each read copies. A failure
    // shows up at open, with its reason.
    doc->drive.filter = kord::Filter::Default(&why);
    if (!doc->drive.filter)
        return Fail(PDFIMPORT_ERR_FILTER, doc->name, "cannot load the filter: " + why);
    return PDFIMPORT_OK;
}

// Owns the document until both steps succeed. On an early return the unique_ptr destroys it, which
// also closes a memory document's descriptor, and *out keeps the null the entry point stored.
pdfimport_status Open(std::unique_ptr<pdfimport_document> doc, const pdfimport_options* options,
                      pdfimport_document** out) {
    if (pdfimport_status s = Prepare(options, doc.get())) return s;
    if (pdfimport_status s = Inspect(doc.get())) return s;
    *out = doc.release();
    return Succeed();
}

// Copies the bytes into an anonymous file, which the filter reads as it
// reads any file and the JPEG bytes of images are taken from.
pdfimport_status OpenMemory(const void* data, size_t size, const std::string& name,
                            const pdfimport_options* options, pdfimport_document** out) {
    auto doc = std::make_unique<pdfimport_document>();
    doc->name = name;
    // The descriptor goes straight into the document, so every return below closes it through the
    // destructor.
    doc->memory_fd = memfd_create("pdfimport", MFD_CLOEXEC);
    if (doc->memory_fd < 0)
        return Fail(PDFIMPORT_ERR_MEMORY, name, SystemReason("cannot hold the bytes", errno));
    const char* p = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        // One write may take fewer bytes than asked; Linux stops a single call just below 2 GiB.
        // The loop goes on from `done` until all bytes are in.
        const ssize_t n = write(doc->memory_fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and would repeat forever, so it is ended and reported
        // as a full device.
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            return Fail(PDFIMPORT_ERR_MEMORY, name, SystemReason("cannot hold the bytes", error));
        }
        done += static_cast<size_t>(n);
    }
    // Opening this path gives a new file description that starts at offset 0, although the writes
    // left memory_fd at the end. The path works only while memory_fd is open, so the descriptor
    // must live as long as the document.
    doc->path = "/proc/self/fd/" + std::to_string(doc->memory_fd);
    return Open(std::move(doc), options, out);
}

}  // namespace

pdfimport_status Fail(pdfimport_status status, const std::string& name,
                      const std::string& why) noexcept {
    try {
        // Building the message can throw when memory runs out. The catch then leaves an empty
        // message, so the caller still gets its status and nothing escapes the noexcept.
        t_message = name + ": " + why;
    } catch (...) {
        t_message.clear();
    }
    return status;
}

pdfimport_status Succeed() noexcept {
    // Returning OK through here is what drops the message of an earlier failure. PageRange,
    // Prepare and CopyOut return a bare PDFIMPORT_OK because a call around them settles the
    // message.
    t_message.clear();
    return PDFIMPORT_OK;
}

// The first check that matches decides, so their order is part of the result: the filter, the
// file, memory, the opening, the caller's stop, then damage found while reading.
pdfimport_status Judge(const std::string& name, const kord::DriveResult& r) {
    if (!r.filter_error.empty())
        return Fail(PDFIMPORT_ERR_FILTER, name, "cannot load the filter: " + r.filter_error);
    if (!r.opened) return Fail(PDFIMPORT_ERR_OPEN, name, SystemReason("cannot open", r.open_errno));
    if (r.out_of_memory) return Fail(PDFIMPORT_ERR_MEMORY, name, "out of memory");
    // Both password statuses must come before the general test of open_status, which would report
    // them as PDFIMPORT_ERR_NOT_PDF.
    if (r.open_status == VW_STATUS_NEEDS_PASSWORD)
        return Fail(PDFIMPORT_ERR_NEEDS_PASSWORD, name, Refusal(r.open_status));
    if (r.open_status == VW_STATUS_BAD_PASSWORD)
        return Fail(PDFIMPORT_ERR_BAD_PASSWORD, name, Refusal(r.open_status));
    if (r.open_status != 0) return Fail(PDFIMPORT_ERR_NOT_PDF, name, Refusal(r.open_status));
    // Tested before the damage checks, so a read the caller ended early is not taken for a broken
    // document.
    if (r.stopped) return Fail(PDFIMPORT_ERR_CALLBACK, name, "the callback stopped the reading");
    // All failures from here on share PDFIMPORT_ERR_DAMAGED. pdfimport_text counts on that: it is
    // the one failure after which it still hands out the text it gathered.
    auto damaged = [&](const std::string& why) { return Fail(PDFIMPORT_ERR_DAMAGED, name, why); };
    if (r.bail_out != 0)
        return damaged("the filter abandoned the document (status " + std::to_string(r.bail_out) +
                       ")");
    if (r.fatal_count != 0)
        return damaged("fatal error (status " + std::to_string(r.fatal_code) + ")");
    if (r.unreported_status != 0)
        return damaged("the filter stopped without reporting an error (status " +
                       std::to_string(r.unreported_status) + ")");
    if (r.read_limit)
        return damaged("the document did not end after " + std::to_string(r.read_calls) +
                       " read calls");
    // The last unread page is first + count - 1: with first 65536 and 35 unread pages of 65570,
    // the message says pages 65536 to 65570.
    if (r.unread_pages != 0)
        return damaged("pages " + std::to_string(r.first_unread_page) + " to " +
                       std::to_string(r.first_unread_page + r.unread_pages - 1) + " of " +
                       std::to_string(r.page_count) +
                       " were not read: in strict mode no page past 65535 is read");
    return Succeed();
}

pdfimport_status PageRange(const pdfimport_document* doc, int first, int last,
                           kord::DriveOptions* options) {
    if (first < 0 || last < 0) return Fail(PDFIMPORT_ERR_ARGUMENT, doc->name, "a negative page");
    // A bound of 0 falls back to the open range, and an open range without an end becomes INT_MAX.
    // A bound given here replaces the open one and is not clipped to it: a document opened with
    // 3-5 can still be read from 1 to 9.
    first = first > 0 ? first : doc->first_page;
    last = last > 0 ? last : doc->last_page > 0 ? doc->last_page : INT_MAX;
    // Compared after the fallbacks, so a lone first page can fail too: opened with 3-5, a call for
    // 8-0 becomes 8-5.
    if (first > last)
        return Fail(PDFIMPORT_ERR_ARGUMENT, doc->name,
                    "the page range ends before it begins (" + std::to_string(first) + "-" +
                        std::to_string(last) + ")");
    // Only the start has to exist. An end past the last page, INT_MAX included, is accepted.
    if (first > doc->info.page_count)
        return Fail(PDFIMPORT_ERR_RANGE, doc->name,
                    "page " + std::to_string(first) + " is past the last page (" +
                        std::to_string(doc->info.page_count) + ")");
    *options = doc->drive;
    options->first_page = first;
    options->last_page = last;
    return PDFIMPORT_OK;
}

pdfimport_status ReadPages(const pdfimport_document* doc, int first, int last, kord::Sink& sink,
                           const bool& stop, bool text) {
    kord::DriveOptions options;
    if (pdfimport_status s = PageRange(doc, first, last, &options)) return s;
    // The sink, stopped when the caller's callback asks.
    class Stoppable : public kord::TeeSink {
      public:
        // Keeps a reference, not a copy: the callback changes the caller's bool while DriveFile
        // runs, and Stopped must see the new value. The bool therefore has to outlive the read.
        Stoppable(kord::Sink* sink, const bool& stop) : TeeSink({sink}), stop_(stop) {}
        bool Stopped() const override { return stop_ || TeeSink::Stopped(); }

      private:
        const bool& stop_;
    } stoppable(&sink, stop);
    // Each call reads the file again from doc->path and leaves the document unchanged. Judge sets
    // or clears the thread's message for the whole call.
    return Judge(doc->name, kord::DriveFile(doc->path, text ? kord::TextOptions(options) : options,
                                            stoppable));
}

pdfimport_status CopyOut(const std::string& name, const std::string& text, char* buffer,
                         size_t size, size_t* length) {
    // The length is stored before anything can fail, so a null buffer serves as a size query and a
    // too small one still learns the size. It leaves out the zero: "hello" gives 5 and needs a
    // buffer of 6.
    if (length) *length = text.size();
    if (!buffer) return PDFIMPORT_OK;
    if (size <= text.size()) {
        // A too small buffer becomes an empty string instead of keeping old bytes; with size 0
        // there is no room even for the zero.
        if (size > 0) buffer[0] = 0;
        return Fail(PDFIMPORT_ERR_BUFFER_TOO_SMALL, name,
                    std::to_string(text.size() + 1) + " bytes are needed, " + std::to_string(size) +
                        " given");
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return PDFIMPORT_OK;
}

}  // namespace pdfimport_api

using pdfimport_api::Fail;
using pdfimport_api::Guard;
using pdfimport_api::Succeed;

extern "C" {

const char* pdfimport_status_text(pdfimport_status status) {
    switch (status) {
        case PDFIMPORT_OK:
            return "ok";
        case PDFIMPORT_ERR_ARGUMENT:
            return "invalid argument";
        case PDFIMPORT_ERR_FILTER:
            return "the filter module cannot be loaded";
        case PDFIMPORT_ERR_OPEN:
            return "cannot open the file";
        case PDFIMPORT_ERR_NEEDS_PASSWORD:
            return "needs a password";
        case PDFIMPORT_ERR_BAD_PASSWORD:
            return "incorrect password";
        case PDFIMPORT_ERR_NOT_PDF:
            return "not a readable PDF file";
        case PDFIMPORT_ERR_DAMAGED:
            return "the document broke off";
        case PDFIMPORT_ERR_MEMORY:
            return "out of memory";
        case PDFIMPORT_ERR_BUFFER_TOO_SMALL:
            return "the buffer is too small";
        case PDFIMPORT_ERR_CALLBACK:
            return "stopped by the callback";
        case PDFIMPORT_ERR_RANGE:
            return "page out of range";
        case PDFIMPORT_ERR_NOT_AVAILABLE:
            return "not available in this build";
    }
    // Reached by a number outside the enumeration, which a C caller can pass, so the result is
    // never null.
    return "unknown status";
}

const char* pdfimport_last_error(void) {
    // The pointer leads into this thread's own string. It holds until the next call on the thread
    // that sets or clears the message, so a caller that keeps the text must copy it.
    return pdfimport_api::t_message.c_str();
}

const char* pdfimport_version(void) {
    return PDFIMPORT_VERSION;
}

pdfimport_status pdfimport_open(const char* path, const pdfimport_options* options,
                                pdfimport_document** document) {
    // Cleared before any check, so every failure leaves the caller with a null handle, which
    // pdfimport_close accepts.
    if (document) *document = nullptr;
    if (!path || !document)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_open", "a null argument");
    return Guard(path, [&] {
        auto doc = std::make_unique<pdfimport_document>();
        doc->path = doc->name = path;
        return pdfimport_api::Open(std::move(doc), options, document);
    });
}

pdfimport_status pdfimport_open_memory(const void* data, size_t size,
                                       const pdfimport_options* options,
                                       pdfimport_document** document) {
    if (document) *document = nullptr;
    // Null data is an error only with a size above 0. Null with size 0 goes on to the "no bytes"
    // answer below.
    if ((!data && size > 0) || !document)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_open_memory", "a null argument");
    // Runs before Prepare has looked at the options, so it checks for itself that the caller's
    // struct reaches as far as the name field. A shorter struct must not be read there.
    const std::string name =
        options && options->size >= offsetof(pdfimport_options, name) + sizeof(char*) &&
                options->name
            ? options->name
            : "memory document";
    if (size == 0) return Fail(PDFIMPORT_ERR_NOT_PDF, name, "no bytes: not a PDF file");
    return Guard(name,
                 [&] { return pdfimport_api::OpenMemory(data, size, name, options, document); });
}

void pdfimport_close(pdfimport_document* document) {
    if (!document) return;
    // Strings given out by pdfimport_property point into the document and end with it.
    delete document;
}

pdfimport_status pdfimport_get_info(pdfimport_document* document, pdfimport_info* info) {
    if (!document || !info)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_get_info", "a null argument");
    *info = document->info;
    return Succeed();
}

pdfimport_status pdfimport_property(pdfimport_document* document, int index, const char** key,
                                    const char** value) {
    if (!document || !key || !value)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_property", "a null argument");
    // The pointers handed out below belong to the document's own list, which is filled at open, so
    // they last until pdfimport_close.
    if (index < 0 || static_cast<size_t>(index) >= document->properties.size())
        return Fail(PDFIMPORT_ERR_RANGE, document->name,
                    "no property " + std::to_string(index) + " (there are " +
                        std::to_string(document->properties.size()) + ")");
    *key = document->properties[static_cast<size_t>(index)].first.c_str();
    *value = document->properties[static_cast<size_t>(index)].second.c_str();
    return Succeed();
}

}  // extern "C"
