// The TIFF (2) and PNG (10 to 15) predictors over a Flate or LZW decoder.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/io/decoders.h"

namespace kord::io {
namespace {

// Rows larger than this are refused rather than allocated.
constexpr uint64_t kMaxRowBytes = 16 * 1024 * 1024;

uint64_t RowBytes(const PredictorParams& p) {
    return (uint64_t{p.columns} * p.colors * p.bits + 7) / 8;
}

// Delivers each row from row_: PNG rows keep their type byte at row_[0],
// so their data starts at row_pos_ 1.
class PredictorDecoder : public RowDecoder {
  public:
    PredictorDecoder(std::unique_ptr<Decoder> inner, const PredictorParams& params)
        : inner_(std::move(inner)),
          params_(params),
          png_(params.predictor >= 10),
          row_bytes_(static_cast<size_t>(RowBytes(params))),
          pixel_bytes_(std::max<size_t>(1, (size_t{params.colors} * params.bits + 7) / 8)),
          previous_(row_bytes_, 0) {}

    // The failure of the data below the predictor.
    const std::string& failure() const override { return inner_->failure(); }

  private:
    bool NextRow() override {
        if (done_) return false;
        size_t want = row_bytes_ + (png_ ? 1 : 0);
        row_.resize(want);
        size_t have = 0;
        while (have < want) {
            size_t got = inner_->Decode(row_.data() + have, want - have);
            if (got == 0) break;
            have += got;
        }
        if (have < want) done_ = true;  // a short last row is still undone
        size_t data = png_ ? (have > 0 ? have - 1 : 0) : have;
        row_.resize(data == 0 ? 0 : have);
        if (data == 0) {
            row_pos_ = 0;
            return false;
        }
        if (png_)
            UndoPng(row_[0], row_.data() + 1, data);
        else
            UndoTiff(row_.data(), data);
        row_pos_ = png_ ? 1 : 0;
        return true;
    }

    void UndoPng(uint8_t type, uint8_t* d, size_t len) {
        const uint8_t* up = previous_.data();
        size_t bpp = pixel_bytes_;
        switch (type) {
            case 1:
                for (size_t i = bpp; i < len; ++i) d[i] += d[i - bpp];
                break;
            case 2:
                for (size_t i = 0; i < len; ++i) d[i] += up[i];
                break;
            case 3:
                for (size_t i = 0; i < len; ++i) {
                    unsigned left = i >= bpp ? d[i - bpp] : 0;
                    d[i] += static_cast<uint8_t>((left + up[i]) / 2);
                }
                break;
            case 4:
                for (size_t i = 0; i < len; ++i) {
                    int a = i >= bpp ? d[i - bpp] : 0;
                    int b = up[i];
                    int c = i >= bpp ? up[i - bpp] : 0;
                    int p = a + b - c;
                    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    d[i] += static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
                }
                break;
            default:  // 0, and unknown types taken as unfiltered
                break;
        }
        memcpy(previous_.data(), d, len);
    }

    void UndoTiff(uint8_t* d, size_t len) {
        size_t colors = params_.colors;
        switch (params_.bits) {
            case 8:
                for (size_t i = colors; i < len; ++i) d[i] += d[i - colors];
                break;
            case 16:
                for (size_t i = 2 * colors; i + 1 < len; i += 2) {
                    unsigned v =
                        (d[i] << 8 | d[i + 1]) + (d[i - 2 * colors] << 8 | d[i - 2 * colors + 1]);
                    d[i] = static_cast<uint8_t>(v >> 8);
                    d[i + 1] = static_cast<uint8_t>(v);
                }
                break;
            default: {  // 1, 2 or 4 bits, most significant first
                unsigned bits = params_.bits;
                unsigned mask = (1u << bits) - 1;
                size_t samples = std::min<size_t>(len * 8 / bits, size_t{params_.columns} * colors);
                for (size_t s = colors; s < samples; ++s) {
                    unsigned v = (Sample(d, s, bits) + Sample(d, s - colors, bits)) & mask;
                    size_t bit = s * bits;
                    unsigned shift = 8 - bits - bit % 8;
                    d[bit / 8] = static_cast<uint8_t>((d[bit / 8] & ~(mask << shift)) | v << shift);
                }
                break;
            }
        }
    }

    static unsigned Sample(const uint8_t* d, size_t s, unsigned bits) {
        size_t bit = s * bits;
        return (d[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }

    std::unique_ptr<Decoder> inner_;
    PredictorParams params_;
    bool png_;
    size_t row_bytes_;
    size_t pixel_bytes_;
    std::vector<uint8_t> previous_;
    bool done_ = false;
};

}  // namespace

PredictorParams UnpackPredictorParams(uint32_t w0, uint32_t w1, uint32_t w2) {
    PredictorParams p;
    p.predictor = w0;
    // A DecodeParms without Predictor or EarlyChange fills no words, and a
    // filled w2 always has BitsPerComponent: w2 0 keeps every default. With
    // w0 below 2 (no predictor) w2 may still carry EarlyChange.
    if (w2 != 0) p.early_change = ((w2 >> 16) & 0xFF) != 0;
    if (w0 < 2) return p;
    p.columns = w1 ? w1 : 1;
    p.bits = (w2 >> 8) & 0xFF ? (w2 >> 8) & 0xFF : 8;
    p.colors = w2 & 0xFF ? w2 & 0xFF : 1;
    return p;
}

bool PredictorParamsUsable(const PredictorParams& p) {
    if (p.predictor != 2 && (p.predictor < 10 || p.predictor > 15)) return true;  // no predictor
    if (p.bits != 1 && p.bits != 2 && p.bits != 4 && p.bits != 8 && p.bits != 16) return false;
    return RowBytes(p) <= kMaxRowBytes;
}

std::unique_ptr<Decoder> MakePredictorDecoder(std::unique_ptr<Decoder> inner,
                                              const PredictorParams& params) {
    if (params.predictor != 2 && (params.predictor < 10 || params.predictor > 15)) return inner;
    if (!inner || !PredictorParamsUsable(params)) return nullptr;
    return std::make_unique<PredictorDecoder>(std::move(inner), params);
}

}  // namespace kord::io
