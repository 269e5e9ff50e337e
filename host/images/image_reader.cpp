// Following the output calls for announced images, and reading an image's
// record, samples and mask back through the embedded-object stream.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/images/images.h"

#include "core/common/libkord_ut.h"

namespace kord {

namespace {

constexpr uint32_t kChunk = 65536;

// Returns 0 for any shape outside the accepted ranges, which the callers take as unreadable.
uint64_t RowsSize(uint64_t width, uint64_t height, uint64_t components, uint64_t bits) {
    if (width == 0 || height == 0 || components == 0) return 0;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return 0;
    if (width > (uint64_t{1} << 31) || height > (uint64_t{1} << 31) || components > 32) return 0;
    // Each row is padded to a whole byte before multiplying by the height: 10 pixels of 3
    // components at 1 bit are 30 bits, so 4 bytes a row.
    return (width * components * bits + 7) / 8 * height;
}

// Reads with one selector until `want` bytes or the end of the data.
int32_t ReadAll(VwIo* s, uint32_t selector, uint64_t want, std::vector<uint8_t>* out) {
    out->clear();
    std::vector<uint8_t> chunk(kChunk);
    while (out->size() < want) {
        const uint64_t left = want - out->size();
        const uint32_t count = left < kChunk ? static_cast<uint32_t>(left) : kChunk;
        // The count argument works both ways: it carries the selector into the read and the number
        // of bytes delivered out of it, so it must be set again before each read.
        uint32_t got = selector;
        const int32_t status = s->read(s, chunk.data(), count, &got);
        // A short read ends the data without being an error: its bytes are kept and 0 is returned,
        // so the output can hold fewer bytes than wanted.
        if (status != 0 && status != PDF_SPECIAL_SHORT_READ) return status;
        if (got > count) got = count;
        out->insert(out->end(), chunk.begin(), chunk.begin() + got);
        if (status != 0 || selector == PDF_SPECIAL_SELECT_MASK) break;
    }
    return 0;
}

}  // namespace

void ImageSink::SectionType(uint32_t, uint32_t, uint32_t) {
    ++page_;
}

// Starts a fresh announcement; the output calls that follow fill it in until EndTag queues it.
// Those calls are ignored while no image tag is open.
void ImageSink::BeginTag(uint32_t tag, int32_t index, const void*) {
    if (tag != PDF_TAG_IMAGE) return;
    current_ = AnnouncedImage{};
    current_.page = page_;
    current_.index = index;
    open_ = true;
}

void ImageSink::ImageThroughStream(int32_t object_type, int32_t) {
    if (open_) current_.object_type = object_type;
}

void ImageSink::ImageFromFile(uint32_t offset, uint32_t length) {
    if (!open_) return;
    // This call carries no object type, so a direct image is recorded as an XObject.
    current_.direct = true;
    current_.object_type = PDF_EMBEDDED_XOBJECT;
    current_.offset = offset;
    current_.length = length;
}

void ImageSink::ImageFirstFilter(int32_t code) {
    if (open_) current_.first_filter = code;
}

void ImageSink::EndTag(uint32_t tag, int32_t) {
    if (!open_ || tag != PDF_TAG_IMAGE) return;
    // Only queued here: the filter is still inside a call, and the bytes are read back from
    // BetweenCalls.
    pending_.push_back(current_);
    open_ = false;
}

void ImageSink::BetweenCalls(Document& doc) {
    std::vector<AnnouncedImage> images;
    // Taking the whole queue first leaves the loop unaffected if a handler leads to new
    // announcements. It also drops the queued images when the document has stopped.
    images.swap(pending_);
    if (doc.stopped()) return;
    for (const AnnouncedImage& image : images) handler_(doc, image);
}

uint64_t ImageDataSize(const ImageRecord& r) {
    // Image masks and Indexed images have one sample per pixel whatever the component count says:
    // 100 by 10 Indexed pixels at 4 bits need 50 bytes a row, 500 in all.
    const bool one = r.image_mask || r.cs.type == PDF_CS_INDEXED;
    return RowsSize(r.width, r.height, one ? 1 : r.components, r.bits);
}

uint64_t MaskDataSize(const ImageRecord& r) {
    // A mask depth of 0 is taken as 1 bit.
    return RowsSize(r.mask_width, r.mask_height, 1, r.mask_bits ? r.mask_bits : 1);
}

namespace {

int32_t ReadOpened(VwIo* s, uint64_t limit, EmbeddedImage* out,
                   const std::function<bool(const ImageRecord&)>& wants_samples) {
    int32_t status =
        s->open(reinterpret_cast<VwIo**>(s), VW_OPEN_SPECIAL, nullptr, VW_IO_OPEN_FLAGS);
    if (status == 0) {
        uint32_t got = PDF_SPECIAL_SELECT_RECORD;
        status = s->read(s, &out->record, sizeof out->record, &got);
        out->has_record = status == 0;
    }
    if (status != 0 || limit == 0) return status;
    // Declining the samples is a success: the status is 0, with the record filled and the data
    // empty.
    if (wants_samples && !wants_samples(out->record)) return 0;
    const uint64_t size = ImageDataSize(out->record);
    // The record stays filled and has_record true, so a caller can still describe an image that is
    // too large.
    if (size == 0 || size > limit) return -1;
    status = ReadAll(s, PDF_SPECIAL_SELECT_DATA, size, &out->data);
    if (status == 0 && out->record.kind == PDF_IMAGE_MASK_STREAM) {
        const uint64_t mask = MaskDataSize(out->record);
        // A mask that cannot be read leaves the image without alpha.
        if (mask == 0 || mask > limit || mask > UINT32_MAX ||
            ReadAll(s, PDF_SPECIAL_SELECT_MASK, mask, &out->mask) != 0)
            out->mask.clear();
    }
    // Tells only how the samples went; a failed mask does not change it.
    return status;
}

}  // namespace

bool ReadEmbeddedImage(VwDoSpecialFn do_special, PdfProc* proc, int32_t object_type, int32_t index,
                       uint64_t limit, EmbeddedImage* out) {
    // The empty function tests false in ReadOpened, so the samples are read whenever the limit
    // allows.
    return ReadEmbeddedImage(do_special, proc, object_type, index, limit, out, {});
}

bool ReadEmbeddedImage(VwDoSpecialFn do_special, PdfProc* proc, int32_t object_type, int32_t index,
                       uint64_t limit, EmbeddedImage* out,
                       const std::function<bool(const ImageRecord&)>& wants_samples) {
    *out = EmbeddedImage{};
    if (!do_special) {
        out->status = -1;
        return false;
    }
    VwIo* s = nullptr;
    // Failure is recognised by the pointer still being null, which is why it is cleared first.
    do_special(0, object_type, &s, index, 0, 0, proc);
    if (!s) {
        out->status = PDF_ERR_MEMORY;
        return false;
    }
    // A decoder the host refuses abandons this image only: the stream's
    // layers are closed before the bail-out, the stream object here.
    try {
        out->status = ReadOpened(s, limit, out, wants_samples);
    } catch (const BailOut& b) {
        // A bail-out code of 0 becomes -1, as a 0 status would report success.
        out->status = b.code != 0 ? b.code : -1;
    } catch (const std::bad_alloc&) {
        // The samples do not fit in memory: this image only is lost.
        out->data = {};
        out->mask = {};
        out->status = PDF_ERR_MEMORY;
    }
    // Reached after success, an error status and both caught exceptions alike. Work that needs the
    // Indexed palette, such as ImageIdentity, has to be done in wants_samples, before this close.
    s->close(s);
    return out->status == 0;
}

std::string ImageColorSpaceName(const ImageRecord& r) {
    // Tested first, so a mask is listed as such whatever colour space its record holds.
    if (r.image_mask) return "mask";
    switch (r.cs.type) {
        case PDF_CS_DEVICE_RGB:
            return "rgb";
        case PDF_CS_DEVICE_GRAY:
            return "gray";
        case PDF_CS_DEVICE_CMYK:
            return "cmyk";
        case PDF_CS_CAL_RGB:
            return "calrgb";
        case PDF_CS_CAL_GRAY:
            return "calgray";
        case PDF_CS_LAB:
            return "lab";
        case PDF_CS_ICC_BASED:
            return "icc";
        case PDF_CS_DEVICE_N:
            return "devn";
        case PDF_CS_SEPARATION:
            return "sep";
        case PDF_CS_INDEXED:
            return "index";
        default:
            return "unknown";
    }
}

std::string ImageFilterName(const ImageRecord& r) {
    const StreamProps& p = r.data;
    // The bounds keep the index below inside the codes array. With two filters codes[1] decides,
    // so a DCT layer behind another filter is still listed as jpeg.
    if (p.filter_count == 0 || p.filter_count > PDF_MAX_FILTERS) return "image";
    switch (p.codes[p.filter_count - 1]) {
        case VW_FILTER_DCT:
            return "jpeg";
        case VW_FILTER_CCITTFAX:
            return "ccitt";
        case VW_FILTER_RC4:
            return "image";
        default:
            return "image";
    }
}

}  // namespace kord
