// DCT decoding layer: baseline and progressive JPEG through libjpeg.
//
// The whole encoded stream is read into memory first (libjpeg wants to pull
// its input, the ByteSource is pull-style too, but a damaged stream must not
// make libjpeg wait for bytes that never come). Decoded scanlines are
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
constexpr size_t kMaxEncodedBytes = size_t{1} << 30;
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr size_t kMaxRowBytes = size_t{1} << 26;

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
    const JOCTET* data;
    size_t size;
    bool exhausted;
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

// The whole stream is handed over at once, so a refill means the data ran
// out: supply an end-of-image marker so libjpeg winds down.
boolean OnFillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    src->exhausted = true;
    src->pub.next_input_byte = kFakeEoi;
    src->pub.bytes_in_buffer = sizeof kFakeEoi;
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

}  // extern "C"

class DctDecoder final : public RowDecoder {
  public:
    DctDecoder(ByteSource* source, uint32_t w0, uint32_t w1)
        : source_(source), has_transform_(w0 == 1), transform_(w1) {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        std::memset(&err_, 0, sizeof err_);
        std::memset(&src_, 0, sizeof src_);
    }

    ~DctDecoder() override {
        if (created_) {
            jpeg_destroy_decompress(&cinfo_);
        }
    }

  private:
    // Loads the stream and reads the header; false when nothing can be decoded.
    bool Start() {
        std::vector<uint8_t> chunk(65536);
        for (;;) {
            size_t n = source_->Read(chunk.data(), chunk.size());
            if (n == 0) {
                break;
            }
            if (n > chunk.size() || data_.size() + n > kMaxEncodedBytes) {
                Fail("the encoded data exceeds 1 GiB");
                return false;
            }
            data_.insert(data_.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(n));
        }
        if (data_.empty()) {
            return false;
        }

        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = OnErrorExit;
        err_.pub.emit_message = OnEmitMessage;
        err_.pub.output_message = OnOutputMessage;
        if (setjmp(err_.jump)) {
            FailWithLibjpegError();
            return false;
        }
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.mem->max_memory_to_use = kMaxDecoderMemory;

        src_.data = data_.data();
        src_.size = data_.size();
        src_.pub.init_source = OnInitSource;
        src_.pub.fill_input_buffer = OnFillInputBuffer;
        src_.pub.skip_input_data = OnSkipInputData;
        src_.pub.resync_to_restart = jpeg_resync_to_restart;
        src_.pub.term_source = OnTermSource;
        src_.pub.next_input_byte = src_.data;
        src_.pub.bytes_in_buffer = src_.size;
        cinfo_.src = &src_.pub;

        if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK) {
            Fail("no JPEG image in the data");
            return false;
        }
        ApplyColorTransform();
        jpeg_start_decompress(&cinfo_);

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
    bool created_ = false;
    bool started_ = false;
    std::vector<uint8_t> data_;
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
