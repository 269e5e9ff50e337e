// Page font resources. Loading comes with the font records; until then a page
// has no fonts of its own.
#include "filters/pdf/text/text.h"

PdfStatus ReadPageFonts(void*, PdfProc*) {
    return PDF_OK;
}
