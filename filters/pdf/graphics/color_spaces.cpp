// Colour spaces: family names, colour-space arrays and their parameters, the
// component count of a space, and the colour-block table that holds the base
// records and palettes of Indexed spaces.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/functions.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// Palette limits: hival at most 65534 (the entry count is 16-bit), base spaces
// of at most 32 components (the most a DeviceN space may name).
constexpr int32_t kMaxHival = 65534;
// With the entry limit this bounds a palette to 65535 * 32 = 2097120 bytes, so the size
// computation fits 32 bits.
constexpr uint16_t kMaxBaseComponents = 32;
// ICCBased N beyond this is taken as malformed.
constexpr int32_t kMaxIccComponents = 32;

// A null name, like an unknown one, gives PDF_CS_NONE.
uint32_t FamilyType(const char* name) {
    if (!name) return PDF_CS_NONE;
    for (const PdfColorName& entry : PdfInit.color.families)
        if (strcmp(entry.name, name) == 0) return entry.type;
    return PDF_CS_NONE;
}

// The count is 0 whenever the result is null, so loops bounded by it never touch the pointer. The
// elements belong to the array and must not be used after it is unlocked or freed.
PDFObj* Elements(PDFObj* array, uint32_t* count) {
    *count = 0;
    PDFObjList* list = PDFObjArray(array);
    if (!list || !list->block) return nullptr;
    *count = list->count;
    return static_cast<PDFObj*>(list->block);
}

// An array element as a double: reals as they are, integers (and booleans)
// converted, anything else 0.
double ElementNumber(const PDFObj* obj) {
    switch (obj->type) {
        case PDF_REAL:
            return obj->value.real;
        case PDF_INTEGER:
            return obj->value.integer;
        case PDF_BOOLEAN:
            return obj->value.boolean;
        default:
            return 0.0;
    }
}

// A short array is no error: the remaining places keep what the caller put there, which is how the
// defaults survive. A Range of [-128 127] changes the limits of a and leaves b at -100 to 100.
PdfStatus ReadDoubles(PDFObj* array, double* dest, uint32_t want) {
    uint32_t count = 0;
    const PDFObj* elements = Elements(array, &count);
    for (uint32_t i = 0; i < want && i < count; ++i) dest[i] = ElementNumber(&elements[i]);
    return PDF_OK;
}

// A copy of `obj` with a reference resolved.
PdfStatus Resolved(PDFObj* obj, PDFObj* out, PdfProc* proc) {
    // On success the caller owns the result and frees it with FreePDFObj, whichever branch
    // produced it.
    if (obj->type == PDF_REFERENCE) return GetObjByRef(&proc->res.xref, obj, out, proc);
    return CopyPDFObj(out, obj, proc);
}

// ---- The colour-block table ----------------------------------------------

ColorBlock* Blocks(PdfProc* proc) {
    return static_cast<ColorBlock*>(proc->res.color_blocks.block);
}

// The fields by which an Indexed record, or a Separation or DeviceN record
// read with the functions extension, names its entry.
struct BlockRef {
    // The pointers lead into the record itself, so writing through them changes the record. They
    // must not outlive it.
    uint32_t* block;
    uint32_t* serial;
    uint16_t* shared;
    uint16_t* section;
    char* name;
};

// The choice rests on cs->type, so the type must match the parameters actually stored. Other types
// own nothing in the table, and false tells the caller there is nothing to do.
bool RefOf(ColorSpace* cs, BlockRef* ref) {
    if (cs->type == PDF_CS_INDEXED) {
        CsIndexed& x = cs->params.indexed;
        *ref = BlockRef{&x.block, &x.serial, &x.shared, &x.section, x.name};
        return true;
    }
    if (cs->type == PDF_CS_SEPARATION || cs->type == PDF_CS_DEVICE_N) {
        CsTint& t = cs->params.tint;
        *ref = BlockRef{&t.block, &t.serial, &t.shared, &t.section, t.name};
        return true;
    }
    return false;
}

// The live entry a record names, or null.
ColorBlock* EntryOf(const ColorSpace* cs, PdfProc* proc) {
    BlockRef ref;
    // The const is cast away only to reuse RefOf; nothing is written through the pointers here.
    if (!RefOf(const_cast<ColorSpace*>(cs), &ref)) return nullptr;
    const List& table = proc->res.color_blocks;
    // Block numbers start at 1, so a record filled with zeros names no entry.
    if (*ref.block == 0 || *ref.block > table.count || !table.block) return nullptr;
    ColorBlock* entry = Blocks(proc) + (*ref.block - 1);
    // A null base marks a freed slot, and a different serial means the slot has been reused. A
    // record naming slot 3 with serial 7 finds nothing once slot 3 holds serial 9.
    if (!entry->base || entry->serial != *ref.serial) return nullptr;
    return entry;
}

// Clearing the entry sets its base to null, which marks the slot as free for AddEntry. The slot
// stays in the table so that the numbers of the other entries remain valid.
void FreeEntry(ColorBlock* entry, PdfProc* proc) {
    PdfFree(proc, entry->base);
    if (entry->palette) PdfFree(proc, entry->palette);
    if (entry->function) ReleaseFunction(entry->function, proc);
    const uint32_t serial = entry->serial;
    memset(entry, 0, sizeof *entry);
    entry->serial = serial;
}

// Stores the blocks in a free or new entry; 1 + its index, or 0 when the table
// cannot grow (the blocks are then freed).
uint32_t AddEntry(ColorSpace* base, PdfFunction* function, uint8_t* palette, uint32_t bytes,
                  uint32_t* serial, PdfProc* proc) {
    // Takes over base, function and palette in every case, including failure, so the caller must
    // not free them afterwards.
    PdfResources* res = &proc->res;
    // Serial 0 is skipped when the counter wraps, because that is the value cleared records hold.
    if (++res->color_serial == 0) res->color_serial = 1;
    ColorBlock fresh{base, function, palette, bytes, res->color_serial, 0, 0};
    *serial = fresh.serial;
    // The first free slot is taken before the table is made to grow.
    for (uint32_t i = 0; i < res->color_blocks.count; ++i) {
        ColorBlock* entry = Blocks(proc) + i;
        if (!entry->base) {
            *entry = fresh;
            return i + 1;
        }
    }
    if (AddElementToList(&res->color_blocks, &fresh, sizeof fresh, proc) != PDF_OK) {
        // This releases the blocks that found no place; there is no table slot to clear.
        FreeEntry(&fresh, proc);
        return 0;
    }
    return res->color_blocks.count;
}

// Frees the blocks a record owns; shared ones stay for the page's other copies.
void ReleaseIndexed(ColorSpace* cs, PdfProc* proc) {
    // The type must still be the one the record was read with, so this has to run before the
    // record is cleared or given a new type.
    BlockRef ref;
    if (!RefOf(cs, &ref)) return;
    if (!*ref.shared)
        if (ColorBlock* entry = EntryOf(cs, proc)) FreeEntry(entry, proc);
    *ref.block = 0;
    *ref.serial = 0;
    if (cs->type == PDF_CS_INDEXED) {
        CsIndexed* indexed = &cs->params.indexed;
        indexed->base = nullptr;
        indexed->palette = nullptr;
        indexed->lock = 0;
    }
}

bool SameBlocks(const ColorBlock* a, const ColorBlock* b) {
    // The bases are compared byte by byte. A difference that does not matter only costs a second
    // entry, never a wrong match.
    if (memcmp(a->base, b->base, sizeof(ColorSpace)) != 0) return false;
    // Functions are compared by address, not by content.
    if (a->function != b->function) return false;
    if (a->palette_bytes != b->palette_bytes) return false;
    // Empty palettes match without a look at their pointers, which may be null.
    return a->palette_bytes == 0 || memcmp(a->palette, b->palette, a->palette_bytes) == 0;
}

// ---- Parameters ----------------------------------------------------------

void SetCalDefaults(ColorSpace* cs) {
    // These values stand wherever the dictionary has no usable entry or an array is too short, so
    // they must be set before anything is read.
    double* white = cs->params.cal_rgb.white;  // first in every calibrated record
    white[0] = white[1] = white[2] = 1.0;
    switch (cs->type) {
        case PDF_CS_CAL_GRAY:
            cs->params.cal_gray.gamma = 1.0;
            break;
        case PDF_CS_CAL_RGB:
            for (double& g : cs->params.cal_rgb.gamma) g = 1.0;
            // Indexes 0, 4 and 8 are the diagonal, so the default matrix is the identity.
            for (int i = 0; i < 9; ++i) cs->params.cal_rgb.matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
            break;
        case PDF_CS_LAB:
            cs->params.lab.range[0] = cs->params.lab.range[2] = -100.0;
            cs->params.lab.range[1] = cs->params.lab.range[3] = 100.0;
            break;
    }
}

// Optional entry `key` of `dict` when it has the type `want`.
bool OptionalEntry(PDFObj* dict, const char* key, uint32_t want, PDFObj* out, PdfProc* proc) {
    // The caller frees the value only when this returns true; a value of the wrong type is freed
    // here.
    if (GetDictObj(dict, key, out, proc) != PDF_OK) return false;
    if (out->type == want) return true;
    FreePDFObj(out, proc);
    return false;
}

// WhitePoint is the one required entry: without it, or without the dictionary, the status is an
// error. A WhitePoint that is not an array ends the reading early with PDF_OK and the defaults in
// place.
PdfStatus ReadCalParams(PDFObj* dict_element, ColorSpace* cs, PdfProc* proc) {
    SetCalDefaults(cs);
    PDFObj dict, value;
    memset(&dict, 0, sizeof dict);
    memset(&value, 0, sizeof value);
    PdfStatus status = dict_element ? Resolved(dict_element, &dict, proc) : PDF_ERR_NOT_FOUND;
    if (status == PDF_OK) status = GetDictObj(&dict, "WhitePoint", &value, proc);
    if (status != PDF_OK || value.type != PDF_ARRAY) {
        FreePDFObj(&value, proc);
        FreePDFObj(&dict, proc);
        return status;
    }
    // The white and black points are written through cal_rgb for CalGray and Lab too, where they
    // sit at the same place.
    Read3DPoint(&value, cs->params.cal_rgb.white, proc);
    FreePDFObj(&value, proc);
    if (OptionalEntry(&dict, "BlackPoint", PDF_ARRAY, &value, proc)) {
        Read3DPoint(&value, cs->params.cal_rgb.black, proc);
        FreePDFObj(&value, proc);
    }
    if (cs->type == PDF_CS_CAL_GRAY) {
        // CalGray has a single number as its Gamma, while CalRGB has an array with one number for
        // each component.
        if (GetDictObj(&dict, "Gamma", &value, proc) == PDF_OK &&
            (value.type == PDF_INTEGER || value.type == PDF_REAL))
            cs->params.cal_gray.gamma = PDFObjNumber(&value);
        FreePDFObj(&value, proc);
    } else if (cs->type == PDF_CS_CAL_RGB) {
        if (OptionalEntry(&dict, "Gamma", PDF_ARRAY, &value, proc)) {
            Read3DPoint(&value, cs->params.cal_rgb.gamma, proc);
            FreePDFObj(&value, proc);
        }
        if (OptionalEntry(&dict, "Matrix", PDF_ARRAY, &value, proc)) {
            Read33Matrix(&value, cs->params.cal_rgb.matrix, proc);
            FreePDFObj(&value, proc);
        }
    } else if (OptionalEntry(&dict, "Range", PDF_ARRAY, &value, proc)) {
        // Only Lab is left at this point, and its four limits are read in the order a minimum, a
        // maximum, b minimum, b maximum.
        ReadRange2(&value, cs->params.lab.range, proc);
        FreePDFObj(&value, proc);
    }
    FreePDFObj(&dict, proc);
    return PDF_OK;
}

PdfStatus ReadIccParams(PDFObj* element, ColorSpace* cs, PdfProc* proc) {
    // The profile is a stream, which PDF allows only as an indirect object, so a direct element is
    // malformed.
    if (!element || element->type != PDF_REFERENCE) return PDF_ERR_MALFORMED;
    PDFObj stream, n;
    memset(&n, 0, sizeof n);
    PdfStatus status = GetObjByRef(&proc->res.xref, element, &stream, proc);
    if (status == PDF_OK && stream.type == PDF_STREAM &&
        GetDictObj(&stream, "N", &n, proc) == PDF_OK && n.type == PDF_INTEGER &&
        n.value.integer >= 1 && n.value.integer <= kMaxIccComponents) {
        cs->type = PDF_CS_ICC_BASED;
        // The range test above makes this narrowing exact. Counts such as 2 are kept although
        // IccAlternate has no reading for them.
        cs->params.components = static_cast<uint16_t>(n.value.integer);
        status = PDF_OK;
    } else {
        status = PDF_ERR_MALFORMED;
    }
    FreePDFObj(&n, proc);
    FreePDFObj(&stream, proc);
    return status;
}

PdfStatus ReadDeviceNParams(PDFObj* element, ColorSpace* cs, PdfProc* proc) {
    PDFObj names;
    // Names that cannot be read leave the component count at 0 and the status at PDF_OK; users of
    // the space then have to treat 0 as unusable.
    if (!element || Resolved(element, &names, proc) != PDF_OK) return PDF_OK;
    if (names.type == PDF_ARRAY) {
        uint32_t count = 0;
        Elements(&names, &count);
        // The count saturates, because cutting 65536 down to 16 bits would give 0.
        cs->params.components = static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    }
    FreePDFObj(&names, proc);
    return PDF_OK;
}

// The base space of an Indexed space: a family name or a colour-space array
// (what GetColorSpaceInfo reads, without the resource lookup, which a base
// never needs: a name that is not a family is refused before).
PdfStatus ReadBaseSpace(PDFObj* base, ColorSpace* cs, PdfProc* proc) {
    // The caller must have checked the type with GetColorType first, since an unknown name would
    // be stored here as PDF_CS_NONE with PDF_OK.
    if (base->type == PDF_ARRAY) return ReadColorSpace(base, cs, proc);
    cs->type = FamilyType(PDFObjText(base));
    UnlockPDFObj(base);
    return PDF_OK;
}

// Palette bytes from the lookup element: a stream gives exactly `bytes`
// decoded bytes, a string its first bytes (zeros fill a short one).
PdfStatus ReadPalette(PDFObj* element, uint8_t* palette, uint32_t bytes, PdfProc* proc) {
    // The palette must arrive filled with zeros, because a short string leaves its tail unwritten.
    // For 256 RGB entries, 768 bytes, a string of 700 leaves the last 68 at zero, while a stream
    // of 700 is malformed.
    PDFObj lookup;
    if (!element || Resolved(element, &lookup, proc) != PDF_OK) return PDF_ERR_MALFORMED;
    PdfStatus status = PDF_ERR_MALFORMED;
    if (lookup.type == PDF_STRING) {
        const char* text = PDFObjText(&lookup);
        const uint32_t have = PDFObjLength(&lookup) < bytes ? PDFObjLength(&lookup) : bytes;
        if (text && have) memcpy(palette, text, have);
        UnlockPDFObj(&lookup);
        status = PDF_OK;
    } else if (lookup.type == PDF_STREAM) {
        StreamProps props;
        StreamRecord record;
        if (GetStreamProp(&lookup, &props, proc) == PDF_OK &&
            OpenStream(&props, &record, proc->res.file, proc) == PDF_OK) {
            uint32_t total = 0;
            // A single read may deliver only part of the data, so reading goes on until the
            // palette is full.
            while (total < bytes) {
                uint32_t got = 0;
                const int32_t rc =
                    record.top->read(record.top, palette + total, bytes - total, &got);
                // Capping got at the space left keeps bytes - total from wrapping in the next
                // round.
                total += got <= bytes - total ? got : bytes - total;
                // A read that delivers nothing has to end the loop, which would otherwise never
                // finish.
                if (rc != 0 || got == 0) break;
            }
            CloseStream(&record, proc);
            if (total == bytes) status = PDF_OK;
        }
    }
    FreePDFObj(&lookup, proc);
    return status;
}

// Indexed over a Separation or DeviceN space read with the functions
// extension: the palette goes through the tint transform once, and the
// space becomes Indexed over DeviceRGB.
PdfStatus NewTintIndexed(ColorSpace* cs, ColorSpace* base, uint16_t entries, const uint8_t* palette,
                         PdfProc* proc) {
    // Three bytes for each entry come to 196605 at most. NewCsIndexed makes its own copy, so this
    // buffer is freed on success and on failure; base stays with the caller.
    auto* rgb = static_cast<uint8_t*>(PdfAlloc(proc, uint32_t{entries} * 3));
    if (!rgb) return PDF_ERR_MEMORY;
    TintPaletteToRGB(base, palette, entries, rgb, proc);
    ColorSpace device;
    memset(&device, 0, sizeof device);
    device.type = PDF_CS_DEVICE_RGB;
    const PdfStatus status = NewCsIndexed(cs, &device, entries, rgb, uint32_t{entries} * 3, proc);
    PdfFree(proc, rgb);
    return status;
}

// The elements are the family name, the base space, the highest index and the lookup data. The
// type is set early, so a failed reading leaves an Indexed record without an entry, which
// LockCsIndexed reports as unusable.
PdfStatus ReadIndexedParams(PDFObj* elements, uint32_t count, ColorSpace* cs, PdfProc* proc) {
    ReleaseIndexed(cs, proc);
    memset(&cs->params, 0, sizeof cs->params);
    cs->type = PDF_CS_INDEXED;
    ColorSpace base;
    memset(&base, 0, sizeof base);
    PDFObj base_obj;
    memset(&base_obj, 0, sizeof base_obj);
    if (count < 2 || Resolved(&elements[1], &base_obj, proc) != PDF_OK) return PDF_ERR_MALFORMED;
    const uint32_t base_type = GetColorType(&base_obj, proc);
    const bool tint = (proc->res.options & VW_OPEN_EXT_FUNCTIONS) &&
                      (base_type == PDF_CS_SEPARATION || base_type == PDF_CS_DEVICE_N);
    PdfStatus status = PDF_OK;
    // Refusing Indexed and Pattern bases here also stops an Indexed space from nesting in itself.
    if (base_type == PDF_CS_PATTERN || base_type == PDF_CS_INDEXED || base_type == PDF_CS_NONE) {
        status = PDF_ERR_MALFORMED;
    } else if (base_type == PDF_CS_DEVICE_N && !tint) {
        // No palette: every index reads black.
        status = NewCsIndexed(cs, &base, 0, nullptr, 0, proc);
        FreePDFObj(&base_obj, proc);
        return status;
    } else {
        status = ReadBaseSpace(&base_obj, &base, proc);
    }
    FreePDFObj(&base_obj, proc);
    uint16_t components = GetColorBPP(&base, proc);
    if (status == PDF_OK && tint) {
        // The tint component count is used only when the base has a live table entry, that is,
        // when its tint transform was read.
        components = EntryOf(&base, proc) ? base.params.tint.components : 0;
        // A tint transform that cannot be used leaves the designed reading.
        if (components == 0 && base_type == PDF_CS_DEVICE_N) {
            // The base is released before the empty space replaces it, since NewCsIndexed takes
            // nothing over from this record.
            DestroyColor(&base, proc);
            return NewCsIndexed(cs, &base, 0, nullptr, 0, proc);
        }
    }
    // A Separation base without a tint entry has 0 components and is refused here; DeviceN in that
    // state has already returned with an empty palette.
    if (status == PDF_OK && (components == 0 || components > kMaxBaseComponents))
        status = PDF_ERR_MALFORMED;
    if (status == PDF_OK &&
        (count < 3 || elements[2].type != PDF_INTEGER || elements[2].value.integer < 0 ||
         elements[2].value.integer > kMaxHival))
        status = PDF_ERR_MALFORMED;
    if (status != PDF_OK) {
        DestroyColor(&base, proc);
        return status;
    }
    // The highest index is one less than the count: 255 gives 256 entries. The limit of 65534
    // gives 65535, which still fits 16 bits.
    const uint16_t entries = static_cast<uint16_t>(elements[2].value.integer + 1);
    const uint32_t bytes = uint32_t{entries} * components;
    // The memory has to be zeroed, as ReadPalette relies on it for short strings.
    auto* palette = static_cast<uint8_t*>(PdfCalloc(proc, bytes));
    if (!palette) {
        DestroyColor(&base, proc);
        return PDF_ERR_MEMORY;
    }
    status = count < 4 ? PDF_ERR_MALFORMED : ReadPalette(&elements[3], palette, bytes, proc);
    if (status == PDF_OK)
        status = tint ? NewTintIndexed(cs, &base, entries, palette, proc)
                      : NewCsIndexed(cs, &base, entries, palette, bytes, proc);
    PdfFree(proc, palette);
    // Only a tint base owns a table entry of its own, and it is no longer needed once the palette
    // holds RGB. Any other base was simply copied.
    if (tint) DestroyColor(&base, proc);
    return status;
}

// [/Pattern base] with the tiling extension: the base space's type, for a
// device family or an ICCBased space (whose N is kept); other bases are
// not kept.
void ReadPatternBase(PDFObj* element, ColorSpace* cs, PdfProc* proc) {
    // Nothing here reports an error: a base that cannot be used leaves base_type at the 0 set by
    // ReadColorSpace.
    PDFObj base_obj;
    if (Resolved(element, &base_obj, proc) != PDF_OK) return;
    const uint32_t type = GetColorType(&base_obj, proc);
    if (type == PDF_CS_DEVICE_RGB || type == PDF_CS_DEVICE_GRAY || type == PDF_CS_DEVICE_CMYK) {
        cs->params.pattern.base_type = type;
    } else if (type == PDF_CS_ICC_BASED && base_obj.type == PDF_ARRAY) {
        // The ICCBased space is read into a record of its own, so the Pattern record takes over
        // only its type and component count.
        ColorSpace icc;
        memset(&icc, 0, sizeof icc);
        if (ReadColorSpace(&base_obj, &icc, proc) == PDF_OK && icc.type == PDF_CS_ICC_BASED) {
            cs->params.pattern.base_type = PDF_CS_ICC_BASED;
            cs->params.pattern.components = icc.params.components;
        }
    }
    FreePDFObj(&base_obj, proc);
}

// [/Separation name alternate tint] and [/DeviceN names alternate tint ...]
// with the functions extension: the alternate space and the tint transform
// go to a colour-block entry. Anything unusable leaves the record as the
// designed reading makes it (no conversion).
void ReadTintParams(PDFObj* elements, uint32_t count, ColorSpace* cs, PdfProc* proc) {
    // A Separation space always has one input, while a DeviceN space has one for each name, so
    // ReadDeviceNParams must have run before.
    const uint16_t inputs = cs->type == PDF_CS_SEPARATION ? 1 : cs->params.components;
    if (count < 4 || inputs == 0 || inputs > PDF_FUNCTION_MAX_INPUTS) return;
    PDFObj alt_obj;
    if (Resolved(&elements[2], &alt_obj, proc) != PDF_OK) return;
    const uint32_t alt_type = GetColorType(&alt_obj, proc);
    ColorSpace alt;
    memset(&alt, 0, sizeof alt);
    // The kinds that would need a table entry of their own are refused, so an alternate can be
    // stored as a plain copy and freed without releasing anything further. The tests run in order,
    // and the alternate is read only after its type has passed.
    bool ok = alt_type != PDF_CS_NONE && alt_type != PDF_CS_PATTERN && alt_type != PDF_CS_INDEXED &&
              alt_type != PDF_CS_SEPARATION && alt_type != PDF_CS_DEVICE_N &&
              ReadBaseSpace(&alt_obj, &alt, proc) == PDF_OK && GetColorBPP(&alt, proc) > 0;
    FreePDFObj(&alt_obj, proc);
    PdfFunction* fn = ok ? LoadFunction(&elements[3], inputs, proc) : nullptr;
    auto* base = fn ? static_cast<ColorSpace*>(PdfAlloc(proc, sizeof(ColorSpace))) : nullptr;
    if (!base) {
        ReleaseFunction(fn, proc);
        return;
    }
    memcpy(base, &alt, sizeof alt);
    CsTint* t = &cs->params.tint;
    t->components = inputs;
    // From here the table owns base and fn. If it cannot grow, AddEntry has freed both and the
    // block number is 0, so the record names no entry.
    t->block = AddEntry(base, fn, nullptr, 0, &t->serial, proc);
}

}  // namespace

// Tells the family without reading any parameters, so a caller can refuse a space before
// ReadColorSpace runs. An array needs a name first and at least two elements; anything else gives
// PDF_CS_NONE.
uint32_t GetColorType(PDFObj* obj, PdfProc* /*proc*/) {
    if (obj->type == PDF_NAME) {
        const uint32_t type = FamilyType(PDFObjText(obj));
        UnlockPDFObj(obj);
        return type;
    }
    if (obj->type != PDF_ARRAY) return PDF_CS_NONE;
    uint32_t count = 0;
    PDFObj* elements = Elements(obj, &count);
    uint32_t type = PDF_CS_NONE;
    if (elements && count >= 2 && elements[0].type == PDF_NAME) {
        type = FamilyType(PDFObjText(&elements[0]));
        UnlockPDFObj(&elements[0]);
    }
    UnlockPDFObj(obj);
    return type;
}

// The record must be valid or zeroed on entry, because whatever it owns is released first. Reading
// can call itself for a base or alternate space, but the types refused there limit the depth to
// Indexed over a tint space over its alternate.
PdfStatus ReadColorSpace(PDFObj* array, ColorSpace* cs, PdfProc* proc) {
    ReleaseIndexed(cs, proc);
    uint32_t count = 0;
    PDFObj* elements = Elements(array, &count);
    if (!elements || count == 0) {
        UnlockPDFObj(array);
        return PDF_ERR_MALFORMED;
    }
    // The readers below depend on zeroed parameters, for example for the black point and for a
    // block number that names nothing.
    memset(cs, 0, sizeof *cs);
    cs->type =
        elements[0].type == PDF_NAME ? FamilyType(PDFObjText(&elements[0])) : uint32_t{PDF_CS_NONE};
    UnlockPDFObj(&elements[0]);
    PDFObj* second = count >= 2 ? &elements[1] : nullptr;
    PdfStatus status = PDF_OK;
    switch (cs->type) {
        case PDF_CS_DEVICE_RGB:
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_DEVICE_CMYK:
            break;
        case PDF_CS_PATTERN:
            if ((proc->res.options & VW_OPEN_EXT_TILING) && second)
                ReadPatternBase(second, cs, proc);
            break;
        case PDF_CS_SEPARATION:
            if (proc->res.options & VW_OPEN_EXT_FUNCTIONS)
                ReadTintParams(elements, count, cs, proc);
            break;
        case PDF_CS_CAL_RGB:
        case PDF_CS_CAL_GRAY:
        case PDF_CS_LAB:
            status = ReadCalParams(second, cs, proc);
            break;
        case PDF_CS_ICC_BASED:
            status = ReadIccParams(second, cs, proc);
            break;
        case PDF_CS_DEVICE_N:
            status = ReadDeviceNParams(second, cs, proc);
            if (proc->res.options & VW_OPEN_EXT_FUNCTIONS)
                ReadTintParams(elements, count, cs, proc);
            break;
        case PDF_CS_INDEXED:
            status = ReadIndexedParams(elements, count, cs, proc);
            break;
        default:
            // An unknown family, or a first element that is not a name, ends here.
            status = PDF_ERR_NOT_FOUND;
            break;
    }
    // The array is unlocked last, since elements and second point into it.
    UnlockPDFObj(array);
    return status;
}

// The result is the number of components in a colour, with 0 for a space that cannot be used. For
// an Indexed space it is the count of its base, not the 1 of the index itself.
uint16_t GetColorBPP(const ColorSpace* cs, PdfProc* proc) {
    switch (cs->type) {
        case PDF_CS_DEVICE_RGB:
        case PDF_CS_CAL_RGB:
        case PDF_CS_LAB:
            return 3;
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_CAL_GRAY:
            return 1;
        case PDF_CS_DEVICE_CMYK:
            return 4;
        case PDF_CS_ICC_BASED:
        case PDF_CS_DEVICE_N:
            return cs->params.components;
        case PDF_CS_SEPARATION:  // one colorant once its tint transform was read
            return EntryOf(cs, proc) ? 1 : 0;
        case PDF_CS_INDEXED: {
            const ColorBlock* entry = EntryOf(cs, proc);
            // With an Indexed base refused, the call below goes only one level deep.
            if (!entry || entry->base->type == PDF_CS_INDEXED) return 0;
            return GetColorBPP(entry->base, proc);
        }
        default:
            return 0;
    }
}

// The release has to come first, because it needs the type and block number that memset wipes out.
// Shared entries stay in the table.
void DestroyColor(ColorSpace* cs, PdfProc* proc) {
    ReleaseIndexed(cs, proc);
    memset(cs, 0, sizeof *cs);
}

// Both base and palette are copied, so the caller keeps its own. A palette shorter than needed is
// filled up with zeros, and a longer one is cut.
PdfStatus NewCsIndexed(ColorSpace* cs, const ColorSpace* base, uint16_t count,
                       const uint8_t* palette, uint32_t bytes, PdfProc* proc) {
    ReleaseIndexed(cs, proc);
    memset(&cs->params, 0, sizeof cs->params);
    cs->type = PDF_CS_INDEXED;
    auto* base_copy = static_cast<ColorSpace*>(PdfAlloc(proc, sizeof(ColorSpace)));
    if (!base_copy) return PDF_ERR_MEMORY;
    memcpy(base_copy, base, sizeof *base_copy);
    // The size follows from the base, not from bytes: 256 entries over an RGB base take 768. It is
    // 0 for an empty space, which then has no palette.
    const uint32_t size = uint32_t{count} * GetColorBPP(base_copy, proc);
    uint8_t* palette_copy = nullptr;
    if (size) {
        palette_copy = static_cast<uint8_t*>(PdfCalloc(proc, size));
        if (!palette_copy) {
            PdfFree(proc, base_copy);
            return PDF_ERR_MEMORY;
        }
        if (palette && bytes) memcpy(palette_copy, palette, bytes < size ? bytes : size);
    }
    CsIndexed* indexed = &cs->params.indexed;
    // AddEntry owns both copies from here and frees them if it fails, so the error path below has
    // nothing to free.
    indexed->block = AddEntry(base_copy, nullptr, palette_copy, size, &indexed->serial, proc);
    if (indexed->block == 0) return PDF_ERR_MEMORY;
    // The count is set last, so after any failure it is still 0 and lookups give black.
    indexed->count = count;
    return PDF_OK;
}

void ShareCsIndexed(ColorSpace* cs, const char* name, PdfProc* proc) {
    BlockRef ref;
    if (!RefOf(cs, &ref)) return;
    ColorBlock* own = EntryOf(cs, proc);
    // A record without an entry has nothing to share, and one already shared must not be handled
    // twice.
    if (!own || *ref.shared) return;
    const uint16_t section = proc->doc.f.section;
    // Spaces of other pages go: no record of this page can name them, and a
    // saved position of theirs reads its spaces again when it is restored.
    List& table = proc->res.color_blocks;
    for (uint32_t i = 0; i < table.count; ++i) {
        ColorBlock* entry = Blocks(proc) + i;
        // The record's own entry is not marked shared yet, so it survives this pass.
        if (entry->base && entry->shared && entry->section != section) FreeEntry(entry, proc);
    }
    // The same space read again on this page takes the entry it had.
    for (uint32_t i = 0; i < table.count; ++i) {
        ColorBlock* entry = Blocks(proc) + i;
        if (entry == own || !entry->base || !entry->shared || !SameBlocks(entry, own)) continue;
        // The new duplicate goes and the record is pointed at the older entry, so other records
        // naming that entry stay valid. With the duplicate in slot 5 and the match in slot 2, slot
        // 5 is freed and the block number becomes 2.
        FreeEntry(own, proc);
        own = entry;
        *ref.block = i + 1;
        *ref.serial = entry->serial;
        break;
    }
    own->shared = 1;
    own->section = section;
    *ref.shared = 1;
    *ref.section = section;
    memset(ref.name, 0, PDF_CS_NAME_SIZE);
    // A name that does not fit is left empty, not cut, because a cut name could find a different
    // resource. RereadCsIndexed refuses an empty name.
    if (name && strlen(name) < PDF_CS_NAME_SIZE) strcpy(ref.name, name);
}

// A lost entry is read again once and then looked up again, since the new reading gives the record
// another block number and serial. The result points into the table, and freeing the entry clears
// it in place.
const ColorBlock* LockColorBlock(ColorSpace* cs, PdfProc* proc) {
    const ColorBlock* entry = EntryOf(cs, proc);
    if (!entry && RereadCsIndexed(cs, proc) == PDF_OK) entry = EntryOf(cs, proc);
    return entry;
}

int LockCsIndexed(ColorSpace* cs, PdfProc* proc) {
    if (cs->type != PDF_CS_INDEXED) return 0;
    CsIndexed* indexed = &cs->params.indexed;
    // Reading again may overwrite *cs, but only with a record of the same type, so indexed still
    // points at the right parameters.
    const ColorBlock* entry = LockColorBlock(cs, proc);
    if (!entry) {
        indexed->base = nullptr;
        indexed->palette = nullptr;
        return 0;
    }
    indexed->base = entry->base;
    // The palette may be null even when the lock succeeds, as an empty space has none; Indexed2RGB
    // checks for that.
    indexed->palette = entry->palette;
    // This is a flag, not a counter, so the first unlock ends the lock however often it was taken.
    indexed->lock = 1;
    return 1;
}

// The pointers are borrowed from the table. Clearing them keeps later copies of the record from
// carrying addresses that may have been freed.
void UnlockCsIndexed(ColorSpace* cs, PdfProc* /*proc*/) {
    if (cs->type != PDF_CS_INDEXED) return;
    cs->params.indexed.base = nullptr;
    cs->params.indexed.palette = nullptr;
    cs->params.indexed.lock = 0;
}

// As in the three readers below, dest must have room for the full count and already hold its
// defaults, because the status is PDF_OK even when the array is short.
PdfStatus Read3DPoint(PDFObj* array, double* dest, PdfProc*) {
    return ReadDoubles(array, dest, 3);
}

PdfStatus ReadRange2(PDFObj* array, double* dest, PdfProc*) {
    return ReadDoubles(array, dest, 4);
}

PdfStatus Read23Matrix(PDFObj* array, double* dest, PdfProc*) {
    return ReadDoubles(array, dest, 6);
}

// The nine numbers keep the order of the array, which is the order by component that CalRGB2RGB
// expects.
PdfStatus Read33Matrix(PDFObj* array, double* dest, PdfProc*) {
    return ReadDoubles(array, dest, 9);
}
