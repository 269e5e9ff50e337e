// Sections and the read loop.
#ifndef FILTERS_PDF_LIFECYCLE_SECTIONS_H
#define FILTERS_PDF_LIFECYCLE_SECTIONS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

// ---- Sections and the read loop (sections.cpp) ----------------------------
PdfStatus GetNextSectionElement(Shape* shape, uint16_t* kind, PdfProc* proc);
PdfStatus EndSection(Shape* shape, PdfProc* proc);

#endif  // FILTERS_PDF_LIFECYCLE_SECTIONS_H
