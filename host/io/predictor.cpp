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

// Undoes the predictor as the data comes: the bytes of a row are delivered
// as soon as they are undone, so that a read costs what it delivers however
// long the rows are. Each byte's prediction uses only earlier bytes of its
// row and the row before, which is kept whole.
class PredictorDecoder : public Decoder {
  public:
    PredictorDecoder(std::unique_ptr<Decoder> inner, const PredictorParams& params)
        : inner_(std::move(inner)),
          params_(params),
          png_(params.predictor >= 10),
          row_bytes_(static_cast<size_t>(RowBytes(params))),
          pixel_bytes_(std::max<size_t>(1, (size_t{params.colors} * params.bits + 7) / 8)),
          // 16-bit TIFF samples are added as pairs of bytes.
          unit_(!png_ && params.bits == 16 ? 2 : 1),
          current_(row_bytes_, 0),
          previous_(row_bytes_, 0) {}

    // The failure of the data below the predictor.
    const std::string& failure() const override { return inner_->failure(); }

    size_t Decode(uint8_t* out, size_t cap) override {
        size_t done = 0;
        while (done < cap) {
            if (delivered_ < undone_) {
                size_t n = std::min(cap - done, undone_ - delivered_);
                memcpy(out + done, current_.data() + delivered_, n);
                delivered_ += n;
                done += n;
                continue;
            }
            if (ended_) break;
            if (delivered_ == row_bytes_) NextRowStarts();
            if (!ReadMore(cap - done)) ended_ = true;
        }
        return done;
    }

  private:
    // A row is complete: it becomes the row before the next.
    void NextRowStarts() {
        current_.swap(previous_);
        have_ = undone_ = delivered_ = 0;
        type_read_ = false;
    }

    // Reads more of the current row (up to want bytes) and undoes what can
    // be undone; false when the data has ended.
    bool ReadMore(size_t want) {
        if (png_ && !type_read_) {
            if (inner_->Decode(&type_, 1) != 1) return false;
            type_read_ = true;
        }
        size_t n = std::min(want + unit_, row_bytes_ - have_);
        size_t got = inner_->Decode(current_.data() + have_, n);
        have_ += got;
        // Whole units only, unless the data ends inside one: a short last
        // row is still undone as far as it goes.
        size_t end = got == 0 || have_ == row_bytes_ ? have_ : have_ - have_ % unit_;
        if (end > undone_) {
            if (png_)
                UndoPng(undone_, end);
            else
                UndoTiff(undone_, end);
            undone_ = end;
        }
        return got > 0;
    }

    // Undoes bytes [from, to) of the current PNG row.
    void UndoPng(size_t from, size_t to) {
        uint8_t* d = current_.data();
        const uint8_t* up = previous_.data();
        size_t bpp = pixel_bytes_;
        switch (type_) {
            case 1:
                for (size_t i = std::max(from, bpp); i < to; ++i) d[i] += d[i - bpp];
                break;
            case 2:
                for (size_t i = from; i < to; ++i) d[i] += up[i];
                break;
            case 3:
                for (size_t i = from; i < to; ++i) {
                    unsigned left = i >= bpp ? d[i - bpp] : 0;
                    d[i] += static_cast<uint8_t>((left + up[i]) / 2);
                }
                break;
            case 4:
                for (size_t i = from; i < to; ++i) {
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
    }

    // Undoes bytes [from, to) of the current TIFF row.
    void UndoTiff(size_t from, size_t to) {
        uint8_t* d = current_.data();
        size_t colors = params_.colors;
        switch (params_.bits) {
            case 8:
                for (size_t i = std::max(from, colors); i < to; ++i) d[i] += d[i - colors];
                break;
            case 16:
                for (size_t i = std::max(from, 2 * colors); i + 1 < to; i += 2) {
                    unsigned v =
                        (d[i] << 8 | d[i + 1]) + (d[i - 2 * colors] << 8 | d[i - 2 * colors + 1]);
                    d[i] = static_cast<uint8_t>(v >> 8);
                    d[i + 1] = static_cast<uint8_t>(v);
                }
                break;
            default: {  // 1, 2 or 4 bits, most significant first
                unsigned bits = params_.bits;
                unsigned mask = (1u << bits) - 1;
                size_t limit = size_t{params_.columns} * colors;
                size_t first = std::max<size_t>(colors, from * 8 / bits);
                size_t samples = std::min<size_t>(to * 8 / bits, limit);
                for (size_t s = first; s < samples; ++s) {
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
    size_t unit_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> previous_;
    size_t have_ = 0;       // bytes of the current row read
    size_t undone_ = 0;     // of them, bytes undone
    size_t delivered_ = 0;  // of those, bytes delivered
    uint8_t type_ = 0;      // the PNG row's filter type
    bool type_read_ = false;
    bool ended_ = false;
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
