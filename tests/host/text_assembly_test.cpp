/*
 * Checks the path from drawn character codes to plain UTF-8 text. The decoder turns a character
 * set and a code into one Unicode value; the assembler is given a decoder, is fed characters,
 * gaps, breaks and run positions in drawing order, and builds the string that text() returns. A
 * selected character set applies to the characters after it, and Finish closes a last line that no
 * break has ended. The extension flags change marks, broken words and line order, and the tests
 * for them also check the result without the flag.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "core/common/vw_host.h"
#include "host/text/text_assembler.h"
#include "tests/support/commands.h"

namespace {

using kord::CharsetDecoder;
using kord::TextAssembler;

std::string Utf8(uint32_t cp) {
    std::string s;
    kord::AppendUtf8(cp, &s);
    return s;
}

// One decoder takes the rows in turn, so an answer must not depend on the set used before it. A
// two-byte code is one number with the lead byte high: bytes 82 A0 of Shift-JIS are 0x82A0 and
// give U+3042, while 0x41 and 0xB1 in the same set are single bytes. 0x1234 is too large for a
// one-byte set and gives the replacement.
TEST(CharsetDecoder, CodePagesMultiByteSetsAndGlyphSets) {
    CharsetDecoder d;
    struct Case {
        uint32_t charset, code, cp;
    } cases[] = {
        {PDF_CHARSET_WIN_ANSI, 0x41, 0x41},
        {PDF_CHARSET_WIN_ANSI, 0x80, 0x20AC},
        {PDF_CHARSET_WIN_ANSI, 0x93, 0x201C},
        {PDF_CHARSET_WIN_ANSI, 0xE9, 0xE9},
        {PDF_CHARSET_FALLBACK, 0x96, 0x2013},
        {PDF_CHARSET_STANDARD, 0xA5, 0x2022},
        {PDF_CHARSET_STANDARD, 0x8E, 0xE9},
        {PDF_CHARSET_UTF16, 0x3042, 0x3042},
        {PDF_CHARSET_SHIFT_JIS, 0x82A0, 0x3042},
        {PDF_CHARSET_SHIFT_JIS, 0x41, 0x41},
        {PDF_CHARSET_SHIFT_JIS, 0xB1, 0xFF71},
        {PDF_CHARSET_KOREAN, 0xB0A1, 0xAC00},
        {PDF_CHARSET_GB_EUC, 0xB0A1, 0x554A},
        {PDF_CHARSET_BIG5, 0xA440, 0x4E00},
        {PDF_CHARSET_SYMBOL, 0x61, 0x03B1},
        {PDF_CHARSET_SYMBOL, 0xA5, 0x221E},
        {PDF_CHARSET_DINGBATS, 0x21, 0x2701},
        {PDF_CHARSET_DINGBATS, 0xAC, 0x2460},
        {PDF_CHARSET_DINGBATS, 0x48, 0x2605},
        {PDF_CHARSET_IDENTITY, 0x0041, kord::kReplacement},
        {PDF_CHARSET_WIN_ANSI, 0x1234, kord::kReplacement},
        {PDF_CHARSET_SHIFT_JIS, 0xFFFF, kord::kReplacement},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.Decode(c.charset, c.code), c.cp) << std::hex << c.charset << " " << c.code;
}

// Documents on several threads each have their own decoder, and the first
// use of a code page may come from any of them at once (under
// ThreadSanitizer this also shows that the converters are opened safely).
TEST(CharsetDecoder, DecodersOnManyThreadsAgree) {
    const uint32_t sets[] = {PDF_CHARSET_SHIFT_JIS, PDF_CHARSET_BIG5,   PDF_CHARSET_CNS_EUC,
                             PDF_CHARSET_GB_EUC,    PDF_CHARSET_KOREAN, PDF_CHARSET_STANDARD,
                             PDF_CHARSET_WIN_ANSI};
    const uint32_t codes[] = {0x41, 0x8E, 0xB1, 0xE9, 0x82A0, 0xA440, 0xB0A1, 0xC4E3, 0xFFFF};
    constexpr size_t kThreads = 8;
    // Sized before the first thread starts: each thread appends only to its own inner vector and
    // the outer one never moves, so no lock is needed.
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CharsetDecoder d;
            // Each thread starts with another set.
            for (size_t i = 0; i < std::size(sets); ++i)
                for (uint32_t code : codes)
                    seen[t].push_back(d.Decode(sets[(i + t) % std::size(sets)], code));
        });
    for (std::thread& t : threads) t.join();
    CharsetDecoder alone;
    for (size_t t = 0; t < kThreads; ++t) {
        // k follows the order of the pushes, so these loops must nest and rotate the sets as the
        // thread's loops do. With 7 sets and 9 codes each thread has 63 values; for t = 2 the
        // first nine belong to sets[2].
        size_t k = 0;
        for (size_t i = 0; i < std::size(sets); ++i)
            for (uint32_t code : codes)
                EXPECT_EQ(seen[t][k++], alone.Decode(sets[(i + t) % std::size(sets)], code))
                    << "thread " << t << " set " << std::hex << sets[(i + t) % std::size(sets)]
                    << " code " << code;
    }
}

TEST(CharsetDecoder, CidCollectionsFromTheirTables) {
    ::unsetenv("KORD_CID_TO_UNICODE");
    CharsetDecoder d;
    KORD_REQUIRE_OR_SKIP(d.Decode(PDF_CHARSET_JAPAN1, 1) != kord::kReplacement,
                         "poppler-data is not installed");
    EXPECT_EQ(d.Decode(PDF_CHARSET_JAPAN1, 842), 0x3041u);
    EXPECT_EQ(d.Decode(PDF_CHARSET_JAPAN1_V, 842), 0x3041u);
    EXPECT_EQ(d.Decode(PDF_CHARSET_JAPAN1, 1), 0xA0u);
    // In these three collections CID 1 is the space and the ASCII characters follow in order, so
    // CID 34 is 0x20 + 33 = 0x41.
    EXPECT_EQ(d.Decode(PDF_CHARSET_GB1, 34), 0x41u);
    EXPECT_EQ(d.Decode(PDF_CHARSET_KOREA1, 34), 0x41u);
    EXPECT_EQ(d.Decode(PDF_CHARSET_CNS1, 34), 0x41u);
    EXPECT_EQ(d.Decode(PDF_CHARSET_JAPAN1, 60000), kord::kReplacement);
}

TEST(CharsetDecoder, MissingTablesAreReportedOnceAndGiveTheReplacement) {
    ::setenv("KORD_CID_TO_UNICODE", "/nonexistent", 1);
    std::vector<std::string> warnings;
    CharsetDecoder d([&](const std::string& m) { warnings.push_back(m); });
    EXPECT_EQ(d.Decode(PDF_CHARSET_JAPAN1, 842), kord::kReplacement);
    EXPECT_EQ(d.Decode(PDF_CHARSET_GB1, 34), kord::kReplacement);
    // A new decoder, asked for a collection not used before. Both callbacks fill the same vector,
    // so a second warning from either one would raise the count to 2.
    CharsetDecoder again([&](const std::string& m) { warnings.push_back(m); });
    again.Decode(PDF_CHARSET_KOREA1, 34);
    ::unsetenv("KORD_CID_TO_UNICODE");
    ASSERT_EQ(warnings.size(), 1u) << "once per process";
    EXPECT_NE(warnings[0].find("poppler-data"), std::string::npos) << warnings[0];
}

TEST(TextAssembler, GapsBreaksAndSurrogates) {
    CharsetDecoder d;
    TextAssembler t(&d);
    t.SpecialChar(SO_CHAR_WORD_GAP);  // nothing before it: no space
    t.SelectCharSet(PDF_CHARSET_WIN_ANSI);
    for (char c : std::string("Hello")) t.Char(static_cast<uint8_t>(c));
    t.SpecialChar(SO_CHAR_WORD_GAP);
    // Two gaps in a row make one space. The drawn space after them is still added, hence the two
    // spaces before w, and the gap after that adds none because the text already ends in a space.
    t.SpecialChar(SO_CHAR_WORD_GAP);
    t.Char(' ');
    t.SpecialChar(SO_CHAR_WORD_GAP);
    t.Char('w');
    t.SpecialChar(SO_CHAR_HYPHEN_BREAK);
    t.Char('x');
    t.Break(SO_BREAK_PARAGRAPH);
    t.Break(SO_BREAK_PARAGRAPH);
    t.SelectCharSet(PDF_CHARSET_UTF16);
    t.Char(0xD83D);
    // Completes the pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, one character from two calls.
    t.Char(0xDE00);
    t.Char(0xDE00);  // a low surrogate alone
    t.Char(0xD800);  // a high surrogate without its pair
    // The high surrogate before this may still get its second half; the break settles that it will
    // not, so U+FFFD comes out ahead of the newline.
    t.SpecialChar(SO_CHAR_LINE_BREAK);
    t.Char(0x00E9);
    t.Break(SO_BREAK_SECTION);
    t.Char(0x0041);
    t.Break(SO_BREAK_DOCUMENT);
    EXPECT_EQ(t.text(), "Hello  w\nx\n\n" + Utf8(0x1F600) + Utf8(0xFFFD) + Utf8(0xFFFD) + "\n" +
                            Utf8(0xE9) + "\n\fA\n\f");
}

TEST(TextAssembler, EveryPageEndsInAFormFeed) {
    CharsetDecoder d;
    TextAssembler t(&d);
    t.Break(SO_BREAK_SECTION);
    t.Break(SO_BREAK_PARAGRAPH);
    t.Break(SO_BREAK_DOCUMENT);
    t.Finish();
    EXPECT_EQ(t.text(), "\f\f") << "two empty pages, as pdftotext gives them";

    // A document stopped inside a page ends its last line.
    TextAssembler cut(&d);
    cut.Char('A');
    cut.Break(SO_BREAK_SECTION);
    cut.Char('B');
    cut.Finish();
    EXPECT_EQ(cut.text(), "A\n\fB\n");
}

// Text of UTF-16 code units, one Char each.
void Put(TextAssembler* t, const std::u16string& s) {
    // A character above U+FFFF goes in as two calls, which leaves the pairing to the assembler.
    // PDF_CHARSET_UTF16 must be selected first, or the units are read as codes of another set.
    for (char16_t c : s) t->Char(c);
}

TEST(TextAssembler, MarksComposeWithTheCharacterBeforeThemWithTheAccentsExtension) {
    CharsetDecoder d;
    for (bool on : {false, true}) {
        TextAssembler t(&d, on ? VW_OPEN_EXT_ACCENTS : 0);
        t.SelectCharSet(PDF_CHARSET_WIN_ANSI);
        t.Char('e');  // a letter of another character set
        t.SelectCharSet(PDF_CHARSET_UTF16);
        // Marks work one at a time on the result so far: u with U+0308 is U+00FC, and that with
        // U+0304 is U+01D6. The first acute meets the e from the other set, so composing works on
        // decoded characters, not on codes.
        Put(&t, u"\u0301 \u0131\u0301 u\u0308\u0304 \u0131\u0327 x\u030C");
        t.SpecialChar(SO_CHAR_WORD_GAP);
        t.Char(0x0301);  // after a gap: nothing to compose with
        t.Finish();
        if (on)
            // A dotless i under a mark above is i; under a cedilla it stays;
            // a pair Unicode does not compose stays as it is.
            EXPECT_EQ(t.text(), Utf8(0xE9) + " " + Utf8(0xED) + " " + Utf8(0x1D6) + " " +
                                    Utf8(0x131) + Utf8(0x327) + " x" + Utf8(0x30C) + " " +
                                    Utf8(0x301) + "\n");
        else
            EXPECT_EQ(t.text(), "e" + Utf8(0x301) + " " + Utf8(0x131) + Utf8(0x301) + " u" +
                                    Utf8(0x308) + Utf8(0x304) + " " + Utf8(0x131) + Utf8(0x327) +
                                    " x" + Utf8(0x30C) + " " + Utf8(0x301) + "\n");
    }
}

// A join drops both the hyphen and the newline. In the joined cases a letter stands before the
// hyphen and a lower-case letter begins the next line; a capital, a digit, a bracket or a space in
// those places keeps the line as drawn, and so does U+2010.
TEST(TextAssembler, WordsBrokenAtALineEndHyphenJoinWithTheExtension) {
    CharsetDecoder d;
    struct Case {
        std::u16string first, second;
        uint32_t brk;
        const char* joined;
    } cases[] = {
        {u"the in-", u"formation", SO_CHAR_HYPHEN_BREAK, "the information"},
        {u"the in-", u"formation", SO_CHAR_LINE_BREAK, "the information"},
        {u"a soft\u00AD", u"hyphen", SO_CHAR_LINE_BREAK, "a softhyphen"},
        {u"na\u00EFve-", u"t\u00E9", SO_CHAR_LINE_BREAK, "na\u00EFvet\u00E9"},
        // Not a word's hyphen, or not a word that goes on.
        {u"X-", u"Ray", SO_CHAR_HYPHEN_BREAK, "X-\nRay"},
        {u"Re\u2010", u"sources", SO_CHAR_LINE_BREAK, "Re\u2010\nsources"},
        {u"1990-", u"2000", SO_CHAR_HYPHEN_BREAK, "1990-\n2000"},
        {u"well -", u"known", SO_CHAR_HYPHEN_BREAK, "well -\nknown"},
        {u"-", u"item", SO_CHAR_HYPHEN_BREAK, "-\nitem"},
        {u"see-", u"(below)", SO_CHAR_HYPHEN_BREAK, "see-\n(below)"},
        {u"end", u"word", SO_CHAR_LINE_BREAK, "end\nword"},
    };
    for (const Case& c : cases) {
        for (bool on : {false, true}) {
            TextAssembler t(&d, on ? VW_OPEN_EXT_HYPHENS : 0);
            t.SelectCharSet(PDF_CHARSET_UTF16);
            Put(&t, c.first);
            t.SpecialChar(c.brk);
            t.SpecialChar(SO_CHAR_WORD_GAP);  // a gap that adds nothing keeps the join
            Put(&t, c.second);
            t.Finish();
            std::string as_drawn;
            // Converting unit by unit is right only while the cases hold no surrogate pairs.
            for (char16_t u : c.first + u"\n" + c.second) kord::AppendUtf8(u, &as_drawn);
            EXPECT_EQ(t.text(), (on ? std::string(c.joined) : as_drawn) + "\n")
                << as_drawn << (on ? " (on)" : " (off)");
        }
    }
    // A paragraph or a page between the two halves ends the word.
    for (uint32_t kind : {SO_BREAK_PARAGRAPH, SO_BREAK_SECTION}) {
        TextAssembler t(&d, VW_OPEN_EXT_HYPHENS);
        t.SelectCharSet(PDF_CHARSET_UTF16);
        Put(&t, u"in-");
        t.SpecialChar(SO_CHAR_HYPHEN_BREAK);
        // The hyphen break has already ended the line, so a paragraph adds one newline for the
        // blank line and a section only its form feed.
        t.Break(kind);
        Put(&t, u"formation");
        t.Finish();
        EXPECT_EQ(t.text(),
                  kind == SO_BREAK_PARAGRAPH ? "in-\n\nformation\n" : "in-\n\fformation\n");
    }
}

TEST(TextAssembler, RightToLeftLinesInReadingOrderWithTheExtension) {
    CharsetDecoder d;
    // "שלום עולם, 2023." drawn as it looks: the whole line from the left
    // (one run), or each run from the left with the runs in reading order.
    auto visual = [&](TextAssembler* t) {
        t->RunAt(100);
        // The literal holds the units leftmost first: the full stop, 2023 with its digits in
        // normal order, then each Hebrew word from its last letter to its first. Turning the line
        // round must therefore leave the digits alone. An editor may display this string in
        // another order.
        Put(t, u".2023 ,םלוע םולש");
    };
    auto runs = [&](TextAssembler* t) {
        t->RunAt(300);
        Put(t, u"םולש");
        t->SpecialChar(SO_CHAR_WORD_GAP);
        t->RunAt(250);
        Put(t, u"םלוע");
        // A gap is sent between the word and its comma, yet the expected line has no space there.
        t->SpecialChar(SO_CHAR_WORD_GAP);
        t->RunAt(240);
        Put(t, u",");
        t->SpecialChar(SO_CHAR_WORD_GAP);
        t->RunAt(200);
        Put(t, u"2023");
        t->RunAt(190);
        Put(t, u".");
    };
    for (auto draw :
         {std::function<void(TextAssembler*)>(visual), std::function<void(TextAssembler*)>(runs)}) {
        TextAssembler t(&d, VW_OPEN_EXT_RTL);
        t.SelectCharSet(PDF_CHARSET_UTF16);
        draw(&t);
        t.SpecialChar(SO_CHAR_LINE_BREAK);
        // A line of left-to-right text keeps its order, runs and all.
        t.RunAt(300);
        // Positions alone would put the run at 100 first; the expected text keeps the order of the
        // calls, and the brackets are not swapped.
        Put(&t, u"world");
        t.SpecialChar(SO_CHAR_WORD_GAP);
        t.RunAt(100);
        Put(&t, u"hello (a)");
        t.Break(SO_BREAK_SECTION);
        EXPECT_EQ(t.text(), "שלום עולם, 2023.\nworld hello (a)\n\f");
    }
    // Without the extension the line stays as drawn.
    TextAssembler off(&d);
    off.SelectCharSet(PDF_CHARSET_UTF16);
    visual(&off);
    off.Finish();
    EXPECT_EQ(off.text(), ".2023 ,םלוע םולש\n");
}

}  // namespace
