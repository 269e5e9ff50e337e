// Routines of the colour, transform, resource and font code that the image
// code calls; declared here until their own headers provide them.
#ifndef FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H
#define FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H

#include "filters/pdf/lifecycle/doc_records.h"

PdfStatus GetObjFromResources(const char* category, PDFObj* out, PdfProc* proc);
PdfStatus GetColorSpaceInfo(PDFObj* obj, ColorSpace* cs, PdfProc* proc);
PdfStatus GetColorSpaceByName(const char* name, ColorSpace* cs, PdfProc* proc);
uint16_t GetColorBPP(const ColorSpace* cs, PdfProc* proc);
void DestroyColor(ColorSpace* cs, PdfProc* proc);
PdfStatus Read23Matrix(PDFObj* array, double* out, PdfProc* proc);
PdfStatus ConcatenateMatrix(Matrix* a, const Matrix* b);
void ResetTransformation(PdfProc* proc);
PdfStatus AddFormFonts(PDFObj* resources, uint32_t* first, PdfProc* proc);

#endif  // FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H
