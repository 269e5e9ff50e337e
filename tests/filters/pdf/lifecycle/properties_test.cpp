// Document properties: the Info dictionary as tagged values.
#include <gtest/gtest.h>

#include <string>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "host/io/host_io.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;
using lifecycle_test::Doc;

// A one-page document whose trailer points Info at object 9 with this body.
std::string WithInfo(const std::string& info, const std::string& info_ref = "/Info 9 0 R") {
    // Object 9 is written only when there is a body, so an empty info leaves a reference to it
    // dangling, and an empty info_ref leaves the trailer without an Info entry.
    PdfWriter w = PdfWriter::SimpleDocument(1);
    if (!info.empty()) w.Object(9, info);
    w.Trailer("/Root 1 0 R " + info_ref);
    return w.Build();
}

// Opens the bytes, sends the properties and returns the calls logged, joined into one string. A
// caller that passes no status pointer also gets the check that the call returned 0.
std::string Properties(const std::string& bytes, int32_t* status = nullptr) {
    Doc doc(bytes);
    EXPECT_EQ(doc.Open(), 0);
    const int32_t s = ProcessDocProperties(doc.proc);
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, 0);
    return doc.log.Joined();
}

// The number after a0010004 is the entry's place in the dictionary, counted from 0. /Pages 3 sends
// nothing but still uses up place 1, so Custom is sent as 2 and Author as 3. A key outside the
// table gets id 62 and has its name spelled out in a nested 201c0000 pair before its value.
TEST(ProcessDocProperties, TableKeysCustomKeysAndSkippedValues) {
    EXPECT_EQ(Properties(WithInfo("<< /Title (Hi) /Pages 3 /Custom (x) /Author (A) >>")),
              "begin a0010004 0 6\n"
              "charset 14e40100\n"
              "char 0048\nchar 0069\n"
              "end a0010004 -1\n"
              "begin a0010004 2 62\n"
              "begin 201c0000 2 62\n"
              "charset 14e40100\n"
              "char 0043\nchar 0075\nchar 0073\nchar 0074\nchar 006f\nchar 006d\n"
              "end 201c0000 2\n"
              "charset 14e40100\n"
              "char 0078\n"
              "end a0010004 -1\n"
              "begin a0010004 3 4\n"
              "charset 14e40100\n"
              "char 0041\n"
              "end a0010004 -1\n");
}

// /A takes 62 and /title 63, since a lower-case title is no table key. ModDate keeps its fixed 46,
// and its characters follow without a nested name.
TEST(ProcessDocProperties, EachOtherKeyGetsTheNextId) {
    const std::string log = Properties(WithInfo("<< /A (1) /title (2) /ModDate (D:2005) >>"));
    EXPECT_NE(log.find("begin a0010004 0 62\nbegin 201c0000 0 62\n"), std::string::npos);
    EXPECT_NE(log.find("begin a0010004 1 63\nbegin 201c0000 1 63\n"), std::string::npos);
    EXPECT_NE(log.find("begin a0010004 2 46\ncharset 14e40100\nchar 0044\n"), std::string::npos);
}

TEST(ProcessDocProperties, StringEncodings) {
    struct Case {
        const char* name;
        std::string title;  // as written in the file
        // The log lines expected between begin and end.
        std::string sent;
    };
    // The two bytes FE FF select charset 14b00000 and big-endian pairs: <FEFF004100> gives 0041,
    // and the last 00 has no partner. Without both marker bytes, each byte is one character under
    // 14e40100, so a lone FE is sent as 00fe. An empty string still sends its charset.
    const Case cases[] = {
        {"utf-16 with marker", "<FEFF00410042>", "charset 14b00000\nchar 0041\nchar 0042\n"},
        {"utf-16 odd byte dropped", "<FEFF004100>", "charset 14b00000\nchar 0041\n"},
        {"utf-16 above latin", "<FEFF20AC>", "charset 14b00000\nchar 20ac\n"},
        {"marker only", "<FEFF>", "charset 14b00000\n"},
        {"one byte FE", "<FE>", "charset 14e40100\nchar 00fe\n"},
        {"high bytes unsigned", "<E9FF>", "charset 14e40100\nchar 00e9\nchar 00ff\n"},
        {"empty", "()", "charset 14e40100\n"},
        {"date as it stands", "(D:05+1')",
         "charset 14e40100\nchar 0044\nchar 003a\nchar 0030\nchar 0035\nchar 002b\nchar 0031\n"
         "char 0027\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = Properties(WithInfo("<< /Title " + c.title + " >>"));
        // Title is the sole entry, so place 0 and id 6 are the same in every case and only the
        // middle differs.
        EXPECT_EQ(log, "begin a0010004 0 6\n" + c.sent + "end a0010004 -1\n");
    }
}

TEST(ProcessDocProperties, NoPropertiesIsNotAnError) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In each case Properties also expects status 0, so an absent or unusable Info counts as
    // success with nothing sent.
    const Case cases[] = {
        {"no Info", WithInfo("", "")},
        {"Info not a dictionary", WithInfo("(title)")},
        {"Info points nowhere", WithInfo("", "/Info 40 0 R")},
        {"empty Info", WithInfo("<< >>")},
        {"no string values", WithInfo("<< /Title 5 /Author [(x)] >>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Properties(c.bytes), "");
    }
}

TEST(ProcessDocProperties, UnreadableTrailerIs9) {
    Doc doc(WithInfo("<< /Title (x) >>"));
    // The open has to succeed on the good bytes, so that the error can come only from the trailer
    // being read again by the properties call.
    ASSERT_EQ(doc.Open(), 0);
    // The file the document reads from has lost its trailer since the open.
    const std::string lost = "%PDF-1.4\nnothing here\n";
    VwIo* other = KordOpenMemory(lost.data(), lost.size());
    doc.proc->res.file = other;
    EXPECT_EQ(ProcessDocProperties(doc.proc), PDF_ERR_NO_TRAILER);
    EXPECT_EQ(doc.log.Joined(), "");
    // The document's own file goes back before the other one is closed, or doc would be destroyed
    // while pointing at a closed file.
    doc.proc->res.file = &doc.file->io;
    KordClose(other);
}

TEST(GetPropertyType, ExactCaseSensitiveNames) {
    struct Case {
        const char* key;
        uint32_t id;
    };
    // 62 is the answer for any name not matched in full: a prefix (Tit), a longer name (Titles),
    // another case (title) and the empty name.
    for (Case c : {Case{"Title", 6}, Case{"Subject", 5}, Case{"Author", 4}, Case{"Keywords", 2},
                   Case{"Creator", 38}, Case{"Producer", 40}, Case{"CreationDate", 23},
                   Case{"ModDate", 46}, Case{"title", 62}, Case{"Titles", 62}, Case{"Tit", 62},
                   Case{"", 62}, Case{"CreationDateAndMoreThan16", 62}})
        EXPECT_EQ(GetPropertyType(c.key), c.id) << c.key;
}

// The host abandons the call while a property is being sent: the trailer and
// Info copies still held by the filter are released by the close.
TEST(ProcessDocProperties, BailOutMidPropertyLeaksNothing) {
    Doc doc(WithInfo("<< /Title (Hello) /Author (World) >>"));
    ASSERT_EQ(doc.Open(), 0);
    doc.log.on_call = [](const std::string& line) {
        // 006c is the first l of Hello, so the throw comes after H and e, inside Title and before
        // Author is reached.
        if (line == "char 006c") UTBailOut(5);
    };
    EXPECT_THROW(ProcessDocProperties(doc.proc), kord::BailOut);
    // Blocks are still counted after the throw, so unwinding alone does not free them.
    EXPECT_GT(doc.proc->res.heap.blocks, 0u);
}

}  // namespace

namespace {

TEST(ProcessDocProperties, IndirectStringValuesAreReported) {
    // Producers often store Info strings as objects of their own; a reference
    // to anything but a string is skipped like any other non-string value.
    PdfWriter w = PdfWriter::SimpleDocument(1);
    // Title leads to a string and is sent as if written in place. Author leads to a number and
    // Subject to an object that does not exist; both are passed over and the status stays 0.
    w.Object(9, "<< /Title 10 0 R /Author 11 0 R /Subject 99 0 R >>");
    w.Object(10, "(Hi)");
    w.Object(11, "42");
    w.Trailer("/Root 1 0 R /Info 9 0 R");
    EXPECT_EQ(Properties(w.Build()),
              "begin a0010004 0 6\n"
              "charset 14e40100\n"
              "char 0048\nchar 0069\n"
              "end a0010004 -1\n");
}

}  // namespace
