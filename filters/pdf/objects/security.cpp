// The standard security handler: the RC4 file key (revisions 2 to 4) from the
// empty user password and the passwords of the open record, verified against
// U, and the per-object keys.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects_internal.h"
#include "filters/pdf/objects/passwords.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// A dictionary entry with references resolved, or an empty record.
bool Lookup(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    return GetDictObj(dict, key, out, proc) == 0;
}

bool NameIs(PDFObj* obj, const char* text) {
    return obj->type == PDF_NAME && strcmp(PDFObjText(obj), text) == 0;
}

// Holds the temporaries of MakeFileKey and frees them on every path.
struct Temps {
    PdfProc* proc;
    PDFObj objs[10];
    explicit Temps(PdfProc* p) : proc(p) { memset(objs, 0, sizeof objs); }
    ~Temps() {
        for (PDFObj& o : objs) FreePDFObj(&o, proc);
    }
};

// The V 4 crypt filter checks: StmF names a CF entry with CFM V2, StrF the same.
bool CryptFilterIsRc4(PDFObj* encrypt, Temps& t, PdfProc* proc) {
    PDFObj& cf = t.objs[6];
    PDFObj& stmf = t.objs[7];
    PDFObj& strf = t.objs[8];
    PDFObj& filter = t.objs[9];
    if (!Lookup(encrypt, "CF", &cf, proc) || cf.type != PDF_DICTIONARY) return false;
    if (!Lookup(encrypt, "StmF", &stmf, proc) || stmf.type != PDF_NAME) return false;
    if (!Lookup(&cf, PDFObjText(&stmf), &filter, proc) || filter.type != PDF_DICTIONARY)
        return false;
    PDFObj cfm;
    bool v2 = Lookup(&filter, "CFM", &cfm, proc) && NameIs(&cfm, "V2");
    FreePDFObj(&cfm, proc);
    if (!v2) return false;
    if (!Lookup(encrypt, "StrF", &strf, proc) || strf.type != PDF_NAME) return false;
    return strcmp(PDFObjText(&strf), PDFObjText(&stmf)) == 0;
}

// EncryptMetadata false: streams of Type Metadata are stored unencrypted.
bool MetadataLeftPlain(PDFObj* encrypt, PdfProc* proc) {
    PDFObj flag;
    const bool plain = Lookup(encrypt, "EncryptMetadata", &flag, proc) &&
                       flag.type == PDF_BOOLEAN && flag.value.boolean == 0;
    FreePDFObj(&flag, proc);
    return plain;
}

// What the RC4 revisions derive and check keys from, and a buffer of total
// bytes for the key's MD5 input.
struct Rc4Handler {
    int32_t revision;
    uint32_t n;        // key bytes
    const uint8_t* o;  // 32 bytes each
    const uint8_t* u;
    uint32_t p;
    const uint8_t* id;  // the first ID string
    uint32_t id_length;
    bool metadata_plain;
    uint8_t* buffer;
    uint32_t total;
};

// The first 32 bytes of a password, padded with the padding string.
void PadPassword(const uint8_t* bytes, size_t length, uint8_t out[32]) {
    if (length > 32) length = 32;
    if (length) memcpy(out, bytes, length);
    memcpy(out + length, PdfInit.password_padding, 32 - length);
}

// RC4 with the key whose first n bytes are key's, each XORed with i.
bool Rc4Xor(const uint8_t* key, uint32_t n, uint8_t i, uint8_t data[32]) {
    uint8_t round_key[16];
    for (uint32_t k = 0; k < n; ++k) round_key[k] = key[k] ^ i;
    const bool ok = UTRC4(round_key, n, data, data, 32) == 0;
    PdfWipe(round_key, sizeof round_key);
    return ok;
}

// The file key of a padded user password; true when U confirms it.
bool UserKey(const Rc4Handler& h, const uint8_t padded[32], uint8_t key[16]) {
    // Padded password, O, P low byte first, the first ID string, and four
    // 0xFF bytes when metadata is left unencrypted.
    uint8_t* buffer = h.buffer;
    memcpy(buffer, padded, 32);
    memcpy(buffer + 32, h.o, 32);
    for (int i = 0; i < 4; ++i) buffer[64 + i] = static_cast<uint8_t>(h.p >> (8 * i));
    if (h.id_length) memcpy(buffer + 68, h.id, h.id_length);
    if (h.metadata_plain) memset(buffer + 68 + h.id_length, 0xFF, 4);
    UTMD5(buffer, h.total, key);
    if (h.revision >= 3)
        for (int i = 0; i < 50; ++i) UTMD5(key, h.n, key);

    const uint8_t* padding = PdfInit.password_padding;
    bool match = false;
    uint8_t check[32];
    if (h.revision == 2) {
        if (UTRC4(key, h.n, padding, check, 32) == 0) match = memcmp(check, h.u, 32) == 0;
    } else {
        memcpy(check, h.u, 32);
        bool ok = true;
        for (int i = 19; i >= 0 && ok; --i) ok = Rc4Xor(key, h.n, static_cast<uint8_t>(i), check);
        // MD5 of the padding and the first ID string, reusing the buffer.
        memcpy(buffer, padding, 32);
        if (h.id_length) memcpy(buffer + 32, h.id, h.id_length);
        uint8_t digest[16];
        UTMD5(buffer, 32 + h.id_length, digest);
        match = ok && memcmp(check, digest, 16) == 0;
    }
    PdfWipe(check, sizeof check);
    return match;
}

// The padded user password that a padded owner password recovers from O:
// O decrypted with the key of the owner password's MD5 digest.
bool RecoverUserPassword(const Rc4Handler& h, const uint8_t owner[32], uint8_t user[32]) {
    uint8_t key[16];
    UTMD5(owner, 32, key);
    if (h.revision >= 3)
        for (int i = 0; i < 50; ++i) UTMD5(key, 16, key);
    memcpy(user, h.o, 32);
    bool ok = true;
    if (h.revision == 2) {
        ok = UTRC4(key, h.n, user, user, 32) == 0;
    } else {
        for (int i = 19; i >= 0 && ok; --i) ok = Rc4Xor(key, h.n, static_cast<uint8_t>(i), user);
    }
    PdfWipe(key, sizeof key);
    return ok;
}

}  // namespace

PdfStatus MakeFileKey(PDFObj* encrypt, PDFObj* id, const char* password, PdfProc* proc) {
    Temps t(proc);
    PDFObj& enc = t.objs[0];
    PDFObj& v = t.objs[1];
    PDFObj& p = t.objs[2];
    PDFObj& o = t.objs[3];
    PDFObj& u = t.objs[4];
    PDFObj& ids = t.objs[5];

    // The Encrypt entry and the ID array may be given as references.
    PdfStatus st = encrypt->type == PDF_REFERENCE
                       ? GetObjByRef(&proc->res.xref, encrypt, &enc, proc)
                       : CopyPDFObj(&enc, encrypt, proc);
    if (st != 0 || enc.type != PDF_DICTIONARY) return PDF_ERR_NO_KEY;
    st = id->type == PDF_REFERENCE ? GetObjByRef(&proc->res.xref, id, &ids, proc)
                                   : CopyPDFObj(&ids, id, proc);
    if (st != 0) return PDF_ERR_NO_KEY;

    PDFObj filter;
    bool standard = Lookup(&enc, "Filter", &filter, proc) && NameIs(&filter, "Standard");
    FreePDFObj(&filter, proc);
    if (!standard) return PDF_ERR_NO_KEY;

    if (Lookup(&enc, "V", &v, proc)) {
        if (v.type != PDF_INTEGER || v.value.integer == 0 || v.value.integer == 3)
            return PDF_ERR_NO_KEY;
        // AES, Identity and mixed crypt filters with the modern structure.
        const bool modern = PdfModernEnabled(proc);
        if (modern && v.value.integer == 5) return MakeFileKeyAes256(&enc, proc);
        if (v.value.integer == 4 && !CryptFilterIsRc4(&enc, t, proc) &&
            !(modern && PdfAcceptCryptFilters(&enc, proc)))
            return PDF_ERR_NO_KEY;
    }
    if (!Lookup(&enc, "P", &p, proc) || p.type != PDF_INTEGER) return PDF_ERR_NO_KEY;

    uint32_t n = 5;
    PDFObj length;
    if (Lookup(&enc, "Length", &length, proc)) {
        int32_t bits = length.type == PDF_INTEGER ? length.value.integer : -1;
        FreePDFObj(&length, proc);
        if (bits < 40 || bits > 128 || bits % 8 != 0) return PDF_ERR_NO_KEY;
        n = static_cast<uint32_t>(bits) / 8;
    }
    proc->res.key_length = static_cast<uint8_t>(n);

    PDFObj r;
    int32_t revision = 0;
    if (Lookup(&enc, "R", &r, proc) && r.type == PDF_INTEGER) revision = r.value.integer;
    FreePDFObj(&r, proc);
    if (revision < 2 || revision > 4) return PDF_ERR_NO_KEY;

    if (!Lookup(&enc, "O", &o, proc) || o.type != PDF_STRING || PDFObjLength(&o) != 32)
        return PDF_ERR_NO_KEY;
    if (!Lookup(&enc, "U", &u, proc) || u.type != PDF_STRING || PDFObjLength(&u) != 32)
        return PDF_ERR_NO_KEY;
    if (ids.type != PDF_ARRAY) return PDF_ERR_NO_KEY;
    PDFObjList* id_list = PDFObjArray(&ids);
    if (!id_list || id_list->count == 0 || !LockList(id_list)) return PDF_ERR_NO_KEY;
    PDFObj* first_id = static_cast<PDFObj*>(id_list->data);
    if (first_id->type != PDF_STRING) return PDF_ERR_NO_KEY;
    const uint32_t id_length = PDFObjLength(first_id);
    const uint8_t* id_bytes = reinterpret_cast<const uint8_t*>(PDFObjText(first_id));

    Rc4Handler h;
    h.revision = revision;
    h.n = n;
    h.o = reinterpret_cast<const uint8_t*>(PDFObjText(&o));
    h.u = reinterpret_cast<const uint8_t*>(PDFObjText(&u));
    h.p = static_cast<uint32_t>(p.value.integer);
    h.id = id_bytes;
    h.id_length = id_length;
    // From revision 4 on, metadata left unencrypted is part of the key.
    h.metadata_plain = revision >= 4 && MetadataLeftPlain(&enc, proc);
    h.total = 32 + 32 + 4 + id_length + (h.metadata_plain ? 4 : 0);
    h.buffer = static_cast<uint8_t*>(PdfAlloc(proc, h.total));
    if (!h.buffer) {
        UnLockList(id_list);
        return PDF_ERR_MEMORY;
    }

    // The empty user password (or the one given), then the passwords of the
    // open record: each user one as it is, each owner one through the user
    // password it recovers from O.
    uint8_t key[16];
    uint8_t padded[32];
    const size_t given = password ? strlen(password) : 0;
    PadPassword(reinterpret_cast<const uint8_t*>(password), given, padded);
    bool match = UserKey(h, padded, key);
    PdfPasswordForms forms;
    PdfGetPasswordForms(&proc->res.user_password, false, &forms);
    for (uint32_t i = 0; !match && i < forms.count; ++i) {
        PadPassword(forms.bytes[i], forms.length[i], padded);
        match = UserKey(h, padded, key);
    }
    PdfGetPasswordForms(&proc->res.owner_password, false, &forms);
    for (uint32_t i = 0; !match && i < forms.count; ++i) {
        uint8_t owner[32];
        PadPassword(forms.bytes[i], forms.length[i], owner);
        match = RecoverUserPassword(h, owner, padded) && UserKey(h, padded, key);
        PdfWipe(owner, sizeof owner);
    }
    PdfWipe(padded, sizeof padded);
    PdfWipe(h.buffer, h.total);
    PdfFree(proc, h.buffer);
    UnLockList(id_list);
    if (!match) return PdfPasswordFailure(proc);
    memcpy(proc->res.file_key, key, sizeof key);
    PdfWipe(key, sizeof key);
    proc->res.encrypted = 1;
    proc->res.metadata_plain = h.metadata_plain ? 1 : 0;
    return 0;
}

PdfStatus MakeObjKey(uint32_t number, uint32_t generation, uint8_t key[21], PdfProc* proc) {
    uint32_t n = proc->res.key_length;
    if (n > 16) n = 16;
    memcpy(key, proc->res.file_key, n);
    key[n] = static_cast<uint8_t>(number);
    key[n + 1] = static_cast<uint8_t>(number >> 8);
    key[n + 2] = static_cast<uint8_t>(number >> 16);
    key[n + 3] = static_cast<uint8_t>(generation);
    key[n + 4] = static_cast<uint8_t>(generation >> 8);
    UTMD5(key, n + 5, key);
    return 0;
}

uint32_t PdfObjKeyLength(const PdfProc* proc) {
    const uint32_t n = proc->res.key_length + 5u;
    return n > 16 ? 16 : n;
}
