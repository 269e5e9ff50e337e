// Notes the streams whose decoding failed while the filter read them. The
// filter reads the document through a stand-in for the host's file; every
// object it opens through that stand-in gets a stand-in too, forwarding each
// call to the host's object, so that a decoding layer whose read answers a
// failure is seen with the page being read and the file offset where its
// encoded data begins. That offset names the stream's object through the
// document's cross-reference table.
#ifndef HOST_DRIVER_STREAM_WATCH_H
#define HOST_DRIVER_STREAM_WATCH_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/vw_io.h"

namespace kord {

// A stream whose data ended on damage or a limit while the filter read it.
struct StreamFailure {
    int page = 0;              // 1-based page being read; 0 while the document was opened
    bool in_file = false;      // the data lies in the document file, at data_offset
    uint32_t data_offset = 0;  // file offset of the stream's encoded data
    bool named = false;        // object and generation were found
    uint32_t object = 0;
    uint32_t generation = 0;
    std::string cause;  // the failing layer's reason
};

class StreamWatch {
  public:
    // Watches `file`, which stays the caller's to close.
    explicit StreamWatch(VwIo* file);
    ~StreamWatch();
    StreamWatch(const StreamWatch&) = delete;
    StreamWatch& operator=(const StreamWatch&) = delete;

    // The record to hand to the filter in place of the file.
    VwIo* io();
    // The page the next calls into the filter read (0: none).
    void SetPage(int page);
    // Names the objects of the failures noted so far from the cross-reference
    // table of the open document, read through the filter's VwGetInfo. Call
    // between calls into the filter.
    void NameObjects(const std::function<int32_t(void* buffer, int32_t id)>& get_info);
    // One entry per failing stream, in the order they failed.
    const std::vector<StreamFailure>& failures() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// "page P, object N G" (or "the stream at byte X"), for messages.
std::string DescribeStreamFailure(const StreamFailure& failure);

}  // namespace kord

#endif
