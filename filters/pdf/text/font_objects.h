// Object helpers of the font code: resolving values, reading numbers and
// walking arrays.
#ifndef FILTERS_PDF_TEXT_FONT_OBJECTS_H
#define FILTERS_PDF_TEXT_FONT_OBJECTS_H

#include "filters/pdf/objects/objects.h"

// out = value with references resolved (a deep copy); a status.
PdfStatus ResolveFontObj(const PDFObj* value, PDFObj* out, PdfProc* proc);
// The integer value of key (references resolved); a status, 15 for a
// non-integer.
PdfStatus GetFontInt(PDFObj* dict, const char* key, int32_t* value, PdfProc* proc);
// The elements of an array object, or null (count 0).
PDFObj* FontArrayItems(PDFObj* array, uint32_t* count);
// Text of a name object, or null.
const char* FontNameText(PDFObj* obj);

#endif
