// Entry points of the module that touch no document content.
#include "filters/pdf/vs_pdf.h"

extern "C" int32_t SODummy(void) { return 0; }
