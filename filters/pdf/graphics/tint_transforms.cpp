// Separation and DeviceN colours with the functions extension: the tint
// transform takes the colorant values to the alternate space, and the
// alternate space's designed conversion gives the colour word. Palettes of
// Indexed spaces over them, and images in one-colorant spaces, are converted
// once into DeviceRGB palettes.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/functions.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Checked before LockColorBlock, so a space of another type yields no entry and callers report
// that no conversion was made.
bool IsTint(const ColorSpace* cs) {
    return cs->type == PDF_CS_SEPARATION || cs->type == PDF_CS_DEVICE_N;
}

}  // namespace

// Returns false, leaving color as it was, when the space is no tint space or its entry is missing
// or has no function. The length of in is not passed, so it must hold a value for each input of
// the function.
bool TintToRGB(ColorSpace* cs, const double* in, uint32_t* color, PdfProc* proc) {
    const ColorBlock* entry = IsTint(cs) ? LockColorBlock(cs, proc) : nullptr;
    if (!entry || !entry->function) return false;
    double out[PDF_FUNCTION_MAX_OUTPUTS];
    memset(out, 0, sizeof out);
    EvalFunction(entry->function, in, out);
    return ComponentsToRGB(out, FunctionOutputs(entry->function), entry->base, color);
}

// Takes the same steps as TintToRGB but returns doubles, so the result is not cut to 8 bits a
// channel.
bool TintToRGBReal(ColorSpace* cs, const double* in, double rgb[3], PdfProc* proc) {
    const ColorBlock* entry = IsTint(cs) ? LockColorBlock(cs, proc) : nullptr;
    if (!entry || !entry->function) return false;
    double out[PDF_FUNCTION_MAX_OUTPUTS];
    memset(out, 0, sizeof out);
    EvalFunction(entry->function, in, out);
    return ComponentsToRGBReal(out, FunctionOutputs(entry->function), entry->base, rgb);
}

PdfStatus ReadTintColor(PDFObj* operands, uint8_t count, ColorSpace* cs, uint32_t* color,
                        PdfProc* proc) {
    const ColorBlock* entry = IsTint(cs) ? LockColorBlock(cs, proc) : nullptr;
    if (!entry || !entry->function) return PDF_ERR_NO_CONVERSION;
    const uint16_t inputs = FunctionInputs(entry->function);
    // Operands must match the function's inputs one for one, which also bounds the writes to in[]
    // below.
    if (count != inputs || !operands) return PDF_ERR_NOT_FOUND;
    double in[PDF_FUNCTION_MAX_INPUTS];
    for (uint8_t i = 0; i < count; ++i) {
        if (operands[i].type != PDF_INTEGER && operands[i].type != PDF_REAL)
            return PDF_ERR_NOT_FOUND;
        in[i] = PDFObjNumber(&operands[i]);
    }
    return TintToRGB(cs, in, color, proc) ? PDF_OK : PDF_ERR_NO_CONVERSION;
}

void TintPaletteToRGB(ColorSpace* cs, const uint8_t* palette, uint16_t entries, uint8_t* rgb,
                      PdfProc* proc) {
    const uint16_t n = cs->params.tint.components;
    double in[PDF_FUNCTION_MAX_INPUTS];
    for (uint32_t i = 0; i < entries; ++i) {
        // Bytes are tints scaled by 255, n to an entry: with n = 2, entry 3 reads bytes 6 and 7,
        // and a byte of 51 gives 0.2.
        for (uint16_t j = 0; j < n; ++j) in[j] = palette[i * n + j] / 255.0;
        uint32_t color = 0;
        TintToRGB(cs, in, &color, proc);
        // The colour word carries red in its low byte, then green, then blue.
        rgb[3 * i] = static_cast<uint8_t>(color);
        rgb[3 * i + 1] = static_cast<uint8_t>(color >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(color >> 16);
    }
}

void ConvertTintImageSpace(ImageRecord* record, PdfProc* proc) {
    ColorSpace* cs = &record->cs;
    if (!(proc->res.options & VW_OPEN_EXT_FUNCTIONS) || !IsTint(cs) ||
        cs->params.tint.components != 1 || record->image_mask)
        return;
    const uint16_t bits = record->bits;
    // One palette entry is made for each possible sample, so 8 bits is the most that the 256-entry
    // table can take.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return;
    const uint16_t entries = static_cast<uint16_t>(1u << bits);
    // The Decode pair, when given, maps samples to tints; it is folded into
    // the palette.
    double d0 = 0.0, d1 = 1.0;
    if (record->decode_flag) {
        d0 = record->d.decode[0];
        d1 = record->d.decode[1];
    }
    uint8_t rgb[256 * 3];
    for (uint32_t i = 0; i < entries; ++i) {
        // With 2 bits there are 4 entries, and sample 1 gives tint 1/3; under a Decode of 1 0 it
        // gives 2/3.
        const double tint = d0 + (d1 - d0) * i / (entries - 1.0);
        uint32_t color = 0;
        // Nothing in the record has changed yet, so giving up here leaves the image in its tint
        // space.
        if (!TintToRGB(cs, &tint, &color, proc)) return;
        rgb[3 * i] = static_cast<uint8_t>(color);
        rgb[3 * i + 1] = static_cast<uint8_t>(color >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(color >> 16);
    }
    ColorSpace indexed;
    memset(&indexed, 0, sizeof indexed);
    ColorSpace device;
    memset(&device, 0, sizeof device);
    device.type = PDF_CS_DEVICE_RGB;
    if (NewCsIndexed(&indexed, &device, entries, rgb, uint32_t{entries} * 3, proc) != PDF_OK) {
        DestroyColor(&indexed, proc);
        return;
    }
    // The old space goes only now, since the loop above still needed its function. The plain copy
    // then hands what indexed holds to the record, so indexed must not be destroyed as well.
    DestroyColor(cs, proc);
    *cs = indexed;
    record->components = 3;
    // The palette already includes the Decode mapping; leaving the flag set would have it applied
    // twice.
    record->decode_flag = 0;
    record->d.decode[0] = 0.0;
    record->d.decode[1] = 0.0;
}
