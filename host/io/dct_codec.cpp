// DCT decoding layer: baseline and progressive JPEG through libjpeg.
//
// libjpeg pulls the encoded data from the source as it needs it (a
// multi-scan image is gathered whole before its first row); when the data
// ends, an end-of-image marker is supplied so that a damaged stream winds
// down instead of waiting for bytes that never come. Decoded scanlines are
// delivered as 8-bit samples with the components interleaved: gray, RGB or
// CMYK as stored. Adobe CMYK that is stored inverted is delivered as stored.
//
// Parameter words: w0 == 1 means w1 holds ColorTransform (0: three-component
// data is RGB and four-component data CMYK, no transform; 1 or more:
// YCbCr->RGB and YCCK->CMYK). Otherwise the markers decide (libjpeg's
// default: JFIF or Adobe marker, component ids).
//
// A damaged stream delivers the rows decoded before the damage and then ends;
// the decoder's failure() then says what libjpeg reported.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "host/io/codec.h"

namespace kord::io {
namespace {

// Upper bounds that keep a hostile stream from taking unbounded memory.
constexpr uint64_t kMaxEncodedBytes = uint64_t{1} << 30;
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr size_t kMaxRowBytes = size_t{1} << 26;
// Encoded data read before the image size is known, and beyond what the
// image's size allows: markers may carry megabytes (ICC profiles come in up
// to 255 segments of 64 KiB), and a progressive image is read whole before
// its first row.
constexpr uint64_t kHeaderSlack = uint64_t{16} << 20;
constexpr size_t kReadChunk = 65536;
// A multi-scan image is absorbed whole before its first row: every scan
// goes over its part of the image, refining what the scans before it left.
// That work may reach kAbsorbSlack of image bytes beyond kAbsorbRatio per
// encoded byte read. A complete image needs far more data (its first scan
// alone two bits or so per 8 x 8 block, so an image of at most 512 bytes per
// encoded byte, refined by 64 scans), while a few hundred bytes claiming
// 16000 x 16000 pixels, whose scans end at once and leave the rest blank,
// must not cost their whole image, scan after scan.
constexpr uint64_t kAbsorbSlack = uint64_t{4} << 20;
constexpr uint64_t kAbsorbRatio = 32768;

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the libjpeg pointer casts back
    std::jmp_buf jump;
    unsigned warnings;
    char message[JMSG_LENGTH_MAX];  // the error that stopped libjpeg
    char warning[JMSG_LENGTH_MAX];  // the first warning
};

struct SourceManager {
    jpeg_source_mgr pub;  // first, so the libjpeg pointer casts back
    ByteSource* source;
    JOCTET* buffer;  // kReadChunk bytes
    uint64_t total;  // bytes read from the source
    bool exhausted;
    bool too_long;  // stopped at kMaxEncodedBytes
};

// Watches a multi-scan image being absorbed: libjpeg reports each row of
// blocks a scan takes in.
struct AbsorbWatch {
    jpeg_progress_mgr pub;  // first, so the libjpeg pointer casts back
    const SourceManager* src;
    uint64_t image_bytes;
    bool absorbing;   // inside jpeg_start_decompress of a multi-scan image
    uint64_t rows;    // block rows taken in so far, over all scans
    bool too_sparse;  // the work went past its bound
};

extern "C" {

void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Trace messages are dropped; warnings are counted (they mark corrupt data)
// and the first is kept, but none is printed.
void OnEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        if (err->warnings++ == 0) (*cinfo->err->format_message)(cinfo, err->warning);
    }
}

void OnOutputMessage(j_common_ptr) {}

void OnInitSource(j_decompress_ptr) {}

// The next bytes from the source; when it has none, an end-of-image marker
// so that libjpeg winds down.
boolean OnFillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    size_t n = 0;
    if (!src->exhausted) {
        n = src->source->Read(src->buffer, kReadChunk);
        if (n > kReadChunk) n = 0;
        if (src->total + n > kMaxEncodedBytes) {
            src->too_long = true;
            n = 0;
        }
        src->total += n;
    }
    if (n == 0) {
        src->exhausted = true;
        src->pub.next_input_byte = kFakeEoi;
        src->pub.bytes_in_buffer = sizeof kFakeEoi;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void OnSkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    while (static_cast<size_t>(count) > src->pub.bytes_in_buffer) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        OnFillInputBuffer(cinfo);
        if (src->pub.next_input_byte == kFakeEoi) {
            return;  // skipping past the end: leave the fake marker in place
        }
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void OnTermSource(j_decompress_ptr) {}

// Counts the block rows the scans of a multi-scan image take in, and stops
// libjpeg when the work they stand for passes the bound.
void OnProgress(j_common_ptr cinfo) {
    auto* watch = reinterpret_cast<AbsorbWatch*>(cinfo->progress);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (!watch->absorbing || dinfo->total_iMCU_rows == 0) {
        return;
    }
    ++watch->rows;
    const uint64_t row_bytes = watch->image_bytes / dinfo->total_iMCU_rows + 1;
    if (watch->rows * row_bytes > kAbsorbSlack + kAbsorbRatio * watch->src->total) {
        watch->too_sparse = true;
        (*cinfo->err->error_exit)(cinfo);
    }
}

}  // extern "C"

class DctDecoder final : public RowDecoder {
  public:
    DctDecoder(ByteSource* source, uint32_t w0, uint32_t w1)
        : source_(source), has_transform_(w0 == 1), transform_(w1) {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        std::memset(&err_, 0, sizeof err_);
        std::memset(&src_, 0, sizeof src_);
        std::memset(&watch_, 0, sizeof watch_);
    }

    ~DctDecoder() override {
        if (created_) {
            jpeg_destroy_decompress(&cinfo_);
        }
    }

    // The data of a JPEG is bounded by the image it announces, not by the
    // rows decoded so far: a multi-scan image is read whole first.
    uint64_t InputAllowance(uint64_t decoded) const override {
        return kHeaderSlack + kInputRatio * std::max(decoded, image_bytes_);
    }

  private:
    // Reads the header and starts decompressing (a multi-scan image is read
    // whole here); false when nothing can be decoded.
    bool Start() {
        buffer_.resize(kReadChunk);
        src_.source = source_;
        src_.buffer = buffer_.data();
        // The first bytes are read here: no data at all is no image, and no
        // failure either.
        size_t first = source_->Read(buffer_.data(), kReadChunk);
        if (first == 0 || first > kReadChunk) {
            return false;
        }
        src_.total = first;

        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = OnErrorExit;
        err_.pub.emit_message = OnEmitMessage;
        err_.pub.output_message = OnOutputMessage;
        if (setjmp(err_.jump)) {
            if (watch_.too_sparse) {
                FailTooSparse();
            } else {
                FailWithLibjpegError();
            }
            return false;
        }
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.mem->max_memory_to_use = kMaxDecoderMemory;
        watch_.pub.progress_monitor = OnProgress;
        watch_.src = &src_;
        cinfo_.progress = &watch_.pub;

        src_.pub.init_source = OnInitSource;
        src_.pub.fill_input_buffer = OnFillInputBuffer;
        src_.pub.skip_input_data = OnSkipInputData;
        src_.pub.resync_to_restart = jpeg_resync_to_restart;
        src_.pub.term_source = OnTermSource;
        src_.pub.next_input_byte = buffer_.data();
        src_.pub.bytes_in_buffer = first;
        cinfo_.src = &src_.pub;

        if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK) {
            Fail(src_.too_long ? "the encoded data exceeds 1 GiB" : "no JPEG image in the data");
            return false;
        }
        image_bytes_ = uint64_t{cinfo_.image_width} * cinfo_.image_height *
                       static_cast<uint64_t>(cinfo_.num_components);
        ApplyColorTransform();
        watch_.image_bytes = image_bytes_;
        watch_.absorbing = jpeg_has_multiple_scans(&cinfo_) != 0;
        if (watch_.absorbing && !GatherScans()) {
            return false;
        }
        jpeg_start_decompress(&cinfo_);
        watch_.absorbing = false;
        if (src_.too_long) {
            Fail("the encoded data exceeds 1 GiB");
            return false;
        }

        size_t stride = static_cast<size_t>(cinfo_.output_width) *
                        static_cast<size_t>(cinfo_.output_components);
        if (stride == 0 || stride > kMaxRowBytes) {
            Fail("a JPEG row of " + std::to_string(stride) + " bytes exceeds the limit of " +
                 std::to_string(kMaxRowBytes));
            return false;
        }
        row_.resize(stride);
        // Warnings from here on come from the scan data itself.
        err_.warnings = 0;
        return true;
    }

    // A multi-scan image is read whole before its first row anyway: its
    // data is gathered first, so that the image is weighed against it
    // before libjpeg sets memory aside for every block; one scan alone
    // covers the image. False (and a failure) when the data cannot cover it.
    bool GatherScans() {
        const JOCTET* held = src_.pub.next_input_byte;
        whole_.assign(held, held + src_.pub.bytes_in_buffer);
        while (!src_.exhausted) {
            size_t n = source_->Read(buffer_.data(), kReadChunk);
            if (n == 0 || n > kReadChunk) {
                break;
            }
            if (src_.total + n > kMaxEncodedBytes) {
                Fail("the encoded data exceeds 1 GiB");
                return false;
            }
            src_.total += n;
            whole_.insert(whole_.end(), buffer_.begin(),
                          buffer_.begin() + static_cast<ptrdiff_t>(n));
        }
        // Everything is held now: a refill means the end.
        src_.exhausted = true;
        src_.pub.next_input_byte = whole_.data();
        src_.pub.bytes_in_buffer = whole_.size();
        if (image_bytes_ > kAbsorbSlack + kAbsorbRatio * src_.total) {
            FailTooSparse();
            return false;
        }
        return true;
    }

    void FailTooSparse() {
        Fail("the scans of a " + std::to_string(cinfo_.image_width) + " x " +
             std::to_string(cinfo_.image_height) + " JPEG have " + std::to_string(src_.total) +
             " bytes of data, far too few to cover it");
    }

    void ApplyColorTransform() {
        if (!has_transform_) {
            return;
        }
        if (cinfo_.num_components == 3) {
            cinfo_.jpeg_color_space = transform_ == 0 ? JCS_RGB : JCS_YCbCr;
            cinfo_.out_color_space = JCS_RGB;
        } else if (cinfo_.num_components == 4) {
            cinfo_.jpeg_color_space = transform_ == 0 ? JCS_CMYK : JCS_YCCK;
            cinfo_.out_color_space = JCS_CMYK;
        }
    }

    // Decodes the next scanline into row_; false at the end of the image or
    // when the data is damaged (the damaged row is not delivered).
    // row_ keeps its size from Start on; it is emptied when the data ends.
    bool NextRow() override {
        row_pos_ = 0;
        if (!started_) {
            started_ = true;
            if (!Start()) {
                return false;
            }
        }
        if (cinfo_.output_scanline >= cinfo_.output_height) {
            row_.clear();
            return false;
        }
        unsigned before = err_.warnings;
        // A warning while a single-scan image decodes means its data is
        // corrupt or cut short: this row holds filler, stop before it.
        // Multi-scan images are fully absorbed before the first row, so
        // what they deliver is whatever the scans refined.
        if (!ReadScanline()) {
            row_.clear();
            return false;
        }
        if (src_.too_long) {
            Fail("the encoded data exceeds 1 GiB");
            row_.clear();
            return false;
        }
        if (err_.warnings != before && !jpeg_has_multiple_scans(&cinfo_)) {
            Fail(std::string("libjpeg: ") + err_.warning);
            row_.clear();
            return false;
        }
        return true;
    }

    void FailWithLibjpegError() { Fail(std::string("libjpeg: ") + err_.message); }

    bool ReadScanline() {
        if (setjmp(err_.jump)) {
            FailWithLibjpegError();
            return false;
        }
        JSAMPROW rows[1] = {row_.data()};
        if (jpeg_read_scanlines(&cinfo_, rows, 1) == 1) {
            return true;
        }
        Fail("libjpeg delivered no row");
        return false;
    }

    ByteSource* source_;
    bool has_transform_;
    uint32_t transform_;
    jpeg_decompress_struct cinfo_;
    ErrorManager err_;
    SourceManager src_;
    AbsorbWatch watch_;
    bool created_ = false;
    bool started_ = false;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> whole_;  // a multi-scan image's data, from its first scan on
    uint64_t image_bytes_ = 0;    // the header's width x height x components
};

}  // namespace

std::unique_ptr<Decoder> MakeDctDecoder(ByteSource* source, uint32_t w0, uint32_t w1,
                                        uint32_t /*w2*/) {
    if (source == nullptr) {
        return nullptr;
    }
    return std::make_unique<DctDecoder>(source, w0, w1);
}

}  // namespace kord::io
