// Image records of image XObjects and the document's image list: colour
// space, size and bits, masks and colour keys, decode values, and where the
// data bytes are. The host receives the records unchanged through the
// embedded-object stream.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/images.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Integer entry of a dictionary or stream; false when absent or not an integer.
bool IntEntry(PDFObj* dict, const char* key, int32_t* value, PdfProc* proc) {
    // The object starts zeroed because it is freed below whether or not the lookup filled it.
    PDFObj v;
    memset(&v, 0, sizeof v);
    bool ok = GetDictObj(dict, key, &v, proc) == PDF_OK && v.type == PDF_INTEGER;
    // On a false return the caller's variable keeps its old value.
    if (ok) *value = v.value.integer;
    FreePDFObj(&v, proc);
    return ok;
}

// Reads an optional flag: an absent entry, a failed lookup and a value of another type all give
// false, so a caller cannot tell them apart.
bool BoolEntry(PDFObj* dict, const char* key, PdfProc* proc) {
    PDFObj v;
    memset(&v, 0, sizeof v);
    bool on = GetDictObj(dict, key, &v, proc) == PDF_OK && v.type == PDF_BOOLEAN && v.value.boolean;
    FreePDFObj(&v, proc);
    return on;
}

// DecodeParms of a stream, when present, into the parameter blocks.
PdfStatus ReadStreamDecodeParms(PDFObj* stream, StreamProps* props, PdfProc* proc) {
    PDFObj parms;
    memset(&parms, 0, sizeof parms);
    PdfStatus status = PDF_OK;
    // The entry is optional, so a failed lookup leaves the status at PDF_OK; an error can come
    // only from reading an entry that was found.
    if (GetDictObj(stream, "DecodeParms", &parms, proc) == PDF_OK)
        status = ReadDecodeParmsObj(&parms, props, proc);
    FreePDFObj(&parms, proc);
    return status;
}

// Decode values of an image: exactly two per component, at most 16.
void ReadDecode(PDFObj* image, ImageRecord* record, PdfProc* proc) {
    PDFObj decode;
    memset(&decode, 0, sizeof decode);
    if (GetDictObj(image, "Decode", &decode, proc) == PDF_OK && decode.type == PDF_ARRAY) {
        // A stencil's record says 3 components, set by SetImageMaskColorSpace for its palette
        // colours, but its samples have one. So [1 0] fits a stencil, while a three-component
        // image needs six values.
        const uint32_t components = record->image_mask ? 1 : record->components;
        PDFObjList* list = PDFObjArray(&decode);
        // An array of another length is ignored, not refused: decode_flag is left alone and the
        // image is still listed. The limit of 16 leaves out spaces of more than eight components.
        if (list && list->count == 2 * components && list->count <= 16 && list->count > 0 &&
            LockList(list)) {
            auto* items = static_cast<PDFObj*>(list->data);
            for (uint32_t i = 0; i < list->count; ++i)
                record->d.decode[i] = PDFObjNumber(&items[i]);
            record->decode_flag = 1;
            UnLockList(list);
        }
        if (list) UnlockPDFObj(&decode);
    }
    FreePDFObj(&decode, proc);
}

}  // namespace

// Packs the middle of each component's key range into one 0xRRGGBB value. With three components,
// [250 255 0 10 100 101] gives the middles 252, 5 and 100, hence 0xFC0564.
uint32_t ColorKeyFromArray(PDFObj* array, uint16_t components) {
    PDFObjList* list = PDFObjArray(array);
    if (!list) return 0;
    uint32_t mid[3] = {0, 0, 0};
    uint32_t pairs = 0;
    if (list->count > 0 && LockList(list)) {
        auto* items = static_cast<PDFObj*>(list->data);
        // The second test needs both numbers of a pair, so an odd last number is dropped and pairs
        // after the third are not read.
        for (uint32_t i = 0; i < 3 && 2 * i + 1 < list->count; ++i) {
            const int32_t lo = static_cast<int32_t>(PDFObjNumber(&items[2 * i]));
            const int32_t hi = static_cast<int32_t>(PDFObjNumber(&items[2 * i + 1]));
            mid[i] = static_cast<uint32_t>((lo + hi) >> 1) & 0xFF;
            ++pairs;
        }
        UnLockList(list);
    }
    UnlockPDFObj(array);
    // A single range is a gray level or an index, so it is repeated in all three bytes: [10 20]
    // gives 15 and the key 0x0F0F0F.
    if (components == 1 || pairs == 1) mid[1] = mid[2] = mid[0];
    return (mid[0] << 16) | (mid[1] << 8) | mid[2];
}

// A negative determinant means the matrix mirrors. Mirroring left to right alone (b and c near
// zero, d positive) still returns 0: [-100 0 0 50] gives 0, [100 0 0 -50] gives 1.
uint16_t ImageFlipFlag(const Matrix* m) {
    if (m->a * m->d - m->b * m->c >= 0) return 0;
    if (fabs(m->b) < 0.01 && fabs(m->c) < 0.01 && m->d > 0) return 0;
    return 1;
}

// Gives a stencil a two-entry palette, with the current fill colour for sample 0 and white for
// sample 1. The colour is taken now, so a later change of the fill colour does not reach the
// record.
PdfStatus SetImageMaskColorSpace(ImageRecord* record, const Shape* shape, PdfProc* proc) {
    ColorSpace base;
    memset(&base, 0, sizeof base);
    base.type = PDF_CS_DEVICE_RGB;
    // The fill colour holds its first component in the low byte, so the bytes are taken from the
    // low end up: 0x00332211 becomes 0x11, 0x22, 0x33.
    const uint32_t fill = shape->saved.fill_color;
    const uint8_t palette[6] = {static_cast<uint8_t>(fill),
                                static_cast<uint8_t>(fill >> 8),
                                static_cast<uint8_t>(fill >> 16),
                                255,
                                255,
                                255};
    PdfStatus status = NewCsIndexed(&record->cs, &base, 2, palette, sizeof palette, proc);
    if (status != PDF_OK) {
        // A partly built space is released here, so callers need no cleanup of their own for this
        // failure.
        DestroyColor(&record->cs, proc);
        return status;
    }
    record->bits = 1;
    record->components = 3;
    record->image_mask = 1;
    return PDF_OK;
}

// On an object that is not a stream the properties are cleared, so the caller never sees leftovers
// of an earlier read.
PdfStatus GetXObjImgStreamProp(PDFObj* stream, StreamProps* props, PdfProc* proc) {
    if (stream->type != PDF_STREAM) {
        memset(props, 0, sizeof *props);
        return PDF_ERR_MALFORMED;
    }
    return GetStreamProp(stream, props, proc);
}

// Writes into the record as it goes, so after a failure the mask fields may be half filled.
// GetXObjImgDictInfo therefore passes a copy and releases its mask_cs on failure.
PdfStatus GetXObjImgMaskDictInfo(PDFObj* mask, ImageRecord* record, PdfProc* proc) {
    PdfStatus status = GetXObjImgStreamProp(mask, &record->mask, proc);
    if (status != PDF_OK) return status;
    status = ReadStreamDecodeParms(mask, &record->mask, proc);
    if (status != PDF_OK) return status;
    int32_t width = 0, height = 0, bits = 0;
    if (!IntEntry(mask, "Width", &width, proc) || !IntEntry(mask, "Height", &height, proc))
        return PDF_ERR_MALFORMED;
    // A negative size turns into a huge unsigned number, which cannot equal the image's own size,
    // so GetXObjImgDictInfo drops such a mask.
    record->mask_width = static_cast<uint32_t>(width);
    record->mask_height = static_cast<uint32_t>(height);
    PDFObj cs;
    memset(&cs, 0, sizeof cs);
    if (GetDictObj(mask, "ColorSpace", &cs, proc) == PDF_OK) {
        status = GetColorSpaceInfo(&cs, &record->mask_cs, proc);
        if (status == PDF_OK && record->mask_cs.type == PDF_CS_NONE) status = PDF_ERR_MALFORMED;
        // The component count has to be read before an Indexed space is destroyed below.
        record->mask_components = static_cast<uint8_t>(GetColorBPP(&record->mask_cs, proc));
        // The mask's own palette is not kept: the mask is read as gray.
        if (record->mask_cs.type == PDF_CS_INDEXED) DestroyColor(&record->mask_cs, proc);
    }
    FreePDFObj(&cs, proc);
    if (status != PDF_OK) return status;
    // Missing or non-positive bits are no error here: mask_bits keeps its value, zero in a fresh
    // record. Larger values are capped at 255 to fit the byte.
    if (IntEntry(mask, "BitsPerComponent", &bits, proc) && bits > 0)
        record->mask_bits = static_cast<uint8_t>(bits > 255 ? 255 : bits);
    return PDF_OK;
}

PdfStatus AddImgDictToList(const ImageRecord* record, PdfProc* proc) {
    if (!(proc->res.options & VW_OPEN_EXT_FUNCTIONS))
        return AddElementToList(&proc->res.images, record, sizeof(ImageRecord), proc);
    // Functions extension: an image in a one-colorant space is kept with
    // its colours converted.
    ImageRecord converted = *record;
    // The conversion works on a local copy because the caller's record is const.
    ConvertTintImageSpace(&converted, proc);
    return AddElementToList(&proc->res.images, &converted, sizeof(ImageRecord), proc);
}

// The copy is bitwise, so its colour spaces are still those of the list's record and must not be
// destroyed through the copy.
bool GetImageRecord(uint32_t index, ImageRecord* record, PdfProc* proc) {
    List* images = &proc->res.images;
    if (index >= images->count || images->element_size != sizeof(ImageRecord) || !LockList(images))
        return false;
    memcpy(record, static_cast<uint8_t*>(images->data) + sizeof(ImageRecord) * index,
           sizeof(ImageRecord));
    UnLockList(images);
    return true;
}

// The colour spaces must go first, since the records naming them disappear with the list. The
// element size is checked before the data is read as image records.
void DestroyImages(List* images, PdfProc* proc) {
    if (images->count > 0 && images->element_size == sizeof(ImageRecord) && LockList(images)) {
        auto* records = static_cast<ImageRecord*>(images->data);
        for (uint32_t i = 0; i < images->count; ++i) {
            DestroyColor(&records[i].cs, proc);
            DestroyColor(&records[i].mask_cs, proc);
        }
        UnLockList(images);
    }
    DestroyList(images, proc);
}

// Builds the record on the stack and appends it last, so a refused image leaves no entry in the
// list. Until then each error exit after the colour space is read has to release it.
PdfStatus GetXObjImgDictInfo(PDFObj* image, PdfProc* proc) {
    const Shape* shape = &proc->doc.f.shape;
    ImageRecord record;
    memset(&record, 0, sizeof record);
    PdfStatus status = GetXObjImgStreamProp(image, &record.data, proc);
    if (status == PDF_OK) status = ReadStreamDecodeParms(image, &record.data, proc);
    if (status != PDF_OK) return status;

    int32_t bits = 0, width = 0, height = 0;
    const bool stencil = BoolEntry(image, "ImageMask", proc);
    // A stencil mask may leave out its bits (they can only be 1). A size that
    // is not positive describes no samples: such an image cannot be read and
    // is refused like a malformed one.
    const bool has_bits = IntEntry(image, "BitsPerComponent", &bits, proc);
    if (!has_bits && stencil) bits = 1;
    if ((!has_bits && !stencil) || bits < 1 || !IntEntry(image, "Width", &width, proc) ||
        !IntEntry(image, "Height", &height, proc) || width < 1 || height < 1)
        return PDF_ERR_MALFORMED;
    record.bits = static_cast<uint16_t>(bits > 0xFFFF ? 0xFFFF : bits);
    record.width = static_cast<uint32_t>(width);
    record.height = static_cast<uint32_t>(height);

    if (stencil) {
        status = SetImageMaskColorSpace(&record, shape, proc);
        if (status != PDF_OK) return status;
    } else {
        PDFObj cs;
        memset(&cs, 0, sizeof cs);
        // Unlike a stencil, an ordinary image must name its colour space; a missing one is
        // refused.
        status = GetDictObj(image, "ColorSpace", &cs, proc) == PDF_OK
                     ? GetColorSpaceInfo(&cs, &record.cs, proc)
                     : PDF_ERR_MALFORMED;
        FreePDFObj(&cs, proc);
        if (status == PDF_OK && record.cs.type == PDF_CS_NONE) status = PDF_ERR_MALFORMED;
        if (status != PDF_OK) {
            DestroyColor(&record.cs, proc);
            return status;
        }
        record.components = GetColorBPP(&record.cs, proc);
    }

    // Has to follow the colour space step, which sets the component count and stencil flag that
    // the expected length depends on.
    ReadDecode(image, &record, proc);
    if (BoolEntry(image, "Interpolate", proc)) record.interpolate = 1;

    PDFObj mask;
    memset(&mask, 0, sizeof mask);
    if (GetDictObj(image, "Mask", &mask, proc) != PDF_OK) {
        FreePDFObj(&mask, proc);
        memset(&mask, 0, sizeof mask);
        if (GetDictObj(image, "SMask", &mask, proc) != PDF_OK) mask.type = PDF_NONE;
    }
    record.kind = PDF_IMAGE_PLAIN;
    if (mask.type == PDF_ARRAY) {
        PDFObjList* list = PDFObjArray(&mask);
        const uint32_t count = list ? list->count : 0;
        // Released before ColorKeyFromArray, which takes and releases the array itself.
        if (list) UnlockPDFObj(&mask);
        // Fewer than two numbers make no key range: the image stays plain.
        if (count >= 2) {
            record.kind = PDF_IMAGE_COLOR_KEY;
            record.color_key = ColorKeyFromArray(&mask, record.components);
        }
    } else if (mask.type == PDF_STREAM) {
        // The mask is read into a copy, so a mask that is unreadable or of another size leaves the
        // record untouched and the image is listed without it.
        ImageRecord with_mask = record;
        if (GetXObjImgMaskDictInfo(&mask, &with_mask, proc) == PDF_OK &&
            with_mask.mask_width == record.width && with_mask.mask_height == record.height) {
            with_mask.kind = PDF_IMAGE_MASK_STREAM;
            record = with_mask;
        } else {
            // Only mask_cs is released: the copy's cs is the same space the record still uses.
            DestroyColor(&with_mask.mask_cs, proc);
        }
    } else if (mask.type != PDF_NONE && mask.type != PDF_NULL) {
        status = PDF_ERR_MALFORMED;
    }
    FreePDFObj(&mask, proc);
    if (status != PDF_OK) {
        DestroyColor(&record.cs, proc);
        return status;
    }

    // The flag reflects the CTM at the moment the image is met, so it is not recomputed if the
    // matrix changes later.
    record.flip = ImageFlipFlag(&shape->saved.ctm);
    return AddImgDictToList(&record, proc);
}
