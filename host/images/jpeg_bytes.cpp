// JPEG bytes as the PDF file stores them: a direct image's stream read back
// from the file, its first filter decoded by the host's layer when there are
// two.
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
    bool ok = file->open(&window, VW_OPEN_RANGE, &range, VW_IO_OPEN_FLAGS) == 0 && window;
    VwIo* top = window;
    VwIo* layer = nullptr;
    if (ok && code >= 0) {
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

}  // namespace kord
