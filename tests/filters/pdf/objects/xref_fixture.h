// Helpers for the cross-reference, security, page-tree and stream tests: a
// document opened through the entry points over host memory files, direct
// object lookups, and an RC4 encryptor for making encrypted fixtures.
#ifndef TESTS_FILTERS_PDF_OBJECTS_XREF_FIXTURE_H
#define TESTS_FILTERS_PDF_OBJECTS_XREF_FIXTURE_H

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"

namespace xref_test {

using kord::test::PdfWriter;

struct AttributeCall {
    uint32_t item;
    std::vector<uint32_t> words;
};

inline int32_t RecordAttribute(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser);

// Passwords of the open record's extension area; null when not given.
struct OpenPasswords {
    const char* user = nullptr;
    const char* owner = nullptr;
};

// A document opened with VwStreamOpen over an in-memory host file. Closing
// checks that every block of the document's heap was released.
struct OpenDoc {
    VwIo* file = nullptr;
    PdfProc* proc = nullptr;
    VwOpenRecordExt record{};
    int32_t status = 0;
    std::vector<AttributeCall> attributes;

    explicit OpenDoc(const std::string& bytes, uint32_t options = 0, OpenPasswords passwords = {}) {
        file = KordOpenMemory(bytes.data(), bytes.size());
        proc = VwAllocProc();
        uint32_t slot = 0;
        VwLocalUp(1, &slot, proc);
        VwSetSoRtn(SO_SET_GRAPHIC_ATTRIBUTE,
                   reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(&RecordAttribute)),
                   proc);
        VwSetUser(reinterpret_cast<VwUser>(this), 0, proc);
        record.base.word0 = options;
        record.size = sizeof record;
        auto set = [](const char* text, VwOpenPassword* p) {
            p->bytes = text;
            p->length = text ? static_cast<uint32_t>(strlen(text)) : 0;
        };
        set(passwords.user, &record.user);
        set(passwords.owner, &record.owner);
        status = VwStreamOpen(file, VW_TYPE_PDF, 0, &record, proc);
    }
    ~OpenDoc() {
        VwStreamClose(file, proc);
        EXPECT_EQ(proc->res.heap.blocks, 0u) << "blocks left after close";
        VwFreeProc(proc);
        KordClose(file);
    }
    OpenDoc(const OpenDoc&) = delete;
    OpenDoc& operator=(const OpenDoc&) = delete;

    // Object `number` resolved through the cross-reference table.
    PdfStatus Resolve(uint32_t number, PDFObj* out, uint32_t generation = 0) {
        PDFObj ref{};
        ref.type = PDF_REFERENCE;
        ref.value.ref.number = number;
        ref.value.ref.generation = generation;
        return GetObjByRef(&proc->res.xref, &ref, out, proc);
    }
    // The integer value of object `number`, or -1.
    int32_t IntObject(uint32_t number) {
        PDFObj obj{};
        int32_t v = Resolve(number, &obj) == 0 && obj.type == PDF_INTEGER ? obj.value.integer : -1;
        FreePDFObj(&obj, proc);
        return v;
    }
    // The bytes of a string found under key in object `number`.
    std::string StringEntry(uint32_t number, const char* key) {
        PDFObj dict{}, value{};
        std::string out = "<missing>";
        if (Resolve(number, &dict) == 0 && GetDictObj(&dict, key, &value, proc) == 0 &&
            value.type == PDF_STRING)
            out.assign(PDFObjText(&value), value.length);
        FreePDFObj(&value, proc);
        FreePDFObj(&dict, proc);
        return out;
    }
    const XrefEntry& Entry(uint32_t number) {
        LockList(&proc->res.xref);
        return static_cast<const XrefEntry*>(proc->res.xref.data)[number];
    }
};

// A file and the status opening it must return.
struct OpenCase {
    const char* what;
    std::string file;
    int32_t status;
};

// Opens every case's file and checks the status of the open.
inline void ExpectOpenStatuses(const std::vector<OpenCase>& cases) {
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDoc doc(c.file);
        EXPECT_EQ(doc.status, c.status);
    }
}

// Counts the bytes the document file delivers, by wrapping its read routine.
struct ReadCounter {
    VwIo* file;
    VwIoReadFn original;
    static inline uint64_t bytes = 0;
    static inline VwIoReadFn inner = nullptr;

    explicit ReadCounter(VwIo* f) : file(f), original(f->read) {
        inner = original;
        file->read = [](VwIo* io, void* buffer, uint32_t count, uint32_t* got) -> int32_t {
            int32_t status = inner(io, buffer, count, got);
            bytes += *got;
            return status;
        };
    }
    ~ReadCounter() { file->read = original; }
    uint64_t Take() {
        uint64_t b = bytes;
        bytes = 0;
        return b;
    }
};

inline int32_t RecordAttribute(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser) {
    auto* doc = reinterpret_cast<OpenDoc*>(u1);
    AttributeCall call{item, {}};
    const auto* words = static_cast<const uint32_t*>(data);
    for (uint32_t i = 0; i < size / 4; ++i) call.words.push_back(words[i]);
    doc->attributes.push_back(call);
    return 0;
}

// Everything an I/O object delivers.
inline std::string ReadAll(VwIo* io) {
    std::string out;
    char buf[4096];
    for (;;) {
        uint32_t got = 0;
        if (io->read(io, buf, sizeof buf, &got) != 0) break;
        out.append(buf, got);
        if (got < sizeof buf) break;
    }
    return out;
}

// The bytes zlib makes of data (a FlateDecode stream's content).
inline std::string Deflate(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Encrypts bytes with qpdf (args: "--encrypt ... --"); empty when qpdf is
// missing or fails.
inline std::string QpdfEncrypt(const std::string& bytes, const std::string& args) {
    kord::test::TempDir dir("kord_encrypt");
    const std::string out =
        kord::test::QpdfRewrite(dir.Write("in.pdf", bytes), dir / "out.pdf", args);
    std::string result;
    if (FILE* r = out.empty() ? nullptr : fopen(out.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, r)) > 0) result.append(buf, n);
        fclose(r);
    }
    return result;
}

// The standard security handler's RC4 key derivation for the empty user
// password, written independently of the filter for making fixtures.
struct Rc4Encryptor {
    int revision = 2;
    int key_bytes = 5;
    int32_t permissions = -4;
    std::string owner = std::string(32, 'O');  // O: any 32 bytes for these tests
    std::string id = "0123456789abcdef";
    uint8_t key[16]{};
    std::string user;              // U
    bool encrypt_metadata = true;  // false: four 0xFF bytes join the key (revision 4)

    static const uint8_t* Padding() {
        static const uint8_t pad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                        0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                        0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                        0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
        return pad;
    }

    Rc4Encryptor(int r, int n, bool metadata = true)
        : revision(r), key_bytes(n), encrypt_metadata(metadata) {
        Derive();
    }

    void Derive() {
        std::string buf(reinterpret_cast<const char*>(Padding()), 32);
        buf += owner;
        for (int i = 0; i < 4; ++i) buf += static_cast<char>((uint32_t)permissions >> (8 * i));
        buf += id;
        if (revision >= 4 && !encrypt_metadata) buf += std::string(4, '\xFF');
        UTMD5(buf.data(), buf.size(), key);
        if (revision >= 3)
            for (int i = 0; i < 50; ++i) UTMD5(key, key_bytes, key);
        uint8_t u[32];
        if (revision == 2) {
            UTRC4(key, key_bytes, Padding(), u, 32);
        } else {
            std::string h(reinterpret_cast<const char*>(Padding()), 32);
            h += id;
            uint8_t digest[16];
            UTMD5(h.data(), h.size(), digest);
            memcpy(u, digest, 16);
            for (int i = 0; i < 16; ++i) u[16 + i] = static_cast<uint8_t>(i * 7);
            for (int i = 0; i <= 19; ++i) {
                uint8_t k[16];
                for (int j = 0; j < key_bytes; ++j) k[j] = key[j] ^ i;
                UTRC4(k, key_bytes, u, u, 16);
            }
        }
        user.assign(reinterpret_cast<const char*>(u), 32);
    }

    std::string ObjKey(uint32_t number, uint32_t generation) const {
        uint8_t buf[21];
        memcpy(buf, key, key_bytes);
        buf[key_bytes] = number & 0xFF;
        buf[key_bytes + 1] = (number >> 8) & 0xFF;
        buf[key_bytes + 2] = (number >> 16) & 0xFF;
        buf[key_bytes + 3] = generation & 0xFF;
        buf[key_bytes + 4] = (generation >> 8) & 0xFF;
        uint8_t digest[16];
        UTMD5(buf, key_bytes + 5, digest);
        int n = key_bytes + 5 > 16 ? 16 : key_bytes + 5;
        return std::string(reinterpret_cast<const char*>(digest), n);
    }

    std::string Encrypt(const std::string& plain, uint32_t number, uint32_t generation = 0) const {
        std::string k = ObjKey(number, generation);
        std::string out(plain.size(), '\0');
        UTRC4(reinterpret_cast<const uint8_t*>(k.data()), k.size(), plain.data(), out.data(),
              plain.size());
        return out;
    }

    // The Encrypt dictionary's entries (without << >>); extra entries first.
    std::string Dict(const std::string& extra = "") const {
        std::string d = extra + " /Filter /Standard /R " + std::to_string(revision) + " /P " +
                        std::to_string(permissions) + " /O " + Hex(owner) + " /U " + Hex(user);
        if (key_bytes != 5 || revision > 2) d += " /Length " + std::to_string(key_bytes * 8);
        return d;
    }
    std::string IdArray() const { return "[" + Hex(id) + Hex(id) + "]"; }
};

// An encrypted one-page document: object 5 is the Info dictionary with an
// encrypted Title, object 4 the content stream, 9 the Encrypt dictionary,
// and 6 a Metadata stream (encrypted unless the encryptor leaves it plain).
inline std::string EncryptedDocument(const Rc4Encryptor& enc, const std::string& title,
                                     const std::string& content,
                                     const std::string& encrypt_extra = "",
                                     const std::string& dict_override = "",
                                     const std::string& metadata = "<x:xmpmeta/>") {
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>");
    w.Stream(6, "/Type /Metadata /Subtype /XML",
             enc.encrypt_metadata ? enc.Encrypt(metadata, 6) : metadata);
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    w.Stream(4, "", enc.Encrypt(content, 4));
    w.Object(5, "<< /Title " + Hex(enc.Encrypt(title, 5)) + " >>");
    w.Object(9, "<<" + (dict_override.empty() ? enc.Dict(encrypt_extra) : dict_override) + " >>");
    w.Trailer("/Root 1 0 R /Info 5 0 R /Encrypt 9 0 R /ID " + enc.IdArray());
    return w.Build();
}

}  // namespace xref_test

#endif
