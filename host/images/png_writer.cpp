// Images written as PNG from their decoded samples: the samples unpacked to
// component values, Decode applied, the colour space converted to gray or
// RGB, and alpha taken from a mask stream, soft mask or colour key.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "host/images/images.h"

namespace kord {

namespace {

// Unpacked samples of one row: component values 0 .. 2^bits - 1.
class RowUnpacker {
  public:
    // Keeps the pointer without copying, so the data must outlive the unpacker.
    RowUnpacker(const uint8_t* data, size_t size, uint32_t bits)
        : data_(data), size_(size), bits_(bits) {}
    // Sample `i` of the row starting at byte `row`; bytes past the data read 0.
    uint32_t At(size_t row, uint64_t i) const {
        if (bits_ == 16) {
            // Sixteen-bit samples are stored high byte first.
            const size_t at = row + 2 * i;
            return (Byte(at) << 8) | Byte(at + 1);
        }
        if (bits_ == 8) return Byte(row + i);
        // Samples below 8 bits are packed from the high end of each byte, and widths of 1, 2 and 4
        // never straddle two bytes. With 2 bits, sample 5 starts at bit 10: byte 1 of the row,
        // shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const uint64_t bit = i * bits_;
        const uint32_t byte = Byte(row + bit / 8);
        const uint32_t shift = 8 - bits_ - static_cast<uint32_t>(bit % 8);
        return (byte >> shift) & ((1u << bits_) - 1);
    }

  private:
    uint32_t Byte(size_t at) const { return at < size_ ? data_[at] : 0; }
    const uint8_t* data_;
    size_t size_;
    uint32_t bits_;
};

double Clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

uint8_t To8(double v) {
    // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. The clamp keeps the cast
    // within a byte when Decode leads outside 0..1.
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0));
}

void CmykToRgb(double c, double m, double y, double k, double rgb[3]) {
    // Black scales down what each ink leaves: c = 0.5 and k = 0.5 give a red of 0.25.
    rgb[0] = (1 - c) * (1 - k);
    rgb[1] = (1 - m) * (1 - k);
    rgb[2] = (1 - y) * (1 - k);
}

// L* 0..100, a* and b* as given, D50 white, to sRGB.
void LabToRgb(double l, double a, double b, double rgb[3]) {
    // The inverse of the CIE Lab curve: a cube above 6/29 and a straight line below, which meet at
    // that point.
    auto f = [](double t) {
        return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
    };
    const double fy = (l + 16) / 116;
    const double x = 0.9642 * f(fy + a / 500), y = f(fy), z = 0.8249 * f(fy - b / 200);
    // The matrix takes D50 XYZ straight to linear sRGB, so white (L* 100, a* and b* 0) comes out
    // as about 1, 1, 1.
    double lin[3] = {3.1339 * x - 1.6169 * y - 0.4906 * z, -0.9788 * x + 1.9161 * y + 0.0335 * z,
                     0.0719 * x - 0.2290 * y + 1.4052 * z};
    for (int i = 0; i < 3; ++i) {
        // Colours outside sRGB are clipped here, before the transfer curve; a linear 0.5 then
        // becomes about 0.735.
        const double v = Clamp01(lin[i]);
        rgb[i] = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    }
}

// How the components of a colour space become gray or RGB.
enum class Model { kGray, kRgb, kCmyk, kLab, kInkGray };

// Ink models count from white, light models from black, which is why a one-component DeviceN and a
// one-component ICC space differ. Four components are taken as CMYK in both, and other counts as
// RGB.
Model ModelOf(uint32_t type, uint16_t components) {
    switch (type) {
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_CAL_GRAY:
            return Model::kGray;
        case PDF_CS_DEVICE_CMYK:
            return Model::kCmyk;
        case PDF_CS_LAB:
            return Model::kLab;
        case PDF_CS_SEPARATION:
            return Model::kInkGray;
        case PDF_CS_ICC_BASED:
        case PDF_CS_DEVICE_N:
            return components == 1   ? (type == PDF_CS_DEVICE_N ? Model::kInkGray : Model::kGray)
                   : components == 4 ? Model::kCmyk
                                     : Model::kRgb;
        default:
            return Model::kRgb;
    }
}

// Component values 0..1 of one colour to RGB 0..1.
void ToRgb(Model model, const double* v, uint16_t n, double rgb[3]) {
    switch (model) {
        case Model::kGray:
            rgb[0] = rgb[1] = rgb[2] = v[0];
            return;
        case Model::kInkGray:
            // A full tint of 1 is the darkest value.
            rgb[0] = rgb[1] = rgb[2] = 1 - v[0];
            return;
        case Model::kCmyk: {
            double c[4] = {0, 0, 0, 0};
            // Inks the colour does not supply stay 0.
            for (int i = 0; i < 4 && i < n; ++i) c[i] = v[i];
            CmykToRgb(c[0], c[1], c[2], c[3], rgb);
            return;
        }
        case Model::kLab:
            // The components arrive as 0..1 and are stretched to Lab ranges: 0.5 for a* or b*
            // becomes 0, the neutral middle.
            LabToRgb(v[0] * 100, v[1] * 200 - 100, v[2] * 200 - 100, rgb);
            return;
        case Model::kRgb:
            for (int i = 0; i < 3; ++i) rgb[i] = i < n ? v[i] : 0;
            return;
    }
}

// Owns the file and the libpng structures, so each early return in WriteImagePng releases them. It
// is also the io pointer of OnPngWrite and must stay in place while libpng writes.
struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int write_errno = 0;  // why writing the file failed, 0 while it has not
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // libpng requires that an error handler does not return; this jumps to the setjmp in
    // WriteImagePng, after the message has been stored.
    png_longjmp(png, 1);
}

// libpng's writes, keeping the system's reason for a failed one.
void OnPngWrite(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<PngFile*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, size, out->file) != size) {
        // A short write may leave errno at 0. EIO then stands in, because a nonzero write_errno is
        // what marks the failure as the file's.
        out->write_errno = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

// Nothing is forced out here; the closing fclose writes what is still buffered.
void OnPngFlush(png_structp) {}

std::string CannotWrite(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

// Bytes per palette entry, one for each component of the base space. Types not listed count as
// three.
uint16_t PaletteComponents(const ColorSpace& base) {
    switch (base.type) {
        case PDF_CS_DEVICE_CMYK:
            return 4;
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_CAL_GRAY:
        case PDF_CS_SEPARATION:
            return 1;
        case PDF_CS_ICC_BASED:
            return base.params.components;
        default:
            return 3;
    }
}

// Settles the output format first, then opens the file, then converts row by row. file_failed is
// set only when opening, writing or closing the file fails; an unsupported image or a libpng
// failure leaves it false, with the reason in error. A failure after opening can leave a partial
// file at path.
bool WriteImagePng(const std::string& path, const EmbeddedImage& image, std::string* error,
                   bool* file_failed, int level) {
    if (file_failed) *file_failed = false;
    const ImageRecord& r = image.record;
    const uint64_t size = ImageDataSize(r);
    if (size == 0) {
        *error = "unsupported sample format";
        return false;
    }
    const bool mask_only = r.image_mask != 0;
    const bool indexed = !mask_only && r.cs.type == PDF_CS_INDEXED;
    // An Indexed sample is one palette index, whatever its base.
    const uint16_t n = mask_only || indexed ? 1 : r.components;
    // 32 is the size of the per-component arrays below, so a larger count must not get past here.
    if (n == 0 || n > 32) {
        *error = "unsupported colour space";
        return false;
    }
    const uint32_t max = r.bits == 16 ? 65535u : (1u << r.bits) - 1;

    // Decode ranges per component (Indexed: the index range).
    double dmin[32], dmax[32];
    for (int i = 0; i < n; ++i) {
        dmin[i] = 0;
        // With the default range an index decodes to itself: for 4 bits, 7 * 15 / 15 is 7.
        dmax[i] = indexed ? max : 1;
        // Only 16 Decode numbers are read, enough for eight components; later ones keep 0..1.
        if (r.decode_flag && 2 * i + 1 < 16) {
            dmin[i] = r.d.decode[2 * i];
            dmax[i] = r.d.decode[2 * i + 1];
        }
    }

    // Palette and its base.
    const CsIndexed& ix = r.cs.params.indexed;
    const ColorSpace* base = indexed ? ix.base : nullptr;
    const uint16_t base_n = base ? PaletteComponents(*base) : 0;
    // Four is the size of the array that receives a palette entry's components below, and a zero
    // count would leave no last entry to fall back on.
    if (indexed && (!base || !ix.palette || ix.count == 0 || base_n == 0 || base_n > 4)) {
        *error = "palette missing";
        return false;
    }
    const Model model = indexed ? ModelOf(base->type, base_n) : ModelOf(r.cs.type, n);
    // Indexed images are written as RGB even over a gray base.
    const bool gray_out = !indexed && (model == Model::kGray || model == Model::kInkGray);

    // Alpha.
    const bool has_mask = r.kind == PDF_IMAGE_MASK_STREAM && !image.mask.empty() &&
                          r.mask_width == r.width && r.mask_height == r.height;
    // A mask with a colour space holds opacity; one without is a stencil whose nonzero samples
    // hide the pixel.
    const bool soft_mask = has_mask && r.mask_cs.type != 0;
    // The key holds 8 bits per component, so 16-bit samples cannot be compared with it.
    const bool has_key = r.kind == PDF_IMAGE_COLOR_KEY && !indexed && r.bits <= 8;
    const bool alpha = has_mask || has_key;
    const uint32_t mask_bits = r.mask_bits ? r.mask_bits : 1;

    const bool one_bit = (mask_only || (gray_out && r.bits == 1 && !r.decode_flag)) && !alpha;
    // Sixteen bits are kept only where samples need no colour conversion and no alpha; other
    // 16-bit images are reduced to 8.
    const bool sixteen =
        r.bits == 16 && !indexed && !alpha && (model == Model::kGray || model == Model::kRgb);
    // A mask with Decode [1 0] swaps which sample value is painted.
    const bool inverted_bits = mask_only && r.decode_flag && r.d.decode[0] > r.d.decode[1];
    const int channels = (gray_out || mask_only ? 1 : 3) + (alpha ? 1 : 0);
    const int depth = one_bit ? 1 : sixteen ? 16 : 8;

    PngFile out;
    out.file = std::fopen(path.c_str(), "wb");
    if (!out.file) {
        *error = CannotWrite(path, errno);
        if (file_failed) *file_failed = true;
        return false;
    }
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, nullptr);
    if (out.png) out.info = png_create_info_struct(out.png);
    if (!out.png || !out.info) {
        *error = "libpng failed";
        return false;
    }
    // Created before setjmp, so the row is still alive after a jump back and is freed on return.
    // The nothrow form lets a huge width be reported as an error.
    std::unique_ptr<uint8_t[]> row(new (
        std::nothrow) uint8_t[static_cast<size_t>(r.width) * channels * (depth == 16 ? 2 : 1) + 1]);
    if (!row) {
        *error = "out of memory for a row";
        return false;
    }
    // libpng errors from here on come back to this point. OnPngError has already set the message,
    // which is replaced by the system's reason when a write failed.
    if (setjmp(png_jmpbuf(out.png))) {
        if (out.write_errno != 0) {
            *error = CannotWrite(path, out.write_errno);
            if (file_failed) *file_failed = true;
        }
        return false;
    }
    png_set_write_fn(out.png, &out, OnPngWrite, OnPngFlush);
    const int color_type = channels == 1   ? PNG_COLOR_TYPE_GRAY
                           : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                           : channels == 3 ? PNG_COLOR_TYPE_RGB
                                           : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(out.png, out.info, r.width, r.height, depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(out.png, level);
    png_write_info(out.png, out.info);

    const uint64_t row_bytes = size / r.height;
    const uint64_t mask_row_bytes = has_mask ? MaskDataSize(r) / r.height : 0;
    const RowUnpacker samples(image.data.data(), image.data.size(), mask_only ? 1 : r.bits);
    const RowUnpacker mask(image.mask.data(), image.mask.size(), mask_bits);
    const uint32_t mask_max = mask_bits == 16 ? 65535u : (1u << mask_bits) - 1;
    // The first component sits in bits 16 to 23: 0x102030 gives 0x10, 0x20 and 0x30. A gray image
    // is compared with the first alone.
    const uint32_t key[3] = {(r.color_key >> 16) & 0xFF, (r.color_key >> 8) & 0xFF,
                             r.color_key & 0xFF};

    for (uint32_t y = 0; y < r.height; ++y) {
        const size_t at = static_cast<size_t>(row_bytes * y);
        uint8_t* o = row.get();
        if (one_bit) {
            // Decoded values: a mask's painted samples (0) come out black.
            std::memset(o, 0, (r.width + 7) / 8);
            for (uint32_t x = 0; x < r.width; ++x)
                if ((samples.At(at, x) != 0) != inverted_bits)
                    o[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            png_write_row(out.png, o);
            continue;
        }
        for (uint32_t x = 0; x < r.width; ++x) {
            uint32_t raw[32];
            double v[32];
            for (int i = 0; i < n; ++i) {
                // The raw sample is kept beside the decoded one because the colour key is compared
                // before Decode.
                raw[i] = samples.At(at, uint64_t{x} * n + i);
                // Maps 0..max onto the Decode range: an 8-bit 51 with [1 0] gives 1 - 51 / 255 =
                // 0.8.
                v[i] = dmin[i] + raw[i] * (dmax[i] - dmin[i]) / max;
            }
            if (sixteen) {
                for (int i = 0; i < channels; ++i) {
                    // PNG wants the high byte first.
                    const uint32_t s = static_cast<uint32_t>(std::lround(Clamp01(v[i]) * 65535.0));
                    *o++ = static_cast<uint8_t>(s >> 8);
                    *o++ = static_cast<uint8_t>(s);
                }
                continue;
            }
            double rgb[3];
            if (mask_only) {
                rgb[0] = v[0] >= 0.5 ? 1 : 0;
            } else if (indexed) {
                // Decode can move an index outside the palette, so it is rounded and then held to
                // its ends: with four entries, 9 becomes 3.
                long idx = std::lround(v[0]);
                if (idx < 0) idx = 0;
                // A palette shorter than the index reaches gives its last entry.
                if (idx >= ix.count) idx = ix.count - 1;
                double bv[4];
                // Entries lie one after another: entry 2 of a three-component base is bytes 6 to
                // 8.
                for (int i = 0; i < base_n; ++i) bv[i] = ix.palette[idx * base_n + i] / 255.0;
                ToRgb(model, bv, base_n, rgb);
            } else {
                ToRgb(model, v, n, rgb);
            }
            if (gray_out || mask_only) {
                *o++ = To8(rgb[0]);
            } else {
                for (double c : rgb) *o++ = To8(c);
            }
            if (alpha) {
                uint32_t a = 255;
                if (has_mask) {
                    const uint32_t m = mask.At(static_cast<size_t>(mask_row_bytes * y), x);
                    // The soft value is scaled to 0..255 with rounding: a 2-bit 1 gives (255 + 1)
                    // / 3 = 85. Even a 16-bit sample times 255 fits in 32 bits.
                    a = soft_mask ? (m * 255 + mask_max / 2) / mask_max : (m ? 0 : 255);
                } else {
                    bool match = true;
                    // Transparent only when all compared components match; one that differs makes
                    // the pixel opaque.
                    for (int i = 0; i < n && i < 3; ++i) match = match && raw[i] == key[i];
                    a = match ? 0 : 255;
                }
                *o++ = static_cast<uint8_t>(a);
            }
        }
        png_write_row(out.png, row.get());
    }
    png_write_end(out.png, out.info);
    // Buffered bytes meet a full disk only here.
    FILE* file = out.file;
    // Cleared before closing, so that the destructor does not close the file a second time.
    out.file = nullptr;
    if (std::fclose(file) != 0) {
        *error = CannotWrite(path, errno != 0 ? errno : EIO);
        if (file_failed) *file_failed = true;
        return false;
    }
    return true;
}

}  // namespace kord
