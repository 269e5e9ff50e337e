// Private to the object layer: cross-reference streams, object streams, the
// table rebuild and the AES security handler, all behind the modern-structure
// bit of the open record's option word.
#ifndef FILTERS_PDF_OBJECTS_MODERN_H
#define FILTERS_PDF_OBJECTS_MODERN_H

#include "filters/pdf/objects/modern_records.h"
#include "filters/pdf/objects/objects_internal.h"

// True when the document was opened with the modern-structure bit.
bool PdfModernEnabled(const PdfProc* proc);

// ---- Byte helpers (modern_io.cpp) -------------------------------------------

// A read-only host I/O object over bytes in memory, so that the tokenizer
// and parser can read decoded object streams through an InputStream.
struct PdfMemIo {
    VwIo io;  // first: the handle is the record's address
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
};
void PdfInitMemIo(PdfMemIo* mem, const uint8_t* data, uint32_t size);

// Makes the table hold at least count entries, new ones empty.
PdfStatus PdfGrowRefTable(uint32_t count, PdfProc* proc);

// Parses "N G obj" and the object after it at offset of the document file.
PdfStatus PdfReadObjectAt(uint32_t offset, uint32_t* number, uint32_t* generation, PDFObj* out,
                          PdfProc* proc);
// True when the name entry key of dict is the name value.
bool PdfDictNameIs(PDFObj* dict, const char* key, const char* value, PdfProc* proc);
// An integer entry (references resolved); false when absent or not an integer.
bool PdfDictInt(PDFObj* dict, const char* key, int64_t* value, PdfProc* proc);
// A dictionary with the entries of a dictionary or stream object.
PdfStatus PdfCopyAsDict(PDFObj* src, PDFObj* out, PdfProc* proc);

// ---- Cross-reference streams (xref_stream.cpp) ------------------------------

// Reads the cross-reference chain with classic tables, cross-reference
// streams and hybrid XRefStm sections, rebuilding the table when the chain
// cannot be read or its offsets are wrong. On success trailer holds the
// trailer dictionary.
PdfStatus ReadModernRefTable(VwIo* file, PDFObj* trailer, PdfProc* proc);
// Replaces a table that read well but did not lead to the pages with the
// rebuilt one; trailer (in/out) is the one in use and then the new one.
PdfStatus RebuildModernRefTable(VwIo* file, PDFObj* trailer, PdfProc* proc);
// Reads one cross-reference stream at offset into the table; dict receives
// its dictionary. With hybrid set, entries also replace free ones.
PdfStatus ReadXrefStreamSection(VwIo* file, uint32_t offset, bool hybrid, PDFObj* dict,
                                PdfProc* proc);

// ---- Object streams (object_stream.cpp) ---------------------------------------

// The object number of an object stream entry, decoded once and cached.
PdfStatus GetObjStm(uint32_t number, PdfObjStm** stm, PdfProc* proc, PdfParseContext* ctx);
// Object number of index in the stream stm, parsed into out.
PdfStatus GetCompressedObj(uint32_t stm, uint32_t index, uint32_t number, uint32_t generation,
                           PDFObj* out, PdfProc* proc, PdfParseContext* ctx);

// ---- Table rebuild (xref_rebuild.cpp) -----------------------------------------

// True when every in-use entry's offset holds "N G obj" of its object.
bool RefTableMatchesFile(VwIo* file, PdfProc* proc);
// Rebuilds the table from the objects found in the file, and the trailer from
// what the scan found. known_trailer, when a dictionary, is preferred when its
// Root resolves.
PdfStatus RebuildRefTable(VwIo* file, PDFObj* known_trailer, PDFObj* trailer, PdfProc* proc);

// ---- AES security handler (security_aes.cpp) ---------------------------------

// V 4 crypt filters beyond RC4: StmF and StrF each Identity or a CF entry with
// CFM V2, AESV2 or None. Sets the methods; false when they are unusable.
bool PdfAcceptCryptFilters(PDFObj* encrypt, PdfProc* proc);
// The AES-256 handler (V 5, R 5 and 6) with the empty user password and the
// passwords of the open record: 0, -4, or the password statuses.
PdfStatus MakeFileKeyAes256(PDFObj* encrypt, PdfProc* proc);
// Decrypts an AES string in place (IV first, padding removed).
PdfStatus PdfDecryptStringAes(PDFObj* obj, PdfProc* proc);
// Decryption layer code of encrypted streams (VW_FILTER_RC4 or VW_FILTER_AES),
// or 0 when their crypt filter is Identity.
uint8_t PdfStreamCryptCode(PdfProc* proc);
// The AES key of a stream of the object: length 16 or 32.
uint32_t PdfAesObjKey(uint32_t number, uint32_t generation, uint8_t key[32], PdfProc* proc);

#endif  // FILTERS_PDF_OBJECTS_MODERN_H
