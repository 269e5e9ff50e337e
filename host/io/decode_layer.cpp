// Decoding layers (open kind 19): decoded bytes of a source object, with a
// cache of recent output so that the readers' short backward seeks cost
// nothing and reading a stream stays linear in its length.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/io/decoders.h"
#include "host/io/host_io.h"
#include "host/io/io_object.h"

namespace kord::io {
namespace {

// The cache grows to hold up to kCacheBytes of decoded data; when full, all
// but the last kKeepBytes are dropped. Backward seeks reaching before the cache
// restart the decoder from the source's start.
constexpr size_t kCacheBytes = 256 * 1024;
constexpr size_t kKeepBytes = 128 * 1024;
constexpr size_t kSourceChunk = 16 * 1024;

// Reads the source object sequentially from its start, no further than the
// decoder's input allowance (codec.h) for what it has decoded so far.
class LayerSource : public ByteSource {
  public:
    explicit LayerSource(VwIo* io) : io_(io) {}
    size_t Read(uint8_t* buf, size_t n) override {
        if (ended_ || n == 0) return 0;
        if (pos_ > INT32_MAX) {
            ended_ = true;
            return 0;
        }
        const uint64_t allowance = decoder_ ? decoder_->InputAllowance(decoded_) : kInputSlack;
        // At the allowance one byte is read to tell data that goes on from
        // data that ends there.
        const bool at_limit = pos_ >= allowance;
        n = at_limit ? 1 : static_cast<size_t>(std::min<uint64_t>(n, allowance - pos_));
        // Seek first: whoever else shares the object below moves it too.
        if (io_->seek(io_, VW_SEEK_SET, static_cast<int32_t>(pos_)) != 0) {
            ended_ = true;
            return 0;
        }
        uint32_t got = 0;
        int32_t status =
            io_->read(io_, buf, static_cast<uint32_t>(std::min(n, kSourceChunk)), &got);
        if (at_limit && status == 0 && got > 0) {
            ended_ = true;
            limited_ = true;
            failure_ = "the encoded data goes on past " + std::to_string(pos_) + " bytes for " +
                       std::to_string(decoded_) + " decoded bytes";
            return 0;
        }
        if (got > n) got = static_cast<uint32_t>(n);
        if (status != 0 || got == 0) ended_ = true;
        if (status != 0) {
            const char* below = KordDecodeFailure(io_);
            failure_ = below ? below
                             : "the encoded data could not be read (status " +
                                   std::to_string(status) + ")";
        }
        pos_ += got;
        total_ += got;
        return got;
    }
    void Rewind() {
        pos_ = 0;
        ended_ = false;
        limited_ = false;
        failure_.clear();
    }
    // The decoder reading this source, whose input allowance it keeps to.
    void SetDecoder(const Decoder* decoder) { decoder_ = decoder; }
    // Before each decode call: the decoded bytes made or asked for so far,
    // since the last rewind.
    void SetDecoded(uint64_t decoded) { decoded_ = decoded; }
    uint64_t total() const { return total_; }
    // Why the source stopped delivering, empty at its normal end.
    const std::string& failure() const { return failure_; }
    // The source stopped at the input allowance.
    bool limited() const { return limited_; }

  private:
    VwIo* io_;
    uint64_t pos_ = 0;
    uint64_t total_ = 0;  // over all restarts
    const Decoder* decoder_ = nullptr;
    uint64_t decoded_ = 0;
    bool ended_ = false;
    bool limited_ = false;
    std::string failure_;
};

using DecoderFactory = std::function<std::unique_ptr<Decoder>(ByteSource*)>;

class DecodeLayer : public Object {
  public:
    DecodeLayer(VwIo* source, DecoderFactory factory)
        : source_(source), factory_(std::move(factory)) {
        decoder_ = factory_(&source_);
        source_.SetDecoder(decoder_.get());
    }
    bool ok() const { return decoder_ != nullptr; }

    int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* got) override {
        uint32_t done = 0;
        while (done < count) {
            if (pos_ < base_ && !Restart()) break;
            if (pos_ < base_ + len_) {
                size_t at = static_cast<size_t>(pos_ - base_);
                size_t n = std::min<size_t>(len_ - at, count - done);
                memcpy(buffer + done, cache_.data() + at, n);
                done += static_cast<uint32_t>(n);
                pos_ += n;
                continue;
            }
            if (!Fill()) break;
        }
        *got = done;
        // A failure is answered once every byte decoded before it has been
        // delivered: by the read that finds nothing more at the end.
        if (done == 0 && !failure_.empty() && pos_ >= base_ + len_) return kIoDecodeFailed;
        return kIoOk;
    }

    int32_t Seek(int32_t origin, int32_t offset) override {
        if (origin == VW_SEEK_END) {
            while (Fill()) {
            }
        }
        return SeekTarget(origin, offset, base_ + len_, &pos_);
    }

    int32_t Tell(uint32_t* position) override {
        *position = static_cast<uint32_t>(pos_);
        return kIoOk;
    }

    int32_t GetInfo(int32_t id, void* buffer) override {
        if (id == kInfoDecoderRestarts)
            *static_cast<uint64_t*>(buffer) = restarts_;
        else if (id == kInfoSourceBytes)
            *static_cast<uint64_t*>(buffer) = source_.total();
        else if (id == kInfoDecodeFailure)
            *static_cast<const char**>(buffer) = failure_.empty() ? nullptr : failure_.c_str();
        else
            return kIoBadArgument;
        return kIoOk;
    }

  private:
    // Decodes more data onto the cache's end; false when the data ended.
    bool Fill() {
        if (ended_) return false;
        // Small streams keep a small cache.
        if (len_ == cache_.size() && cache_.size() < kCacheBytes)
            cache_.resize(std::min(kCacheBytes, std::max<size_t>(4096, 2 * cache_.size())));
        if (len_ == kCacheBytes) {
            memmove(cache_.data(), cache_.data() + (len_ - kKeepBytes), kKeepBytes);
            base_ += len_ - kKeepBytes;
            len_ = kKeepBytes;
        }
        // Decoded positions stop where the 32-bit tell does, and at the
        // budget.
        const uint64_t end = base_ + len_;
        if (decode_budget != 0 && end >= decode_budget) {
            ended_ = true;
            failure_ =
                "the decoded data reaches the limit of " + std::to_string(decode_budget) + " bytes";
            return false;
        }
        const uint64_t stop =
            decode_budget != 0 ? std::min(decode_budget, kMaxPosition) : kMaxPosition;
        uint64_t room = std::min<uint64_t>(cache_.size() - len_, stop - end);
        source_.SetDecoded(base_ + len_ + room);
        size_t n = room ? decoder_->Decode(cache_.data() + len_, static_cast<size_t>(room)) : 0;
        if (n > room) n = static_cast<size_t>(room);
        if (n == 0) {
            ended_ = true;
            // A source cut at the input allowance says why, whatever the
            // decoder made of the early end; a decoder that took a failing
            // source's early end for the end of its data failed too.
            failure_ = source_.limited() ? source_.failure() : decoder_->failure();
            if (failure_.empty()) failure_ = source_.failure();
            return false;
        }
        len_ += n;
        return true;
    }

    bool Restart() {
        ++restarts_;
        source_.SetDecoder(nullptr);
        decoder_.reset();
        source_.Rewind();
        decoder_ = factory_(&source_);
        source_.SetDecoder(decoder_.get());
        base_ = 0;
        len_ = 0;
        failure_.clear();
        ended_ = decoder_ == nullptr;
        return decoder_ != nullptr;
    }

    LayerSource source_;
    DecoderFactory factory_;
    std::unique_ptr<Decoder> decoder_;
    std::vector<uint8_t> cache_;
    uint64_t base_ = 0;  // decoded offset of cache_[0]
    size_t len_ = 0;     // bytes valid in the cache
    uint64_t pos_ = 0;
    bool ended_ = false;
    std::string failure_;  // why the data ended early, empty if it did not
    uint64_t restarts_ = 0;
};

// The decoder maker for a filter code, or an empty function with *status
// set when the code or its parameters cannot be served.
DecoderFactory FactoryFor(const VwIoDecoderRecord& r, int32_t* status) {
    uint32_t w0 = r.w0, w1 = r.w1, w2 = r.w2;
    switch (r.code) {
        case VW_FILTER_ASCII85:
            return [](ByteSource* s) { return MakeAscii85Decoder(s); };
        case VW_FILTER_ASCIIHEX:
            return [](ByteSource* s) { return MakeAsciiHexDecoder(s); };
        case VW_FILTER_RUNLENGTH:
            return [](ByteSource* s) { return MakeRunLengthDecoder(s); };
        case VW_FILTER_FLATE:
        case VW_FILTER_LZW: {
            PredictorParams params = UnpackPredictorParams(w0, w1, w2);
            if (!PredictorParamsUsable(params)) {
                *status = kIoBadParameters;
                return {};
            }
            bool lzw = r.code == VW_FILTER_LZW;
            return [params, lzw](ByteSource* s) {
                auto inner = lzw ? MakeLzwDecoder(s, params.early_change) : MakeFlateDecoder(s);
                return MakePredictorDecoder(std::move(inner), params);
            };
        }
        case VW_FILTER_DCT:
            return [w0, w1, w2](ByteSource* s) { return MakeDctDecoder(s, w0, w1, w2); };
        case VW_FILTER_CCITTFAX:
            return [w0, w1, w2](ByteSource* s) { return MakeCcittDecoder(s, w0, w1, w2); };
        case VW_FILTER_RC4: {
            if (!r.key || w0 < 1 || w0 > 16) {
                *status = kIoBadParameters;
                return {};
            }
            // The record's key lives only during the open call.
            std::vector<uint8_t> key(r.key, r.key + w0);
            return [key](ByteSource* s) { return MakeRc4Decoder(s, key.data(), key.size()); };
        }
        case VW_FILTER_AES: {
            if (!r.key || (w0 != 16 && w0 != 32)) {
                *status = kIoBadParameters;
                return {};
            }
            std::vector<uint8_t> key(r.key, r.key + w0);
            return [key](ByteSource* s) { return MakeAesDecoder(s, key.data(), key.size()); };
        }
        default:
            *status = kIoUnknownFilter;
            return {};
    }
}

}  // namespace

std::unique_ptr<Object> OpenDecodeLayer(const VwIoDecoderRecord& record, int32_t* status) {
    if (!Unwrap(record.source)) {
        *status = kIoBadArgument;
        return nullptr;
    }
    DecoderFactory factory = FactoryFor(record, status);
    if (!factory) return nullptr;
    auto layer = std::make_unique<DecodeLayer>(record.source, std::move(factory));
    if (!layer->ok()) {
        *status = kIoBadParameters;
        return nullptr;
    }
    return layer;
}

}  // namespace kord::io
