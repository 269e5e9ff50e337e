// The output-routine recorder: one routine per id the filter calls, each
// formatting its call as a line of the host trace format.
#include "host/recorder/recorder.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/common/vw_records.h"

namespace kord {

namespace {

// Turns the filter's output calls into text, one JSON object per call, and keeps the lines in call
// order. Install hands the filter a table of routines and the recorder's address as the first user
// word; each routine turns that word back into the recorder, builds its text with Line and passes
// it to AddCall. Some routines also change recorder state: they hand out ids from counters, note
// the first fatal code and the end of a section or document, and queue images. Quoting and hex
// helpers at the end serve callers outside the recorder as well.
constexpr char kHex[] = "0123456789abcdef";

// "[a, b, ...]", appended piece by piece: chains of operator+ on
// temporaries make GCC 12 at -O3 report a false -Wrestrict.
std::string IntList(std::initializer_list<int32_t> values) {
    // The opening bracket alone has size 1, so the size test below is false just for the first
    // value and no separator follows the bracket: {1, 2} gives "[1, 2]" and an empty list gives
    // "[]".
    std::string out = "[";
    for (int32_t v : values) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(v);
    }
    out += ']';
    return out;
}

// The index counts 32-bit words, not bytes: i = 3 reads bytes 12 to 15, in the host's byte order.
// The copy through memcpy lets the base have any alignment and any type. The caller must know that
// the word lies inside the record, since no size is passed.
int32_t Word(const void* base, size_t i) {
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(base) + 4 * i, 4);
    return w;
}

// A fixed-width, zero-terminated text field.
std::string_view Field(const char* text, size_t width) {
    // A name that fills the whole field has no terminator, so the width is tested before the byte
    // is read. The result is a view into the caller's buffer and lives no longer than that buffer.
    size_t n = 0;
    while (n < width && text[n] != 0) ++n;
    return std::string_view(text, n);
}

// One trace line: {"call": NAME, "id": N, ...}.
class Line {
  public:
    // Leaves the object open: the closing brace comes from Done. The name goes in without
    // escaping, so it has to be plain text that needs none, like the literals passed here.
    Line(const char* name, int32_t id) {
        s_ = "{\"call\": \"";
        s_ += name;
        s_ += "\", \"id\": " + std::to_string(id);
    }
    // The leading comma needs no first-member case because the constructor has already written
    // "call" and "id". Keys are not escaped either.
    Line& Key(const char* key) {
        s_ += ", \"";
        s_ += key;
        s_ += "\": ";
        return *this;
    }
    // Prints the value as signed. Many routines pass a uint32_t here, so a value from 0x80000000
    // up appears negative: 0xFFFFFFFF prints as -1. Switching a field between Int and Uint
    // therefore changes the trace text for such values.
    Line& Int(const char* key, int32_t v) {
        Key(key);
        s_ += std::to_string(v);
        return *this;
    }
    // Keeps the full unsigned range, so 0xFFFFFFFF prints as 4294967295; used for ids, tags,
    // character sets and colours.
    Line& Uint(const char* key, uint32_t v) {
        Key(key);
        s_ += std::to_string(v);
        return *this;
    }
    // The text must already be valid JSON, since it is appended as it is; lists, nested objects
    // and null go through here.
    Line& Raw(const char* key, const std::string& json) {
        Key(key);
        s_ += json;
        return *this;
    }
    // A record as 32-bit words, or as hex when its size is not a multiple of 4.
    Line& Record(const void* data, size_t size) {
        // A null pointer gives an empty word list whatever the size, so an item's "size" may be
        // nonzero next to empty words. Otherwise all `size` bytes are read, and the key tells the
        // reader which form follows: 8 bytes give "words" with two numbers, 6 bytes give "hex"
        // with twelve digits.
        if (data == nullptr || size == 0) return Raw("words", "[]");
        if (size % 4 != 0) return Raw("hex", "\"" + HexBytes(data, size) + "\"");
        std::string words = "[";
        for (size_t i = 0; i < size / 4; ++i) {
            if (i) words += ", ";
            words += std::to_string(Word(data, i));
        }
        return Raw("words", words + "]");
    }
    Line& Font(const void* record) {
        if (record == nullptr) return Raw("font_record", "null");
        // Only the leading fields are printed: the widths part that follows
        // holds filter pointers and is not read.
        FontRecord f{};
        // Whatever lies from spare3 on keeps the zeros of the initializer. A field printed below
        // must therefore sit before spare3 in FontRecord, or it would print as 0 for every font.
        std::memcpy(&f, record, offsetof(FontRecord, spare3));
        // Both text fields are read through Field, so a name without a terminator stays within its
        // array, and JsonQuote escapes high bytes one by one, as their encoding is not known here.
        std::string o = "{\"name\": " + JsonQuote(Field(f.name, sizeof f.name));
        o += ", \"resource\": " + JsonQuote(Field(f.resource, sizeof f.resource));
        o += ", \"charset\": " + std::to_string(f.charset);
        o += ", \"family\": " + std::to_string(f.family);
        o += ", \"style\": " + std::to_string(f.style);
        o += ", \"two_byte\": " + std::to_string(f.two_byte);
        o += ", \"has_tounicode\": " + std::to_string(f.has_tounicode);
        o += ", \"vertical\": " + std::to_string(f.vertical);
        o += ", \"encoding\": " + std::to_string(f.encoding);
        o += ", \"type\": " + std::to_string(f.font_type);
        o += ", \"font_obj\": [" + std::to_string(f.font_obj[0]) + ", " +
             std::to_string(f.font_obj[1]) + "]";
        o += ", \"differences\": [" + std::to_string(f.differences[0]) + ", " +
             std::to_string(f.differences[1]) + "]";
        o += ", \"space_width\": " + std::to_string(f.space_width);
        o += ", \"widths_id\": " + std::to_string(f.widths_id);
        o += ", \"index\": " + std::to_string(f.index);
        o += ", \"width_pairs\": " + std::to_string(f.width_pairs) + "}";
        return Raw("font_record", o);
    }
    // Returns a copy with the brace added and leaves the line itself open, so calling it ends the
    // chain but does not alter the text gathered so far.
    std::string Done() { return s_ + "}"; }

  private:
    std::string s_;
};

// The word is cast back without a check, so it must be the address that Install passed, and the
// recorder must still live there.
Recorder* Rec(VwUser u1) {
    return reinterpret_cast<Recorder*>(u1);
}

int32_t EmitChar(uint32_t code, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_EMIT_CHAR, Line("SOEmitChar", SO_EMIT_CHAR).Int("code", code).Done());
    return 0;
}

int32_t EmitSpecialChar(uint32_t kind, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_EMIT_SPECIAL_CHAR,
                     Line("SOEmitSpecialChar", SO_EMIT_SPECIAL_CHAR).Int("kind", kind).Done());
    return 0;
}

// The line is recorded before on_break is asked, so the trace holds the break whatever the answer
// is. The answer goes back to the filter as the routine's result; with no on_break set it is 0,
// and the test is needed because calling an empty std::function throws.
int32_t EmitBreak(uint32_t kind, uint32_t arg, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    r->AddCall(SO_EMIT_BREAK,
               Line("SOEmitBreak", SO_EMIT_BREAK).Int("kind", kind).Int("arg", arg).Done());
    if (kind == SO_BREAK_DOCUMENT || kind == SO_BREAK_SECTION) {
        // The end of the document outranks a section end seen in the same call.
        if (r->end_break != SO_BREAK_DOCUMENT) r->end_break = kind;
    }
    return r->on_break ? r->on_break(kind, arg) : 0;
}

int32_t DeclareSectionType(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser) {
    std::string args =
        IntList({static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    Rec(u1)->AddCall(
        SO_DECLARE_SECTION_TYPE,
        Line("SODeclareSectionType", SO_DECLARE_SECTION_TYPE).Raw("args", args).Done());
    return 0;
}

// The count is compared before it is raised, so the code is stored on the first report and later
// reports just add to the count. A first code of 0 looks like no report in fatal_code; fatal_count
// tells the two apart.
int32_t ReportFatal(int32_t code, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    r->AddCall(SO_REPORT_FATAL, Line("SOReportFatal", SO_REPORT_FATAL).Int("code", code).Done());
    if (r->fatal_count++ == 0) r->fatal_code = code;
    return 0;
}

int32_t SelectFontById(uint32_t font, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_SELECT_FONT_BY_ID,
                     Line("SOSelectFontById", SO_SELECT_FONT_BY_ID).Uint("font", font).Done());
    return 0;
}

int32_t SelectFontByRecord(uint32_t flags, const void* record, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_SELECT_FONT_BY_RECORD,
                     Line("SOSelectFontByRecord", SO_SELECT_FONT_BY_RECORD)
                         .Int("flags", flags)
                         .Font(record)
                         .Done());
    return 0;
}

int32_t DeclareFont(uint32_t font, uint32_t flags, const void* record, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_DECLARE_FONT, Line("SODeclareFont", SO_DECLARE_FONT)
                                          .Uint("font", font)
                                          .Int("flags", flags)
                                          .Font(record)
                                          .Done());
    return 0;
}

// The filter passes no size here, so the size of the struct decides how many bytes are read and
// how many words the line shows. A change to the struct shows up in the trace. The
// embedded-object, frame and brush routines work the same way.
int32_t DeclarePageGeometry(const void* record, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    r->AddCall(SO_DECLARE_PAGE_GEOMETRY, Line("SODeclarePageGeometry", SO_DECLARE_PAGE_GEOMETRY)
                                             .Record(record, sizeof(PageGeometryRecord))
                                             .Done());
    return 0;
}

// The two routines that pass a graphic item and its record of `size` bytes.
int32_t ItemWithRecord(const char* name, int32_t id, uint32_t item, uint32_t size, const void* data,
                       VwUser u1) {
    // Here the size does come from the filter, so a non-null data pointer must cover that many
    // bytes. The size is printed as well as the contents, which keeps it visible when the record
    // is null.
    Rec(u1)->AddCall(id,
                     Line(name, id).Int("item", item).Int("size", size).Record(data, size).Done());
    return 0;
}

int32_t EmitGraphicObject(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser) {
    return ItemWithRecord("SOEmitGraphicObject", SO_EMIT_GRAPHIC_OBJECT, item, size, data, u1);
}

int32_t SetGraphicAttribute(uint32_t item, uint32_t size, const void* data, VwUser u1, VwUser) {
    return ItemWithRecord("SOSetGraphicAttribute", SO_SET_GRAPHIC_ATTRIBUTE, item, size, data, u1);
}

int32_t EmitEmbeddedObject(const void* record, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_EMIT_EMBEDDED_OBJECT, Line("SOEmitEmbeddedObject", SO_EMIT_EMBEDDED_OBJECT)
                                                  .Record(record, sizeof(EmbeddedObjectRecord))
                                                  .Done());
    return 0;
}

int32_t BeginTag(uint32_t tag, int32_t index, const void* record, VwUser u1, VwUser) {
    // Just the first 32-bit word of the record is read and shown, as a list of one, so a non-null
    // record must hold at least four bytes. A missing record prints as null, unlike the empty list
    // that Line::Record writes.
    std::string word = record == nullptr ? std::string("null") : IntList({Word(record, 0)});
    Rec(u1)->AddCall(SO_BEGIN_TAG, Line("SOBeginTag", SO_BEGIN_TAG)
                                       .Uint("tag", tag)
                                       .Int("index", index)
                                       .Raw("record", word)
                                       .Done());
    return 0;
}

int32_t EndTag(uint32_t tag, int32_t index, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_END_TAG,
                     Line("SOEndTag", SO_END_TAG).Uint("tag", tag).Int("index", index).Done());
    return 0;
}

int32_t EmitFrame(uint32_t arg, int32_t index, const void* record, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_EMIT_FRAME, Line("SOEmitFrame", SO_EMIT_FRAME)
                                        .Int("arg", arg)
                                        .Int("index", index)
                                        .Record(record, sizeof(FrameRecord))
                                        .Done());
    return 0;
}

int32_t SetTextColor(uint32_t arg, uint32_t color, VwUser u1, VwUser) {
    Rec(u1)->AddCall(
        SO_SET_TEXT_COLOR,
        Line("SOSetTextColor", SO_SET_TEXT_COLOR).Int("arg", arg).Uint("color", color).Done());
    return 0;
}

int32_t SelectCharSet(uint32_t charset, VwUser u1, VwUser) {
    Rec(u1)->AddCall(SO_SELECT_CHAR_SET,
                     Line("SOSelectCharSet", SO_SELECT_CHAR_SET).Uint("charset", charset).Done());
    return 0;
}

int32_t CreateBrush(const void* record, uint32_t* brush, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    // The id is taken before the pointer is looked at, so a call with a null `brush` still uses
    // one up and the line still shows it. With the counter at 1, two calls give 1 and 2.
    uint32_t id = r->next_brush++;
    if (brush) *brush = id;
    r->AddCall(SO_CREATE_BRUSH, Line("SOCreateBrush", SO_CREATE_BRUSH)
                                    .Record(record, sizeof(GradientBrushRecord))
                                    .Int("brush", id)
                                    .Done());
    return 0;
}

int32_t ObtainObjectId(uint32_t* object_id, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    // Counted apart from brushes and width tables, so the same number can stand for one of each.
    // The id goes out through the pointer, and the routine's own result stays 0.
    uint32_t id = r->next_object_id++;
    if (object_id) *object_id = id;
    r->AddCall(SO_OBTAIN_OBJECT_ID,
               Line("SOObtainObjectId", SO_OBTAIN_OBJECT_ID).Int("object_id", id).Done());
    return 0;
}

// Each call is recorded, and one combination has a further effect: group 193 with item 256 queues
// the pair (v1, v2). A call (193, 256, 7, 3) adds (7, 3); any other group or item leaves the queue
// as it was.
int32_t SetTaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2, VwUser u1, VwUser) {
    Recorder* r = Rec(u1);
    r->AddCall(SO_SET_TAGGED_VALUE, Line("SOSetTaggedValue", SO_SET_TAGGED_VALUE)
                                        .Int("group", group)
                                        .Int("item", item)
                                        .Int("v1", v1)
                                        .Int("v2", v2)
                                        .Done());
    // (193, 256, object type, index): the image is read through the
    // embedded-object stream.
    if (group == 193 && item == 256) r->pending_images.emplace_back(v1, v2);
    return 0;
}

int32_t SetSectionCharSet(uint32_t charset, uint32_t a, uint32_t b, VwUser u1, VwUser) {
    std::string args = IntList({static_cast<int32_t>(a), static_cast<int32_t>(b)});
    Rec(u1)->AddCall(SO_SET_SECTION_CHAR_SET, Line("SOSetSectionCharSet", SO_SET_SECTION_CHAR_SET)
                                                  .Uint("charset", charset)
                                                  .Raw("args", args)
                                                  .Done());
    return 0;
}

int32_t DeclareFontWidths(const void* pairs, uint32_t count, uint32_t default_width, VwUser u1,
                          VwUser) {
    Recorder* r = Rec(u1);
    // An id is used up even when `pairs` is null; the line then shows the count as given next to
    // an empty pair list.
    uint32_t id = r->next_widths_id++;
    std::string list = "[";
    if (pairs != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            if (i) list += ", ";
            // Each entry is two words, so entry i starts at word 2 * i: i = 1 reads words 2 and 3.
            // Widening i first keeps the product from wrapping at 32 bits.
            list += IntList({Word(pairs, 2 * size_t{i}), Word(pairs, 2 * size_t{i} + 1)});
        }
    }
    list += "]";
    r->AddCall(SO_DECLARE_FONT_WIDTHS, Line("SODeclareFontWidths", SO_DECLARE_FONT_WIDTHS)
                                           .Int("count", count)
                                           .Int("default", default_width)
                                           .Raw("pairs", list)
                                           .Int("widths_id", id)
                                           .Done());
    // The id is the routine's result here, not a value written through a pointer, so returning 0
    // as the other routines do would lose it.
    return static_cast<int32_t>(id);
}

// Through void (*)(void), the generic routine type, which any routine may be
// cast to and from.
template <typename Fn>
SORtn AsRtn(Fn fn) {
    // The cast drops the parameter list, so the compiler cannot notice a routine paired with the
    // wrong id or one whose parameters differ from what the filter passes. Both have to be checked
    // by hand when a routine is added or changed.
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

// Must run before the filter makes its first output call, since the routines dereference the user
// word at once. The filter then holds this object's address: the recorder has to stay in place
// while calls can arrive, and a copy of it would receive none of them.
void Recorder::Install(PdfProc* proc, VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user) {
    const std::pair<int32_t, SORtn> routines[] = {
        {SO_EMIT_CHAR, AsRtn(&EmitChar)},
        {SO_EMIT_SPECIAL_CHAR, AsRtn(&EmitSpecialChar)},
        {SO_EMIT_BREAK, AsRtn(&EmitBreak)},
        {SO_DECLARE_SECTION_TYPE, AsRtn(&DeclareSectionType)},
        {SO_REPORT_FATAL, AsRtn(&ReportFatal)},
        {SO_SELECT_FONT_BY_ID, AsRtn(&SelectFontById)},
        {SO_SELECT_FONT_BY_RECORD, AsRtn(&SelectFontByRecord)},
        {SO_DECLARE_FONT, AsRtn(&DeclareFont)},
        {SO_DECLARE_PAGE_GEOMETRY, AsRtn(&DeclarePageGeometry)},
        {SO_EMIT_GRAPHIC_OBJECT, AsRtn(&EmitGraphicObject)},
        {SO_SET_GRAPHIC_ATTRIBUTE, AsRtn(&SetGraphicAttribute)},
        {SO_EMIT_EMBEDDED_OBJECT, AsRtn(&EmitEmbeddedObject)},
        {SO_BEGIN_TAG, AsRtn(&BeginTag)},
        {SO_END_TAG, AsRtn(&EndTag)},
        {SO_EMIT_FRAME, AsRtn(&EmitFrame)},
        {SO_SET_TEXT_COLOR, AsRtn(&SetTextColor)},
        {SO_SELECT_CHAR_SET, AsRtn(&SelectCharSet)},
        {SO_CREATE_BRUSH, AsRtn(&CreateBrush)},
        {SO_OBTAIN_OBJECT_ID, AsRtn(&ObtainObjectId)},
        {SO_SET_TAGGED_VALUE, AsRtn(&SetTaggedValue)},
        {SO_SET_SECTION_CHAR_SET, AsRtn(&SetSectionCharSet)},
        {SO_DECLARE_FONT_WIDTHS, AsRtn(&DeclareFontWidths)},
    };
    for (const auto& [id, rtn] : routines) set_so_rtn(id, rtn, proc);
    // The second user word is 0 because no routine here reads it.
    set_user(reinterpret_cast<VwUser>(this), 0, proc);
}

// Driver lines bypass on_line, so an observer sees output calls alone, while lines() holds both
// kinds in the order they were added.
void Recorder::AddLine(std::string line) {
    lines_.push_back(std::move(line));
}

void Recorder::AddCall(int32_t id, std::string line) {
    // The observer runs first because the next statement moves the text away. While it runs, the
    // line is not yet in lines().
    if (on_line) on_line(id, line);
    lines_.push_back(std::move(line));
}

namespace {

// The loop variable is unsigned so that bytes from 0x80 compare as high values and give a table
// index from 0 to 15 when shifted; with a signed char they would be negative.
std::string Quote(std::string_view bytes, bool escape_high) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && escape_high)) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string JsonQuote(std::string_view bytes) {
    return Quote(bytes, true);
}
std::string JsonQuoteUtf8(std::string_view text) {
    return Quote(text, false);
}

// The high half of each byte comes first, and leading zeros are kept, so the bytes 0x0F 0xA0 give
// "0fa0" and the length is always twice the size. With size 0 the pointer is not read.
std::string HexBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// The name is put in without escaping, so it must hold no quote, backslash or control character.
std::string EntryLine(std::string_view name) {
    return "{\"entry\": \"" + std::string(name) + "\"}";
}

std::string EntryLine(std::string_view name, int32_t status) {
    return "{\"entry\": \"" + std::string(name) + "\", \"status\": " + std::to_string(status) + "}";
}

}  // namespace kord
