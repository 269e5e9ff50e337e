/* libpdfimport: the text, fonts, images, properties and SVG pages of PDF
 * documents, for C programs.
 *
 * A document is opened from a path or from bytes in memory, asked what it
 * holds, and closed. Each question reads the document afresh through the
 * PDF filter module (vs_pdf.so, loaded once per process) with the host
 * library's driver and output routines, so the answers are the bytes the
 * pdfimport commands print or write for the same pages.
 *
 * Every function returns a pdfimport_status. A failed call leaves a message
 * naming the document and the cause for pdfimport_last_error(), kept per
 * thread until the thread's next call. No C++ exception leaves the library.
 *
 * Threads: a document is used by one thread at a time; any number of
 * documents may be open at once, on any threads.
 *
 * Strings are UTF-8 and zero-terminated. Pointers handed to a callback are
 * valid only during that callback.
 *
 * Build: pkg-config --cflags --libs libpdfimport, or with CMake
 * find_package(pdfimport) and the target pdfimport::libpdfimport. */
#ifndef PDFIMPORT_PDFIMPORT_H
#define PDFIMPORT_PDFIMPORT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version of this header; pdfimport_version() gives the
 * library's. */
#define PDFIMPORT_API_VERSION 1

typedef enum pdfimport_status {
    PDFIMPORT_OK = 0,
    PDFIMPORT_ERR_ARGUMENT = 1,         /* a null pointer, a bad page or range, a bad option */
    PDFIMPORT_ERR_FILTER = 2,           /* the filter module cannot be loaded */
    PDFIMPORT_ERR_OPEN = 3,             /* the file cannot be read */
    PDFIMPORT_ERR_NEEDS_PASSWORD = 4,   /* encrypted, and no password was given */
    PDFIMPORT_ERR_BAD_PASSWORD = 5,     /* the password given opens neither way */
    PDFIMPORT_ERR_NOT_PDF = 6,          /* the filter refused the file */
    PDFIMPORT_ERR_DAMAGED = 7,          /* the document broke off while it was read */
    PDFIMPORT_ERR_MEMORY = 8,           /* out of memory */
    PDFIMPORT_ERR_BUFFER_TOO_SMALL = 9, /* the caller's buffer cannot hold the answer */
    PDFIMPORT_ERR_CALLBACK = 10,        /* a callback returned nonzero */
    PDFIMPORT_ERR_RANGE = 11,           /* a page past the document's last */
    PDFIMPORT_ERR_NOT_AVAILABLE = 12    /* this build does not provide the answer */
} pdfimport_status;

/* A short name of a status ("ok", "needs a password", ...); never null. */
const char* pdfimport_status_text(pdfimport_status status);

/* The message of this thread's last failed call: "FILE: cause", where FILE
 * is the path, or the name given for a memory document. Empty after a call
 * that succeeded. Valid until the thread's next call into the library. */
const char* pdfimport_last_error(void);

/* The library's version, "MAJOR.MINOR.PATCH". */
const char* pdfimport_version(void);

/* How a document is opened. Set `size` to sizeof(pdfimport_options) (the
 * library reads no further, so a program built against an older header
 * keeps working); every other field zero is the default. */
typedef struct pdfimport_options {
    size_t size;
    /* Tried as the user password and as the owner password; null: none
     * (the empty user password is always tried). Bytes as given: R6
     * passwords are prepared with SASLprep, older ones taken as Latin-1
     * bytes by the filter. The library keeps a copy, wiped at close. */
    const char* password;
    /* Nonzero: the filter's designed behaviour only, every extension off
     * (as pdfimport --strict; passwords then go unused). */
    int strict;
    /* The pages the text, fonts and images calls read when they are given
     * 0 for a bound: 1-based, 0 for the first / the last page. */
    int first_page;
    int last_page;
    /* A memory document's name in messages; null: "memory document". */
    const char* name;
} pdfimport_options;

#define PDFIMPORT_OPTIONS_INIT \
    { sizeof(pdfimport_options), NULL, 0, 0, 0, NULL }

typedef struct pdfimport_document pdfimport_document;

/* Opens the PDF file at `path`. `options` may be null (the defaults). The
 * file is read far enough to learn its pages and properties: a file the
 * filter refuses, a missing or wrong password, fails here. On success
 * *document is the open document, else null. */
pdfimport_status pdfimport_open(const char* path, const pdfimport_options* options,
                                pdfimport_document** document);

/* Opens a document held in memory: `size` bytes at `data`, copied (the
 * caller may free them on return). As pdfimport_open otherwise; 0 bytes are
 * PDFIMPORT_ERR_NOT_PDF. */
pdfimport_status pdfimport_open_memory(const void* data, size_t size,
                                       const pdfimport_options* options,
                                       pdfimport_document** document);

/* Closes the document and frees everything it holds; null is ignored. */
void pdfimport_close(pdfimport_document* document);

/* What pdfimport info reports. */
typedef struct pdfimport_info {
    int page_count;
    /* The header version, "1.7", "2.0", ...; empty when the file has none. */
    char version[16];
    int encrypted; /* the file is encrypted (and was opened) */
    int repaired;  /* the cross-reference table was rebuilt from the objects */
    /* Document properties (Title, Author, ...) as pdfimport info lists them,
     * read with pdfimport_property. */
    int property_count;
} pdfimport_info;

pdfimport_status pdfimport_get_info(pdfimport_document* document, pdfimport_info* info);

/* Property `index` (0 ... property_count - 1): its key and value, valid
 * until the document is closed. */
pdfimport_status pdfimport_property(pdfimport_document* document, int index, const char** key,
                                    const char** value);

/* Page ranges: the calls below read pages first_page ... last_page
 * (1-based); a bound of 0 is the open options' bound (by default the first
 * / the last page). A first page past the document's last is
 * PDFIMPORT_ERR_RANGE. */

/* The text of the pages, UTF-8, every page ending in a form feed: the bytes
 * pdfimport text prints. *length (if given) receives its size in bytes
 * without the terminating zero. With a null `buffer` this is a size query;
 * a buffer of fewer than *length + 1 bytes gives
 * PDFIMPORT_ERR_BUFFER_TOO_SMALL and an empty string. On
 * PDFIMPORT_ERR_DAMAGED the buffer holds the text up to where the document
 * broke off. Each call reads the pages again. */
pdfimport_status pdfimport_text(pdfimport_document* document, int first_page, int last_page,
                                char* buffer, size_t size, size_t* length);

/* Receives text as it is assembled, a page at a time (a page's text ends in
 * a form feed); returning nonzero stops the reading there with
 * PDFIMPORT_ERR_CALLBACK. */
typedef int (*pdfimport_text_fn)(const char* text, size_t length, void* user);

pdfimport_status pdfimport_text_cb(pdfimport_document* document, int first_page, int last_page,
                                   pdfimport_text_fn callback, void* user);

/* One page as SVG, the bytes pdfimport svg writes to p{page}.svg for the
 * open range. Its images are linked by the names pdfimport_image.name
 * gives; since images are counted through the document, the pages from the
 * open range's first page up to this one are read. Buffer and *length as
 * for pdfimport_text. */
pdfimport_status pdfimport_page_svg(pdfimport_document* document, int page, char* buffer,
                                    size_t size, size_t* length);

/* The structured text of one page (blocks, lines and words with their
 * boxes) as JSON. Buffer and *length as for pdfimport_text. */
pdfimport_status pdfimport_page_json(pdfimport_document* document, int page, char* buffer,
                                     size_t size, size_t* length);

/* A font record the filter built, as pdfimport fonts lists it. */
typedef struct pdfimport_font {
    int page;             /* the page it was first used on */
    const char* resource; /* its key in the page's Font resources ("F1") */
    uint32_t object[2];   /* number and generation of the font dictionary */
    const char* name;     /* BaseFont ("Type3" for Type 3 fonts) */
    const char* type;     /* "Type0", "Type1", "MMType1", "Type3", "TrueType",
                             "CIDFontType0", "CIDFontType2", "Standard14" or "?" */
    uint32_t charset;     /* the character set the filter reports codes in */
    uint32_t encoding;    /* the filter's encoding code */
    int two_byte;         /* codes go through a CMap or CID collection */
    int has_tounicode;    /* a ToUnicode map is given */
    int embedded;         /* the file holds the font program (or Type 3 glyphs) */
    long font_id;         /* the id the font was declared under, -1 when none */
    uint32_t widths_id;   /* the widths table's id, 0 when none */
} pdfimport_font;

/* Returning nonzero stops the listing with PDFIMPORT_ERR_CALLBACK. */
typedef int (*pdfimport_font_fn)(const pdfimport_font* font, void* user);

pdfimport_status pdfimport_fonts(pdfimport_document* document, int first_page, int last_page,
                                 pdfimport_font_fn callback, void* user);

/* An image a page shows, as pdfimport images --list lists it, and with
 * PDFIMPORT_IMAGE_BYTES its file as pdfimport images writes it. */
typedef struct pdfimport_image {
    int page;
    int index;      /* the filter's index of the image in the document */
    int has_record; /* the fields below up to `filter` are known */
    uint32_t width;
    uint32_t height;
    const char* colorspace; /* "gray", "rgb", ... as pdfimport names them */
    int bpc;                /* bits per component */
    const char* filter;     /* the last filter of the data */
    int direct;             /* its JPEG bytes are stored in the file as they are */
    /* The file name pdfimport images writes and SVG pages link:
     * "p{page}-{index}.jpg" or ".png". */
    const char* name;
    /* With PDFIMPORT_IMAGE_BYTES: "jpeg" or "png" and the file's bytes; a
     * null format and data, and `error` saying why, when the image cannot
     * be written (too large, of a form the writer does not handle). */
    const char* format;
    const unsigned char* data;
    size_t size;
    const char* error;
} pdfimport_image;

#define PDFIMPORT_IMAGE_BYTES 1u

/* Returning nonzero stops the listing with PDFIMPORT_ERR_CALLBACK. */
typedef int (*pdfimport_image_fn)(const pdfimport_image* image, void* user);

/* `flags`: 0 for the metadata alone, PDFIMPORT_IMAGE_BYTES for the files'
 * bytes too. */
pdfimport_status pdfimport_images(pdfimport_document* document, int first_page, int last_page,
                                  unsigned flags, pdfimport_image_fn callback, void* user);

#ifdef __cplusplus
}
#endif

#endif /* PDFIMPORT_PDFIMPORT_H */
