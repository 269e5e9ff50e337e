// The filter's static tables. Read-only: nothing in them changes after load,
// so any number of documents can be open at once.
#ifndef FILTERS_PDF_VSD_PDF_H
#define FILTERS_PDF_VSD_PDF_H

#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/vs_pdf.h"

#ifdef __cplusplus
extern "C" {
#endif

// Character classes of codes below 128: 1 ends a name or keyword.
enum { PDF_CHAR_REGULAR = 0, PDF_CHAR_DELIMITER = 1 };

typedef struct PdfPropertyEntry {
    char name[16];
    uint32_t id;
} PdfPropertyEntry;

typedef struct PdfFilterEntry {
    char name[16];
    uint8_t code;
} PdfFilterEntry;

enum { PDF_OPERATOR_COUNT = 73 };

typedef struct PdfOperator {
    char name[4];
    int16_t count;      // required operand count; -n: any count from 0 to n
    uint32_t types[8];  // operand type codes; 0 beyond the count
    PdfHandler handler;
} PdfOperator;

// Colour-space names with their types (PDF_CS_*).
typedef struct PdfColorName {
    char name[12];
    uint32_t type;
} PdfColorName;

typedef struct PdfColorTables {
    PdfColorName families[15];  // names a colour-space array or operator may give
    PdfColorName by_name[9];    // names an image's ColorSpace may give directly
    double xyz_to_rgb[9];       // CIE XYZ to linear RGB, row by row
} PdfColorTables;

typedef struct PdfInitTables {
    uint8_t char_class[128];
    PdfPropertyEntry properties[8];
    uint8_t password_padding[32];
    PdfFilterEntry filters[14];
    PdfOperator operators[PDF_OPERATOR_COUNT];
    double sqrt_start[17];
    PdfColorTables color;
} PdfInitTables;

PDF_EXPORT extern const PdfInitTables PdfInit;

// The size the information item 3 reports for the static tables.
enum { PDF_INIT_REPORTED_SIZE = 16648 };

#ifdef __cplusplus
}
#endif

#endif
