// JPEG bytes as the PDF file stores them: a direct image's stream read back
// from the file, its first filter decoded by the host's layer when there are
// two.
#include <cstring>

#include "host/images/images.h"
#include "host/io/host_io.h"

namespace kord {

namespace {

// Reads at most `limit` bytes of the stream at offset/length, through one
// decoding layer when `code` is not negative.
bool ReadStreamBytes(const std::string& path, uint32_t offset, uint32_t length, int32_t code,
                     uint64_t limit, std::vector<uint8_t>* out) {
    out->clear();
    // A zero length succeeds with no bytes. It has to leave here, because the inclusive end
    // computed below would fall before the offset.
    if (length == 0) return true;
    VwIo* file = KordOpenFile(path.c_str());
    if (!file) return false;
    // The last field is the final byte's position, not a count: offset 100 and length 50 give 100
    // to 149.
    VwIoRangeRecord range = {file, offset, offset + length - 1};
    VwIo* window = nullptr;
    bool ok = file->open(&window, VW_OPEN_RANGE, &range, VW_IO_OPEN_FLAGS) == 0 && window;
    VwIo* top = window;
    VwIo* layer = nullptr;
    if (ok && code >= 0) {
        // The decoder reads from the window, so it sees only the stream's own bytes. From here on,
        // top is the handle the loop reads, with or without a layer.
        VwIoDecoderRecord dec = {window, 0, static_cast<uint32_t>(code), 0, 0, 0, nullptr};
        ok = window->open(&layer, VW_OPEN_DECODER, &dec, VW_IO_OPEN_FLAGS) == 0 && layer;
        top = layer;
    }
    if (ok) {
        uint8_t chunk[65536];
        for (;;) {
            uint32_t got = 0;
            const int32_t status = top->read(top, chunk, sizeof chunk, &got);
            if (got > sizeof chunk) got = sizeof chunk;
            // The chunk is kept before the status is looked at, so a read that ends the stream
            // still contributes its bytes. A nonzero status only ends the loop and leaves ok
            // alone: the result is true with whatever arrived.
            out->insert(out->end(), chunk, chunk + got);
            if (status != 0 || got == 0 || out->size() >= limit) break;
        }
        // The limit is tested after a whole chunk is appended, so the vector can overshoot by up
        // to 65535 bytes and is cut back here.
        if (out->size() > limit) out->resize(static_cast<size_t>(limit));
    }
    // Closed from the inside out, since the layer reads through the window and the window through
    // the file.
    if (layer) layer->close(layer);
    if (window) window->close(window);
    file->close(file);
    return ok;
}

}  // namespace

bool ReadDirectJpeg(const std::string& pdf_path, const AnnouncedImage& image,
                    std::vector<uint8_t>* bytes, std::string* error) {
    if (!ReadStreamBytes(pdf_path, image.offset, image.length, image.first_filter,
                         uint64_t{1} << 31, bytes)) {
        *error = "cannot read the JPEG bytes";
        return false;
    }
    return true;
}

namespace {

bool PlainFilter(uint32_t code) {
    return code == VW_FILTER_FLATE || code == VW_FILTER_LZW || code == VW_FILTER_ASCIIHEX ||
           code == VW_FILTER_ASCII85 || code == VW_FILTER_RUNLENGTH;
}

// Whether the record's Decode array is [d0 d1] for each of n components.
bool DecodeIs(const ImageRecord& r, int n, double d0, double d1) {
    // Component i has its pair at 2i and 2i + 1, so four components use eight entries. The
    // comparison is exact.
    for (int i = 0; i < n; ++i)
        if (r.d.decode[2 * i] != d0 || r.d.decode[2 * i + 1] != d1) return false;
    return true;
}

}  // namespace

// Tells whether the stored bytes, taken out of the PDF, still show the image without anything the
// PDF adds, such as a mask or a remapping Decode. ReadStoredJpeg relies on this check, as it looks
// only at the number of filters and not at which they are.
bool StoredJpegViewable(const AnnouncedImage& image, const ImageRecord& r) {
    const StreamProps& p = r.data;
    if (image.direct || image.object_type != PDF_EMBEDDED_XOBJECT || r.kind != PDF_IMAGE_PLAIN ||
        r.image_mask || r.bits != 8 || p.length == 0 || p.data_offset == 0xFFFFFFFFu)
        return false;
    // The zero test comes first so that filter_count - 1 is a valid index. DCT has to be the last
    // filter, because what is left after undoing the first must be the JPEG itself.
    if (p.filter_count == 0 || p.filter_count > 2 || p.codes[p.filter_count - 1] != VW_FILTER_DCT)
        return false;
    // A first filter is decoded as it stands: only without parameters.
    if (p.filter_count == 2 && (!PlainFilter(p.codes[0]) || p.params[0][0] != 0 ||
                                p.params[0][1] != 0 || p.params[0][2] != 0))
        return false;
    int n = 0;
    switch (r.cs.type) {
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_CAL_GRAY:
            n = 1;
            break;
        case PDF_CS_DEVICE_RGB:
        case PDF_CS_CAL_RGB:
            n = 3;
            break;
        case PDF_CS_DEVICE_CMYK:
            n = 4;
            break;
        case PDF_CS_ICC_BASED:
            // A profile with another component count gives 0 and is refused below.
            n = r.components == 1 || r.components == 3 || r.components == 4 ? r.components : 0;
            break;
        default:
            return false;
    }
    if (n == 0 || r.components != n) return false;
    // Decode may be absent or the identity. Four components may also be inverted as a whole, while
    // gray with [1 0] is refused.
    return !r.decode_flag || DecodeIs(r, n, 0, 1) || (n == 4 && DecodeIs(r, n, 1, 0));
}

bool ReadStoredJpeg(const std::string& pdf_path, const ImageRecord& r, std::vector<uint8_t>* bytes,
                    std::string* error) {
    const StreamProps& p = r.data;
    // With a single filter that filter is DCT itself, so -1 asks for the bytes undecoded.
    const int32_t first = p.filter_count == 2 ? static_cast<int32_t>(p.codes[0]) : -1;
    if (!ReadStreamBytes(pdf_path, p.data_offset, p.length, first, uint64_t{1} << 31, bytes)) {
        *error = "cannot read the JPEG bytes";
        return false;
    }
    return true;
}

bool JpegHasAdobeMarker(const std::vector<uint8_t>& b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t at = 2;
    // Segments up to the first frame or scan header.
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        const uint8_t marker = b[at + 1];
        // Extra 0xFF bytes may pad the space before a marker; moving one byte on pairs the last of
        // them with the marker code.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // C4, C8 and CC lie in the frame header range but are not frame headers, so they are
        // stepped over like other segments.
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC))
            return false;
        // The big-endian length counts its own two bytes but not the marker: 00 0E is 14, and the
        // next segment starts 16 bytes on.
        const size_t length = size_t{b[at + 2]} << 8 | b[at + 3];
        // Seven is the two length bytes plus the five letters; the test on at + 9 keeps memcmp
        // inside the vector.
        if (marker == 0xEE && length >= 7 && at + 9 <= b.size() &&
            std::memcmp(&b[at + 4], "Adobe", 5) == 0)
            return true;
        at += 2 + length;
    }
    return false;
}

}  // namespace kord
