// Status codes of the PDF filter. Every routine returns one; 0 is success.
#ifndef FILTERS_PDF_PDF_STATUS_H
#define FILTERS_PDF_PDF_STATUS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t PdfStatus;

// Status codes shared across the filter.
enum {
    PDF_OK = 0,
    PDF_ERR_END_OF_DATA = 31,
    PDF_ERR_MEMORY = 13,
    PDF_ERR_NOT_FOUND = 15,
    PDF_ERR_STRUCTURE = 18,
    PDF_ERR_DICT_EMPTY = 25,
    PDF_ERR_LIST_MEMORY = 30,
    PDF_ERR_LOCK = 259,
    PDF_ERR_SYNTAX = 4099,
    PDF_ERR_MALFORMED = 4100,
    PDF_ERR_NO_TRAILER = 9,
    PDF_ERR_NO_KEY = -4,
    // With the password extension: no password given opens the document, or
    // none of those given does (VW_STATUS_NEEDS_PASSWORD, _BAD_PASSWORD).
    PDF_ERR_NEEDS_PASSWORD = -5,
    PDF_ERR_BAD_PASSWORD = -6,
    PDF_ERR_REPORTED = -2,
    PDF_ERR_NO_PAGES = 136,
    PDF_ERR_REFUSED_DECODER = 270,
    PDF_ERR_STACK_FULL = 4106,  // also a fourth nested form
    PDF_ERR_STACK_EMPTY = 4107,
    // Codes of single subsystems.
    PDF_ERR_NO_CONVERSION = 14,  // colour space without an RGB conversion
    PDF_ERR_NOT_MAPPED = 4102,   // CMap syntax error or code without a mapping
    PDF_ERR_OUTSIDE_CODE_SPACE = 4103,
    PDF_ERR_NOT_CACHED = 4104,  // font not in the font cache
    PDF_ERR_COEFFICIENT = 974,  // text matrix coefficient above 65535
};

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // FILTERS_PDF_PDF_STATUS_H
