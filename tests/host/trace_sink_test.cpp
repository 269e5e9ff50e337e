// The output routines and the trace sink's lines, checked by calling the
// installed routines directly through a stand-in routine table.
#include "host/trace/trace_sink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kord {
namespace {

// What VwSetSoRtn and VwSetUser fill, kept outside any PdfProc.
struct FakeTable {
    // Ids count from 1, so slot 0 stays unused and the array has one entry more than there are
    // ids. Zeroed slots let null mark an id that was not installed.
    SORtn rtns[SO_ROUTINE_COUNT + 1] = {};
    VwUser user[2] = {};
};

// The pointer is a PdfProc in type only: it is the address of a FakeTable and is cast back here.
// An id outside 1 to SO_ROUTINE_COUNT is dropped instead of being written past the array.
void FakeSetSoRtn(int32_t id, SORtn rtn, PdfProc* proc) {
    auto* t = reinterpret_cast<FakeTable*>(proc);
    if (id >= 1 && id <= SO_ROUTINE_COUNT) t->rtns[id] = rtn;
}

void FakeSetUser(VwUser a, VwUser b, PdfProc* proc) {
    auto* t = reinterpret_cast<FakeTable*>(proc);
    t->user[0] = a;
    t->user[1] = b;
}

// Each test gets a new table and a new Recorder, so host ids and recorded lines start from
// nothing. SetUp installs the routines into the table, Call runs one of them by its id, and the
// test then reads the line it left.
class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rec.Install(reinterpret_cast<PdfProc*>(&table), &FakeSetSoRtn, &FakeSetUser);
    }
    // Fn must be the routine type that belongs to id; nothing here checks the match, and an id
    // without an installed routine would mean a call through null. The two user words go last,
    // after the routine's own arguments.
    template <typename Fn, typename... Args>
    int32_t Call(int id, Args... args) {
        auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(table.rtns[id]));
        return fn(args..., table.user[0], table.user[1]);
    }
    std::string Last() const { return rec.lines().empty() ? "" : rec.lines().back(); }

    FakeTable table;
    Recorder rec;
};

TEST_F(RecorderTest, InstallsTheRoutinesTheFilterCallsAndPassesItselfAsUserWord) {
    const int ids[] = {1,  2,  5,  18, 20, 36, 37, 40,  43,  44,  45,
                       51, 55, 56, 81, 95, 97, 99, 103, 106, 111, 118};
    int installed = 0;
    for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) installed += table.rtns[id] != nullptr;
    // The count and the list work together: 22 slots are filled, and the 22 listed ids are all
    // among them, which leaves no room for an extra or a missing routine. Another routine means
    // changing both.
    EXPECT_EQ(installed, 22);
    for (int id : ids) EXPECT_NE(table.rtns[id], nullptr) << id;
    // The first word is the address of the routines object that rec gives out, so rec must outlive
    // the calls made through the table.
    EXPECT_EQ(table.user[0], reinterpret_cast<VwUser>(&rec.routines()));
}

TEST_F(RecorderTest, ScalarCallsPrintTheirArgumentsInTraceForm) {
    Call<SOEmitCharFn>(SO_EMIT_CHAR, 65u);
    Call<SOEmitSpecialCharFn>(SO_EMIT_SPECIAL_CHAR, 14u);
    Call<SOEmitBreakFn>(SO_EMIT_BREAK, 11u, 0u);
    Call<SODeclareSectionTypeFn>(SO_DECLARE_SECTION_TYPE, 6u, 0u, 0u);
    Call<SOReportFatalFn>(SO_REPORT_FATAL, -2);
    // Fonts, tags and colors print unsigned: 0x80000001 becomes 2147483649. Codes, indexes and the
    // two tagged values print signed, so the 0xFFFFFFFF passed as v2 below comes out as -1.
    Call<SOSelectFontByIdFn>(SO_SELECT_FONT_BY_ID, 0x80000001u);
    Call<SOEndTagFn>(SO_END_TAG, 0xA0010004u, -1);
    Call<SOSetTextColorFn>(SO_SET_TEXT_COLOR, 0u, 0xFF0000FFu);
    Call<SOSelectCharSetFn>(SO_SELECT_CHAR_SET, 0xA0150000u);
    Call<SOSetTaggedValueFn>(SO_SET_TAGGED_VALUE, 27, 641, -5, 0xFFFFFFFF);
    Call<SOSetSectionCharSetFn>(SO_SET_SECTION_CHAR_SET, 0x14E40100u, 0u, 7u);
    const std::vector<std::string> expected = {
        R"({"call": "SOEmitChar", "id": 1, "code": 65})",
        R"({"call": "SOEmitSpecialChar", "id": 2, "kind": 14})",
        R"({"call": "SOEmitBreak", "id": 5, "kind": 11, "arg": 0})",
        R"({"call": "SODeclareSectionType", "id": 18, "args": [6, 0, 0]})",
        R"({"call": "SOReportFatal", "id": 20, "code": -2})",
        R"({"call": "SOSelectFontById", "id": 36, "font": 2147483649})",
        R"({"call": "SOEndTag", "id": 56, "tag": 2684420100, "index": -1})",
        R"({"call": "SOSetTextColor", "id": 95, "arg": 0, "color": 4278190335})",
        R"({"call": "SOSelectCharSet", "id": 97, "charset": 2685730816})",
        R"({"call": "SOSetTaggedValue", "id": 106, "group": 27, "item": 641, "v1": -5, "v2": -1})",
        R"({"call": "SOSetSectionCharSet", "id": 111, "charset": 350486784, "args": [0, 7]})",
    };
    EXPECT_EQ(rec.lines(), expected);
}

TEST_F(RecorderTest, RecordsPrintAsSignedWordsOrHex) {
    // No size goes with this call: the record prints as twelve words of four bytes, 48 in all,
    // which is also the value of its first word.
    uint32_t geometry[12] = {48, 0, 0, 612, 792, 72, 72, 2, 0xFFFFFF, 0, 0xFFFFFF, 0};
    Call<SODeclarePageGeometryFn>(SO_DECLARE_PAGE_GEOMETRY, static_cast<const void*>(geometry));
    EXPECT_EQ(
        Last(),
        R"({"call": "SODeclarePageGeometry", "id": 43, "words": [48, 0, 0, 612, 792, 72, 72, )"
        R"(2, 16777215, 0, 16777215, 0]})");

    // Size 8 is two words, and they print signed: a word with all bits set is -1, while 0xFFFFFF
    // above stays 16777215.
    int32_t words[2] = {-1, 300};
    Call<SOEmitGraphicObjectFn>(SO_EMIT_GRAPHIC_OBJECT, 7u, 8u, static_cast<const void*>(words));
    EXPECT_EQ(
        Last(),
        R"({"call": "SOEmitGraphicObject", "id": 44, "item": 7, "size": 8, "words": [-1, 300]})");

    // Six bytes do not divide into four-byte words, so the record prints as hex, byte by byte in
    // memory order.
    const uint8_t odd[6] = {0x01, 0xAB, 0x00, 0xFF, 0x10, 0x0c};
    Call<SOSetGraphicAttributeFn>(SO_SET_GRAPHIC_ATTRIBUTE, 265u, 6u,
                                  static_cast<const void*>(odd));
    EXPECT_EQ(
        Last(),
        R"({"call": "SOSetGraphicAttribute", "id": 45, "item": 265, "size": 6, "hex": "01ab00ff100c"})");

    // Empty and null records.
    Call<SOSetGraphicAttributeFn>(SO_SET_GRAPHIC_ATTRIBUTE, 1u, 0u, static_cast<const void*>(odd));
    EXPECT_EQ(Last(),
              R"({"call": "SOSetGraphicAttribute", "id": 45, "item": 1, "size": 0, "words": []})");
    // A null record prints no words whatever the size says; the 16 is recorded as it was passed.
    Call<SOEmitGraphicObjectFn>(SO_EMIT_GRAPHIC_OBJECT, 2u, 16u, static_cast<const void*>(nullptr));
    EXPECT_EQ(Last(),
              R"({"call": "SOEmitGraphicObject", "id": 44, "item": 2, "size": 16, "words": []})");
    Call<SOEmitEmbeddedObjectFn>(SO_EMIT_EMBEDDED_OBJECT, static_cast<const void*>(nullptr));
    EXPECT_EQ(Last(), R"({"call": "SOEmitEmbeddedObject", "id": 51, "words": []})");

    // Fixed-size records: embedded object 160 bytes, frame 188.
    uint32_t embedded[40] = {160, 2, 1, 0x0649};
    Call<SOEmitEmbeddedObjectFn>(SO_EMIT_EMBEDDED_OBJECT, static_cast<const void*>(embedded));
    std::string line = Last();
    // With position 0, rfind can match only at the start, so this tests a prefix; the 36 words
    // after the four set ones are zero and need not be written out.
    EXPECT_EQ(
        line.rfind(R"({"call": "SOEmitEmbeddedObject", "id": 51, "words": [160, 2, 1, 1609, 0)", 0),
        0u)
        << line;
    // Three keys are parted by 2 commas and 40 words by 39, so the comma count proves the length
    // of the record: 40 words are 160 bytes.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 2 + 39);
    uint32_t frame[47] = {1, 2, 200, 442};
    Call<SOEmitFrameFn>(SO_EMIT_FRAME, 0u, 3, static_cast<const void*>(frame));
    line = Last();
    EXPECT_EQ(
        line.rfind(
            R"({"call": "SOEmitFrame", "id": 81, "arg": 0, "index": 3, "words": [1, 2, 200, 442, 0)",
            0),
        0u)
        << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4 + 46);

    uint32_t tag_word = 62;
    Call<SOBeginTagFn>(SO_BEGIN_TAG, 0xA0010004u, 2, static_cast<const void*>(&tag_word));
    EXPECT_EQ(Last(),
              R"({"call": "SOBeginTag", "id": 55, "tag": 2684420100, "index": 2, "record": [62]})");
    // A tag without a record prints null, where the object routines above print an empty list.
    Call<SOBeginTagFn>(SO_BEGIN_TAG, 0xA0090000u, 0, static_cast<const void*>(nullptr));
    EXPECT_EQ(Last(),
              R"({"call": "SOBeginTag", "id": 55, "tag": 2684944384, "index": 0, "record": null})");
}

TEST_F(RecorderTest, HostIdsCountFromOnePerKindAndFillOutParameters) {
    uint32_t brush_record[5] = {1, 0, 0xFF, 0, 0};
    uint32_t brush = 0, object = 0;
    Call<SOCreateBrushFn>(SO_CREATE_BRUSH, static_cast<const void*>(brush_record), &brush);
    EXPECT_EQ(brush, 1u);
    EXPECT_EQ(Last(),
              R"({"call": "SOCreateBrush", "id": 99, "words": [1, 0, 255, 0, 0], "brush": 1})");
    Call<SOCreateBrushFn>(SO_CREATE_BRUSH, static_cast<const void*>(brush_record), &brush);
    EXPECT_EQ(brush, 2u);
    // Objects have a counter of their own: the first one is 1 although two brushes came before it.
    Call<SOObtainObjectIdFn>(SO_OBTAIN_OBJECT_ID, &object);
    EXPECT_EQ(object, 1u);
    EXPECT_EQ(Last(), R"({"call": "SOObtainObjectId", "id": 103, "object_id": 1})");

    uint32_t pairs[4] = {32, 278, 65, 667};
    // The count is in pairs, so 2 covers four words. The id comes back as the return value here,
    // not through a pointer, and the empty table below takes the next id as well.
    EXPECT_EQ(Call<SODeclareFontWidthsFn>(SO_DECLARE_FONT_WIDTHS, static_cast<const void*>(pairs),
                                          2u, 500u),
              1);
    EXPECT_EQ(Last(), R"({"call": "SODeclareFontWidths", "id": 118, "count": 2, "default": 500, )"
                      R"("pairs": [[32, 278], [65, 667]], "widths_id": 1})");
    EXPECT_EQ(Call<SODeclareFontWidthsFn>(SO_DECLARE_FONT_WIDTHS, static_cast<const void*>(nullptr),
                                          0u, 1000u),
              2);
    EXPECT_EQ(Last(), R"({"call": "SODeclareFontWidths", "id": 118, "count": 0, "default": 1000, )"
                      R"("pairs": [], "widths_id": 2})");
}

TEST_F(RecorderTest, FontRecordsPrintTheirFields) {
    FontRecord f;
    std::memset(&f, 0, sizeof f);
    // Ten bytes are nine characters and the terminator. The byte E9 is printed by its value, as an
    // escape, and the quote inside the name must be escaped too.
    std::memcpy(f.name, "Caf\xE9\"Bold", 10);
    std::memset(f.resource, 'R', sizeof f.resource);  // no terminator: all 16 bytes
    f.charset = 0x14E40100;
    f.family = 0x8003;
    f.style = 0x03;
    f.two_byte = 1;
    f.has_tounicode = 1;
    f.vertical = 0;
    f.encoding = 2;
    f.font_type = 5;
    f.differences[0] = 9;
    f.font_obj[0] = 12;
    f.font_obj[1] = 1;
    f.space_width = 250;
    f.widths_id = 4;
    f.index = 3;
    f.width_pairs = 95;
    const std::string record =
        R"({"name": "Caf\u00e9\"Bold", "resource": "RRRRRRRRRRRRRRRR", "charset": 350486784, )"
        R"("family": 32771, "style": 3, "two_byte": 1, "has_tounicode": 1, "vertical": 0, )"
        R"("encoding": 2, "type": 5, "font_obj": [12, 1], "differences": [9, 0], )"
        R"("space_width": 250, "widths_id": 4, "index": 3, "width_pairs": 95})";
    Call<SODeclareFontFn>(SO_DECLARE_FONT, 0x80000000u, 2u, static_cast<const void*>(&f));
    EXPECT_EQ(Last(), R"({"call": "SODeclareFont", "id": 40, "font": 2147483648, "flags": 2, )"
                      R"("font_record": )" +
                          record + "}");
    Call<SOSelectFontByRecordFn>(SO_SELECT_FONT_BY_RECORD, 0u, static_cast<const void*>(&f));
    EXPECT_EQ(Last(), R"({"call": "SOSelectFontByRecord", "id": 37, "flags": 0, "font_record": )" +
                          record + "}");
    Call<SOSelectFontByRecordFn>(SO_SELECT_FONT_BY_RECORD, 0u, static_cast<const void*>(nullptr));
    EXPECT_EQ(Last(),
              R"({"call": "SOSelectFontByRecord", "id": 37, "flags": 0, "font_record": null})");
}

TEST_F(RecorderTest, DriverStateFollowsBreaksFatalsAndImageDescriptions) {
    // Object boundaries are answered 0, or 1 when the host yields at them.
    EXPECT_EQ(Call<SOEmitBreakFn>(SO_EMIT_BREAK, 10u, 0u), 0);
    rec.routines().yield_at_objects = true;
    EXPECT_EQ(Call<SOEmitBreakFn>(SO_EMIT_BREAK, 10u, 0u), 1);
    // With yielding on, kinds 10 and 11 answer 1 but kind 1 still answers 0. None of the three
    // counts as an end, so end_break stays 0.
    EXPECT_EQ(Call<SOEmitBreakFn>(SO_EMIT_BREAK, 11u, 0u), 1);
    EXPECT_EQ(Call<SOEmitBreakFn>(SO_EMIT_BREAK, 1u, 0u), 0);
    EXPECT_EQ(rec.routines().end_break, 0u);
    Call<SOEmitBreakFn>(SO_EMIT_BREAK, 2u, 0u);
    Call<SOEmitBreakFn>(SO_EMIT_BREAK, 3u, 0u);
    EXPECT_EQ(rec.routines().end_break,
              2u);  // the document end is not hidden by a later section end

    // The first code is kept and only the count grows, so a later failure does not hide the first
    // one.
    Call<SOReportFatalFn>(SO_REPORT_FATAL, 136);
    Call<SOReportFatalFn>(SO_REPORT_FATAL, 9);
    EXPECT_EQ(rec.routines().fatal_code, 136);
    EXPECT_EQ(rec.routines().fatal_count, 2);

    Call<SOSetTaggedValueFn>(SO_SET_TAGGED_VALUE, 193, 8, 1234, 99);  // direct JPEG
    // Of these two calls only the one with item 256 leaves a pending image, made of its two
    // values; 1234 and 99 must not appear.
    Call<SOSetTaggedValueFn>(SO_SET_TAGGED_VALUE, 193, 256, 2, 5);    // through the stream
    ASSERT_EQ(rec.trace().pending_images().size(), 1u);
    EXPECT_EQ(rec.trace().pending_images()[0], std::make_pair(2, 5));

    rec.trace().Line(EntryLine("VwStreamRead", 0));
    EXPECT_EQ(Last(), R"({"entry": "VwStreamRead", "status": 0})");
}

// The two forms differ only from 0x80 up: JsonQuote escapes each byte by its value, while
// JsonQuoteUtf8 passes it through, even an FF that is not valid UTF-8. The explicit length of 3
// keeps the string that starts with a zero byte from being empty.
TEST(TraceJson, StringsEscapeControlAndNonAsciiBytes) {
    struct Case {
        std::string in;
        std::string quoted;
        std::string quoted_utf8;
    };
    const Case cases[] = {
        {"plain", R"("plain")", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
        {std::string("\x00\x1f\x7f", 3), R"("\u0000\u001f\u007f")", R"("\u0000\u001f\u007f")"},
        {"\xC3\xA9\xFF", R"("\u00c3\u00a9\u00ff")", "\"\xC3\xA9\xFF\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonQuote(c.in), c.quoted);
        EXPECT_EQ(JsonQuoteUtf8(c.in), c.quoted_utf8);
    }
    EXPECT_EQ(EntryLine("restored"), R"({"entry": "restored"})");
}

}  // namespace
}  // namespace kord
