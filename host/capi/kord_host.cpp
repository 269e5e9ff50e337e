// The C interface over the driver, the text sink and the filter module.
#include "host/capi/kord_host.h"

#include <cstring>
#include <new>
#include <string>

#include "core/common/vw_records.h"
#include "host/driver/driver.h"
#include "host/text/text_sink.h"

namespace {

// A reason too long for the buffer is cut so that the terminating zero still fits: with size 8 and
// 20 characters, 7 are copied and error[7] is the zero. Returning early at size 0 keeps size - 1
// from wrapping.
void CopyError(const std::string& why, char* error, size_t size) {
    if (!error || size == 0) return;
    const size_t n = why.size() < size - 1 ? why.size() : size - 1;
    std::memcpy(error, why.data(), n);
    error[n] = 0;
}

// The text sink whose output may ask to stop.
class StoppableText : public kord::TextSink {
  public:
    // The callback reads the members through this, and they are initialised after the base, so it
    // must not run before construction ends, and the object must stay where it was built.
    StoppableText(KordTextFn output, void* user, uint32_t extensions)
        : TextSink(
              [this](std::string_view text) {
                  // After one nonzero answer, text still arriving from the filter call under way
                  // is dropped without calling output_ again.
                  if (!stop_ && output_(text.data(), text.size(), user_) != 0) stop_ = true;
              },
              {}, extensions),
          output_(output),
          user_(user) {}
    // The driver's read loop asks this before each section or read call, so a stop takes effect
    // once the current call has returned.
    bool Stopped() const override { return stop_; }

  private:
    KordTextFn output_;
    void* user_;
    bool stop_ = false;
};

// The first cause that holds decides. Memory goes before the bail-out because the driver records
// it as a bail-out too, and an earlier bail-out's code would otherwise hide it.
int32_t Status(const kord::DriveResult& r) {
    if (!r.opened) return -1;
    if (r.open_status != 0) return r.open_status;
    if (r.out_of_memory) return PDF_ERR_MEMORY;
    if (r.bail_out != 0) return r.bail_out;
    if (r.fatal_code != 0) return r.fatal_code;
    if (r.unreported_status != 0) return r.unreported_status;
    if (r.stopped || !r.reached_end) return -1;
    return 0;
}

}  // namespace

extern "C" {

const KordFilter* KordLoadFilter(const char* path, char* error, size_t error_size) {
    try {
        std::string why;
        const kord::Filter* f = path ? kord::Filter::Load(path, &why) : kord::Filter::Default(&why);
        if (!f) {
            CopyError(why, error, error_size);
            return nullptr;
        }
        // The handle is the filter, kept for the process.
        return reinterpret_cast<const KordFilter*>(f);
    } catch (...) {
        CopyError("out of memory", error, error_size);
        return nullptr;
    }
}

int32_t KordExtractText(const KordFilter* filter, const char* path, const KordRunOptions* options,
                        KordTextFn output, void* user, KordRunResult* result) {
    // Cleared before the argument check, so a refused call leaves zeros rather than old values.
    if (result) std::memset(result, 0, sizeof *result);
    if (!filter || !path || !output) return -1;
    try {
        kord::DriveOptions o;
        o.filter = reinterpret_cast<const kord::Filter*>(filter);
        if (options) {
            o.extensions = options->extensions;
            // Zero or a negative number keeps the driver's default, 1 or INT_MAX: first_page 3
            // with last_page 0 reads from page 3 on.
            if (options->first_page > 0) o.first_page = options->first_page;
            if (options->last_page > 0) o.last_page = options->last_page;
            o.refuse_lzw = options->refuse_lzw != 0;
            o.refuse_dct = options->refuse_dct != 0;
        }
        StoppableText text(output, user, o.extensions);
        kord::DriveResult r = kord::DriveFile(path, kord::TextOptions(o), text);
        if (result) {
            result->opened = r.opened;
            result->open_status = r.open_status;
            result->fatal_code = r.fatal_code;
            result->bail_out = r.bail_out;
            result->out_of_memory = r.out_of_memory;
            result->stopped = r.stopped;
            result->reached_end = r.reached_end;
            result->page_count = r.page_count;
        }
        return Status(r);
    } catch (...) {
        if (result) result->out_of_memory = 1;
        return PDF_ERR_MEMORY;
    }
}

}  // extern "C"
