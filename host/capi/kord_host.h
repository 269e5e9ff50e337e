/* The host library's C interface: loading the filter module and reading the
 * text of a document through it, with the library's driver, I/O objects
 * and text assembly. No C++ exception leaves these functions: a bail-out or
 * the host's running out of memory becomes a status. The I/O objects are in
 * host/io/host_io.h, the protocol in core/common/vw_records.h. */
#ifndef HOST_CAPI_KORD_HOST_H
#define HOST_CAPI_KORD_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded filter module; kept loaded for the process. */
typedef struct KordFilter KordFilter;

/* The filter module at `path`; with a null path the default one: the module
 * $KORD_MODULE names, else vs_pdf.so beside the program, else the installed
 * pdfimport/vs_pdf.so beside this library. Null when it cannot be loaded,
 * with the reason in `error` (`error_size` bytes, zero-terminated). */
const KordFilter* KordLoadFilter(const char* path, char* error, size_t error_size);

/* How a document is read. All zero: every page, no extension. */
typedef struct KordRunOptions {
    uint32_t extensions; /* VW_OPEN_EXT_* bits; VW_OPEN_EXTENSIONS for all this build has */
    int32_t first_page;  /* 1-based; 0: from the first */
    int32_t last_page;   /* 0: to the last */
    int32_t refuse_lzw;  /* nonzero: LZW-encoded streams are refused (host option 273246) */
    int32_t refuse_dct;  /* nonzero: DCT-encoded streams are refused (host option 273247) */
} KordRunOptions;

/* How the document went. */
typedef struct KordRunResult {
    int32_t opened;        /* the file could be opened */
    int32_t open_status;   /* VwStreamOpen's result, 0 when the filter read the file */
    int32_t fatal_code;    /* the first error the filter reported, 0 if none */
    int32_t bail_out;      /* the code a bail-out abandoned the document with, 0 if none */
    int32_t out_of_memory; /* the host ran out of memory */
    int32_t stopped;       /* the output asked to stop */
    int32_t reached_end;   /* the document (or its range) was read to its end */
    uint32_t page_count;
} KordRunResult;

/* Receives the text as it is assembled, UTF-8, a page at a time (each page
 * ends in a form feed); a nonzero answer stops the document there. */
typedef int (*KordTextFn)(const char* text, size_t length, void* user);

/* Reads the text of the PDF file at `path`; `options` may be null. 0 when
 * the document was read to its end, else a nonzero status: the open's, the
 * filter's first error, the bail-out's, PDF_ERR_MEMORY, or -1 when the file
 * cannot be opened or the output stopped it. `result`, if given, tells
 * more. */
int32_t KordExtractText(const KordFilter* filter, const char* path, const KordRunOptions* options,
                        KordTextFn output, void* user, KordRunResult* result);

#ifdef __cplusplus
}
#endif

#endif /* HOST_CAPI_KORD_HOST_H */
