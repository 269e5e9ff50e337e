// Fonts and text: the routines other subsystems call.
#ifndef FILTERS_PDF_TEXT_TEXT_H
#define FILTERS_PDF_TEXT_TEXT_H

#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/text/text_layout.h"

// Loads the current page's Font resources into the page font list.
PdfStatus ReadPageFonts(void* unused, PdfProc* proc);

#endif
