// The standard security handler: file keys for revisions 2 to 4, their
// verification against U, the refusals, and strings and streams decrypted
// with the per-object key.
#include <functional>

#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/objects/xref_fixture.h"

namespace {

using xref_test::EncryptedDocument;
using xref_test::OpenDoc;
using xref_test::PdfWriter;
using xref_test::Rc4Encryptor;

const std::string kContent = "BT /F1 12 Tf (secret page) Tj ET";

TEST(MakeFileKey, AcceptedRevisionsDecryptStringsAndStreams) {
    struct Case {
        const char* what;
        int revision;
        int key_bytes;
        std::string extra;  // more Encrypt entries
    };
    const std::string cf = "/CF << /StdCF << /CFM /V2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF";
    for (const Case& c :
         {Case{"R2 without V or Length", 2, 5, ""}, Case{"R2 V1", 2, 5, "/V 1"},
          Case{"R3 40-bit", 3, 5, "/V 2"}, Case{"R3 128-bit", 3, 16, "/V 2"},
          Case{"R3 56-bit", 3, 7, "/V 2"}, Case{"R4 V4 crypt filter", 4, 16, "/V 4 " + cf}}) {
        SCOPED_TRACE(c.what);
        Rc4Encryptor enc(c.revision, c.key_bytes);
        OpenDoc doc(EncryptedDocument(enc, "Quarterly (report)", kContent, c.extra));
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(doc.proc->res.encrypted, 1);
        EXPECT_EQ(doc.proc->res.key_length, c.key_bytes);
        EXPECT_EQ(0, memcmp(doc.proc->res.file_key, enc.key, c.key_bytes));
        EXPECT_EQ(doc.StringEntry(5, "Title"), "Quarterly (report)");

        // The page's content stream comes through the decryption layer.
        ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
        EXPECT_EQ(doc.proc->res.content.layer_count, 2);
        EXPECT_EQ(doc.proc->res.content_props.codes[0], VW_FILTER_RC4);
        EXPECT_EQ(xref_test::ReadAll(doc.proc->res.content.top), kContent);
    }
}

// Resolves a stream object and reads it through its stream stack.
std::string ReadStreamObject(OpenDoc& doc, uint32_t number, StreamProps* props) {
    PDFObj obj{};
    StreamRecord rec{};
    std::string data = "<unreadable>";
    if (doc.Resolve(number, &obj) == 0 && GetStreamProp(&obj, props, doc.proc) == 0 &&
        OpenStream(props, &rec, doc.file, doc.proc) == 0)
        data = xref_test::ReadAll(rec.top);
    CloseStream(&rec, doc.proc);
    FreePDFObj(&obj, doc.proc);
    return data;
}

TEST(MakeFileKey, EncryptMetadataFalseJoinsTheKeyAndLeavesMetadataPlain) {
    struct Case {
        const char* what;
        int revision;
        bool metadata_encrypted;  // how the fixture is made
        std::string extra;
    };
    const std::string v4 =
        "/V 4 /CF << /StdCF << /CFM /V2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF";
    for (const Case& c : {
             Case{"V4 EncryptMetadata false", 4, false, v4 + " /EncryptMetadata false"},
             Case{"V4 EncryptMetadata true", 4, true, v4 + " /EncryptMetadata true"},
             // Before revision 4 the entry has no say in the key.
             Case{"R3 EncryptMetadata false", 3, true, "/V 2 /EncryptMetadata false"},
         }) {
        SCOPED_TRACE(c.what);
        Rc4Encryptor enc(c.revision, 16, c.metadata_encrypted);
        OpenDoc doc(EncryptedDocument(enc, "Title", kContent, c.extra));
        ASSERT_EQ(doc.status, 0);
        EXPECT_EQ(0, memcmp(doc.proc->res.file_key, enc.key, 16));
        EXPECT_EQ(doc.StringEntry(5, "Title"), "Title");
        ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
        EXPECT_EQ(xref_test::ReadAll(doc.proc->res.content.top), kContent);

        StreamProps props{};
        EXPECT_EQ(ReadStreamObject(doc, 6, &props), "<x:xmpmeta/>");
        EXPECT_EQ(props.filter_count, c.metadata_encrypted ? 1 : 0);
    }
}

TEST(MakeFileKey, RefusedDictionariesGiveMinusFour) {
    struct Case {
        const char* what;
        std::function<void(Rc4Encryptor&)> tweak;
        std::string extra;
        std::string replace_from, replace_to;  // applied to the Encrypt dictionary text
    };
    const std::string cf_v2 = "/CF << /StdCF << /CFM /V2 >> /Other << /CFM /V2 >> >>";
    std::vector<Case> cases = {
        {"Length 44", [](Rc4Encryptor&) {}, "", "/Length 40", "/Length 44"},
        {"Length 136", [](Rc4Encryptor&) {}, "", "/Length 40", "/Length 136"},
        {"Length 32", [](Rc4Encryptor&) {}, "", "/Length 40", "/Length 32"},
        {"another handler", [](Rc4Encryptor&) {}, "", "/Standard", "/Custom"},
        {"V 0", [](Rc4Encryptor&) {}, "/V 0", "", ""},
        {"V 3", [](Rc4Encryptor&) {}, "/V 3", "", ""},
        {"V not an integer", [](Rc4Encryptor&) {}, "/V /Two", "", ""},
        {"V 4 without CF", [](Rc4Encryptor&) {}, "/V 4 /StmF /StdCF /StrF /StdCF", "", ""},
        {"V 4 StrF differs", [](Rc4Encryptor&) {}, "/V 4 " + cf_v2 + " /StmF /StdCF /StrF /Other",
         "", ""},
        {"V 4 AES", [](Rc4Encryptor&) {},
         "/V 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF", "", ""},
        {"V 4 StmF names nothing", [](Rc4Encryptor&) {},
         "/V 4 " + cf_v2 + " /StmF /None /StrF /None", "", ""},
        {"R 5", [](Rc4Encryptor&) {}, "", "/R 3", "/R 5"},
        {"R 1", [](Rc4Encryptor&) {}, "", "/R 3", "/R 1"},
        {"P missing", [](Rc4Encryptor&) {}, "", "/P -4", ""},
        {"O of 31 bytes", [](Rc4Encryptor& e) { e.owner.resize(31); }, "", "", ""},
        {"user password not empty", [](Rc4Encryptor& e) { e.user[3] ^= 1; }, "", "", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rc4Encryptor enc(3, 5);
        c.tweak(enc);
        std::string dict = enc.Dict(c.extra);
        if (!c.replace_from.empty()) {
            size_t at = dict.find(c.replace_from);
            ASSERT_NE(at, std::string::npos);
            dict.replace(at, c.replace_from.size(), c.replace_to);
        }
        std::string file = EncryptedDocument(enc, "t", kContent, c.extra, dict);
        OpenDoc doc(file);
        EXPECT_EQ(doc.status, -4);
        EXPECT_EQ(doc.proc->res.encrypted, 0);
    }
}

TEST(MakeFileKey, EncryptedDocumentWithoutIdIsReadUndecrypted) {
    Rc4Encryptor enc(2, 5);
    PdfWriter w = PdfWriter::SimpleDocument(1, kContent);
    w.Object(5, "<< /Title (plain) >>");
    w.Object(9, "<<" + enc.Dict() + " >>");
    w.Trailer("/Root 1 0 R /Info 5 0 R /Encrypt 9 0 R");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    EXPECT_EQ(doc.proc->res.encrypted, 0);
    EXPECT_EQ(doc.StringEntry(5, "Title"), "plain");
}

TEST(MakeFileKey, IdWhoseFirstElementIsNotAStringIsRefused) {
    Rc4Encryptor enc(2, 5);
    PdfWriter w = PdfWriter::SimpleDocument(1, kContent);
    w.Object(9, "<<" + enc.Dict() + " >>");
    for (const char* id : {"[1 2]", "[]", "(notarray)"}) {
        SCOPED_TRACE(id);
        w.Trailer(std::string("/Root 1 0 R /Encrypt 9 0 R /ID ") + id);
        OpenDoc doc(w.Build());
        EXPECT_EQ(doc.status, -4);
    }
}

TEST(MakeObjKey, KeyIsMd5OfFileKeyNumberAndGeneration) {
    for (int n : {5, 16}) {
        SCOPED_TRACE(n);
        Rc4Encryptor enc(3, n);
        PdfProc* proc = VwAllocProc();
        memcpy(proc->res.file_key, enc.key, 16);
        proc->res.key_length = static_cast<uint8_t>(n);
        uint8_t key[21];
        memset(key, 0xAA, sizeof key);
        EXPECT_EQ(MakeObjKey(12, 0, key, proc), 0);
        std::string expected = enc.ObjKey(12, 0);
        EXPECT_EQ(expected.size(), n == 5 ? 10u : 16u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key), expected.size()), expected);
        // Only the low three bytes of the number and two of the generation count.
        uint8_t other[21];
        MakeObjKey(12 + (1u << 24), 0x10000, other, proc);
        EXPECT_EQ(0, memcmp(key, other, 16));
        VwFreeProc(proc);
    }
}

}  // namespace
