// AES-CBC decryption layer: the first 16 bytes are the IV; the last block's
// padding is removed when it is well formed and kept otherwise; a final
// partial block is dropped.
#include <cstring>
#include <vector>

#include "core/common/libkord_ut.h"
#include "host/io/decoders.h"

namespace kord::io {
namespace {

constexpr size_t kBlock = 16;
constexpr size_t kChunk = 16 * 1024;

class AesDecoder : public Decoder {
  public:
    AesDecoder(ByteSource* source, const uint8_t* key, size_t key_length)
        : source_(source), key_(key, key + key_length) {}
    ~AesDecoder() override { std::memset(key_.data(), 0, key_.size()); }

    size_t Decode(uint8_t* out, size_t cap) override {
        size_t done = 0;
        while (done < cap) {
            if (pos_ < plain_.size()) {
                size_t n = std::min(cap - done, plain_.size() - pos_);
                std::memcpy(out + done, plain_.data() + pos_, n);
                pos_ += n;
                done += n;
                continue;
            }
            if (!Refill()) break;
        }
        return done;
    }

  private:
    // Reads until at least one block beyond the last can be decrypted (the
    // last block is held back for its padding) or the data ends.
    bool Refill() {
        plain_.clear();
        pos_ = 0;
        if (finished_) return false;
        while (!ended_ && pending_.size() < kChunk + kBlock) {
            uint8_t buf[kChunk];
            size_t n = source_->Read(buf, sizeof buf);
            if (n == 0) ended_ = true;
            pending_.insert(pending_.end(), buf, buf + n);
        }
        if (!have_iv_) {
            if (pending_.size() < kBlock) {
                finished_ = true;
                return false;
            }
            std::memcpy(iv_, pending_.data(), kBlock);
            pending_.erase(pending_.begin(), pending_.begin() + kBlock);
            have_iv_ = true;
        }
        size_t whole = pending_.size() / kBlock * kBlock;
        // Keep the last block back until the end is known.
        size_t take = ended_ ? whole : (whole >= kBlock ? whole - kBlock : 0);
        if (take == 0) {
            finished_ = ended_;
            return !finished_ && Refill();
        }
        plain_.resize(take);
        if (UTAESCBC(0, key_.data(), static_cast<uint32_t>(key_.size()), iv_, pending_.data(),
                     plain_.data(), static_cast<uint32_t>(take)) != 0) {
            plain_.clear();
            finished_ = true;
            return false;
        }
        std::memcpy(iv_, pending_.data() + take - kBlock, kBlock);
        pending_.erase(pending_.begin(), pending_.begin() + take);
        if (ended_) {
            finished_ = true;
            StripPadding();
        }
        return !plain_.empty();
    }

    void StripPadding() {
        if (plain_.empty()) return;
        uint8_t pad = plain_.back();
        if (pad == 0 || pad > kBlock || pad > plain_.size()) return;
        for (size_t i = plain_.size() - pad; i < plain_.size(); ++i)
            if (plain_[i] != pad) return;
        plain_.resize(plain_.size() - pad);
    }

    ByteSource* source_;
    std::vector<uint8_t> key_;
    std::vector<uint8_t> pending_;  // encrypted bytes not yet decrypted
    std::vector<uint8_t> plain_;
    size_t pos_ = 0;
    uint8_t iv_[kBlock] = {};
    bool have_iv_ = false;
    bool ended_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeAesDecoder(ByteSource* source, const uint8_t* key, size_t key_length) {
    return std::make_unique<AesDecoder>(source, key, key_length);
}

}  // namespace kord::io
