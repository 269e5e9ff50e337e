// Records of the object layer: objects, containers, dictionary entries, the
// input window, cross-reference entries and stream stacks. Pointer-bearing
// fields take the native width.
#ifndef FILTERS_PDF_OBJECTS_OBJECT_RECORDS_H
#define FILTERS_PDF_OBJECTS_OBJECT_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "core/common/vw_host.h"
#include "core/common/vw_io.h"
#include "core/common/vw_records.h"
#include "filters/pdf/pdf_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Objects and containers -------------------------------------------

enum {
    PDF_NONE = 0,
    PDF_BOOLEAN = 1,
    PDF_INTEGER = 2,
    PDF_REAL = 3,
    PDF_STRING = 4,
    PDF_NAME = 5,
    PDF_NULL = 6,
    PDF_ARRAY = 7,
    PDF_DICTIONARY = 8,
    PDF_STREAM = 9,
    PDF_REFERENCE = 10,
    PDF_KEYWORD = 11,
    PDF_END_OF_DATA = 12,
};

// Growable container of fixed-size elements. All-zero is a valid empty list.
typedef struct List {
    void* data;   // first element; valid while locked
    void* block;  // heap block of capacity * element size bytes
    uint32_t count;
    uint32_t capacity;
    uint16_t element_size;
    uint16_t lock;
} List;

typedef List PDFObjList;
typedef List PDFDictEntryList;

// Growable array of words. Words take the native width so that they can hold
// the pointers the path builder and the form stack keep in them.
typedef uintptr_t HandleWord;
typedef struct HandleArray {
    HandleWord* block;
    HandleWord* data;  // valid while locked
    uint32_t count;
    uint32_t capacity;  // in words
    uint16_t lock;
} HandleArray;

enum { PDF_INLINE_SIZE = 12 };

typedef struct PDFObj {
    union {
        int32_t integer;
        uint16_t boolean;
        double real;
        struct {
            uint32_t number;
            uint32_t generation;
        } ref;
        void* data;  // payload types, valid while locked
    } value;
    void* block;  // heap block owned by the object
    uint32_t type;
    uint16_t length;  // 0xFFFF: the count is in inline_storage (PDFObjLength)
    uint16_t lock;
    uint32_t obj_number;
    uint32_t obj_generation;
    uint8_t inline_storage[PDF_INLINE_SIZE];
} PDFObj;

// Block of a stream object: its dictionary entries, then the data offset.
typedef struct PDFStreamBlock {
    PDFDictEntryList dict;
    uint32_t data_offset;  // 0xFFFFFFFF while not known
} PDFStreamBlock;

typedef struct PDFDictEntry {
    char* key;  // re-derived on every use
    char inline_key[PDF_INLINE_SIZE];
    uint16_t key_on_heap;
    // The key's length (255: 255 or more) and its last byte, so that a
    // lookup compares whole keys only where these agree.
    uint8_t key_length;
    uint8_t key_last;
    char* heap_key;
    PDFObj value;
} PDFDictEntry;

// ---- Input --------------------------------------------------------------

enum { PDF_INPUT_WINDOW = 1024 };

typedef struct InputStream {
    uint8_t* cursor;
    uint8_t* end;
    VwIo* file;
    uint8_t buffer[PDF_INPUT_WINDOW];
    uint32_t buffer_position;
} InputStream;

// ---- Cross-reference ----------------------------------------------------

typedef struct XrefEntry {
    uint32_t offset;
    uint32_t generation;
    uint16_t in_use;
} XrefEntry;

// ---- Streams ------------------------------------------------------------

enum { PDF_MAX_LAYERS = 5 };

typedef struct StreamRecord {
    uint8_t layer_count;
    VwIo* layers[PDF_MAX_LAYERS];
    VwIo* top;
} StreamRecord;

// ---- Hash indexes -------------------------------------------------------

// Positions 0, 1, 2, ... of some sequence (dictionary entries, font slots)
// filed by a 32-bit hash of what they hold, in an open-addressing table.
// The positions of one hash are met in the order they were added, and the
// newest can be taken out again. All-zero is a valid empty index.
typedef struct PdfHashIndex {
    uint32_t* cells;  // two words per cell: the hash, the position + 1 (0: free)
    uint32_t* where;  // the cell of each position
    uint32_t mask;    // cells - 1; 0 while nothing is allocated
    uint32_t count;   // positions filed: 0 .. count - 1
} PdfHashIndex;

// A key index over one large dictionary: the dictionary's entry list, and
// the serial of what holds it (a cached object, a running form, an
// annotation's appearance), which tells whether the list is still the one
// indexed.
typedef struct PdfKeyIndex {
    const void* list;
    uint32_t owner;
    uint32_t last_use;
    PdfHashIndex index;
} PdfKeyIndex;

enum { PDF_KEY_INDEXES = 16 };

typedef struct PdfKeyIndexes {
    PdfKeyIndex slots[PDF_KEY_INDEXES];
    uint32_t clock;
} PdfKeyIndexes;

// ---- Parsed objects kept per document ----------------------------------

enum { PDF_CACHE_SLOTS = 64 };

// One object resolved through the cross-reference table, as parsed.
typedef struct PdfCacheSlot {
    PDFObj obj;
    uint32_t number;
    uint32_t generation;
    uint64_t bytes;     // heap bytes the object holds, as weighed for the budget
    uint32_t last_use;  // clock value of the last lookup
    uint32_t serial;    // told apart from every earlier object a slot held
    uint16_t used;
    uint16_t depth_exceeded;  // the parse hit the nesting bound somewhere below
} PdfCacheSlot;

// The document's cache of parsed objects: the file does not change while it
// is open, so an object read once is the same object on every later read.
typedef struct PdfObjCache {
    PdfCacheSlot* slots;  // PDF_CACHE_SLOTS slots, allocated on the first store
    uint64_t bytes;       // held by all slots
    uint32_t clock;
    uint32_t serial;   // the last serial given to an object holding dictionaries
    uint16_t enabled;  // set once the document is open
} PdfObjCache;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(XrefEntry) == 12, "cross-reference entry size");
#endif

#endif  // FILTERS_PDF_OBJECTS_OBJECT_RECORDS_H
