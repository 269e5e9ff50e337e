// Which uses of images in one document are the same image, so that each is
// written once: an image is named by where its data lies in the file, which
// the filter tells in the record, with the record fields that shape the file
// written from it.
#include <cstring>

#include "host/images/images.h"

namespace kord {

namespace {

constexpr uint32_t kUnknownOffset = 0xFFFFFFFFu;

template <typename T>
void Add(std::string* key, const T& value) {
    key->append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AddProps(std::string* key, const StreamProps& p) {
    Add(key, p.data_offset);
    Add(key, p.length);
    Add(key, p.filter_count);
    key->append(reinterpret_cast<const char*>(p.codes), sizeof p.codes);
    key->append(reinterpret_cast<const char*>(p.params), sizeof p.params);
}

}  // namespace

std::string ImageIdentity(const AnnouncedImage& image, const ImageRecord& r) {
    const bool in_line = image.object_type == PDF_EMBEDDED_INLINE;
    if (r.data.data_offset == kUnknownOffset ||
        (in_line && r.d.inl.content.data_offset == kUnknownOffset))
        return {};
    std::string key = in_line ? "i" : "x";
    AddProps(&key, r.data);
    if (in_line) AddProps(&key, r.d.inl.content);
    Add(&key, r.kind);
    Add(&key, r.cs.type);
    Add(&key, r.bits);
    Add(&key, r.components);
    Add(&key, r.width);
    Add(&key, r.height);
    Add(&key, r.image_mask);
    Add(&key, r.decode_flag);
    Add(&key, r.flip);
    Add(&key, r.color_key);
    // Inline images keep their content stream's place in the second half.
    for (int i = 0; i < (in_line ? 8 : 16); ++i) Add(&key, r.d.decode[i]);
    if (r.kind == PDF_IMAGE_MASK_STREAM) {
        AddProps(&key, r.mask);
        Add(&key, r.mask_cs.type);
        Add(&key, r.mask_bits);
        Add(&key, r.mask_width);
        Add(&key, r.mask_height);
    }
    if (r.cs.type == PDF_CS_INDEXED) {
        const CsIndexed& ix = r.cs.params.indexed;
        if (ix.base && ix.palette) {
            const uint16_t n = PaletteComponents(*ix.base);
            Add(&key, ix.base->type);
            Add(&key, ix.count);
            key.append(reinterpret_cast<const char*>(ix.palette), size_t{ix.count} * n);
        }
    }
    return key;
}

std::string DirectImageIdentity(const AnnouncedImage& image) {
    std::string key = "d";
    Add(&key, image.offset);
    Add(&key, image.length);
    Add(&key, image.first_filter);
    return key;
}

}  // namespace kord
