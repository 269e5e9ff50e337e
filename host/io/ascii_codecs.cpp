// ASCIIHex, ASCII85 and RunLength decoders. Each stops at its end-of-data
// mark or at the first byte it cannot decode; what came before is kept.
#include <cstring>

#include "host/io/decoders.h"

namespace kord::io {
namespace {

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class AsciiHexDecoder : public Decoder {
  public:
    explicit AsciiHexDecoder(ByteSource* source) : in_(source) {}
    size_t Decode(uint8_t* out, size_t cap) override {
        size_t n = 0;
        while (n < cap && !done_) {
            int c = in_.Next();
            if (IsPdfWhitespace(c)) continue;
            int v = HexValue(c);
            if (v < 0) {
                // '>' ends the data, so does anything else; an odd last
                // digit counts as followed by 0.
                done_ = true;
                if (high_ >= 0) out[n++] = static_cast<uint8_t>(high_ << 4);
                break;
            }
            if (high_ < 0) {
                high_ = v;
            } else {
                out[n++] = static_cast<uint8_t>(high_ << 4 | v);
                high_ = -1;
            }
        }
        return n;
    }

  private:
    SourceBytes in_;
    int high_ = -1;
    bool done_ = false;
};

// Each group's bytes are written at the end of row_ and delivered from there.
class Ascii85Decoder : public RowDecoder {
  public:
    explicit Ascii85Decoder(ByteSource* source) : in_(source) {
        row_.resize(4);
        row_pos_ = row_.size();
    }

  private:
    // Decodes the next group of up to five digits into row_; false when no
    // bytes are left.
    bool NextRow() override {
        if (done_) return false;
        uint64_t value = 0;
        int digits = 0;
        while (digits < 5) {
            int c = in_.Next();
            if (IsPdfWhitespace(c)) continue;
            if (c == 'z' && digits == 0) {
                memset(row_.data(), 0, 4);
                row_pos_ = 0;
                return true;
            }
            if (c < '!' || c > 'u') {
                // "~>" ends the data; so does any other byte (damage).
                done_ = true;
                break;
            }
            value = value * 85 + static_cast<uint64_t>(c - '!');
            ++digits;
        }
        if (digits < 2) return false;  // a lone digit encodes nothing
        int bytes = digits - 1;
        for (int i = digits; i < 5; ++i) value = value * 85 + 84;
        if (value > UINT32_MAX) return false;
        row_pos_ = static_cast<size_t>(4 - bytes);
        for (int i = 0; i < bytes; ++i)
            row_[row_pos_ + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        return true;
    }

    SourceBytes in_;
    bool done_ = false;
};

class RunLengthDecoder : public Decoder {
  public:
    explicit RunLengthDecoder(ByteSource* source) : in_(source) {}
    size_t Decode(uint8_t* out, size_t cap) override {
        size_t n = 0;
        while (n < cap) {
            if (literal_ > 0) {
                int c = in_.Next();
                if (c < 0) {
                    done_ = true;
                    literal_ = 0;
                    break;
                }
                out[n++] = static_cast<uint8_t>(c);
                --literal_;
                continue;
            }
            if (repeat_ > 0) {
                size_t k = std::min<size_t>(repeat_, cap - n);
                memset(out + n, repeat_byte_, k);
                n += k;
                repeat_ -= static_cast<int>(k);
                continue;
            }
            if (done_) break;
            int length = in_.Next();
            if (length < 0 || length == 128) {
                done_ = true;
                break;
            }
            if (length < 128) {
                literal_ = length + 1;
            } else {
                int c = in_.Next();
                if (c < 0) {
                    done_ = true;
                    break;
                }
                repeat_byte_ = static_cast<uint8_t>(c);
                repeat_ = 257 - length;
            }
        }
        return n;
    }

  private:
    SourceBytes in_;
    int literal_ = 0;
    int repeat_ = 0;
    uint8_t repeat_byte_ = 0;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeAsciiHexDecoder(ByteSource* source) {
    return std::make_unique<AsciiHexDecoder>(source);
}
std::unique_ptr<Decoder> MakeAscii85Decoder(ByteSource* source) {
    return std::make_unique<Ascii85Decoder>(source);
}
std::unique_ptr<Decoder> MakeRunLengthDecoder(ByteSource* source) {
    return std::make_unique<RunLengthDecoder>(source);
}

}  // namespace kord::io
