// Encoders that make fixtures for the decoding-layer tests: zlib, libpng's
// filtered image data, libtiff's LZW strips, and small encoders of our own
// where no library offers one.
#ifndef TESTS_HOST_IO_ENCODERS_H
#define TESTS_HOST_IO_ENCODERS_H

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/host/io_helpers.h"
#include "tests/support/temp_dir.h"

namespace kord::test {

// Produces the encoded input for the decoding tests, along with the plain bytes it is made from.
// The generators take a seed, so a failing test can be repeated with the same data. The encoders
// return only the payload a decoding layer would see: container formats such as PNG and TIFF are
// written in full, then stripped down to their compressed data. The LZW, run-length and
// packed-sample encoders are written out by hand and must follow the decoder's rules exactly,
// above all in when the code width changes.
inline Bytes Deflate(const Bytes& data, bool zlib_header = true, int level = 6) {
    z_stream zs{};
    // A negative window size makes zlib write raw deflate, without the header and the checksum.
    deflateInit2(&zs, level, Z_DEFLATED, zlib_header ? 15 : -15, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    Bytes out(deflateBound(&zs, data.size()) + 16);
    zs.next_in = const_cast<uint8_t*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The same for stream data held in a string (zlib header, level 6).
inline std::string Deflate(const std::string& data) {
    Bytes packed = Deflate(Bytes(data.begin(), data.end()));
    return std::string(packed.begin(), packed.end());
}

// Text-like bytes that compress the way content streams do.
inline Bytes ContentLike(size_t n, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) + " m " +
             std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) + " l S\n";
        if (rng() % 4 == 0) s += "BT /F1 12 Tf (word" + std::to_string(rng() % 97) + ") Tj ET\n";
    }
    // The cut gives exactly n bytes and may fall in the middle of an operator.
    s.resize(n);
    return ToBytes(s);
}

inline Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<uint8_t>(rng());
    return b;
}

// A smooth image, so that the predictors matter.
inline Bytes ImageRows(uint32_t width, uint32_t height, uint32_t bytes_per_pixel,
                       uint32_t seed = 3) {
    std::mt19937 rng(seed);
    Bytes b(size_t{width} * height * bytes_per_pixel);
    // A ramp along the row, a slow rise down the image and noise of 0 to 4, kept modulo 256.
    // Neighbors stay close, so row filters have something to gain.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>((i % (width * bytes_per_pixel)) / 3 + i / 997 + rng() % 5);
    return b;
}

// The concatenated IDAT data of a PNG that libpng writes with all its row
// filters: a Flate stream with PNG predictor rows.
inline Bytes PngIdat(const Bytes& rows, uint32_t width, uint32_t height, int bit_depth,
                     int color_type) {
    std::string png;
    png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(w);
    png_set_write_fn(
        w, &png,
        [](png_structp p, png_bytep d, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n);
        },
        nullptr);
    png_set_IHDR(w, info, width, height, bit_depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(w, 0, PNG_ALL_FILTERS);
    png_write_info(w, info);
    // rows must hold whole rows without filter bytes, and height must not be 0.
    size_t stride = rows.size() / height;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(w, const_cast<uint8_t*>(rows.data() + y * stride));
    png_write_end(w, info);
    png_destroy_write_struct(&w, &info);
    Bytes idat;
    // Skips the 8-byte signature, then walks the chunks: 4 bytes of length, 4 of type, the data
    // and 4 of CRC. The 13-byte IHDR at 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
        uint32_t len = uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
        // libpng may split the stream over several IDAT chunks, which form one zlib stream only
        // when joined in order.
        if (memcmp(p + 4, "IDAT", 4) == 0) idat.insert(idat.end(), p + 8, p + 8 + len);
        at += 12 + len;
    }
    return idat;
}

// The raw strip of a big-endian TIFF that libtiff writes (one strip): LZW
// with or without the horizontal predictor, or CCITT for 1-bit images.
inline Bytes TiffStrip(const Bytes& rows, uint32_t width, uint32_t height, uint16_t bits,
                       uint16_t samples, bool predictor, uint16_t compression = COMPRESSION_LZW) {
    TempDir dir("kord_tiff");
    const std::string name = (dir / "strip.tif").string();
    TIFFSetWarningHandler(nullptr);
    // In libtiff's mode string the b asks for big-endian byte order, not for binary mode.
    TIFF* t = TIFFOpen(name.c_str(), "wb");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 samples == 3 ? PHOTOMETRIC_RGB
                 : bits == 1  ? PHOTOMETRIC_MINISWHITE
                              : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to the LZW codec here; CCITT has none, so predictor is ignored for
    // it.
    if (compression == COMPRESSION_LZW)
        TIFFSetField(t, TIFFTAG_PREDICTOR, predictor ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE);
    // One strip for the whole image, which is why reading strip 0 below returns all the data.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    Bytes copy = rows;  // libtiff may scribble on what it encodes
    TIFFWriteEncodedStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
    TIFFClose(t);
    t = TIFFOpen(name.c_str(), "r");
    // The count array belongs to the TIFF handle, so it is read before the file is closed.
    uint64_t* counts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    Bytes raw(counts[0]);
    // Reads the strip as stored, without decoding it.
    TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(t);
    return raw;
}

// A baseline grayscale JPEG from libjpeg.
inline Bytes JpegGray(const Bytes& pixels, uint32_t width, uint32_t height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null makes libjpeg allocate the buffer and replace it as it grows; the caller
    // has to free it.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (uint32_t y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data() + y * width);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The pointer and size are final only after jpeg_finish_compress, so the copy is made here and
    // before the free.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

// A grayscale JPEG whose frame header claims width x height samples.
inline Bytes JpegClaiming(uint16_t width, uint16_t height) {
    Bytes jpeg = JpegGray(Bytes(64, 128), 8, 8);
    // Finds the baseline frame header, FF C0. Two bytes of length and one of precision follow the
    // marker, so height starts at offset 5 and width at 7, both high byte first. The scan data
    // still covers 8 x 8 samples.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// LZW with clear and end codes, MSB first; early = EarlyChange.
inline Bytes LzwEncode(const Bytes& data, bool early) {
    Bytes out;
    uint32_t acc = 0;
    int nacc = 0;
    int next = 258;
    auto width = [&] {
        // With early set, codes grow to 10 bits once next is 512; without it, once next is 513.
        // Both sides must switch at the same code, or all later codes are misread.
        int n = next - 1 + (early ? 1 : 0);  // the decoder's view, one entry behind
        return n < 512 ? 9 : n < 1024 ? 10 : n < 2048 ? 11 : 12;
    };
    auto put = [&](int code) {
        int bits = width();
        acc = acc << bits | static_cast<uint32_t>(code);
        nacc += bits;
        // At most 7 bits are left over between calls, so with a 12-bit code acc never holds more
        // than 19.
        while (nacc >= 8) {
            out.push_back(static_cast<uint8_t>(acc >> (nacc - 8)));
            nacc -= 8;
        }
        acc &= (1u << nacc) - 1;
    };
    std::map<std::pair<int, int>, int> table;
    put(256);
    int w = -1;
    for (uint8_t c : data) {
        if (w < 0) {
            w = c;
            continue;
        }
        auto it = table.find({w, c});
        if (it != table.end()) {
            w = it->second;
            continue;
        }
        put(w);
        table[{w, c}] = next++;
        // Clearing at 4000 keeps codes within 12 bits. The clear code must go out before next is
        // reset, since the decoder still reads it at the old width.
        if (next >= 4000) {
            put(256);
            table.clear();
            next = 258;
        }
        w = c;
    }
    if (w >= 0) {
        put(w);
        ++next;  // the decoder adds an entry for this code too
    }
    // The width is taken after the increment above: with early set and next going from 511 to 512,
    // the last data code has 9 bits and the end code 10.
    put(257);
    if (nacc) out.push_back(static_cast<uint8_t>(acc << (8 - nacc)));
    return out;
}

inline Bytes RunLengthEncode(const Bytes& data) {
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
        if (run >= 2) {
            // Repeats are stored as 257 minus the count: 2 gives 255 and 128 gives 129, which
            // keeps clear of 128, the end mark.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        // A literal stops before the next pair of equal bytes, so that pair can start a run, or at
        // 128 bytes, the most that its length byte (0 to 127) can express.
        while (i + lit < data.size() && lit < 128 &&
               !(i + lit + 1 < data.size() && data[i + lit] == data[i + lit + 1]))
            ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        out.insert(out.end(), data.begin() + i, data.begin() + i + lit);
        i += lit;
    }
    out.push_back(128);
    return out;
}

// TIFF predictor 2 for packed samples of 1, 2 or 4 bits.
inline Bytes TiffDifferencePacked(const Bytes& rows, uint32_t columns, uint32_t colors,
                                  uint32_t bits) {
    size_t stride = (size_t{columns} * colors * bits + 7) / 8;
    Bytes out = rows;
    unsigned mask = (1u << bits) - 1;
    auto get = [&](const uint8_t* d, size_t s) {
        size_t b = s * bits;
        // Samples are packed from the high bit down and, at 1, 2 or 4 bits, never cross a byte.
        // For 2 bits, sample 5 starts at bit 10: byte 1, shifted right by 4.
        return (d[b / 8] >> (8 - bits - b % 8)) & mask;
    };
    for (size_t r = 0; r * stride < rows.size(); ++r) {
        const uint8_t* src = rows.data() + r * stride;
        uint8_t* dst = out.data() + r * stride;
        // The first pixel of a row has no left neighbor and stays as it is.
        for (size_t s = colors; s < size_t{columns} * colors; ++s) {
            // Both values come from src, since dst already holds differences. The mask wraps
            // negative results: with 4 bits, 2 - 5 becomes 13.
            unsigned v = (get(src, s) - get(src, s - colors)) & mask;
            size_t b = s * bits;
            unsigned shift = 8 - bits - b % 8;
            dst[b / 8] = static_cast<uint8_t>((dst[b / 8] & ~(mask << shift)) | v << shift);
        }
    }
    return out;
}

}  // namespace kord::test

#endif
