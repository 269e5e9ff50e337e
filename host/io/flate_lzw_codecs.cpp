// Flate (zlib) and LZW decoders, and the RC4 decryption layer's decoder.
#include <nettle/arcfour.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "host/io/decoders.h"

namespace kord::io {
namespace {

// Inflates a zlib stream; a stream without the zlib header is taken as raw
// deflate. Data after the end of the compressed data, a missing or wrong
// checksum and a truncated stream all end the output after what inflated.
class FlateDecoder : public Decoder {
  public:
    explicit FlateDecoder(ByteSource* source) : source_(source) { memset(&zs_, 0, sizeof zs_); }
    ~FlateDecoder() override {
        if (started_) inflateEnd(&zs_);
    }

    size_t Decode(uint8_t* out, size_t cap) override {
        if (done_ || cap == 0) return 0;
        if (!started_ && !Start()) return 0;
        zs_.next_out = out;
        zs_.avail_out = static_cast<uInt>(std::min<size_t>(cap, 1u << 30));
        uInt asked = zs_.avail_out;
        while (zs_.avail_out > 0) {
            if (zs_.avail_in == 0 && !ReadInput()) {
                done_ = true;
                break;
            }
            int ret = inflate(&zs_, Z_NO_FLUSH);
            if (ret == Z_STREAM_END || (ret != Z_OK && ret != Z_BUF_ERROR) ||
                (ret == Z_BUF_ERROR && zs_.avail_in > 0)) {
                done_ = true;
                if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) FailOn(ret);
                break;
            }
        }
        return asked - zs_.avail_out;
    }

  private:
    // Damaged deflate data fails, and so does a wrong checksum (damage
    // mostly inflates to wrong bytes that only the checksum shows); data cut
    // short, the checksum included, does not.
    void FailOn(int ret) {
        Fail(std::string("zlib: ") + (zs_.msg              ? zs_.msg
                                      : ret == Z_MEM_ERROR ? "out of memory"
                                                           : "damaged data"));
    }

    bool ReadInput() {
        size_t n = source_->Read(in_, sizeof in_);
        zs_.next_in = in_;
        zs_.avail_in = static_cast<uInt>(n);
        return n > 0;
    }

    bool Start() {
        // Collect the two header bytes.
        size_t have = 0;
        while (have < 2) {
            size_t n = source_->Read(in_ + have, 2 - have);
            if (n == 0) break;
            have += n;
        }
        if (have == 0) {
            done_ = true;
            return false;
        }
        bool zlib_header = have == 2 && (in_[0] & 0x0F) == 8 && (in_[0] >> 4) <= 7 &&
                           (in_[0] * 256 + in_[1]) % 31 == 0;
        if (inflateInit2(&zs_, zlib_header ? 15 : -15) != Z_OK) {
            done_ = true;
            return false;
        }
        started_ = true;
        zs_.next_in = in_;
        zs_.avail_in = static_cast<uInt>(have);
        return true;
    }

    ByteSource* source_;
    z_stream zs_;
    uint8_t in_[16384];
    bool started_ = false;
    bool done_ = false;
};

// LZW with 9- to 12-bit codes, most significant bit first, clear code 256
// and end code 257. With early change the code width grows one code early.
// A full table stays as it is until the next clear code.
// Each code's string is written at the end of row_ and delivered from there.
class LzwDecoder : public RowDecoder {
  public:
    LzwDecoder(ByteSource* source, bool early_change) : in_(source), early_(early_change ? 1 : 0) {
        for (int i = 0; i < 256; ++i) {
            prefix_[i] = 0;
            suffix_[i] = static_cast<uint8_t>(i);
            first_[i] = static_cast<uint8_t>(i);
            length_[i] = 1;
        }
        Reset();
        row_.resize(kTableSize);
        row_pos_ = row_.size();
    }

  private:
    static constexpr int kTableSize = 4096;

    void Reset() {
        next_ = 258;
        bits_ = 9;
        previous_ = -1;
    }

    int ReadCode() {
        while (bit_count_ < bits_) {
            int c = in_.Next();
            if (c < 0) return -1;
            bit_buffer_ = (bit_buffer_ << 8) | static_cast<uint32_t>(c);
            bit_count_ += 8;
        }
        bit_count_ -= bits_;
        return static_cast<int>((bit_buffer_ >> bit_count_) & ((1u << bits_) - 1));
    }

    // Reads one code and puts its string into row_; false at the end.
    bool NextRow() override {
        for (;;) {
            int code = ReadCode();
            if (code < 0 || code == 257) {
                return false;
            }
            if (code == 256) {
                Reset();
                continue;
            }
            if (previous_ < 0) {
                if (code > 255) {  // first code after a clear must be a byte
                    Fail("LZW: code " + std::to_string(code) + " where a byte code must come");
                    return false;
                }
                Emit(code);
                previous_ = code;
                return true;
            }
            if (code > next_ || (code == next_ && next_ >= kTableSize)) {
                Fail("LZW: code " + std::to_string(code) + " is not in the table");
                return false;
            }
            uint8_t first = code < next_ ? first_[code] : first_[previous_];
            if (next_ < kTableSize) {
                prefix_[next_] = static_cast<uint16_t>(previous_);
                suffix_[next_] = first;
                first_[next_] = first_[previous_];
                length_[next_] = static_cast<uint16_t>(length_[previous_] + 1);
                ++next_;
                if (next_ + early_ >= (1 << bits_) && bits_ < 12) ++bits_;
            }
            Emit(code);
            previous_ = code;
            return true;
        }
    }

    void Emit(int code) {
        size_t i = row_.size();
        for (int c = code, len = length_[code]; len > 0; --len) {
            row_[--i] = suffix_[c];
            c = prefix_[c];
        }
        row_pos_ = i;
    }

    SourceBytes in_;
    int early_;
    uint16_t prefix_[kTableSize];
    uint8_t suffix_[kTableSize];
    uint8_t first_[kTableSize];
    uint16_t length_[kTableSize];
    int next_ = 258;
    int bits_ = 9;
    int previous_ = -1;
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
};

class Rc4Decoder : public Decoder {
  public:
    Rc4Decoder(ByteSource* source, const uint8_t* key, size_t key_length) : source_(source) {
        arcfour_set_key(&ctx_, key_length, key);
    }
    ~Rc4Decoder() override { memset(&ctx_, 0, sizeof ctx_); }
    size_t Decode(uint8_t* out, size_t cap) override {
        size_t n = source_->Read(out, cap);
        arcfour_crypt(&ctx_, n, out, out);
        return n;
    }

  private:
    ByteSource* source_;
    arcfour_ctx ctx_;
};

}  // namespace

std::unique_ptr<Decoder> MakeFlateDecoder(ByteSource* source) {
    return std::make_unique<FlateDecoder>(source);
}
std::unique_ptr<Decoder> MakeLzwDecoder(ByteSource* source, bool early_change) {
    return std::make_unique<LzwDecoder>(source, early_change);
}
std::unique_ptr<Decoder> MakeRc4Decoder(ByteSource* source, const uint8_t* key, size_t key_length) {
    if (!key || key_length < 1 || key_length > 16) return nullptr;
    return std::make_unique<Rc4Decoder>(source, key, key_length);
}

}  // namespace kord::io
