// Status codes of the PDF filter. Every routine returns one; 0 is success.
// The codes themselves are the ones the host receives (vw_records.h).
#ifndef FILTERS_PDF_PDF_STATUS_H
#define FILTERS_PDF_PDF_STATUS_H

#include <stdint.h>

#include "core/common/vw_records.h"

typedef int32_t PdfStatus;

#endif  // FILTERS_PDF_PDF_STATUS_H
