// Decodes fuzz-chosen bytes through one or two decoding layers (open kind 19)
// over a memory object and reads them back with a fuzz-chosen pattern of
// reads, seeks and tells. Besides crashes, hangs and leaks, a finding is a
// tell that disagrees with the bytes delivered since the last seek, a re-read
// that differs from an earlier read of the same positions, an end of data that
// moves, or a seek whose success does not match its target.
//
// Input layout (missing header bytes count as 0):
//   [0]       flags: bit 0 stacks layer B on layer A, bit 1 reads everything
//             again from the start at the end
//   [1..8]    layer A: filter selector (bit 7: the parameter bytes are taken
//             as raw words), then 7 parameter bytes
//   [9..16]   layer B, the same
//   [17]      number of operations (mod 17)
//   [18..65]  16 operations of 3 bytes: kind, then a 16-bit argument
//   [66..]    the encoded bytes (at most kMaxData of them)
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/common/vw_io.h"
#include "host/io/codec.h"
#include "host/io/host_io.h"
#include "host/io/io_object.h"

namespace {

constexpr size_t kLayerSpec = 8;
constexpr size_t kOps = 16;
constexpr size_t kHeader = 1 + 2 * kLayerSpec + 1 + 3 * kOps;
// Keeps one layer's output, at the largest expansion of any decoder, within
// a few hundred megabytes.
constexpr size_t kMaxData = 4096;
// Estimated decoding work per input, in decoded bytes of every layer (a
// restart counts again what it re-decodes). It keeps an input to
// milliseconds while reaching past the layer's 256 KiB cache, so that reads
// before the cache restart the decoder.
constexpr uint64_t kMaxWork = 2u << 20;
// Reading stops once this many decoded bytes have been delivered.
constexpr uint64_t kMaxDelivered = kMaxWork;
// What starting a DCT layer costs besides decoding up to the position: a
// multi-scan image is read whole before its first row.
constexpr uint64_t kDctStartWork = 256u << 10;
// Positions below this are remembered to compare re-reads.
constexpr uint64_t kShadowBytes = kMaxDelivered;
// The layer's cache of recent output; reads further back restart it.
constexpr uint64_t kCacheReach = 128u << 10;
constexpr uint64_t kUnbounded = UINT64_MAX;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

uint16_t Word16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct LayerRecord {
    VwIoDecoderRecord record{};
    uint8_t key[16]{};
};

// The decoder record the filter would build for the selector and parameter
// bytes: words packed as the filter packs each filter's DecodeParms.
void BuildRecord(const uint8_t* desc, VwIo* source, LayerRecord* out) {
    static const uint32_t kCodes[] = {VW_FILTER_ASCII85,  VW_FILTER_ASCIIHEX, VW_FILTER_RUNLENGTH,
                                      VW_FILTER_FLATE,    VW_FILTER_LZW,      VW_FILTER_DCT,
                                      VW_FILTER_CCITTFAX, VW_FILTER_RC4};
    const uint8_t* p = desc + 1;
    VwIoDecoderRecord& r = out->record;
    r = VwIoDecoderRecord{};
    r.source = source;
    r.code = kCodes[desc[0] % 8];
    if (desc[0] & 0x80) {
        // Words no filter would send: the host must refuse or bound them.
        r.w0 = static_cast<uint32_t>(static_cast<int16_t>(Word16(p)));
        if (p[2] & 1) r.w0 = (r.w0 & 0xFFFF) | uint32_t{p[2]} << 16;
        r.w1 = uint32_t{p[3]} << 24 | uint32_t{p[4]} << 16 | uint32_t{p[3]} << 8 | p[4];
        r.w2 = uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | (p[5] ^ p[6]);
        if (r.code == VW_FILTER_RC4) {
            std::memcpy(out->key, p, 7);
            r.key = p[6] & 1 ? out->key : nullptr;
        }
        return;
    }
    switch (r.code) {
        case VW_FILTER_FLATE:
        case VW_FILTER_LZW: {
            // Predictor absent or 1 leaves every word 0, unless EarlyChange
            // is given: then it comes with predictor 1.
            static const uint32_t kPredictors[] = {0, 1, 2, 10, 11, 12, 13, 14, 15};
            uint32_t predictor = p[0] % 10 < 9 ? kPredictors[p[0] % 10] : p[0];
            uint32_t early = p[5] & 0x80 ? p[5] : p[5] & 1;
            if (predictor < 2) {
                if (p[5] & 0x40) {
                    r.w0 = 1;
                    r.w1 = 1;
                    r.w2 = (early != 0 ? 1u : 0u) << 16 | 8u << 8 | 1u;
                }
                break;
            }
            static const uint32_t kBits[] = {1, 2, 4, 8, 16, 8, 8};
            uint32_t bits = p[3] % 8 < 7 ? kBits[p[3] % 8] : p[3];
            uint32_t colors = p[4] & 0x80 ? p[4] : 1 + p[4] % 4;
            r.w0 = predictor;
            r.w1 = 1 + Word16(p + 1) % 4096;
            r.w2 = early << 16 | bits << 8 | colors;
            break;
        }
        case VW_FILTER_DCT:
            // ColorTransform positive: w0 1 and the value; 0 or absent: nothing.
            if (p[0] & 1) {
                r.w0 = 1;
                r.w1 = 1 + p[1] % 3;
            }
            break;
        case VW_FILTER_CCITTFAX: {
            static const int32_t kKs[] = {-1, 0, 1, 2, 4, -1, 0};
            int32_t k = p[0] % 8 < 7 ? kKs[p[0] % 8] : static_cast<int16_t>(Word16(p));
            uint32_t damaged = k > 0 ? p[2] % 8 : 0;
            r.w0 = damaged << 16 | (static_cast<uint32_t>(k) & 0xFFFF);
            uint8_t f = p[3];
            r.w1 = uint32_t{f & 1u} << 24 | uint32_t{(f >> 1 & 1u) ^ 1u} << 16 |
                   uint32_t{f >> 2 & 1u} << 8 | uint32_t{f >> 3 & 1u};
            uint32_t columns = f & 0x10 ? 1728 : 1 + Word16(p + 4) % 4096;
            r.w2 = uint32_t{p[6]} << 16 | columns;
            break;
        }
        case VW_FILTER_RC4: {
            uint32_t length = 1 + p[0] % 16;
            for (uint32_t i = 0; i < length; ++i)
                out->key[i] = static_cast<uint8_t>(p[1 + i % 6] ^ (i * 37));
            r.w0 = length;
            r.key = out->key;
            break;
        }
        default:
            break;
    }
}

// What a layer's bytes cost, in work units of one delivered byte (about
// 6 ns in the fuzz build), as measured: for each byte it decodes (a CCITT
// row's work spread over its bytes, a row of one pixel costing about 32; a
// predictor adds its per-byte sums), and for each encoded byte it reads
// (this project's decoders take their input byte by byte, LZW and CCITT bit
// by bit, in instrumented code: an LZW input byte costs about 40 units;
// zlib, libjpeg and nettle are not instrumented).
struct Cost {
    uint64_t out = 1;
    uint64_t in = 1;
};

Cost LayerCost(const VwIoDecoderRecord& r) {
    switch (r.code) {
        case VW_FILTER_CCITTFAX: {
            uint32_t columns = r.w2 & 0xFFFF;
            uint64_t stride = ((columns ? columns : 1728) + 7) / 8;
            return {1 + 32 / stride, 16};
        }
        case VW_FILTER_LZW:
        case VW_FILTER_FLATE: {
            const uint64_t predictor = r.w0 >= 2 ? 4 : 0;
            return {1 + predictor, r.code == VW_FILTER_LZW ? 40u : 1u};
        }
        case VW_FILTER_ASCIIHEX:
        case VW_FILTER_ASCII85:
        case VW_FILTER_RUNLENGTH:
            return {1, 16};
        default:
            return {};
    }
}

// The layers under test: the top one the model reads, and the one below it
// when they are stacked, whose decoded bytes the top one reads as its input.
struct Layers {
    VwIo* top = nullptr;
    Cost top_cost;
    VwIo* lower = nullptr;
    Cost lower_cost;
    bool end_seeks_cheap = false;  // the top layer's whole output is small
    uint64_t start_work = 0;       // what a start or restart of the top layer costs
    // Work per byte the top layer reads from the lower one.
    uint64_t InputWork() const { return top_cost.in + lower_cost.out; }
};

// Over a lower layer, reads are sized for this many encoded bytes per
// decoded byte, and are at most kMaxStackedRead long; data that needs more
// (up to the host's input ratio) may overrun the budget by one read.
constexpr uint64_t kAssumedRatio = 4;
constexpr uint32_t kMaxStackedRead = 256u << 10;

uint64_t SourceBytes(VwIo* layer) {
    uint64_t bytes = 0;
    Check(layer->getinfo(layer, kord::io::kInfoSourceBytes, &bytes) == 0);
    return bytes;
}

// What the reads so far prove about the layer's decoded data.
class Model {
  public:
    explicit Model(const Layers& layers) : layers_(layers), io_(layers.top) {}

    void Read(uint32_t count) {
        if (delivered_ >= kMaxDelivered) return;
        count = static_cast<uint32_t>(std::min<uint64_t>(count, kMaxDelivered - delivered_));
        // Over a lower layer, the bytes read of it cost too: the read is
        // kept to what the budget can pay for.
        if (layers_.lower) {
            uint64_t per_byte = layers_.top_cost.out + kAssumedRatio * layers_.InputWork();
            count = static_cast<uint32_t>(std::min<uint64_t>(
                {count, kMaxStackedRead, (kMaxWork - std::min(work_, kMaxWork)) / per_byte}));
        }
        if (!Spend(ReadCost(count))) return;
        buffer_.resize(std::max<size_t>(count, 1));
        uint32_t got = 0xDEADBEEF;
        const uint64_t below = layers_.lower ? SourceBytes(layers_.top) : 0;
        int32_t status = io_->read(io_, buffer_.data(), count, &got);
        if (layers_.lower) work_ += (SourceBytes(layers_.top) - below) * layers_.InputWork();
        // A layer that failed says so on a read that finds nothing more.
        Check(status == 0 || (status == kord::io::kIoDecodeFailed && got == 0));
        Check(got <= count);
        if (count > 0) Learn(got, count);
        if (pos_ < kShadowBytes)
            Remember(pos_, buffer_.data(),
                     static_cast<size_t>(std::min<uint64_t>(got, kShadowBytes - pos_)));
        pos_ += got;
        delivered_ += got;
        high_ = std::max(high_, pos_);
        CheckTell();
    }

    void SeekSet(int64_t target) {
        int32_t offset = static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
        int32_t status = io_->seek(io_, VW_SEEK_SET, offset);
        Check((status == 0) == (offset >= 0));
        if (status == 0) pos_ = static_cast<uint64_t>(offset);
        CheckTell();
    }

    // origin may carry bits above the low 16, which the routine ignores.
    void SeekEnd(int32_t origin, int32_t offset) {
        bool known = end_lo_ == end_hi_;
        if (!known && !layers_.end_seeks_cheap) return;
        if (!known && !Spend(kMaxWork / 4)) return;
        if (known && !Spend(end_lo_ * layers_.top_cost.out)) return;
        int32_t status = io_->seek(io_, origin, offset);
        if (status == 0) {
            uint32_t at = 0;
            Check(io_->tell(io_, &at) == 0);
            int64_t end = int64_t{at} - offset;
            Check(end >= 0);
            Narrow(static_cast<uint64_t>(end), static_cast<uint64_t>(end));
            pos_ = at;
            high_ = std::max<uint64_t>(high_, static_cast<uint64_t>(end));
        } else {
            // Only a target before the start may fail.
            Check(offset < 0);
            Narrow(0, static_cast<uint64_t>(-int64_t{offset}) - 1);
        }
        CheckTell();
    }

    // A seek with an origin the layers do not serve fails and leaves the
    // position alone.
    void SeekBadOrigin(int32_t origin, int32_t offset) {
        Check(io_->seek(io_, origin, offset) != 0);
        CheckTell();
    }

    void CheckTell() {
        uint32_t at = 0xDEADBEEF;
        Check(io_->tell(io_, &at) == 0);
        Check(at == static_cast<uint32_t>(pos_));
    }

    // Everything again from the start, compared with what was seen.
    void Drain() {
        SeekSet(0);
        for (;;) {
            uint64_t before = pos_;
            Read(65536);
            if (pos_ - before < 65536) break;
        }
    }

    uint64_t pos() const { return pos_; }

  private:
    uint64_t ReadCost(uint32_t count) const {
        uint64_t cost = count;
        if (high_ == 0) cost += layers_.start_work;
        if (pos_ + kCacheReach < high_) cost += pos_ + layers_.start_work;  // before the cache
        if (pos_ > high_) cost += pos_ - high_;
        return cost * layers_.top_cost.out;
    }

    bool Spend(uint64_t cost) {
        if (work_ + cost > kMaxWork) return false;
        work_ += cost;
        return true;
    }

    // A read of count bytes at pos_ delivered got.
    void Learn(uint32_t got, uint32_t count) {
        if (got == count)
            Narrow(pos_ + got, kUnbounded);
        else if (got > 0)
            Narrow(pos_ + got, pos_ + got);
        else
            Narrow(0, pos_);  // nothing at pos_: the data ends at or before it
    }

    void Narrow(uint64_t lo, uint64_t hi) {
        end_lo_ = std::max(end_lo_, lo);
        end_hi_ = std::min(end_hi_, hi);
        Check(end_lo_ <= end_hi_);
    }

    // Bytes read at [at, at + n), below kShadowBytes: those seen before must
    // match, the others are kept. Runs of seen and unseen bytes are handled
    // whole, so that a megabyte costs little more than a copy.
    void Remember(uint64_t at, const uint8_t* bytes, size_t n) {
        if (at + n > shadow_.size()) {
            size_t size = static_cast<size_t>(
                std::min<uint64_t>(kShadowBytes, std::max<uint64_t>(at + n, 2 * shadow_.size())));
            shadow_.resize(size);
            seen_.resize(size);
        }
        size_t i = 0;
        while (i < n) {
            uint8_t* mark = seen_.data() + at + i;
            const uint8_t state = *mark;
            const void* other = memchr(mark, state ^ 1, n - i);
            size_t run =
                other ? static_cast<size_t>(static_cast<const uint8_t*>(other) - mark) : n - i;
            if (state)
                Check(memcmp(shadow_.data() + at + i, bytes + i, run) == 0);
            else
                memcpy(shadow_.data() + at + i, bytes + i, run), memset(mark, 1, run);
            i += run;
        }
    }

    Layers layers_;
    VwIo* io_;
    uint64_t pos_ = 0;
    uint64_t high_ = 0;  // furthest decoded position known to be reached
    uint64_t delivered_ = 0;
    uint64_t work_ = 0;
    uint64_t end_lo_ = 0;  // the data's end lies in [end_lo_, end_hi_]
    uint64_t end_hi_ = kUnbounded;
    std::vector<uint8_t> shadow_;
    std::vector<uint8_t> seen_;
    std::vector<uint8_t> buffer_;
};

void Run(const uint8_t* op, Model& model) {
    uint8_t kind = op[0];
    uint32_t arg = Word16(op + 1);
    int64_t pos = static_cast<int64_t>(model.pos());
    unsigned shift = (kind >> 3) % 11;
    switch (kind % 8) {
        case 0:
        case 1:
            model.Read(kind & 0x08 ? arg * 64 : arg);
            break;
        case 2:
            model.SeekSet(int64_t{arg} << shift);
            break;
        case 3:
            model.SeekSet(pos - (int64_t{arg} << (shift % 4)));
            break;
        case 4:
            model.SeekSet(pos + arg);
            break;
        case 5:
            model.SeekEnd(
                kind & 0x80 ? 0x10000 | VW_SEEK_END : VW_SEEK_END,
                kind & 0x40 ? static_cast<int32_t>(arg & 0xFF) : -static_cast<int32_t>(arg));
            break;
        case 6:
            model.CheckTell();
            break;
        default:
            switch (arg % 4) {
                case 0:
                    model.SeekBadOrigin(1, static_cast<int32_t>(arg));
                    break;
                case 1:
                    model.SeekSet(INT32_MIN);
                    break;
                case 2:
                    model.SeekSet(-1);
                    break;
                default:
                    model.SeekSet(0);
                    break;
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t header[kHeader] = {};
    std::memcpy(header, data, std::min(size, kHeader));
    const uint8_t* encoded = size > kHeader ? data + kHeader : data;
    size_t encoded_size = size > kHeader ? std::min(size - kHeader, kMaxData) : 0;
    const bool stacked = header[0] & 1;

    VwIo* mem = KordOpenMemory(encoded, encoded_size);
    Check(mem != nullptr);
    VwIo* layers[2] = {nullptr, nullptr};
    VwIo* top = mem;
    Layers under_test;
    for (int i = 0; i < (stacked ? 2 : 1); ++i) {
        LayerRecord record;
        BuildRecord(header + 1 + kLayerSpec * i, top, &record);
        const uint32_t code = record.record.code;
        const Cost cost = LayerCost(record.record);
        VwIo* out = reinterpret_cast<VwIo*>(1);
        int32_t status = top->open(&out, VW_OPEN_DECODER, &record.record, 1);
        // The host keeps nothing of the record: a key changed afterwards
        // must not change what the layer decodes.
        std::memset(record.key, 0xA5, sizeof record.key);
        Check((status == 0) == (out != nullptr));
        if (status != 0) break;
        layers[i] = out;
        if (i == 1) {
            under_test.lower = top;
            under_test.lower_cost = under_test.top_cost;
        }
        under_test.top = out;
        under_test.top_cost = cost;
        // Over memory, only CCITT (a row per bit) and DCT (a whole image)
        // expand 4 KiB beyond a few megabytes.
        under_test.end_seeks_cheap = i == 0 && code != VW_FILTER_CCITTFAX && code != VW_FILTER_DCT;
        under_test.start_work = code == VW_FILTER_DCT ? kDctStartWork : 0;
        top = out;
    }

    if (top != mem) {
        Model model(under_test);
        model.CheckTell();
        size_t ops = header[1 + 2 * kLayerSpec] % (kOps + 1);
        for (size_t i = 0; i < ops; ++i) Run(header + 2 + 2 * kLayerSpec + 3 * i, model);
        if (header[0] & 2) model.Drain();
    }

    for (int i = 1; i >= 0; --i)
        if (layers[i]) Check(layers[i]->close(layers[i]) == 0);
    KordClose(mem);
    return 0;
}
