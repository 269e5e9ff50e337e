// Colour: colour spaces and their records, conversion of colour operands to
// the host's RGB word, gradient brushes and the text colour.
//
// An Indexed colour-space record names its base record and palette by an
// entry of the document's colour-block table (PdfResources), never by
// pointer, so records inside the saved document data stay valid however the
// host saves and restores it. LockCsIndexed makes the blocks addressable.
#ifndef FILTERS_PDF_GRAPHICS_COLOR_H
#define FILTERS_PDF_GRAPHICS_COLOR_H

#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

// ---- Colour spaces (color_spaces.cpp) -------------------------------------

// The colour-space type of a name; of an array of at least two elements whose
// first element is a name, the type of that name; otherwise PDF_CS_NONE.
uint32_t GetColorType(PDFObj* obj, PdfProc* proc);
// Reads a colour-space array into the record: 0, 4100 malformed, 13 memory,
// 15 unknown family.
PdfStatus ReadColorSpace(PDFObj* array, ColorSpace* cs, PdfProc* proc);
// Reads the space named `name` in the ColorSpace resources into the record;
// the file position is kept. 0 also when there is no ColorSpace dictionary.
PdfStatus ReadPageColorSpace(const char* name, uint16_t section, ColorSpace* cs, PdfProc* proc);
// A family name or inline abbreviation, else the page's resource space.
PdfStatus GetColorSpaceByName(const char* name, ColorSpace* cs, PdfProc* proc);
// A name (GetColorSpaceByName; 4100 when not recognised) or an array
// (ReadColorSpace); 0 for anything else.
PdfStatus GetColorSpaceInfo(PDFObj* obj, ColorSpace* cs, PdfProc* proc);
// Components per colour; for Indexed the base space's count (0 when its
// blocks are gone).
uint16_t GetColorBPP(const ColorSpace* cs, PdfProc* proc);
// Frees what the record owns and clears it.
void DestroyColor(ColorSpace* cs, PdfProc* proc);

// Makes the record an Indexed space over a copy of `base` with `count`
// palette entries; the palette gets `bytes` bytes of `palette` and zeros after
// them up to count x base components. The record owns the blocks. 0 or 13.
PdfStatus NewCsIndexed(ColorSpace* cs, const ColorSpace* base, uint16_t count,
                       const uint8_t* palette, uint32_t bytes, PdfProc* proc);
// Indexed records read by cs and CS: the blocks pass to the document's page
// table, shared by every copy of the record (q levels, saved positions) and
// freed once a later page reads its own spaces. A copy whose blocks are gone
// is read again by name from the page's resources when it is next locked.
void ShareCsIndexed(ColorSpace* cs, const char* name, PdfProc* proc);
// The colour-block entry an Indexed record, or a Separation or DeviceN
// record read with the functions extension, names; a shared entry that is
// gone is read again by name. Null when there is none.
const ColorBlock* LockColorBlock(ColorSpace* cs, PdfProc* proc);
// Sets the base and palette pointers of an Indexed record; 0 when the record
// is not Indexed or its blocks are gone and cannot be read again.
int LockCsIndexed(ColorSpace* cs, PdfProc* proc);
void UnlockCsIndexed(ColorSpace* cs, PdfProc* proc);
// Reads a shared Indexed (or tint) record of the current page again by its
// resource name, into fresh blocks. 0, or the status of the lookup (15 when the
// record cannot be read again).
PdfStatus RereadCsIndexed(ColorSpace* cs, PdfProc* proc);

// The first 3, 4, 6 or 9 elements of an array as doubles; elements past the
// end of a shorter array leave their destination as it was. Always 0.
PdfStatus Read3DPoint(PDFObj* array, double* dest, PdfProc* proc);
PdfStatus ReadRange2(PDFObj* array, double* dest, PdfProc* proc);
PdfStatus Read23Matrix(PDFObj* array, double* dest, PdfProc* proc);
PdfStatus Read33Matrix(PDFObj* array, double* dest, PdfProc* proc);

// ---- Conversion to RGB (color_convert.cpp) --------------------------------

// Colour word: red in bits 0-7, green 8-15, blue 16-23.
// 0, 14 no conversion for the space, 15 wrong operand count or type.
PdfStatus ReadColor(PDFObj* operands, uint8_t count, ColorSpace* cs, uint32_t* color,
                    PdfProc* proc);
PdfStatus ReadRGB(PDFObj* operands, uint8_t count, uint32_t* color);
PdfStatus ReadG(PDFObj* operands, uint8_t count, uint32_t* color);
PdfStatus ReadCMYK(PDFObj* operands, uint8_t count, uint32_t* color);
PdfStatus ReadCalRGB(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs);
PdfStatus ReadCalG(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs);
PdfStatus ReadLab(PDFObj* operands, uint8_t count, uint32_t* color, const ColorSpace* cs);

uint32_t G2RGB(uint8_t gray);
uint32_t CMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k);
uint32_t CalG2RGB(double a, const ColorSpace* cs);
uint32_t CalRGB2RGB(double a, double b, double c, const ColorSpace* cs);
uint32_t Lab2RGB(double l, double a, double b, const ColorSpace* cs);
// rgb = XYZ-to-RGB(xyz) over XYZ-to-RGB(the record's white point) x 255,
// each clamped to 0..255. The white point lies first in every calibrated
// record.
void XYZ2RGB(const double xyz[3], double rgb[3], const ColorSpace* cs);
// Palette entry `index` of a locked Indexed record (an index past the last
// entry reads the last); black when the record has no palette.
uint32_t Indexed2RGB(uint16_t index, const CsIndexed* indexed);
// x to the power y rounded to a whole number (2.2 acts as 2).
double PowXY(double x, double y);

// Colour components in the space (0 to 1 for the device spaces, the space's
// own ranges for Lab) to the colour word by the space's designed conversion;
// missing components count as 0. False when the space has none (Indexed,
// Pattern, Separation, DeviceN, ICCBased of another N).
bool ComponentsToRGB(const double* components, uint16_t count, const ColorSpace* cs,
                     uint32_t* color);

// The same before the colour word's truncation to whole levels: red,
// green and blue from 0 to 255 (the device spaces exactly, CMYK as
// 255 (1 - c) (1 - k), calibrated spaces before their last step).
bool ComponentsToRGBReal(const double* components, uint16_t count, const ColorSpace* cs,
                         double rgb[3]);

// ---- Tint transforms (tint_transforms.cpp, functions extension) -----------

// A Separation or DeviceN colour through its tint transform; false when the
// record has none (read without the extension, or an unusable transform).
bool TintToRGB(ColorSpace* cs, const double* tints, uint32_t* color, PdfProc* proc);
bool TintToRGBReal(ColorSpace* cs, const double* tints, double rgb[3], PdfProc* proc);
// sc/scn operands in a Separation or DeviceN space: 0, 14 without a tint
// transform, 15 for operands that do not fit.
PdfStatus ReadTintColor(PDFObj* operands, uint8_t count, ColorSpace* cs, uint32_t* color,
                        PdfProc* proc);
// A palette of `entries` entries in the tint space (components bytes each)
// to DeviceRGB bytes.
void TintPaletteToRGB(ColorSpace* cs, const uint8_t* palette, uint16_t entries, uint8_t* rgb,
                      PdfProc* proc);
// An image in a one-colorant Separation or DeviceN space (1, 2, 4 or 8 bits)
// becomes an image in an Indexed DeviceRGB space whose palette holds the
// converted colour of every sample value (Decode folded in).
void ConvertTintImageSpace(ImageRecord* record, PdfProc* proc);

// ---- Brushes and text colour (gradient_brush.cpp, color_operators.cpp) ----

// Asks the host for the gradient brush of a shading type and makes it the
// current brush (kind 6). Returns 0.
PdfStatus CreateGradientBrush(int32_t shading_type, Shape* shape, PdfProc* proc);
// Reports the text colour for the current rendering mode, or, when no label
// or path is in progress, marks the attributes for the next label.
void DescribeTextColor(uint32_t color, Shape* shape, PdfProc* proc);

#endif  // FILTERS_PDF_GRAPHICS_COLOR_H
