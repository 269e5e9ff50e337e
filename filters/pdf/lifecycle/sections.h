// Sections and the read loop.
#ifndef FILTERS_PDF_LIFECYCLE_SECTIONS_H
#define FILTERS_PDF_LIFECYCLE_SECTIONS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

// ---- Sections and the read loop (sections.cpp) ----------------------------
PdfStatus GetNextSectionElement(Shape* shape, uint16_t* kind, PdfProc* proc);
PdfStatus EndSection(Shape* shape, PdfProc* proc);
// The graphics and text state a page starts with, its q stack empty.
void ResetPageState(Shape* shape, PdfProc* proc);
// Sets the refused-decoder bits of the option word from the host's options.
void QueryRefusedDecoders(PdfProc* proc);

// ---- Annotation appearances (annotations.cpp) -----------------------------
// Extension: annotations' appearance streams are read after the page's
// content.
bool ReadsAnnotations(const PdfProc* proc);
// The position is inside an annotation's appearance.
bool InAnnotation(const PdfProc* proc);
// Closes the current content stream and makes the appearance of the next
// annotation after the current one that shows one the current content
// stream, from position 0, under the page's starting state placed on the
// annotation. False when no annotation is left (the position then says so).
bool StartNextAnnotation(Shape* shape, PdfProc* proc);
// Opens the appearance of the position's annotation again, its fonts and
// resources in force, for a read call that continues inside it.
PdfStatus ReopenAnnotation(PdfProc* proc);
// Forgets the annotation being read: its fonts leave the page font list.
void ReleaseAnnotation(PdfProc* proc);

#endif  // FILTERS_PDF_LIFECYCLE_SECTIONS_H
