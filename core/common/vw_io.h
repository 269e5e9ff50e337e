// Host I/O objects: the record of routine pointers every file, byte window and
// decoding layer starts with, and the records of the four open kinds.
//
// An I/O object's address is its handle. Routines return 0 on success and a
// nonzero code on failure. Pointer-bearing fields take the native width.
#ifndef CORE_COMMON_VW_IO_H
#define CORE_COMMON_VW_IO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VwIo VwIo;

typedef int32_t (*VwIoCloseFn)(VwIo* io);
// Reads up to count bytes; *got receives the number delivered. Fewer bytes than
// asked marks the end of the data.
typedef int32_t (*VwIoReadFn)(VwIo* io, void* buffer, uint32_t count, uint32_t* got);
// origin: VW_SEEK_SET or VW_SEEK_END (low 16 bits count).
typedef int32_t (*VwIoSeekFn)(VwIo* io, int32_t origin, int32_t offset);
typedef int32_t (*VwIoTellFn)(VwIo* io, uint32_t* position);
typedef int32_t (*VwIoGetInfoFn)(VwIo* io, int32_t id, void* buffer);
// Opens a new object of the given kind; the record's first field names the
// parent or source where the kind has one. flags is VW_IO_OPEN_FLAGS.
typedef int32_t (*VwIoOpenFn)(VwIo** out, int32_t kind, void* record, int32_t flags);

// Positions 1 to 7 of the routine record. Position 3 is never called.
struct VwIo {
    VwIoCloseFn close;      // 1
    VwIoReadFn read;        // 2
    void* reserved3;        // 3
    VwIoSeekFn seek;        // 4
    VwIoTellFn tell;        // 5
    VwIoGetInfoFn getinfo;  // 6
    VwIoOpenFn open;        // 7
};

enum {
    VW_SEEK_SET = 0,
    VW_SEEK_END = 2,
};

// The flags argument of every open.
enum { VW_IO_OPEN_FLAGS = 1 };

// Open kinds.
enum {
    VW_OPEN_FILE = 1,         // record: zero-terminated file name
    VW_OPEN_RANGE = 8,        // record: VwIoRangeRecord
    VW_OPEN_BESIDE = 9,       // record: VwIoBesideRecord
    VW_OPEN_DECODER = 19,     // record: VwIoDecoderRecord
    VW_OPEN_SPECIAL = 20480,  // embedded-object stream open kind
};

// Kind 8: a window on the parent's bytes first..last, last inclusive; last <
// first is an empty window.
typedef struct VwIoRangeRecord {
    VwIo* parent;
    uint32_t first;
    uint32_t last;
} VwIoRangeRecord;

// Kind 9: a file of the given base name in the parent's directory.
typedef struct VwIoBesideRecord {
    VwIo* parent;
    char name[256];
} VwIoBesideRecord;

// Kind 19: a decoding layer over source. The host copies what it needs during
// the open call.
typedef struct VwIoDecoderRecord {
    VwIo* source;
    uint32_t reserved;  // 0
    uint32_t code;      // filter code (VW_FILTER_*)
    uint32_t w0;        // parameter words; for decryption: key length, 0, 0
    uint32_t w1;
    uint32_t w2;
    const uint8_t* key;  // decryption only: the object key; else null
} VwIoDecoderRecord;

// Filter codes of decoding layers.
enum {
    VW_FILTER_ASCII85 = 4,
    VW_FILTER_ASCIIHEX = 5,
    VW_FILTER_RUNLENGTH = 6,
    VW_FILTER_FLATE = 7,
    VW_FILTER_LZW = 8,
    VW_FILTER_DCT = 9,
    VW_FILTER_CCITTFAX = 11,
    VW_FILTER_RC4 = 13,
    // AES-CBC decryption: the data starts with its 16-byte IV and ends with
    // its padding. Record: w0 the key length (16 or 32), key the key.
    VW_FILTER_AES = 14,
    VW_FILTER_UNKNOWN = 255,
};

#ifdef __cplusplus
}
#endif

#endif
