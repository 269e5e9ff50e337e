// The compiled form of a PDF function, shared by the loader, the evaluator
// and the calculator.
#ifndef FILTERS_PDF_GRAPHICS_FUNCTIONS_INTERNAL_H
#define FILTERS_PDF_GRAPHICS_FUNCTIONS_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/graphics/functions.h"

enum {
    PDF_FN_SAMPLED = 0,
    PDF_FN_EXPONENTIAL = 2,
    PDF_FN_STITCHING = 3,
    PDF_FN_CALCULATOR = 4,
    PDF_FN_ARRAY = 5,  // one-output functions side by side
};

// One instruction of a calculator program.
struct PdfCalcOp {
    uint8_t code;    // PdfCalcCode
    uint32_t jump;   // branches: the instruction to go on at
    double value;    // a number to push
    uint8_t is_int;  // the number is an integer
};

struct PdfFunction {
    uint32_t refs;
    uint32_t type;  // PDF_FN_*
    uint16_t m;     // inputs
    uint16_t n;     // outputs
    bool has_range;
    double domain[2 * PDF_FUNCTION_MAX_INPUTS];
    double range[2 * PDF_FUNCTION_MAX_OUTPUTS];
    // Sampled: the sample counts per input, Encode, Decode, and the samples
    // scaled to 0..1, first input varying fastest, n values per sample.
    uint32_t size[PDF_FUNCTION_MAX_INPUTS];
    double encode[2 * PDF_FUNCTION_MAX_INPUTS];
    double decode[2 * PDF_FUNCTION_MAX_OUTPUTS];
    float* samples;
    // Exponential: C0, C1, N.
    double c0[PDF_FUNCTION_MAX_OUTPUTS];
    double c1[PDF_FUNCTION_MAX_OUTPUTS];
    double exponent;
    // Stitching and arrays: the parts; stitching's Bounds (k - 1) and Encode
    // (2 k).
    uint32_t part_count;
    PdfFunction** parts;
    double* bounds;
    double* part_encode;
    // Calculator.
    PdfCalcOp* program;
    uint32_t program_length;
    // Heap bytes held, for the cache.
    size_t bytes;
};

// Calculator programs (function_calculator.cpp): compiles the program text
// into fn->program; false when it is malformed or too large.
bool CompileCalculator(const char* text, size_t length, PdfFunction* fn, PdfProc* proc);
// Runs the program on the inputs; false (out untouched) when it failed.
bool RunCalculator(const PdfFunction* fn, const double* in, double* out);

#endif  // FILTERS_PDF_GRAPHICS_FUNCTIONS_INTERNAL_H
