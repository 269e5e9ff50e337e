// The trace sink: each call formatted as a line of the host trace format,
// and the read-back of images through the embedded-object stream.
#include "host/trace/trace_sink.h"

#include <nettle/sha2.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/driver/driver.h"

namespace kord {

namespace {

// Writes each call it receives as one JSON line and, when read_images is set, reads announced
// images back to log their size and SHA-256. Most lines are built by a CallLine, whose keys appear
// in the order they are chained, and go out through Line. Images take a second path: TaggedValue
// queues them in pending_, BetweenCalls later takes the queue, and ReadImage opens, reads and
// closes each stream. Their lines therefore follow the line of the call that announced them.
constexpr uint32_t kImageChunk = 32768;
// An image stream that decodes to more than this is cut off there.
constexpr uint64_t kImageLimit = uint64_t{512} << 20;

// "[a, b, ...]", appended piece by piece: chains of operator+ on
// temporaries make GCC 12 at -O3 report a false -Wrestrict.
std::string IntList(std::initializer_list<int32_t> values) {
    std::string out = "[";
    for (int32_t v : values) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(v);
    }
    out += ']';
    return out;
}

// i counts 32-bit words, not bytes, and the caller must make sure that 4 * (i + 1) bytes are
// readable. Copying avoids any demand on the alignment or type of base.
int32_t Word(const void* base, size_t i) {
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(base) + 4 * i, 4);
    return w;
}

// A fixed-width, zero-terminated text field.
std::string_view Field(const char* text, size_t width) {
    // A text that fills the whole width has no terminator, so the width bounds the scan. The view
    // points into the record and must not outlive it.
    size_t n = 0;
    while (n < width && text[n] != 0) ++n;
    return std::string_view(text, n);
}

// One trace line: {"call": NAME, "id": N, ...}.
class CallLine {
  public:
    // Leaves the object open until Done adds the closing brace. The name, like the keys later,
    // goes in unescaped and must need no escaping.
    CallLine(const char* name, int32_t id) {
        s_ = "{\"call\": \"";
        s_ += name;
        s_ += "\", \"id\": " + std::to_string(id);
    }
    // Can begin with a comma every time, because the constructor has already written two members.
    // The caller must append a value next.
    CallLine& Key(const char* key) {
        s_ += ", \"";
        s_ += key;
        s_ += "\": ";
        return *this;
    }
    // Unsigned arguments passed here are printed as signed: 0xFFFFFFFF becomes -1, where Uint
    // would print 4294967295. Switching a field between the two changes the trace.
    CallLine& Int(const char* key, int32_t v) {
        Key(key);
        s_ += std::to_string(v);
        return *this;
    }
    CallLine& Uint(const char* key, uint32_t v) {
        Key(key);
        s_ += std::to_string(v);
        return *this;
    }
    CallLine& Raw(const char* key, const std::string& json) {
        Key(key);
        s_ += json;
        return *this;
    }
    // A record as 32-bit words, or as hex when its size is not a multiple of 4.
    CallLine& Record(const void* data, size_t size) {
        // Null data gives an empty list whatever the size. Otherwise 8 bytes give two signed words
        // in the machine's byte order, and 6 bytes give 12 hex digits.
        if (data == nullptr || size == 0) return Raw("words", "[]");
        if (size % 4 != 0) return Raw("hex", "\"" + HexBytes(data, size) + "\"");
        std::string words = "[";
        for (size_t i = 0; i < size / 4; ++i) {
            if (i) words += ", ";
            words += std::to_string(Word(data, i));
        }
        return Raw("words", words + "]");
    }
    CallLine& Font(const void* record) {
        if (record == nullptr) return Raw("font_record", "null");
        // Only the leading fields are printed: the widths part that follows
        // holds filter pointers and is not read.
        FontRecord f{};
        // Fields from spare3 on keep the zeros of the initializer, so a field printed below has to
        // lie before spare3 in the record.
        std::memcpy(&f, record, offsetof(FontRecord, spare3));
        // JsonQuote and not its UTF-8 variant: the bytes of a font name need not be UTF-8, and
        // this way each one can be told from the trace.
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
    std::string Done() { return s_ + "}"; }

  private:
    std::string s_;
};

const char* EntryName(Entry entry) {
    switch (entry) {
        case Entry::kSection:
            return "VwStreamSection";
        case Entry::kRead:
            return "VwStreamRead";
        case Entry::kClose:
            return "VwStreamClose";
        case Entry::kRestored:
            return "restored";
    }
    // Reached just for a value outside the enumerators; with no default case, compilers can warn
    // when a new Entry is not handled.
    return "";
}

}  // namespace

void TraceSink::Opened(Document&, int32_t status, const VwOpenRecord& open) {
    // The scan is bounded by the array, so a name that fills it is printed whole without reading
    // past its end.
    size_t n = 0;
    while (n < sizeof open.name && open.name[n] != 0) ++n;
    Line("{\"entry\": \"VwStreamOpen\", \"status\": " + std::to_string(status) +
         ", \"open_record\": {\"word0\": " + std::to_string(static_cast<int32_t>(open.word0)) +
         ", \"word1\": " + std::to_string(static_cast<int32_t>(open.word1)) +
         ", \"name\": " + JsonQuote(std::string_view(open.name, n)) + "}}");
}

// Without has_status the status key is left out altogether and the status argument is ignored.
void TraceSink::EntryDone(Entry entry, int32_t status, bool has_status) {
    Line(has_status ? EntryLine(EntryName(entry), status) : EntryLine(EntryName(entry)));
}

void TraceSink::Char(uint32_t code) {
    Line(CallLine("SOEmitChar", SO_EMIT_CHAR).Int("code", code).Done());
}

void TraceSink::SpecialChar(uint32_t kind) {
    Line(CallLine("SOEmitSpecialChar", SO_EMIT_SPECIAL_CHAR).Int("kind", kind).Done());
}

void TraceSink::Break(uint32_t kind, uint32_t arg) {
    Line(CallLine("SOEmitBreak", SO_EMIT_BREAK).Int("kind", kind).Int("arg", arg).Done());
}

void TraceSink::SectionType(uint32_t a, uint32_t b, uint32_t c) {
    std::string args =
        IntList({static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    Line(CallLine("SODeclareSectionType", SO_DECLARE_SECTION_TYPE).Raw("args", args).Done());
}

void TraceSink::Fatal(int32_t code) {
    Line(CallLine("SOReportFatal", SO_REPORT_FATAL).Int("code", code).Done());
}

void TraceSink::SelectFontById(uint32_t font) {
    Line(CallLine("SOSelectFontById", SO_SELECT_FONT_BY_ID).Uint("font", font).Done());
}

void TraceSink::SelectFontByRecord(uint32_t flags, const FontRecord* record) {
    Line(CallLine("SOSelectFontByRecord", SO_SELECT_FONT_BY_RECORD)
             .Int("flags", flags)
             .Font(record)
             .Done());
}

void TraceSink::DeclareFont(uint32_t font, uint32_t flags, const FontRecord* record) {
    Line(CallLine("SODeclareFont", SO_DECLARE_FONT)
             .Uint("font", font)
             .Int("flags", flags)
             .Font(record)
             .Done());
}

void TraceSink::PageGeometry(const PageGeometryRecord* record) {
    Line(CallLine("SODeclarePageGeometry", SO_DECLARE_PAGE_GEOMETRY)
             .Record(record, sizeof(PageGeometryRecord))
             .Done());
}

// The size is used as given for the number of bytes to print, so data must be null or have that
// many readable bytes.
void TraceSink::GraphicObject(uint32_t item, uint32_t size, const void* data) {
    Line(CallLine("SOEmitGraphicObject", SO_EMIT_GRAPHIC_OBJECT)
             .Int("item", item)
             .Int("size", size)
             .Record(data, size)
             .Done());
}

void TraceSink::GraphicAttribute(uint32_t item, uint32_t size, const void* data) {
    Line(CallLine("SOSetGraphicAttribute", SO_SET_GRAPHIC_ATTRIBUTE)
             .Int("item", item)
             .Int("size", size)
             .Record(data, size)
             .Done());
}

void TraceSink::EmbeddedObject(const EmbeddedObjectRecord* record) {
    Line(CallLine("SOEmitEmbeddedObject", SO_EMIT_EMBEDDED_OBJECT)
             .Record(record, sizeof(EmbeddedObjectRecord))
             .Done());
}

// Prints just the first word of the record, as a list of one, or null without a record. A record
// that is not null must have at least 4 readable bytes.
void TraceSink::BeginTag(uint32_t tag, int32_t index, const void* record) {
    std::string word = record == nullptr ? std::string("null") : IntList({Word(record, 0)});
    Line(CallLine("SOBeginTag", SO_BEGIN_TAG)
             .Uint("tag", tag)
             .Int("index", index)
             .Raw("record", word)
             .Done());
}

void TraceSink::EndTag(uint32_t tag, int32_t index) {
    Line(CallLine("SOEndTag", SO_END_TAG).Uint("tag", tag).Int("index", index).Done());
}

void TraceSink::Frame(uint32_t arg, int32_t index, const FrameRecord* record) {
    Line(CallLine("SOEmitFrame", SO_EMIT_FRAME)
             .Int("arg", arg)
             .Int("index", index)
             .Record(record, sizeof(FrameRecord))
             .Done());
}

void TraceSink::TextColor(uint32_t arg, uint32_t color) {
    Line(CallLine("SOSetTextColor", SO_SET_TEXT_COLOR).Int("arg", arg).Uint("color", color).Done());
}

void TraceSink::SelectCharSet(uint32_t charset) {
    Line(CallLine("SOSelectCharSet", SO_SELECT_CHAR_SET).Uint("charset", charset).Done());
}

void TraceSink::CreateBrush(const GradientBrushRecord* record, uint32_t brush) {
    Line(CallLine("SOCreateBrush", SO_CREATE_BRUSH)
             .Record(record, sizeof(GradientBrushRecord))
             .Int("brush", brush)
             .Done());
}

void TraceSink::ObjectId(uint32_t object_id) {
    Line(CallLine("SOObtainObjectId", SO_OBTAIN_OBJECT_ID).Int("object_id", object_id).Done());
}

// For image data, v1 is kept as the type and v2 as the index that ReadImage later passes to the
// filter. The read is put off to BetweenCalls, as it calls into the filter again while this call
// is still being handled.
void TraceSink::TaggedValue(int32_t group, int32_t item, int32_t v1, int32_t v2) {
    Line(CallLine("SOSetTaggedValue", SO_SET_TAGGED_VALUE)
             .Int("group", group)
             .Int("item", item)
             .Int("v1", v1)
             .Int("v2", v2)
             .Done());
    // The image is read through the embedded-object stream.
    if (group == PDF_GROUP_IMAGE_DATA && item == PDF_IMAGE_DATA_THROUGH_STREAM)
        pending_.emplace_back(v1, v2);
}

void TraceSink::SectionCharSet(uint32_t charset, uint32_t a, uint32_t b) {
    std::string args = IntList({static_cast<int32_t>(a), static_cast<int32_t>(b)});
    Line(CallLine("SOSetSectionCharSet", SO_SET_SECTION_CHAR_SET)
             .Uint("charset", charset)
             .Raw("args", args)
             .Done());
}

void TraceSink::FontWidths(const WidthPair* pairs, uint32_t count, uint32_t default_width,
                           uint32_t widths_id) {
    std::string list = "[";
    // Null pairs print an empty list, though count is still printed as given.
    if (pairs != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            if (i) list += ", ";
            // Pair i takes words 2i and 2i + 1, so pair 1 is words 2 and 3. Widening i first keeps
            // the doubling from wrapping in 32 bits.
            list += IntList({Word(pairs, 2 * size_t{i}), Word(pairs, 2 * size_t{i} + 1)});
        }
    }
    list += "]";
    Line(CallLine("SODeclareFontWidths", SO_DECLARE_FONT_WIDTHS)
             .Int("count", count)
             .Int("default", default_width)
             .Raw("pairs", list)
             .Int("widths_id", widths_id)
             .Done());
}

void TraceSink::BetweenCalls(Document& doc) {
    std::vector<std::pair<int32_t, int32_t>> images;
    // Emptying the queue before any read means that images announced during the reads wait for the
    // next round and don't alter the vector being walked. It also drops the queued images when
    // they are not to be read.
    images.swap(pending_);
    if (!read_images || doc.do_special() == nullptr) return;
    for (const auto& [type, index] : images) {
        // Once the document has stopped, the images left in this batch are dropped.
        if (doc.stopped()) return;
        ReadImage(doc, type, index);
    }
}

// Asks the filter for the image's stream, opens it, reads the image record and then the data chunk
// by chunk into a hash, and closes it. Each step that calls the filter goes through doc.Call, and
// stopped() is checked before its results are used.
void TraceSink::ReadImage(Document& doc, int32_t type, int32_t index) {
    VwDoSpecialFn do_special = doc.do_special();
    PdfProc* proc = doc.proc();
    VwIo* stream = nullptr;
    int32_t status = doc.Call([&] { return do_special(0, type, &stream, index, 0, 0, proc); });
    Line(EntryLine("VwDoSpecial", status));
    // Without a stream there is nothing to read or close, and the VwDoSpecial line is all the
    // trace shows of this image.
    if (stream == nullptr || doc.stopped()) return;
    bool opened = false;
    // The stream object is its own handle: its open routine takes it as
    // first argument.
    doc.Call([&] {
        // A missing open routine counts as a failed open: the reads are skipped, but the close
        // below is still tried.
        opened = stream->open && stream->open(reinterpret_cast<VwIo**>(stream), VW_OPEN_SPECIAL,
                                              nullptr, VW_IO_OPEN_FLAGS) == 0;
        return 0;
    });
    if (opened && !doc.stopped()) {
        std::vector<uint8_t> buf(kImageChunk);
        // word works both ways: it selects what to read and, after a short read, holds the byte
        // count. It has to be set again before each read.
        uint32_t word = PDF_SPECIAL_SELECT_RECORD;
        status = doc.Call(
            [&] { return stream->read(stream, buf.data(), PDF_IMAGE_RECORD_SIZE, &word); });
        Line(EntryLine("PDFSpecialRead", status));
        sha256_ctx sha;
        sha256_init(&sha);
        uint64_t total = 0;
        // Goes on only while reads succeed in full, and not at all if the record read failed. The
        // limit is tested before each read; at 32768 bytes a chunk it allows 16384 full chunks.
        while (status == 0 && !doc.stopped() && total < kImageLimit) {
            word = PDF_SPECIAL_SELECT_DATA;
            status = doc.Call([&] { return stream->read(stream, buf.data(), kImageChunk, &word); });
            Line(EntryLine("PDFSpecialRead", status));
            uint32_t got = 0;
            // Status 0 means a full chunk and a short read takes its count from word; any other
            // status adds nothing. An image of 70000 bytes counts as 32768 + 32768 + 4464. The
            // bound on word keeps the hash from reading past buf.
            if (!doc.stopped()) {
                if (status == 0)
                    got = kImageChunk;
                else if (status == PDF_SPECIAL_SHORT_READ && word <= kImageChunk)
                    got = word;
            }
            sha256_update(&sha, got, buf.data());
            total += got;
        }
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&sha, sizeof digest, digest);
        // A stopped document gets no image line, as its hash would cover just part of the data. If
        // no data was read, the line shows 0 bytes and the hash of empty input.
        if (!doc.stopped()) {
            Line("{\"entry\": \"image\", \"index\": " + std::to_string(index) +
                 ", \"bytes\": " + std::to_string(total) + ", \"sha256\": \"" +
                 HexBytes(digest, sizeof digest) + "\"}");
        }
    }
    // Runs whether or not the open succeeded, and also when the document stopped during the reads.
    doc.Call([&] {
        if (stream->close) stream->close(stream);
        return 0;
    });
}

}  // namespace kord
