// The standard security handler: file keys for revisions 2 to 4, their
// verification against U, the refusals, strings and streams decrypted with
// the per-object key, and the user and owner passwords of the open record.
#include <functional>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "tests/filters/pdf/objects/xref_fixture.h"
#include "tests/support/commands.h"

namespace {

using xref_test::EncryptedDocument;
using xref_test::OpenDoc;
using xref_test::OpenPasswords;
using xref_test::PdfWriter;
using xref_test::Rc4Encryptor;

const std::string kContent = "BT /F1 12 Tf (secret page) Tj ET";

// The fixture's encryptor works out its own key, so each round checks the result three ways: the
// key bytes, a string decrypted under object 5's key, and the page content read through the stream
// layers.
TEST(MakeFileKey, AcceptedRevisionsDecryptStringsAndStreams) {
    struct Case {
        const char* what;
        int revision;
        int key_bytes;
        std::string extra;  // more Encrypt entries
    };
    // StmF and StrF both name StdCF here. A dictionary in which the two differ is refused, as the
    // "V 4 StrF differs" case further down shows.
    const std::string cf = "/CF << /StdCF << /CFM /V2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF";
    // key_bytes is the key length in bits divided by 8: 40 bits give 5, 56 give 7 and 128 give 16.
    // The first case has no extra entries at all, and revision 2 must still come out with a 5-byte
    // key.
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
        // Only key_bytes bytes are compared, because a 40-bit key fills just the first 5 bytes of
        // the buffer.
        EXPECT_EQ(0, memcmp(doc.proc->res.file_key, enc.key, c.key_bytes));
        EXPECT_EQ(doc.StringEntry(5, "Title"), "Quarterly (report)");

        // The page's content stream comes through the decryption layer.
        ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
        // The two layers are the window onto the stream's bytes in the file and the RC4 layer
        // above it. The content has no filter of its own, so codes[0] is the decryption.
        EXPECT_EQ(doc.proc->res.content.layer_count, 2);
        EXPECT_EQ(doc.proc->res.content_props.codes[0], VW_FILTER_RC4);
        EXPECT_EQ(xref_test::ReadAll(doc.proc->res.content.top), kContent);
    }
}

// Resolves a stream object and reads it through its stream stack.
std::string ReadStreamObject(OpenDoc& doc, uint32_t number, StreamProps* props) {
    // The object and the record start zeroed because the && chain below can stop at any step,
    // while CloseStream and FreePDFObj run on every path.
    PDFObj obj{};
    StreamRecord rec{};
    // This text stays if a step fails, so a failure can be told from a stream that decodes to
    // nothing.
    std::string data = "<unreadable>";
    // The order is fixed: GetStreamProp needs the resolved object, and OpenStream needs the
    // properties it fills in. The caller gets props back too, and reads filter_count from it.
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
    // The third case pairs an encrypted fixture with a dictionary that says false. At revision 3
    // the key must still match and the metadata must still go through decryption.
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
        // The text alone does not say which way it was read, so the filter count does: 1 is the
        // RC4 entry, 0 means the stream was read without any decryption layer.
        EXPECT_EQ(props.filter_count, c.metadata_encrypted ? 1 : 0);
    }
}

// Each case starts from a revision 3 encryptor with a 5-byte key and spoils one thing, through one
// of three routes: the tweak changes the encryptor before its dictionary is written, extra adds
// entries, or the replacement edits the finished text.
TEST(MakeFileKey, RefusedDictionariesGiveMinusFour) {
    struct Case {
        const char* what;
        std::function<void(Rc4Encryptor&)> tweak;
        std::string extra;
        // An empty replace_from means no edit. Otherwise the first match alone is replaced, and an
        // empty replace_to deletes the entry.
        std::string replace_from, replace_to;  // applied to the Encrypt dictionary text
    };
    // Both filters use V2, so the StrF case can only fail because the two names differ, not
    // because of an unsupported method. /None is in neither place and so names no filter.
    const std::string cf_v2 = "/CF << /StdCF << /CFM /V2 >> /Other << /CFM /V2 >> >>";
    // The three lengths break different limits: 44 is not a multiple of 8, 136 is above 128, and
    // 32 is below 40. In the last two cases O is one byte short of 32, and one flipped bit in U
    // makes the check of the empty user password fail.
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
        // A fresh encryptor is made for each case because the tweak changes it. Revision 3 with 5
        // bytes is also what puts "/R 3" and "/Length 40" in the text for the replacements to
        // find.
        Rc4Encryptor enc(3, 5);
        c.tweak(enc);
        std::string dict = enc.Dict(c.extra);
        if (!c.replace_from.empty()) {
            size_t at = dict.find(c.replace_from);
            // Without this check a change in the fixture's wording would leave the dictionary
            // unedited, and the case would no longer test what its name says.
            ASSERT_NE(at, std::string::npos);
            dict.replace(at, c.replace_from.size(), c.replace_to);
        }
        std::string file = EncryptedDocument(enc, "t", kContent, c.extra, dict);
        OpenDoc doc(file);
        EXPECT_EQ(doc.status, -4);
        // A refused open must not leave the document marked as encrypted.
        EXPECT_EQ(doc.proc->res.encrypted, 0);
    }
}

TEST(MakeFileKey, EncryptedDocumentWithoutIdIsReadUndecrypted) {
    // The encryptor only supplies the Encrypt dictionary. The title and the content are written in
    // plain text, so a decryption attempt would garble "plain" below.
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
    // An ID that is present but unusable is refused, unlike the missing one in the test above. The
    // three forms are an array of integers, an empty array, and a string where an array belongs.
    for (const char* id : {"[1 2]", "[]", "(notarray)"}) {
        SCOPED_TRACE(id);
        w.Trailer(std::string("/Root 1 0 R /Encrypt 9 0 R /ID ") + id);
        OpenDoc doc(w.Build());
        EXPECT_EQ(doc.status, -4);
    }
}

TEST(MakeObjKey, KeyIsMd5OfFileKeyNumberAndGeneration) {
    // The object key is five bytes longer than the file key, up to 16: 5 gives 10, while 16 would
    // give 21 and is capped at 16.
    for (int n : {5, 16}) {
        SCOPED_TRACE(n);
        Rc4Encryptor enc(3, n);
        PdfProc* proc = VwAllocProc();
        memcpy(proc->res.file_key, enc.key, 16);
        proc->res.key_length = static_cast<uint8_t>(n);
        // 21 bytes is room for a 16-byte file key, three bytes of object number and two of
        // generation.
        uint8_t key[21];
        memset(key, 0xAA, sizeof key);
        EXPECT_EQ(MakeObjKey(12, 0, key, proc), 0);
        std::string expected = enc.ObjKey(12, 0);
        EXPECT_EQ(expected.size(), n == 5 ? 10u : 16u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key), expected.size()), expected);
        // Only the low three bytes of the number and two of the generation count.
        uint8_t other[21];
        // 12 + 2^24 is 0x0100000C, whose low three bytes are still 00000C, and the low two bytes
        // of 0x10000 are zero. The key must therefore equal the one for object 12, generation 0.
        MakeObjKey(12 + (1u << 24), 0x10000, other, proc);
        EXPECT_EQ(0, memcmp(key, other, 16));
        VwFreeProc(proc);
    }
}

// The Title of the trailer's Info dictionary (qpdf renumbers objects).
std::string InfoTitle(OpenDoc& doc) {
    // All three objects start zeroed, since a failed lookup skips the later ones but the loop at
    // the end frees all of them.
    PDFObj trailer{}, info{}, title{};
    uint32_t offset = 0;
    std::string out = "<missing>";
    // Each lookup feeds the next, from trailer to Info to Title. The type is checked before the
    // text is read, so a Title that is not a string also gives "<missing>".
    if (ReadTrailerDict(doc.file, &trailer, &offset, doc.proc) == 0 &&
        GetDictObj(&trailer, "Info", &info, doc.proc) == 0 &&
        GetDictObj(&info, "Title", &title, doc.proc) == 0 && title.type == PDF_STRING)
        out.assign(PDFObjText(&title), title.length);
    for (PDFObj* o : {&title, &info, &trailer}) FreePDFObj(o, doc.proc);
    return out;
}

// Every revision qpdf writes, with user password "usr" and owner password
// "own": each opens with either password in its own role, the page and the
// strings decrypt; a password in the other role, a wrong one or none get
// their statuses. With the password bit clear (or the modern bit clear for
// AES), the designed -4 stays.
TEST(MakeFileKey, UserAndOwnerPasswordsOfEveryRevision) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("qpdf"), "qpdf is not installed");
    PdfWriter w = PdfWriter::SimpleDocument(1, kContent);
    // Balanced parentheses need no escape inside a PDF literal string, so the title reads back as
    // "Quarterly (report)".
    w.Object(9, "<< /Title (Quarterly (report)) >>");
    w.Trailer("/Root 1 0 R /Info 9 0 R");
    const std::string plain = w.Build();
    const std::string weak = "--allow-weak-crypto --encrypt usr own ";
    struct Revision {
        const char* what;
        std::string args;
        // Decides the expected status of the last check in the loop: AES revisions need the modern
        // bit as well as the password bit.
        bool aes;
    };
    const Revision revisions[] = {
        {"R2 RC4 40-bit", weak + "40 --", false},
        {"R3 RC4 128-bit", weak + "128 --", false},
        {"R4 RC4", weak + "128 --force-V4 --", false},
        {"R4 AES-128", "--encrypt usr own 128 --use-aes=y --", true},
        {"R4 AES-128, metadata in clear",
         "--encrypt usr own 128 --use-aes=y --cleartext-metadata --", true},
        {"R5 AES-256", "--encrypt usr own 256 --force-R5 --", true},
        {"R6 AES-256", "--encrypt usr own 256 --", true},
    };
    struct Attempt {
        const char* what;
        OpenPasswords passwords;
        int32_t status;
    };
    // A null pointer means no password was given, while an empty string is a given password that
    // happens to be wrong. "own" in both roles opens the file because one matching role is enough.
    const Attempt attempts[] = {
        {"user password", {"usr", nullptr}, 0},
        {"owner password", {nullptr, "own"}, 0},
        {"one password in both roles", {"own", "own"}, 0},
        {"owner password as user password", {"own", nullptr}, PDF_ERR_BAD_PASSWORD},
        {"user password as owner password", {nullptr, "usr"}, PDF_ERR_BAD_PASSWORD},
        {"wrong password", {"bad", "bad"}, PDF_ERR_BAD_PASSWORD},
        {"empty password", {"", nullptr}, PDF_ERR_BAD_PASSWORD},
        {"no password", {}, PDF_ERR_NEEDS_PASSWORD},
    };
    const uint32_t all = VW_OPEN_EXT_MODERN | VW_OPEN_EXT_PASSWORD;
    for (const Revision& r : revisions) {
        SCOPED_TRACE(r.what);
        const std::string file = xref_test::QpdfEncrypt(plain, r.args);
        ASSERT_FALSE(file.empty());
        for (const Attempt& a : attempts) {
            SCOPED_TRACE(a.what);
            OpenDoc doc(file, all, a.passwords);
            ASSERT_EQ(doc.status, a.status);
            // A refused open has no document to inspect, so the checks below run for the accepted
            // attempts alone.
            if (a.status != 0) continue;
            EXPECT_EQ(doc.proc->res.encrypted, 1);
            EXPECT_EQ(InfoTitle(doc), "Quarterly (report)");
            ASSERT_EQ(GetPageInfo(0, doc.proc), 0);
            ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
            EXPECT_EQ(xref_test::ReadAll(doc.proc->res.content.top), kContent);
            // Nothing of the host's passwords is kept.
            EXPECT_EQ(doc.proc->res.user_password.bytes, nullptr);
            EXPECT_EQ(doc.proc->res.owner_password.bytes, nullptr);
        }
        EXPECT_EQ(OpenDoc(file, VW_OPEN_EXT_MODERN, {"usr", "own"}).status, PDF_ERR_NO_KEY);
        EXPECT_EQ(OpenDoc(file, VW_OPEN_EXT_PASSWORD, {"usr", nullptr}).status,
                  r.aes ? PDF_ERR_NO_KEY : 0);
    }
}

// Writers that prepare passwords and those that do not both open: RC4
// revisions with the bytes as given or their PDFDocEncoding, AES-256 ones
// with the bytes or their SASLprep form. qpdf writes each password's bytes
// as given (--password-mode=bytes), so a file written with a prepared
// password stands for one of a preparing writer.
TEST(MakeFileKey, PreparedAndUnpreparedPasswordsOpen) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("qpdf"), "qpdf is not installed");
    const std::string plain = PdfWriter::SimpleDocument(1, kContent).Build();
    // 127 and 32 bytes are the lengths beyond which passwords are cut, for AES-256 and for the RC4
    // revisions. The 10000-byte one goes far past both.
    const std::string p127(127, 'p'), long_password = std::string(10000, 'x');
    struct Case {
        const char* what;
        std::string written;  // qpdf's user password
        int bits;
        std::string given;  // the user password given
        int32_t status;
    };
    // In PDFDocEncoding the e acute is E9 and the euro sign A0; in UTF-8 the pair takes five
    // bytes. Omega has no PDFDocEncoding code, so only its bytes as given can match. Preparation
    // runs on the given password alone: a given ligature also tries "fi", but a given "fi" never
    // turns into the ligature the file was written with.
    const Case cases[] = {
        {"R3 written in PDFDocEncoding, given in UTF-8", "\xe9\xa0", 128, "\u00e9\u20ac", 0},
        {"R3 written in PDFDocEncoding, given so", "\xe9\xa0", 128, "\xe9\xa0", 0},
        {"R3 written in UTF-8", "\u00e9\u20ac", 128, "\u00e9\u20ac", 0},
        {"R3 beyond PDFDocEncoding", "\u03a9", 128, "\u03a9", 0},
        {"R3 cut to 32 bytes", long_password, 128, long_password.substr(0, 32) + "tail", 0},
        {"R3 31 bytes of 32", long_password, 128, long_password.substr(0, 31),
         PDF_ERR_BAD_PASSWORD},
        {"R6 written unprepared", "\ufb01", 256, "\ufb01", 0},
        {"R6 fi ligature, prepared", "fi", 256, "\ufb01", 0},
        {"R6 no-break space, prepared", "a b", 256, "a\u00a0b", 0},
        {"R6 soft hyphen mapped to nothing", "ab", 256, "a\u00adb", 0},
        {"R6 prepared form is not the password", "\ufb01", 256, "fi", PDF_ERR_BAD_PASSWORD},
        {"R6 127 bytes", p127, 256, p127, 0},
        {"R6 cut to 127 bytes", p127, 256, p127 + "more", 0},
        {"R6 10000 bytes cut", p127, 256, p127 + long_password, 0},
        {"R6 invalid UTF-8", "usr", 256, "u\xff\xfe", PDF_ERR_BAD_PASSWORD},
        {"R6 invalid UTF-8 written as bytes", "u\xc3", 256, "u\xc3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The single quotes keep "a b" one argument, so a written password in this table must not
        // contain a single quote itself.
        const std::string file =
            xref_test::QpdfEncrypt(plain, std::string(c.bits < 256 ? "--allow-weak-crypto " : "") +
                                              "--password-mode=bytes " + "--encrypt '" + c.written +
                                              "' own " + std::to_string(c.bits) + " --");
        ASSERT_FALSE(file.empty());
        // The owner role stays null, so a match can only come from the user password. It is passed
        // as a C string and would end at a zero byte.
        OpenDoc doc(file, VW_OPEN_EXT_MODERN | VW_OPEN_EXT_PASSWORD, {c.given.c_str(), nullptr});
        EXPECT_EQ(doc.status, c.status);
    }
}

}  // namespace
