// Test helpers shared by the codec tests: an in-memory ByteSource and a
// reader that drains a Decoder.
#ifndef TESTS_HOST_CODEC_FIXTURES_BYTE_SOURCES_H
#define TESTS_HOST_CODEC_FIXTURES_BYTE_SOURCES_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/io/codec.h"

namespace kord::test {

// Hands out the bytes at most `chunk` at a time, as a layer below might.
class VectorSource : public kord::io::ByteSource {
  public:
    explicit VectorSource(std::vector<uint8_t> data, size_t chunk = 1 << 20)
        : data_(std::move(data)), chunk_(chunk) {}
    size_t Read(uint8_t* buf, size_t n) override {
        size_t count = std::min({n, chunk_, data_.size() - pos_});
        if (count == 0) {
            return 0;
        }
        std::memcpy(buf, data_.data() + pos_, count);
        pos_ += count;
        return count;
    }
    // Bytes handed out so far.
    size_t consumed() const { return pos_; }

  private:
    std::vector<uint8_t> data_;
    size_t chunk_;
    size_t pos_ = 0;
};

// Everything the decoder delivers, read `cap` bytes at a time; stops early
// once more than `limit` bytes came out.
inline std::vector<uint8_t> DecodeAll(kord::io::Decoder& decoder, size_t cap = 4096,
                                      size_t limit = size_t{64} << 20) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(cap);
    for (;;) {
        size_t n = decoder.Decode(buf.data(), cap);
        if (n == 0) {
            break;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(n));
        if (out.size() > limit) {
            break;
        }
    }
    return out;
}

}  // namespace kord::test

#endif
