// Records of the modern file structure: the cache of decoded object streams,
// the trailer found by the cross-reference stream reader or the table
// rebuild, and the AES keys. All of it stays empty unless the open record
// asks for the modern structure.
#ifndef FILTERS_PDF_OBJECTS_MODERN_RECORDS_H
#define FILTERS_PDF_OBJECTS_MODERN_RECORDS_H

#include <stdint.h>

#include "filters/pdf/objects/object_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// In-use value of a cross-reference entry for an object kept in an object
// stream: offset is the object stream's number, generation the index.
enum { PDF_XREF_COMPRESSED = 2 };

// One decoded object stream: its bytes and the (object number, offset) pairs
// of its header, offsets relative to First.
typedef struct PdfObjStm {
    uint32_t number;  // object number of the stream; 0 for an empty slot
    uint8_t* data;    // decoded bytes
    uint32_t size;
    uint32_t first;
    uint32_t count;   // pairs read from the header
    uint32_t* pairs;  // 2 * count words
} PdfObjStm;

enum { PDF_OBJSTM_SLOTS = 8 };

// How strings or streams are decrypted.
enum {
    PDF_CRYPT_RC4 = 0,  // the designed handler (also for no encryption)
    PDF_CRYPT_IDENTITY = 1,
    PDF_CRYPT_AESV2 = 2,
    PDF_CRYPT_AESV3 = 3,
};

typedef struct PdfModern {
    // The trailer dictionary the modern reader settled on (a cross-reference
    // stream's dictionary, or one made by the rebuild); none for files read
    // through the classic chain alone.
    PDFObj trailer;
    uint16_t repaired;        // the table was rebuilt by scanning the file
    uint16_t objstm_loading;  // object streams being decoded (nesting guard)
    uint32_t objstm_next;     // slot the next decoded stream replaces
    PdfObjStm objstm[PDF_OBJSTM_SLOTS];
    // Crypt methods of strings and streams, and the AES-256 file key.
    uint8_t string_crypt;
    uint8_t stream_crypt;
    uint8_t encrypt_metadata;  // 0: metadata streams are not encrypted
    uint8_t aes256_key[32];
} PdfModern;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // FILTERS_PDF_OBJECTS_MODERN_RECORDS_H
