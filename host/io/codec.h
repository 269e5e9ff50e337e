// Pull-style decoders behind the decoding layers (kind 19). A layer owns one
// decoder and a source of encoded bytes; the layer keeps the decoded-data
// cache that makes backward seeks cheap, decoders only go forward.
#ifndef HOST_IO_CODEC_H
#define HOST_IO_CODEC_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kord::io {

// Encoded bytes for a decoder.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to n bytes into buf; the count delivered, 0 at the end of the data.
    virtual size_t Read(uint8_t* buf, size_t n) = 0;
};

// Encoded bytes a decoder may read: kInputSlack, and kInputRatio more for
// every byte it has decoded or been asked for in the call under way. Real
// streams stay far below (hexadecimal text with a line end after every byte
// pair needs 4, a fax row of one pixel with its end-of-line code about 3),
// while data that decodes to little or nothing (white space, fill bits,
// clear codes, empty deflate blocks: a layer below may expand a few bytes
// into megabytes of them) stops after a read bounded by what it decoded.
constexpr uint64_t kInputSlack = 16 * 1024;
constexpr uint64_t kInputRatio = 16;

class Decoder {
  public:
    virtual ~Decoder() = default;
    // Up to cap decoded bytes into out; the count delivered. 0 means the
    // data ended, normally or because the rest could not be decoded.
    virtual size_t Decode(uint8_t* out, size_t cap) = 0;
    // Encoded bytes the decoder may read once `decoded` bytes are decoded
    // or asked for. A decoder that must read its whole image before its
    // first row (JPEG) bounds its input by the image it announces instead.
    virtual uint64_t InputAllowance(uint64_t decoded) const {
        return kInputSlack + kInputRatio * decoded;
    }
    // Why the data ended before its end (damage, a limit), empty when it
    // ended normally or has not ended.
    virtual const std::string& failure() const { return failure_; }

  protected:
    // Records the first cause of a failure.
    void Fail(const std::string& why) {
        if (failure_.empty()) failure_ = why;
    }

  private:
    std::string failure_;
};

// A decoder that produces whole rows: Decode hands out the bytes of row_
// and asks NextRow for the next row once they are all delivered. After the
// first false from NextRow it is not asked again.
class RowDecoder : public Decoder {
  public:
    size_t Decode(uint8_t* out, size_t cap) final {
        size_t done = 0;
        while (done < cap) {
            if (row_pos_ < row_.size()) {
                size_t n = std::min(cap - done, row_.size() - row_pos_);
                std::memcpy(out + done, row_.data() + row_pos_, n);
                row_pos_ += n;
                done += n;
                continue;
            }
            if (finished_ || !NextRow()) {
                finished_ = true;
                break;
            }
        }
        return done;
    }

  protected:
    // Decodes the next row into row_ and sets row_pos_ to its first byte to
    // deliver (the bytes from there to row_'s end are handed out); false at
    // the end of the data.
    virtual bool NextRow() = 0;

    std::vector<uint8_t> row_;
    size_t row_pos_ = 0;  // bytes of row_ already delivered

  private:
    bool finished_ = false;
};

// The parameter words w0..w2 are those of the decoder record (see the
// packing of each filter's parameters where the filter builds the record).
std::unique_ptr<Decoder> MakeDctDecoder(ByteSource* source, uint32_t w0, uint32_t w1, uint32_t w2);
std::unique_ptr<Decoder> MakeCcittDecoder(ByteSource* source, uint32_t w0, uint32_t w1,
                                          uint32_t w2);

}  // namespace kord::io

#endif
