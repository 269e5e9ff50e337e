// The standard security handler: RC4 file key from the empty user password
// (revisions 2 to 4), verified against U, and the per-object keys.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects_internal.h"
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

    // From revision 4 on, metadata left unencrypted is part of the key.
    const bool metadata_plain = revision >= 4 && MetadataLeftPlain(&enc, proc);

    // Padded password, O, P low byte first, the first ID string, and four
    // 0xFF bytes when metadata is left unencrypted.
    const uint8_t* padding = PdfInit.password_padding;
    const uint32_t total = 32 + 32 + 4 + id_length + (metadata_plain ? 4 : 0);
    uint8_t* buffer = static_cast<uint8_t*>(PdfAlloc(proc, total));
    if (!buffer) return PDF_ERR_MEMORY;
    size_t pw = password ? strlen(password) : 0;
    if (pw > 32) pw = 32;
    if (pw) memcpy(buffer, password, pw);
    memcpy(buffer + pw, padding, 32 - pw);
    memcpy(buffer + 32, PDFObjText(&o), 32);
    const uint32_t pv = static_cast<uint32_t>(p.value.integer);
    for (int i = 0; i < 4; ++i) buffer[64 + i] = static_cast<uint8_t>(pv >> (8 * i));
    if (id_length) memcpy(buffer + 68, id_bytes, id_length);
    if (metadata_plain) memset(buffer + 68 + id_length, 0xFF, 4);

    uint8_t key[16];
    UTMD5(buffer, total, key);
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) UTMD5(key, n, key);

    bool match = false;
    uint8_t check[32];
    if (revision == 2) {
        if (UTRC4(key, n, padding, check, 32) == 0) match = memcmp(check, PDFObjText(&u), 32) == 0;
    } else {
        memcpy(check, PDFObjText(&u), 32);
        bool ok = true;
        for (int i = 19; i >= 0 && ok; --i) {
            uint8_t round_key[16];
            for (uint32_t k = 0; k < n; ++k) round_key[k] = key[k] ^ static_cast<uint8_t>(i);
            ok = UTRC4(round_key, n, check, check, 32) == 0;
        }
        // MD5 of the padding and the first ID string, reusing the buffer.
        memcpy(buffer, padding, 32);
        if (id_length) memcpy(buffer + 32, id_bytes, id_length);
        uint8_t digest[16];
        UTMD5(buffer, 32 + id_length, digest);
        match = ok && memcmp(check, digest, 16) == 0;
    }
    PdfFree(proc, buffer);
    UnLockList(id_list);
    if (!match) return PDF_ERR_NO_KEY;
    memcpy(proc->res.file_key, key, sizeof key);
    proc->res.encrypted = 1;
    proc->res.metadata_plain = metadata_plain ? 1 : 0;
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
