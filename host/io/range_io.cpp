// Byte windows on a parent object (open kind 8).
#include <algorithm>

#include "host/io/io_object.h"

namespace kord::io {
namespace {

class RangeObject : public Object {
  public:
    RangeObject(VwIo* parent, uint64_t first, uint64_t size)
        : parent_(parent), first_(first), size_(size) {}

    int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* got) override {
        uint64_t left = pos_ < size_ ? size_ - pos_ : 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, count));
        if (n == 0) return kIoOk;
        // Other readers share the parent, so every read positions it first.
        uint64_t at = first_ + pos_;
        if (at > INT32_MAX) return kIoBadSeek;
        int32_t status = parent_->seek(parent_, VW_SEEK_SET, static_cast<int32_t>(at));
        if (status != kIoOk) return status;
        status = parent_->read(parent_, buffer, n, got);
        if (*got > n) *got = n;
        pos_ += *got;
        return status;
    }
    int32_t Seek(int32_t origin, int32_t offset) override {
        return SeekTarget(origin, offset, size_, &pos_);
    }
    int32_t Tell(uint32_t* position) override {
        *position = static_cast<uint32_t>(pos_);
        return kIoOk;
    }

  private:
    VwIo* parent_;
    uint64_t first_;
    uint64_t size_;
    uint64_t pos_ = 0;
};

// The parent's size, its position left unchanged; false when it cannot say.
bool ParentSize(VwIo* parent, uint64_t* size) {
    uint32_t saved = 0, end = 0;
    if (parent->tell(parent, &saved) != 0) return false;
    bool ok = parent->seek(parent, VW_SEEK_END, 0) == 0 && parent->tell(parent, &end) == 0;
    if (saved <= INT32_MAX) parent->seek(parent, VW_SEEK_SET, static_cast<int32_t>(saved));
    *size = end;
    return ok;
}

}  // namespace

std::unique_ptr<Object> OpenRangeObject(VwIo* parent, uint32_t first, uint32_t last) {
    uint64_t size = last < first ? 0 : uint64_t{last} - first + 1;
    // A window reaching past the parent's end (a wrong stream Length) ends
    // with the parent, so a seek from its end lands on real data.
    uint64_t parent_size = 0;
    if (ParentSize(parent, &parent_size))
        size = first >= parent_size ? 0 : std::min<uint64_t>(size, parent_size - first);
    return std::make_unique<RangeObject>(parent, first, size);
}

}  // namespace kord::io
