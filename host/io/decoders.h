// The host's own decoders behind the decoding layers, and a byte-at-a-time
// reader over a ByteSource for them.
#ifndef HOST_IO_DECODERS_H
#define HOST_IO_DECODERS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/io/codec.h"

namespace kord::io {

// Buffers a ByteSource for decoders that take one byte at a time.
class SourceBytes {
  public:
    explicit SourceBytes(ByteSource* source) : source_(source) {}
    // The next byte, or -1 at the end of the data.
    int Next() {
        if (pos_ == len_ && !Refill()) return -1;
        return buf_[pos_++];
    }

  private:
    bool Refill() {
        if (ended_) return false;
        len_ = source_->Read(buf_, sizeof buf_);
        pos_ = 0;
        if (len_ == 0) ended_ = true;
        return len_ > 0;
    }

    ByteSource* source_;
    uint8_t buf_[8192];
    size_t pos_ = 0;
    size_t len_ = 0;
    bool ended_ = false;
};

inline bool IsPdfWhitespace(int c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::unique_ptr<Decoder> MakeAsciiHexDecoder(ByteSource* source);
std::unique_ptr<Decoder> MakeAscii85Decoder(ByteSource* source);
std::unique_ptr<Decoder> MakeRunLengthDecoder(ByteSource* source);
std::unique_ptr<Decoder> MakeFlateDecoder(ByteSource* source);
std::unique_ptr<Decoder> MakeLzwDecoder(ByteSource* source, bool early_change);
// key_length bytes of key, 1 to 16.
std::unique_ptr<Decoder> MakeRc4Decoder(ByteSource* source, const uint8_t* key, size_t key_length);
// AES-CBC with a key of 16 or 32 bytes; the data begins with the IV.
std::unique_ptr<Decoder> MakeAesDecoder(ByteSource* source, const uint8_t* key, size_t key_length);

// Predictor parameters of Flate and LZW: w0 Predictor, w1 Columns, w2 bytes
// (from the most significant) 0, EarlyChange, BitsPerComponent, Colors; w2 0
// means every default. EarlyChange counts with any predictor, none included.
struct PredictorParams {
    uint32_t predictor = 0;  // below 2: none
    uint32_t columns = 1;
    uint32_t colors = 1;
    uint32_t bits = 8;
    bool early_change = true;
};
PredictorParams UnpackPredictorParams(uint32_t w0, uint32_t w1, uint32_t w2);
// False when the parameters cannot describe a row (bits not 1, 2, 4, 8 or
// 16, or rows too large to hold).
bool PredictorParamsUsable(const PredictorParams& params);
// Undoes the predictor on the output of inner; returns inner itself when
// the predictor is none (below 2) or not one the host knows.
std::unique_ptr<Decoder> MakePredictorDecoder(std::unique_ptr<Decoder> inner,
                                              const PredictorParams& params);

}  // namespace kord::io

#endif
