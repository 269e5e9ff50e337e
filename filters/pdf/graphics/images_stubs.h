// Routines of the colour, transform, resource and font code that the image
// code calls; declared here until their own headers provide them.
#ifndef FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H
#define FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

#endif  // FILTERS_PDF_GRAPHICS_IMAGES_STUBS_H
