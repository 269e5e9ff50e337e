// Fonts and text: the routines other subsystems call.
#ifndef FILTERS_PDF_TEXT_TEXT_H
#define FILTERS_PDF_TEXT_TEXT_H

#include "filters/pdf/interpreter/interpreter_records.h"

// Loads the current page's Font resources into the page font list.
PdfStatus ReadPageFonts(void* unused, PdfProc* proc);

// Closes an open text label; the shape state becomes idle (2).
void EndShape(Shape* shape, PdfProc* proc);

#endif
