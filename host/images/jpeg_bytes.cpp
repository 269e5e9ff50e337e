// JPEG bytes as the PDF file stores them: a direct image's stream read back
// from the file (its first filter decoded by the host's layer when there are
// two), and the Adobe marker that says CMYK samples are stored inverted.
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
    if (length == 0) return true;
    VwIo* file = KordOpenFile(path.c_str());
    if (!file) return false;
    VwIoRangeRecord range = {file, offset, offset + length - 1};
    VwIo* window = nullptr;
    bool ok = file->open(&window, VW_OPEN_RANGE, &range, 1) == 0 && window;
    VwIo* top = window;
    VwIo* layer = nullptr;
    if (ok && code >= 0) {
        VwIoDecoderRecord dec = {window, 0, static_cast<uint32_t>(code), 0, 0, 0, nullptr};
        ok = window->open(&layer, VW_OPEN_DECODER, &dec, 1) == 0 && layer;
        top = layer;
    }
    if (ok) {
        uint8_t chunk[65536];
        for (;;) {
            uint32_t got = 0;
            const int32_t status = top->read(top, chunk, sizeof chunk, &got);
            if (got > sizeof chunk) got = sizeof chunk;
            out->insert(out->end(), chunk, chunk + got);
            if (status != 0 || got == 0 || out->size() >= limit) break;
        }
        if (out->size() > limit) out->resize(static_cast<size_t>(limit));
    }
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

bool JpegStoredInverted(const std::string& pdf_path, const ImageRecord& record) {
    const StreamProps& p = record.data;
    if (p.filter_count == 0 || p.filter_count > PDF_MAX_FILTERS) return false;
    if (p.codes[p.filter_count - 1] != VW_FILTER_DCT) return false;
    // Markers are readable when the DCT data is the stream's own bytes.
    if (p.filter_count != 1) return true;
    std::vector<uint8_t> head;
    if (!ReadStreamBytes(pdf_path, p.data_offset, p.length, -1, 1 << 16, &head)) return true;
    // Walk the marker segments before the scan for APP14 "Adobe".
    size_t at = 2;
    while (at + 4 <= head.size() && head[at] == 0xFF) {
        const uint8_t marker = head[at + 1];
        const size_t len = (size_t{head[at + 2]} << 8) | head[at + 3];
        if (marker == 0xDA || len < 2) break;
        if (marker == 0xEE && at + 9 <= head.size() && std::memcmp(&head[at + 4], "Adobe", 5) == 0)
            return true;
        at += 2 + len;
    }
    return false;
}

}  // namespace kord
