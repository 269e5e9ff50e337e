// The standard security handler beyond RC4: crypt filters with AESV2 or
// Identity (V 4), AES-256 (V 5, R 5 and 6) with the empty user password and
// the passwords of the open record, and the decryption of AES strings. SHA-2 and AES are the host's
// services.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/passwords.h"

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

// The revision 6 hash of a password (at most 127 bytes) with an 8-byte salt
// and the 48 bytes of U for owner passwords (null for user ones): SHA-256,
// then rounds of AES-128 over 64 copies of password, K and U, each followed
// by SHA-256, -384 or -512 chosen by the encrypted bytes.
void Hash2B(const uint8_t* password, uint32_t password_length, const uint8_t salt[8],
            const uint8_t* udata, uint8_t out[32]) {
    const uint32_t udata_length = udata ? 48 : 0;
    uint8_t k[64];
    uint8_t k1[64 * (kPdfAesPasswordBytes + 64 + 48)];
    memcpy(k1, password, password_length);
    memcpy(k1 + password_length, salt, 8);
    if (udata) memcpy(k1 + password_length + 8, udata, 48);
    UTSHA256(k1, password_length + 8 + udata_length, k);
    uint32_t k_length = 32;
    for (uint32_t round = 0;; ++round) {
        const uint32_t part = password_length + k_length + udata_length;
        for (uint32_t i = 0; i < 64; ++i) {
            uint8_t* at = k1 + i * part;
            memcpy(at, password, password_length);
            memcpy(at + password_length, k, k_length);
            if (udata) memcpy(at + password_length + k_length, udata, 48);
        }
        const uint32_t length = 64 * part;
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
    PdfWipe(k, sizeof k);
    PdfWipe(k1, sizeof k1);
}

// The digest of a password with one of the salts (and U for owner
// passwords): SHA-256 for revision 5, the hash above for 6.
void PasswordHash(int32_t revision, const uint8_t* password, uint32_t password_length,
                  const uint8_t salt[8], const uint8_t* udata, uint8_t out[32]) {
    if (revision != 5) return Hash2B(password, password_length, salt, udata, out);
    uint8_t input[kPdfAesPasswordBytes + 8 + 48];
    memcpy(input, password, password_length);
    memcpy(input + password_length, salt, 8);
    if (udata) memcpy(input + password_length + 8, udata, 48);
    UTSHA256(input, password_length + 8 + (udata ? 48 : 0), out);
    PdfWipe(input, sizeof input);
}

// What a password is checked against and its file key unwrapped with: U and
// UE for user passwords, O and OE (with U) for owner ones.
struct AesEntries {
    int32_t revision;
    uint8_t u[48], ue[32];
    uint8_t o[48], oe[32];
    bool has_owner;  // O and OE are usable
};

// The file key a password gives as a user password (udata null: hash, salts
// and wrapped key from U and UE) or as an owner password (from O and OE, U
// joining each hash). False when the hash does not match.
bool UnwrapFileKey(const AesEntries& e, const uint8_t* password, uint32_t length, bool owner,
                   uint8_t key[32]) {
    const uint8_t* entry = owner ? e.o : e.u;
    const uint8_t* wrapped = owner ? e.oe : e.ue;
    const uint8_t* udata = owner ? e.u : nullptr;
    uint8_t hash[32];
    PasswordHash(e.revision, password, length, entry + 32, udata, hash);
    bool ok = memcmp(hash, entry, 32) == 0;
    if (ok) {
        PasswordHash(e.revision, password, length, entry + 40, udata, hash);
        static const uint8_t kZeroIv[16] = {0};
        ok = UTAESCBC(0, hash, 32, kZeroIv, wrapped, key, 32) == 0;
    }
    PdfWipe(hash, sizeof hash);
    return ok;
}

// Tries every form of a password of the open record.
bool TryPassword(const AesEntries& e, const VwOpenPassword* password, bool owner, uint8_t key[32]) {
    if (owner && !e.has_owner) return false;
    PdfPasswordForms forms;
    PdfGetPasswordForms(password, true, &forms);
    for (uint32_t i = 0; i < forms.count; ++i)
        if (UnwrapFileKey(e, forms.bytes[i], forms.length[i], owner, key)) return true;
    return false;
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

    // U and O: 32 bytes of hash, 8 of validation salt, 8 of key salt; UE and
    // OE the file key encrypted with the key the key salt gives.
    AesEntries e;
    e.revision = revision;
    if (!StringEntry(encrypt, "U", 48, e.u, proc) || !StringEntry(encrypt, "UE", 32, e.ue, proc))
        return PDF_ERR_NO_KEY;
    e.has_owner =
        StringEntry(encrypt, "O", 48, e.o, proc) && StringEntry(encrypt, "OE", 32, e.oe, proc);
    static const uint8_t kEmpty[1] = {0};
    uint8_t key[32];
    const bool match = UnwrapFileKey(e, kEmpty, 0, false, key) ||
                       TryPassword(e, &proc->res.user_password, false, key) ||
                       TryPassword(e, &proc->res.owner_password, true, key);
    if (!match) return PdfPasswordFailure(proc);

    PDFObj flag;
    const bool plain = Lookup(encrypt, "EncryptMetadata", &flag, proc) &&
                       flag.type == PDF_BOOLEAN && flag.value.boolean == 0;
    FreePDFObj(&flag, proc);
    memcpy(proc->res.modern.aes256_key, key, 32);
    PdfWipe(key, sizeof key);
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
