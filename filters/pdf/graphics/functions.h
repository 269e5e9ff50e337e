// PDF functions, for the functions extension: sampled (type 0), exponential
// (2), stitching (3) and PostScript calculator (4) functions, and arrays of
// one-output functions whose outputs follow each other. A function object is
// compiled once into a heap record and evaluated as often as needed; those
// given by reference are kept in the document's function cache (its
// resources, never the saved data), so a colour space or shading read again
// finds its function ready.
//
// Every evaluation has a defined result: inputs are clipped to the Domain,
// outputs to the Range, and a calculator program that fails (stack under-
// or overflow, a wrong operand type, a division by zero, a result out of
// range) gives the Range's lower ends.
#ifndef FILTERS_PDF_GRAPHICS_FUNCTIONS_H
#define FILTERS_PDF_GRAPHICS_FUNCTIONS_H

#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

enum {
    PDF_FUNCTION_MAX_INPUTS = 32,
    PDF_FUNCTION_MAX_OUTPUTS = 32,
    PDF_FUNCTION_CACHE = 32,  // functions the cache keeps
};

struct PdfFunction;

// One entry of the function cache (PdfResources::functions).
typedef struct PdfFunctionCacheEntry {
    uint32_t number;
    uint32_t generation;
    PdfFunction* function;  // holds one reference
    uint32_t last_use;
} PdfFunctionCacheEntry;

// Compiles a function object (a dictionary, a stream, a reference to either,
// or an array of one-output functions) taking `inputs` inputs; null when it
// is malformed, too large, takes another number of inputs or has more than 32
// outputs. The caller holds one reference and gives it back with
// ReleaseFunction.
PdfFunction* LoadFunction(PDFObj* obj, uint16_t inputs, PdfProc* proc);
void RetainFunction(PdfFunction* fn);
void ReleaseFunction(PdfFunction* fn, PdfProc* proc);
// Frees every cached function (document close).
void DestroyFunctionCache(PdfProc* proc);

uint16_t FunctionInputs(const PdfFunction* fn);
uint16_t FunctionOutputs(const PdfFunction* fn);
// Evaluates the function: `out` receives FunctionOutputs values. False when
// a calculator program failed (out then holds the defined result).
bool EvalFunction(const PdfFunction* fn, const double* in, double* out);

#endif  // FILTERS_PDF_GRAPHICS_FUNCTIONS_H
