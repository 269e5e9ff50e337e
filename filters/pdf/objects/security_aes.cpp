// The standard security handler beyond RC4: crypt filters with AESV2 or
// Identity (V 4), AES-256 (V 5, R 5 and 6) with the empty user password, and
// the decryption of AES strings. SHA-2 and AES are the host's services.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"

namespace {

bool Lookup(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    return GetDictObj(dict, key, out, proc) == PDF_OK;
}

bool NameIs(PDFObj* obj, const char* text) {
    return obj->type == PDF_NAME && strcmp(PDFObjText(obj), text) == 0;
}

// The method of the crypt filter named by key (StmF or StrF): Identity when
// absent, else the CFM of the CF entry it names. False when unusable.
bool CryptMethod(PDFObj* encrypt, const char* key, uint8_t* method, PdfProc* proc) {
    PDFObj name, cf, filter, cfm;
    memset(&cf, 0, sizeof cf);
    memset(&filter, 0, sizeof filter);
    memset(&cfm, 0, sizeof cfm);
    bool ok = true;
    if (!Lookup(encrypt, key, &name, proc) || NameIs(&name, "Identity")) {
        *method = PDF_CRYPT_IDENTITY;
    } else if (name.type != PDF_NAME || !Lookup(encrypt, "CF", &cf, proc) ||
               cf.type != PDF_DICTIONARY || !Lookup(&cf, PDFObjText(&name), &filter, proc) ||
               filter.type != PDF_DICTIONARY) {
        ok = false;
    } else if (!Lookup(&filter, "CFM", &cfm, proc) || NameIs(&cfm, "None")) {
        *method = PDF_CRYPT_IDENTITY;
    } else if (NameIs(&cfm, "V2")) {
        *method = PDF_CRYPT_RC4;
    } else if (NameIs(&cfm, "AESV2")) {
        *method = PDF_CRYPT_AESV2;
    } else if (NameIs(&cfm, "AESV3")) {
        *method = PDF_CRYPT_AESV3;
    } else {
        ok = false;
    }
    FreePDFObj(&cfm, proc);
    FreePDFObj(&filter, proc);
    FreePDFObj(&cf, proc);
    FreePDFObj(&name, proc);
    return ok;
}

// A string entry of at least min bytes; its bytes are copied into out.
bool StringEntry(PDFObj* dict, const char* key, uint32_t min, uint8_t* out, PdfProc* proc) {
    PDFObj s;
    bool ok = Lookup(dict, key, &s, proc) && s.type == PDF_STRING && PDFObjLength(&s) >= min;
    if (ok) memcpy(out, PDFObjText(&s), min);
    FreePDFObj(&s, proc);
    return ok;
}

// The revision 6 hash of the empty password with salt (and no user key):
// SHA-256, then rounds of AES-128 over 64 copies of K, each followed by
// SHA-256, -384 or -512 chosen by the encrypted bytes.
void Hash2B(const uint8_t salt[8], uint8_t out[32]) {
    uint8_t k[64];
    UTSHA256(salt, 8, k);
    uint32_t k_length = 32;
    uint8_t k1[64 * 64];
    for (uint32_t round = 0;; ++round) {
        for (uint32_t i = 0; i < 64; ++i) memcpy(k1 + i * k_length, k, k_length);
        const uint32_t length = 64 * k_length;
        UTAESCBC(1, k, 16, k + 16, k1, k1, length);
        uint32_t sum = 0;
        for (int i = 0; i < 16; ++i) sum += k1[i];
        switch (sum % 3) {
            case 0:
                UTSHA256(k1, length, k);
                k_length = 32;
                break;
            case 1:
                UTSHA384(k1, length, k);
                k_length = 48;
                break;
            default:
                UTSHA512(k1, length, k);
                k_length = 64;
                break;
        }
        if (round >= 63 && k1[length - 1] <= round - 31) break;
    }
    memcpy(out, k, 32);
}

// The digest of the empty password with one of U's salts.
void PasswordHash(int32_t revision, const uint8_t salt[8], uint8_t out[32]) {
    if (revision == 5)
        UTSHA256(salt, 8, out);
    else
        Hash2B(salt, out);
}

}  // namespace

bool PdfAcceptCryptFilters(PDFObj* encrypt, PdfProc* proc) {
    uint8_t strings = 0, streams = 0;
    if (!CryptMethod(encrypt, "StrF", &strings, proc) ||
        !CryptMethod(encrypt, "StmF", &streams, proc))
        return false;
    // AES-256 filters need the V 5 handler.
    if (strings == PDF_CRYPT_AESV3 || streams == PDF_CRYPT_AESV3) return false;
    proc->res.modern.string_crypt = strings;
    proc->res.modern.stream_crypt = streams;
    return true;
}

PdfStatus MakeFileKeyAes256(PDFObj* encrypt, PdfProc* proc) {
    PDFObj r;
    int32_t revision = 0;
    if (Lookup(encrypt, "R", &r, proc) && r.type == PDF_INTEGER) revision = r.value.integer;
    FreePDFObj(&r, proc);
    if (revision != 5 && revision != 6) return PDF_ERR_NO_KEY;
    uint8_t strings = 0, streams = 0;
    if (!CryptMethod(encrypt, "StrF", &strings, proc) ||
        !CryptMethod(encrypt, "StmF", &streams, proc))
        return PDF_ERR_NO_KEY;
    if ((strings != PDF_CRYPT_AESV3 && strings != PDF_CRYPT_IDENTITY) ||
        (streams != PDF_CRYPT_AESV3 && streams != PDF_CRYPT_IDENTITY))
        return PDF_ERR_NO_KEY;

    // U: 32 bytes of hash, 8 of validation salt, 8 of key salt; UE the file
    // key encrypted with the key the key salt gives.
    uint8_t u[48], ue[32];
    if (!StringEntry(encrypt, "U", 48, u, proc) || !StringEntry(encrypt, "UE", 32, ue, proc))
        return PDF_ERR_NO_KEY;
    uint8_t hash[32];
    PasswordHash(revision, u + 32, hash);
    if (memcmp(hash, u, 32) != 0) return PDF_ERR_NO_KEY;
    PasswordHash(revision, u + 40, hash);
    static const uint8_t kZeroIv[16] = {0};
    uint8_t key[32];
    if (UTAESCBC(0, hash, 32, kZeroIv, ue, key, 32) != 0) return PDF_ERR_NO_KEY;

    PDFObj flag;
    const bool plain = Lookup(encrypt, "EncryptMetadata", &flag, proc) &&
                       flag.type == PDF_BOOLEAN && flag.value.boolean == 0;
    FreePDFObj(&flag, proc);
    memcpy(proc->res.modern.aes256_key, key, 32);
    proc->res.modern.string_crypt = strings;
    proc->res.modern.stream_crypt = streams;
    proc->res.metadata_plain = plain ? 1 : 0;
    proc->res.key_length = 16;
    proc->res.encrypted = 1;
    return PDF_OK;
}

uint32_t PdfAesObjKey(uint32_t number, uint32_t generation, uint8_t key[32], PdfProc* proc) {
    if (proc->res.modern.stream_crypt == PDF_CRYPT_AESV3 ||
        proc->res.modern.string_crypt == PDF_CRYPT_AESV3) {
        memcpy(key, proc->res.modern.aes256_key, 32);
        return 32;
    }
    // The RC4 object key's input followed by "sAlT".
    uint32_t n = proc->res.key_length;
    if (n > 16) n = 16;
    uint8_t input[16 + 9];
    memcpy(input, proc->res.file_key, n);
    input[n] = static_cast<uint8_t>(number);
    input[n + 1] = static_cast<uint8_t>(number >> 8);
    input[n + 2] = static_cast<uint8_t>(number >> 16);
    input[n + 3] = static_cast<uint8_t>(generation);
    input[n + 4] = static_cast<uint8_t>(generation >> 8);
    memcpy(input + n + 5, "sAlT", 4);
    UTMD5(input, n + 9, key);
    return 16;
}

uint8_t PdfStreamCryptCode(PdfProc* proc) {
    switch (proc->res.modern.stream_crypt) {
        case PDF_CRYPT_IDENTITY:
            return 0;
        case PDF_CRYPT_AESV2:
        case PDF_CRYPT_AESV3:
            return VW_FILTER_AES;
        default:
            return VW_FILTER_RC4;
    }
}

PdfStatus PdfDecryptStringAes(PDFObj* obj, PdfProc* proc) {
    const uint8_t method = proc->res.modern.string_crypt;
    if (method == PDF_CRYPT_IDENTITY) return PDF_OK;
    uint8_t* bytes = obj->block ? static_cast<uint8_t*>(obj->block) : obj->inline_storage;
    uint32_t length = PDFObjLength(obj);
    // The IV, then whole blocks; a partial block at the end is dropped.
    uint32_t data = length >= 16 ? (length - 16) / 16 * 16 : 0;
    if (data > 0) {
        uint8_t key[32];
        uint32_t key_length = PdfAesObjKey(obj->obj_number, obj->obj_generation, key, proc);
        if (UTAESCBC(0, key, key_length, bytes, bytes + 16, bytes + 16, data) != 0) data = 0;
        memmove(bytes, bytes + 16, data);
        // Padding removed when it is well formed, kept otherwise.
        uint8_t pad = data ? bytes[data - 1] : 0;
        bool padded = pad >= 1 && pad <= 16;
        for (uint32_t i = data - (padded ? pad : 0); padded && i < data; ++i)
            padded = bytes[i] == pad;
        if (padded) data -= pad;
    }
    SetPDFObjLength(obj, data);
    return PDF_OK;
}
