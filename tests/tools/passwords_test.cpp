// pdfimport with encrypted files: the password options as pdftotext users
// know them, the file, standard-input and environment ways that keep a
// password out of the process list, the messages, and odd passwords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/commands.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/pdfimport_run.h"
#include "tests/support/real_documents.h"

namespace {

using kord::test::HaveTool;
using kord::test::PdfWriter;
using Output = kord::test::PdfImportOutput;

// One page of Helvetica text.
std::string TextDocument() {
    // The page is made with empty content, and its text comes from the stream written as object 4.
    PdfWriter w = PdfWriter::SimpleDocument(1, "", "/Resources << /Font << /F1 100 0 R >> >>");
    w.Object(100,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    w.Stream(4, "", "BT /F1 12 Tf 72 700 Td (The secret page) Tj ET\n");
    return w.Build();
}

// Runs the text command unless a test changes command_. The trailing space matters, since the
// arguments given to Run follow it directly.
class Passwords : public kord::test::PdfImportTest {
  protected:
    Passwords() : PdfImportTest("text ") {}

    void SetUp() override {
        // Comes before the file is written, because every test here needs qpdf to make its
        // encrypted files.
        KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed");
        plain_ = Write("plain.pdf", TextDocument());
    }

    // qpdf's encryption of `source` with args ("--encrypt ... --"); "" when
    // qpdf wrote nothing.
    std::string Encrypt(const std::string& source, const std::string& name,
                        const std::string& args) {
        return kord::test::QpdfRewrite(source, dir_ + "/" + name, args).string();
    }

    // Path of the unencrypted document: the source of the encrypted files, and of the text
    // expected from them.
    std::string plain_;
};

TEST_F(Passwords, EveryWayOfGivingOneAndTheMessagesWithout) {
    const std::string file = Encrypt(plain_, "r6.pdf", "--encrypt usr own 256 --");
    ASSERT_FALSE(file.empty());
    // The text of the unencrypted file is what each successful case must print. The check below
    // keeps an empty output from passing as a match.
    const std::string text = Run(plain_).out;
    ASSERT_NE(text.find("The secret page"), std::string::npos);
    // Only the line end is removed from the first line: these give "usr" and "own", while the
    // third keeps its space and becomes "usr ", which is no password of the file.
    const std::string lf = Write("lf.txt", "usr\nsecond line ignored\n");
    const std::string crlf = Write("crlf.txt", "own\r\n");
    const std::string wrong = Write("wrong.txt", "usr \n");
    struct Case {
        const char* what;
        std::string args;
        std::string shell;  // before the program: environment variables
        std::string input;  // standard input
        int exit;
        std::string message;  // on standard error, after "pdfimport: FILE: "
    };
    // The password options try both roles, -upw and -opw only their own, so swapping usr and own
    // fails. An empty environment variable counts as no password given, but an empty -upw counts
    // as a wrong one; hence the two messages. Input is /dev/null except in the row that reads the
    // password from it.
    const Case cases[] = {
        {"-upw", "-upw usr", "", "/dev/null", 0, ""},
        {"-opw", "-opw own", "", "/dev/null", 0, ""},
        {"--password as user password", "--password usr", "", "/dev/null", 0, ""},
        {"--password as owner password", "--password own", "", "/dev/null", 0, ""},
        {"file, first line", "--password-file " + lf, "", "/dev/null", 0, ""},
        {"file, CR LF", "--password-file " + crlf, "", "/dev/null", 0, ""},
        {"standard input", "--password-file -", "", crlf, 0, ""},
        {"environment", "", "PDFIMPORT_PASSWORD=own", "/dev/null", 0, ""},
        {"an option before the environment", "-upw usr", "PDFIMPORT_PASSWORD=bad", "/dev/null", 0,
         ""},
        {"none", "", "", "/dev/null", 2, "needs a password"},
        {"empty environment", "", "PDFIMPORT_PASSWORD=", "/dev/null", 2, "needs a password"},
        {"wrong", "-upw bad", "", "/dev/null", 2, "incorrect password"},
        {"owner password as user password", "-upw own", "", "/dev/null", 2, "incorrect password"},
        {"user password as owner password", "-opw usr", "", "/dev/null", 2, "incorrect password"},
        {"a space is part of the line", "--password-file " + wrong, "", "/dev/null", 2,
         "incorrect password"},
        {"empty", "-upw ''", "", "/dev/null", 2, "incorrect password"},
        {"the designed reader", "--strict -upw usr", "", "/dev/null", 2,
         "the filter refused the file (status -4: unsupported encryption (no file key could be "
         "made))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Output o = Run(c.args + " " + file, c.shell, c.input);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        if (c.exit == 0) {
            EXPECT_EQ(o.out, text);
            EXPECT_EQ(o.err, "");
        } else {
            // Compared whole, so a further warning or a second message fails the case too.
            EXPECT_EQ(o.err, "pdfimport: " + file + ": " + c.message + "\n");
        }
    }
    // The other commands open the same way.
    command_ = "info ";
    EXPECT_NE(Run("-upw usr " + file).out.find("\"pages\": 1"), std::string::npos);
    // Without a password, info still prints its result, with the failure in the status field.
    EXPECT_NE(Run(file).out.find("\"status\": -5"), std::string::npos);
    // An option that cannot give a password is wrong arguments.
    const std::string missing = dir_ + "/missing.txt";
    // A password file that does not exist, and an -upw at the very end with no value after it.
    // Refused passwords also exit with 2, so the usage text is what tells these apart.
    for (const std::string& args :
         std::vector<std::string>{"--password-file " + missing + " " + file, file + " -upw"}) {
        SCOPED_TRACE(args);
        Output o = Run(args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_NE(o.err.find("usage"), std::string::npos) << o.err;
    }
    EXPECT_NE(Run("--password-file " + missing + " " + file)
                  .err.find(missing + ": cannot read the password file: No such file"),
              std::string::npos);
}

// Every revision, the plain document and a real one: pdfimport opens exactly
// the files pdftotext opens with the same options, with the text of the
// unencrypted file.
TEST_F(Passwords, OpensWhatPdftotextOpensOnEveryRevision) {
    KORD_REQUIRE_OR_SKIP(HaveTool("pdftotext"), "pdftotext (poppler-utils) is not installed");
    const auto& real =
        kord::test::RealDocumentAt("/usr/share/doc/fontconfig/fontconfig-user.pdf.gz");
    KORD_REQUIRE_REAL_DOCUMENTS(std::vector<const kord::test::RealDocument*>{&real});
    const std::string real_plain = kord::test::UnpackRealDocument(real, dir_, "real-").string();
    ASSERT_FALSE(real_plain.empty());
    // Ends after the two passwords, so that each row adds its key length and options: "40 --"
    // completes an encryption with a 40-bit key. qpdf writes RC4 files only when weak encryption
    // is allowed.
    const std::string weak = "--allow-weak-crypto --encrypt usr own ";
    const std::vector<std::pair<std::string, std::string>> revisions = {
        {"r2", weak + "40 --"},
        {"r3", weak + "128 --"},
        {"r4-rc4", weak + "128 --force-V4 --"},
        {"r4-aes", "--encrypt usr own 128 --use-aes=y --"},
        {"r4-aes-clear-metadata", "--encrypt usr own 128 --use-aes=y --cleartext-metadata --"},
        {"r5", "--encrypt usr own 256 --force-R5 --"},
        {"r6", "--encrypt usr own 256 --"},
    };
    // No result is listed for these: pdftotext's own success decides. The empty string gives no
    // password at all, which matters because each file has both set.
    const char* attempts[] = {"-upw usr", "-opw own", "-upw own", "-opw usr",
                              "-upw bad", "-opw bad", ""};
    // The second source overwrites the encrypted files of the first, which is fine as each one is
    // finished with before the next is made. That makes 2 sources, 7 revisions and 7 attempts, 98
    // comparisons.
    for (const std::string& source : {plain_, real_plain}) {
        SCOPED_TRACE(source);
        const std::string text = Run(source).out;
        ASSERT_FALSE(text.empty());
        for (const auto& [name, args] : revisions) {
            SCOPED_TRACE(name);
            const std::string file = Encrypt(source, name + ".pdf", args);
            ASSERT_FALSE(file.empty());
            for (const char* attempt : attempts) {
                SCOPED_TRACE(attempt);
                // Only whether pdftotext succeeds is used; its text is thrown away, since the
                // expected text comes from pdfimport's own run on the unencrypted source.
                const bool peer = kord::test::RunQuiet(std::string("pdftotext ") + attempt + " '" +
                                                       file + "' /dev/null");
                Output o = Run(std::string(attempt) + " " + file);
                // Holds in both directions: opening a file that pdftotext refuses fails the test
                // just as refusing one it opens does.
                EXPECT_EQ(o.exit == 0, peer) << o.err;
                if (o.exit == 0) {
                    EXPECT_EQ(o.out, text);
                }
            }
        }
    }
}

// Empty, 127-byte, 10000-byte and ill-formed passwords: the document opens
// when the part the handler uses fits, and otherwise gets the message.
TEST_F(Passwords, OddPasswords) {
    const std::string p127(127, 'p'), p10000(10000, 'x');
    // The bytes mode makes qpdf take the password as it is given, without converting its encoding.
    const std::string weak = "--allow-weak-crypto --password-mode=bytes --encrypt ";
    const std::string r6_127 = Encrypt(plain_, "r6-127.pdf", "--encrypt " + p127 + " own 256 --");
    const std::string r3_long = Encrypt(plain_, "r3-long.pdf", weak + p10000 + " own 128 --");
    const std::string r6_empty = Encrypt(plain_, "r6-empty.pdf", "--encrypt '' own 256 --");
    // The shell's printf turns \303 into the byte 0xC3, which starts a two-byte UTF-8 sequence
    // that never continues. The matching case below gives the same two bytes, "u\xc3".
    const std::string r6_bytes =
        Encrypt(plain_, "r6-bytes.pdf",
                "--password-mode=bytes --encrypt \"$(printf 'u\\303')\" own 256 --");
    for (const std::string& f : {r6_127, r3_long, r6_empty, r6_bytes}) ASSERT_FALSE(f.empty());
    struct Case {
        const char* what;
        std::string file;
        // Written without a line end, so these cases also cover a first line that the end of the
        // file closes.
        std::string password;  // the line of the password file
        int exit;
    };
    // For the 256-bit file 127 bytes count: 127 p's followed by 10000 x's are cut back to the
    // right password, while 126 p's stay wrong. The NUL case gives its length, 3, because a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"127 bytes", r6_127, p127, 0},
        {"cut to 127 bytes", r6_127, p127 + p10000, 0},
        {"126 bytes of 127", r6_127, p127.substr(1), 2},
        {"10000 bytes, the first 32 used", r3_long, p10000, 0},
        {"empty where none is set", r6_empty, "", 0},
        {"any where none is set: the empty one opens", r6_empty, "usr", 0},
        {"ill-formed UTF-8 written so", r6_bytes, "u\xc3", 0},
        {"ill-formed UTF-8", r6_127, "\xff\xfe\xc3", 2},
        {"a NUL byte", r6_127, std::string("p\0p", 3), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Output o = Run("--password-file " + Write("password.txt", c.password) + " " + c.file);
        EXPECT_EQ(o.exit, c.exit) << o.err;
        if (c.exit != 0) {
            EXPECT_NE(o.err.find(": incorrect password"), std::string::npos) << o.err;
        }
    }
    // 2 << 20 is 2097152 bytes, twice the limit. Such a line is refused with its own message
    // instead of being cut to 127 bytes and tried.
    Output too_long =
        Run("--password-file " + Write("huge.txt", std::string(2 << 20, 'x')) + " " + r6_127);
    EXPECT_EQ(too_long.exit, 2);
    EXPECT_NE(too_long.err.find("the password is longer than 1048576 bytes"), std::string::npos)
        << too_long.err;
}

}  // namespace
