// Stream properties, filter codes and decode parameters, and the stack of
// host decoding layers built for a stream.
#include <zlib.h>

#include <functional>

#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"
#include "tests/filters/pdf/objects/xref_fixture.h"
#include "tests/host/io_encoders.h"

namespace {

using xref_test::OpenDoc;
using xref_test::PdfWriter;

// Names match whole and by case: "flatedecode", "Flate" and the doubled name all give 255, the
// code for an unknown filter. JBIG2Decode gets 255 as well, although it is a real PDF filter name.
TEST(GetFilterType, NamesAndAbbreviations) {
    struct Case {
        const char* name;
        uint8_t code;
    };
    for (Case c : {Case{"ASCIIHexDecode", 5}, Case{"ASCII85Decode", 4}, Case{"FlateDecode", 7},
                   Case{"LZWDecode", 8}, Case{"RunLengthDecode", 6}, Case{"CCITTFaxDecode", 11},
                   Case{"DCTDecode", 9}, Case{"AHx", 5}, Case{"A85", 4}, Case{"Fl", 7},
                   Case{"LZW", 8}, Case{"DCT", 9}, Case{"RL", 6}, Case{"CCF", 11},
                   Case{"flatedecode", 255}, Case{"JBIG2Decode", 255}, Case{"Flate", 255},
                   Case{"FlateDecodeFlateDecode", 255}, Case{"", 255}}) {
        EXPECT_EQ(GetFilterType(c.name), c.code) << c.name;
    }
}

// Object 3 of a document is a stream with the given dictionary entries;
// parses it and returns its properties' status.
struct StreamDoc {
    std::unique_ptr<OpenDoc> doc;
    PDFObj stream{};
    // The default data is three bytes long, which is the length that the filter array test
    // expects.
    explicit StreamDoc(const std::string& entries, const std::string& data = "abc",
                       bool encrypted = false) {
        PdfWriter w;
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        w.Stream(3, entries, data);
        // Fax parameters kept in an object of their own, so that a DecodeParms array can reach
        // them through the reference 6 0 R.
        w.Object(6, "<< /K -1 /Columns 2560 /BlackIs1 true >>");
        w.Trailer("/Root 1 0 R");
        doc = std::make_unique<OpenDoc>(w.Build());
        // These are EXPECT checks because the ASSERT macros return from the function, which a
        // constructor does not allow. A failed open is reported but the constructor goes on.
        EXPECT_EQ(doc->status, 0);
        // Encryption is simulated after the open: only the flag matters here.
        doc->proc->res.encrypted = encrypted ? 1 : 0;
        EXPECT_EQ(doc->Resolve(3, &stream), 0);
        // The number and generation are set by hand because GetStreamProp copies them into the
        // decryption layer's parameters, where the tests look for 3 and 0.
        stream.obj_number = 3;
        stream.obj_generation = 0;
    }
    // The destructor body runs before the members are destroyed, so doc and its proc are still
    // there when the stream object is freed.
    ~StreamDoc() { FreePDFObj(&stream, doc->proc); }
    PdfStatus Props(StreamProps* props) { return GetStreamProp(&stream, props, doc->proc); }
};

// Call this only after GetStreamProp gave 0: filter_count sets how many bytes are copied, and the
// filter array test fills the structure with 0xEE beforehand.
std::vector<uint8_t> Codes(const StreamProps& p) {
    return std::vector<uint8_t>(p.codes, p.codes + p.filter_count);
}

TEST(GetFilterArray, CodesInApplicationOrder) {
    struct Case {
        const char* filter;
        bool encrypted;
        PdfStatus status;
        std::vector<uint8_t> codes;
    };
    // There is room for four codes, and decryption takes the first when the document is encrypted.
    // Four filters pass in a plain document, but five, or four plus decryption, give 18. An
    // unsupported filter is left out if it comes last, as in [/Fl /JBIG2Decode], which keeps just
    // 7. Before another filter it gives 18, as [/JPXDecode /Fl] does.
    const std::vector<Case> cases = {
        {"", false, 0, {}},
        {"/Filter /FlateDecode", true, 0, {13, 7}},
        {"/Filter [/AHx /Fl]", false, 0, {5, 7}},
        {"/Filter [/AHx /A85 /RL /Fl]", false, 0, {5, 4, 6, 7}},
        {"/Filter [/AHx /A85 /RL /Fl /DCT]", false, 18, {}},
        {"/Filter [/AHx /A85 /RL /Fl]", true, 18, {}},
        {"/Filter /JBIG2Decode", false, 0, {}},
        {"/Filter /JBIG2Decode", true, 0, {13}},
        {"/Filter [/Fl /JBIG2Decode]", false, 0, {7}},
        {"/Filter [/JPXDecode /Fl]", false, 18, {}},
        {"/Filter [/Fl 7]", false, 18, {}},
        {"/Filter 7", false, 18, {}},
        {"/Filter []", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.encrypted ? " encrypted" : ""));
        StreamDoc s(c.filter, "abc", c.encrypted);
        StreamProps props;
        // The 0xEE fill makes a field that GetStreamProp forgets to set show up, where zeroed
        // memory could pass for a correct value.
        memset(&props, 0xEE, sizeof props);
        EXPECT_EQ(s.Props(&props), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(Codes(props), c.codes);
        EXPECT_EQ(props.length, 3u);
        EXPECT_GT(props.data_offset, 0u);
        if (c.encrypted) {
            // Slot 0 belongs to decryption and carries the object number and the generation, from
            // which the object key is made.
            EXPECT_EQ(props.params[0][0], 3u);
            EXPECT_EQ(props.params[0][1], 0u);
        }
    }
}

TEST(GetStreamProp, LengthMisspeltOrNegative) {
    {
        // Written by hand: the writer always adds /Length.
        StreamProps props;
        PdfWriter w2;
        w2.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w2.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        // The stream has no usable Length entry, since the key is misspelt, and GetStreamProp must
        // still find where the data ends.
        w2.Object(3, "<< /Lenght 5 >>\nstream\nhello\nendstream");
        w2.Trailer("/Root 1 0 R");
        OpenDoc doc(w2.Build());
        ASSERT_EQ(doc.status, 0);
        PDFObj stream{};
        ASSERT_EQ(doc.Resolve(3, &stream), 0);
        EXPECT_EQ(GetStreamProp(&stream, &props, doc.proc), 0);
        // Five is the length of "hello" without the line break in front of endstream.
        EXPECT_EQ(props.length, 5u);
        StreamRecord rec;
        ASSERT_EQ(OpenStream(&props, &rec, doc.file, doc.proc), 0);
        EXPECT_EQ(xref_test::ReadAll(rec.top), "hello");
        CloseStream(&rec, doc.proc);
        FreePDFObj(&stream, doc.proc);
    }
    // A zeroed object is not a stream, so its properties are refused with 18, the same status as
    // for a malformed filter list. The document s is only there for its proc.
    PDFObj not_stream{};
    StreamDoc s("");
    StreamProps props;
    EXPECT_EQ(GetStreamProp(&not_stream, &props, s.doc->proc), 18);
}

// The test parses each dictionary from text and packs it into the three words that a decoder layer
// takes. The layout depends on the filter code. For DCT, w0 is 1 to say that a value was given and
// w1 is the ColorTransform. A code without parameters, such as 5, leaves all three words zero.
TEST(GetDecodeParms, ParameterBlocksByFilter) {
    struct Case {
        const char* dict;
        uint8_t code;
        PdfStatus status;
        // For Flate and LZW, w0 is the predictor, w1 the columns, and w2 holds EarlyChange above
        // bit 16, BitsPerComponent in the second byte and Colors in the lowest. So 0x00001003 is
        // EarlyChange 0, 16 bits and 3 colors, and the defaults 1, 8 and 1 make 0x00010801.
        uint32_t w0, w1, w2;
    };
    // For the fax filter, w0 has DamagedRowsBeforeError in its high half and K in the low one: 3
    // and 4 give 0x00030004, and K -1 gives 0xFFFF. In w1 the top byte is BlackIs1 and the next
    // EndOfBlock, which is on by default; the low two are EndOfLine and EncodedByteAlign. In w2
    // Rows sits above Columns: 50 rows and the default 1728 columns give 0x003206C0. With K 0 the
    // damaged row count is dropped.
    const std::vector<Case> cases = {
        {"<< /Predictor 12 /Columns 5 >>", 7, 0, 12, 5, 0x00010801},
        {"<< /Predictor 2 /Colors 3 /BitsPerComponent 16 /EarlyChange 0 >>", 8, 0, 2, 1,
         0x00001003},
        {"<< /Predictor 2 /Columns 0 /Colors -1 >>", 7, 0, 2, 1, 0x00010801},
        {"<< /Predictor 1 /Columns 5 >>", 7, 0, 0, 0, 0},
        {"<< /Columns 5 >>", 7, 0, 0, 0, 0},
        // EarlyChange without a predictor comes with predictor 1 (none).
        {"<< /EarlyChange 0 >>", 8, 0, 1, 1, 0x00000801},
        {"<< /Predictor 1 /EarlyChange 0 /Columns 5 >>", 8, 0, 1, 5, 0x00000801},
        {"<< /EarlyChange 1 >>", 8, 0, 1, 1, 0x00010801},
        // Byte fields saturate instead of wrapping to another value.
        {"<< /Predictor 2 /BitsPerComponent 264 /Colors 257 /EarlyChange 256 >>", 8, 0, 2, 1,
         0x0001FFFF},
        {"<< /Predictor 0 >>", 7, 4100, 0, 0, 0},
        {"<< /Predictor /Up >>", 8, 4100, 0, 0, 0},
        {"<< /ColorTransform 1 >>", 9, 0, 1, 1, 0},
        {"<< /ColorTransform 0 >>", 9, 0, 1, 0, 0},
        {"<< /ColorTransform -1 >>", 9, 4100, 0, 0, 0},
        {"<< /K -1 /Columns 2560 /BlackIs1 true >>", 11, 0, 0xFFFF, 0x01010000, 2560},
        {"<< /K 4 /DamagedRowsBeforeError 3 /EndOfBlock false /EncodedByteAlign true "
         "/EndOfLine true /Columns 100 /Rows 7 >>",
         11, 0, 0x00030004, 0x00000101, 0x00070064},
        {"<< /K 0 /DamagedRowsBeforeError 3 >>", 11, 0, 0, 0x00010000, 1728},
        {"<< /Rows 50 >>", 11, 0, 0, 0x00010000, 0x003206C0},
        // Half words saturate; a Rows that does not fit is no row count.
        {"<< /K 65536 /DamagedRowsBeforeError 70000 /Columns 70000 /Rows 70000 >>", 11, 0,
         0xFFFF7FFF, 0x00010000, 0xFFFF},
        {"<< /K -70000 /Columns -5 /Rows -1 >>", 11, 0, 0x8000, 0x00010000, 1728},
        {"<< /Predictor 12 >>", 5, 0, 0, 0, 0},
    };
    StreamDoc s("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        std::string text = std::string(c.dict) + " ";
        // The parser reads from an InputStream, so the text is wrapped in a memory file and the
        // position set to 0 before GetPDFObj. The string outlives the file, which is closed at the
        // end of the round.
        VwIo* io = KordOpenMemory(text.data(), text.size());
        InputStream in{};
        in.file = io;
        IOSetInputStreamPos(&in, 0);
        PDFObj dict{};
        ASSERT_EQ(GetPDFObj(&dict, &in, s.doc->proc), 0);
        // The block starts at zero, so the cases that expect three zeros hold whether
        // GetDecodeParms writes them or leaves the block alone.
        uint32_t block[3] = {0, 0, 0};
        EXPECT_EQ(GetDecodeParms(&dict, block, c.code, s.doc->proc), c.status);
        // After an error the words are not compared, as the status is all that a caller may rely
        // on.
        if (c.status == 0) {
            EXPECT_EQ(block[0], c.w0);
            EXPECT_EQ(block[1], c.w1);
            EXPECT_EQ(block[2], c.w2);
        }
        FreePDFObj(&dict, s.doc->proc);
        KordClose(io);
    }
}

TEST(ReadDecodeParmsObj, BlocksFollowTheFilterPositions) {
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        // Stream properties carry the decode parameters, after decryption's slot.
        StreamDoc s("/Filter [/Fl /CCF] /DecodeParms [null 6 0 R]", "abc", encrypted);
        StreamProps props;
        ASSERT_EQ(s.Props(&props), 0);
        // Decryption takes slot 0 in an encrypted document, so the parameters of filter i are
        // found at base + i, one place later than in a plain one.
        const uint32_t base = encrypted ? 1 : 0;
        EXPECT_EQ(props.params[base][0], 0u);
        // K -1 from object 6, reached through the reference in the array's second place. The null
        // before it leaves the Flate slot at zero.
        EXPECT_EQ(props.params[base + 1][0], 0xFFFFu);
        EXPECT_EQ(props.params[base + 1][2], 2560u);
        // A single dictionary belongs to the first filter.
        StreamDoc one("/Filter /Fl /DecodeParms << /Predictor 12 /Columns 5 >>", "abc", encrypted);
        ASSERT_EQ(one.Props(&props), 0);
        EXPECT_EQ(props.params[base][0], 12u);
        EXPECT_EQ(props.params[base][1], 5u);
        EXPECT_EQ(props.params[base][2], 0x00010801u);
        // A bad Predictor makes the stream unusable.
        StreamDoc bad("/Filter /Fl /DecodeParms << /Predictor 0 >>", "abc", encrypted);
        // The status from the parameter block comes through GetStreamProp unchanged.
        EXPECT_EQ(bad.Props(&props), 4100);
    }
}

// A host file that records the open calls made on it and on its layers.
struct FakeIo {
    // This must stay the first member: Close and Open get a VwIo pointer and cast it back to the
    // FakeIo around it.
    VwIo io{};
    // One log is shared by the file and all layers opened on top of it, so it must outlive them.
    struct Log {
        std::vector<std::string> opens;
        // Counts the objects not yet closed, the file itself included. A test that has closed its
        // layers but not the file therefore expects 1.
        int live = 0;
        int fail_at = -1;  // open call index that fails
        int null_at = -1;  // open call index that succeeds with no object
    };
    Log* log;
    // Deletes this object alone and does not touch the one below it, so CloseStream has to close
    // each layer itself for live to come down.
    static int32_t Close(VwIo* io) {
        auto* f = reinterpret_cast<FakeIo*>(io);
        --f->log->live;
        delete f;
        return 0;
    }
    static int32_t Open(VwIo** out, int32_t kind, void* record, int32_t flags) {
        // The new layer takes its log from the object it is stacked on, which a range record calls
        // parent and a decoder record source. The kind must be checked first, because record is an
        // untyped pointer.
        Log* log = reinterpret_cast<FakeIo*>(kind == VW_OPEN_RANGE
                                                 ? static_cast<VwIoRangeRecord*>(record)->parent
                                                 : static_cast<VwIoDecoderRecord*>(record)->source)
                       ->log;
        char line[160];
        if (kind == VW_OPEN_RANGE) {
            auto* r = static_cast<VwIoRangeRecord*>(record);
            snprintf(line, sizeof line, "range %u %u", r->first, r->last);
        } else {
            auto* d = static_cast<VwIoDecoderRecord*>(record);
            // The line shows only whether a key was passed, not its bytes. The three words are
            // printed in decimal.
            snprintf(line, sizeof line, "decode %u %u %u %u %u key=%d", d->code, d->reserved, d->w0,
                     d->w1, d->w2, d->key != nullptr);
        }
        log->opens.push_back(line);
        EXPECT_EQ(flags, 1);
        // The index counts the open calls from 0 since the log was last cleared: the window comes
        // first, then one call for each decoder.
        const int index = static_cast<int>(log->opens.size()) - 1;
        // Returns before Make, so a failing call adds nothing to live.
        if (index == log->fail_at) return 77;
        *out = index == log->null_at ? nullptr : &Make(log)->io;
        return 0;
    }
    static FakeIo* Make(Log* log) {
        auto* f = new FakeIo;
        f->io.close = &Close;
        f->io.open = &Open;
        f->log = log;
        ++log->live;
        return f;
    }
};

// Walks a stream with three filters through opening and closing. The log proves the order of the
// layers and the parameters that each one received, and live shows what was left open.
TEST(OpenStream, BuildsWindowThenDecryptionThenFilters) {
    FakeIo::Log log;
    FakeIo* file = FakeIo::Make(&log);
    PdfProc* proc = VwAllocProc();
    proc->res.key_length = 5;
    StreamProps props{};
    props.data_offset = 100;
    props.length = 50;
    props.filter_count = 3;
    props.codes[0] = 13;
    // For code 13 this word is the object number. OpenStream uses it to make the key and passes
    // the decoder the key length instead.
    props.params[0][0] = 12;
    props.codes[1] = 7;
    props.params[1][0] = 12;
    props.params[1][1] = 5;
    props.params[1][2] = 0x00010801;
    props.codes[2] = 5;
    StreamRecord rec;
    ASSERT_EQ(OpenStream(&props, &rec, &file->io, proc), 0);
    // One layer for the window and one for each of the three filters. Reading goes through the
    // last one, which is why top must equal layers[3].
    EXPECT_EQ(rec.layer_count, 4);
    EXPECT_EQ(rec.top, rec.layers[3]);
    // The window's bounds are inclusive, so 50 bytes from 100 end at 149. The decryption layer
    // gets 10 as its key length, the 5 bytes of the file key plus 5, and 67585 is 0x00010801 in
    // decimal.
    const std::vector<std::string> expected = {"range 100 149", "decode 13 0 10 0 0 key=1",
                                               "decode 7 0 12 5 67585 key=0",
                                               "decode 5 0 0 0 0 key=0"};
    EXPECT_EQ(log.opens, expected);
    CloseStream(&rec, proc);
    EXPECT_EQ(rec.layer_count, 0);
    EXPECT_EQ(rec.top, nullptr);
    // The one object left is the file, which belongs to the caller; CloseStream closes the layers
    // only.
    EXPECT_EQ(log.live, 1);
    CloseStream(&rec, proc);  // closing an empty record does nothing

    // An empty stream's window ends one byte before it starts; a 16-byte key
    // is capped at 16.
    log.opens.clear();
    props.length = 0;
    props.filter_count = 1;
    proc->res.key_length = 16;
    ASSERT_EQ(OpenStream(&props, &rec, &file->io, proc), 0);
    EXPECT_EQ(log.opens[0], "range 100 99");
    EXPECT_EQ(log.opens[1], "decode 13 0 16 0 0 key=1");
    CloseStream(&rec, proc);

    // Too many layers.
    props.filter_count = 5;
    // Five filters are one more than the four that fit. No CloseStream follows this call, so the
    // final count of 0 also shows that the refusal left nothing open.
    EXPECT_EQ(OpenStream(&props, &rec, &file->io, proc), 18);
    VwFreeProc(proc);
    FakeIo::Close(&file->io);
    EXPECT_EQ(log.live, 0);
}

TEST(OpenStream, FailedLayerClosesEverythingOpened) {
    struct Case {
        int fail_at, null_at;
        int32_t status;
    };
    // Call 0 is the window and calls 1 to 3 are the decoders, so the cases break the stack at its
    // start, in the middle and at its end. An error status is passed on as it is, while success
    // without an object becomes 18.
    for (Case c : {Case{0, -1, 77}, Case{-1, 0, 18}, Case{2, -1, 77}, Case{-1, 3, 18}}) {
        // Gives every case a number of its own: -1, -10, 19 and -7.
        SCOPED_TRACE(c.fail_at * 10 + c.null_at);
        FakeIo::Log log;
        log.fail_at = c.fail_at;
        log.null_at = c.null_at;
        FakeIo* file = FakeIo::Make(&log);
        PdfProc* proc = VwAllocProc();
        StreamProps props{};
        props.data_offset = 10;
        props.length = 5;
        props.filter_count = 3;
        props.codes[0] = 5;
        props.codes[1] = 4;
        props.codes[2] = 7;
        StreamRecord rec;
        EXPECT_EQ(OpenStream(&props, &rec, &file->io, proc), c.status);
        // The record must come back empty after a failure, so that a later CloseStream finds
        // nothing to close twice.
        EXPECT_EQ(rec.layer_count, 0);
        EXPECT_EQ(rec.top, nullptr);
        EXPECT_EQ(log.live, 1);
        VwFreeProc(proc);
        FakeIo::Close(&file->io);
    }
}

// A refusal leaves OpenStream as a thrown BailOut and not as a status, so the code is caught and
// compared with 270. The last two cases cross the options and the codes to show that each option
// refuses its own filter alone.
TEST(OpenStream, RefusedDecoderAbandonsTheCallWith270) {
    struct Case {
        uint32_t options;
        uint8_t code;
        bool refused;
    };
    for (Case c : {Case{VW_OPEN_REFUSE_LZW, 8, true}, Case{VW_OPEN_REFUSE_DCT, 9, true},
                   Case{VW_OPEN_REFUSE_LZW, 9, false}, Case{VW_OPEN_REFUSE_DCT, 8, false}}) {
        SCOPED_TRACE(c.code);
        FakeIo::Log log;
        FakeIo* file = FakeIo::Make(&log);
        PdfProc* proc = VwAllocProc();
        proc->res.options = c.options;
        StreamProps props{};
        props.data_offset = 10;
        props.length = 5;
        props.filter_count = 2;
        // An accepted Flate filter stands before the one under test, so the refusal concerns a
        // layer that is not the first decoder.
        props.codes[0] = 7;
        props.codes[1] = c.code;
        StreamRecord rec;
        int32_t bail = 0;
        try {
            EXPECT_EQ(OpenStream(&props, &rec, &file->io, proc), 0);
        } catch (const kord::BailOut& b) {
            bail = b.code;
        }
        EXPECT_EQ(bail, c.refused ? 270 : 0);
        // After a refusal the test does not close the record: OpenStream must have cleaned up
        // before the exception left it, and the count below checks that.
        if (!c.refused) CloseStream(&rec, proc);
        EXPECT_EQ(log.live, 1) << "layers left open";
        VwFreeProc(proc);
        FakeIo::Close(&file->io);
    }
}

using xref_test::Deflate;

TEST(OpenPageStreamN, OpensEachContentStreamDecodedAndOnlyOnce) {
    const std::string first = "BT (first) Tj ET";
    const std::string second = "0 0 m 10 10 l S";
    PdfWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R 8 0 R] /Count 3 >>");
    w.Object(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>");
    w.Stream(4, "/Filter /FlateDecode", Deflate(first));
    w.Stream(5, "/Filter [/AHx /Fl]", [&] {
        std::string hex;
        char b[3];
        // The characters are unsigned so that bytes from 0x80 up print as two digits; a signed one
        // would be extended to eight and would not fit in b.
        for (unsigned char ch : Deflate(second)) {
            snprintf(b, sizeof b, "%02x", ch);
            hex += b;
        }
        return hex;
    }() + ">");
    w.Object(6, "<< /Type /Page /Parent 2 0 R >>");
    w.Object(8, "<< /Type /Page /Parent 2 0 R /Contents 9 >>");
    w.Trailer("/Root 1 0 R");
    OpenDoc doc(w.Build());
    ASSERT_EQ(doc.status, 0);
    PdfResources& res = doc.proc->res;

    ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
    EXPECT_EQ(res.content.layer_count, 2);
    // The pointer is kept to show that asking for the same page and index again returns the stream
    // already open, with no new layers.
    VwIo* top = res.content.top;
    EXPECT_EQ(xref_test::ReadAll(top), first);
    ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
    EXPECT_EQ(res.content.top, top) << "reopened";

    ASSERT_EQ(OpenPageStreamN(0, 1, doc.proc), 0);
    // The window, the ASCIIHex layer and the Flate layer.
    EXPECT_EQ(res.content.layer_count, 3);
    EXPECT_EQ(xref_test::ReadAll(res.content.top), second);
    EXPECT_EQ(res.content_props.codes[0], 5);

    // A content index beyond the array, a page without Contents, and one
    // whose Contents is neither a stream nor an array.
    EXPECT_EQ(OpenPageStreamN(0, 2, doc.proc), 15);
    // The stream opened before is gone even though the call failed, so no caller can go on reading
    // the old content by mistake.
    EXPECT_EQ(res.content.top, nullptr);
    EXPECT_EQ(OpenPageStreamN(1, 0, doc.proc), 15);
    // Contents that is the number 9 gives status 0 with no stream, whereas a page without Contents
    // gives 15. Code that calls this must check top as well as the status.
    EXPECT_EQ(OpenPageStreamN(2, 0, doc.proc), 0);
    EXPECT_EQ(res.content.top, nullptr);
}

}  // namespace

// The streams of a small page: content with text, an image, a form and an
// inline image, and a font with a ToUnicode CMap. encode(number, data)
// gives a stream's filter entries and its encoded data; inline_keys and
// inline_data the inline image's. Each stream is long enough for LZW to
// pass code 511, where EarlyChange matters.
struct EncodedStream {
    std::string entries, data;
};
using StreamEncoder = std::function<EncodedStream(uint32_t number, const std::string& data)>;

// Makes repeatable text: the same seed and length give the same letters, so documents built in
// separate calls can be compared. The unsigned seed wraps without harm, and the letter is taken
// from the upper bits, since the low bits of such a generator repeat after a few steps.
std::string Letters(size_t n, uint32_t seed) {
    std::string s(n, 'a');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + (seed >> 16) % 26);
    }
    return s;
}

// Builds the same page each time and leaves only the encoding of its streams to the caller, so
// that documents made with different encoders must be read alike.
std::string DocumentOfStreams(const StreamEncoder& encode, const std::string& inline_keys,
                              const std::string& inline_data, const std::string& trailer = "",
                              const std::string& encrypt = "") {
    // The letters follow a percent sign and contain no line break, so they form one long comment
    // that adds length without changing the map. Code 48, the letter H, maps to X, and 6F, the
    // letter o, to the digit 0.
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "2 beginbfchar\n<48> <0058>\n<6F> <0030>\nendbfchar\n%" +
        Letters(1500, 3) + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    // The inline image is 32 by 32 pixels of 8-bit gray, so its data must decode to 1024 bytes.
    std::string content = "%" + Letters(1500, 1) +
                          "\nBT /F1 12 Tf 72 700 Td (Hello) Tj ET q 100 0 0 100 50 50 cm /Im1 Do Q"
                          " /Fm1 Do q 32 0 0 32 200 200 cm BI /W 32 /H 32 /CS /G /BPC 8 " +
                          inline_keys + " ID " + inline_data + " EI Q\n";
    std::string form = "%" + Letters(1500, 2) + "\nBT /F1 10 Tf 10 10 Td (Form) Tj ET\n";
    PdfWriter w = PdfWriter::SimpleDocument(
        1, "", "/Resources << /Font << /F1 9 0 R >> /XObject << /Fm1 7 0 R /Im1 8 0 R >> >>");
    // The object number goes to encode because an encrypting caller needs it for the key of that
    // object.
    auto stream = [&](uint32_t number, const std::string& dict, const std::string& data) {
        EncodedStream e = encode(number, data);
        w.Stream(number, dict + " " + e.entries, e.data);
    };
    stream(4, "", content);
    stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", form);
    stream(8,
           "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
           "/BitsPerComponent 8",
           Letters(4096, 4));
    w.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 10 0 R >>");
    stream(10, "", cmap);
    // The Encrypt dictionary is written as a plain object and does not go through encode.
    if (!encrypt.empty()) w.Object(11, encrypt);
    w.Trailer("/Root 1 0 R " + trailer);
    return w.Build();
}

std::string HexOf(const kord::test::Bytes& bytes) {
    // Drops the opening angle bracket, which the ASCIIHex filter's data does not have, and keeps
    // the closing one as its end mark.
    return xref_test::Hex(std::string(bytes.begin(), bytes.end())).substr(1);  // "...>"
}

// The page is first read with unencoded streams, and those output lines are the reference. Each
// LZW variant, plain and encrypted, must then give the same lines, which works only if EarlyChange
// 0 reaches the decoder of every stream.
TEST(DecodeParms, ReachTheLayersOfEveryKindOfStream) {
    using kord::test::Bytes;
    using kord::test::LzwEncode;
    // The false must go together with /EarlyChange 0 in the dictionaries below: both sides have to
    // widen their codes at the same point.
    auto lzw = [](const std::string& s) {
        Bytes b = LzwEncode(Bytes(s.begin(), s.end()), false);
        return std::string(b.begin(), b.end());
    };
    const std::string pixels = Letters(1024, 5);
    const StreamEncoder plain = [](uint32_t, const std::string& data) {
        return EncodedStream{"", data};
    };
    const std::vector<std::string> expected =
        kord::DriveBytes(DocumentOfStreams(plain, "/F /AHx", HexOf(kord::test::ToBytes(pixels))),
                         {})
            .lines;
    // The text went through the ToUnicode map, the image was read back.
    const std::string all = [&] {
        std::string s;
        for (const std::string& line : expected) s += line + "\n";
        return s;
    }();
    // These checks make the reference worth comparing with, since two empty outputs would be equal
    // too. 88 is X, which shows that the ToUnicode map was used.
    ASSERT_NE(all.find("\"code\": 88}"), std::string::npos) << "H mapped to X";
    ASSERT_NE(all.find("\"code\": 109}"), std::string::npos) << "the form's m";
    ASSERT_NE(all.find("\"entry\": \"image\""), std::string::npos);

    // Inline images name their filters abbreviated; the DecodeParms array
    // has a null for the ASCIIHex layer.
    const Bytes inline_lzw = LzwEncode(Bytes(pixels.begin(), pixels.end()), false);
    const std::string inline_keys = "/F [/AHx /LZW] /DP [null << /EarlyChange 0 >>]";
    // Hex digits and the closing bracket cannot spell EI, so the compressed bytes are not taken
    // for the end of the inline image.
    const std::string inline_data = HexOf(inline_lzw);
    struct Case {
        const char* what;
        std::function<EncodedStream(const std::string&)> encode;
    };
    const std::vector<Case> cases = {
        {"LZW",
         [&](const std::string& d) {
             return EncodedStream{"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", lzw(d)};
         }},
        {"ASCIIHex then LZW",
         [&](const std::string& d) {
             Bytes b = LzwEncode(Bytes(d.begin(), d.end()), false);
             return EncodedStream{
                 "/Filter [/ASCIIHexDecode /LZWDecode] /DecodeParms [null << /EarlyChange 0 >>]",
                 HexOf(b)};
         }},
    };
    for (bool encrypted : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (encrypted ? ", encrypted" : ""));
            xref_test::Rc4Encryptor enc(2, 5);
            const StreamEncoder encode = [&](uint32_t number, const std::string& data) {
                EncodedStream e = c.encode(data);
                // Encryption comes after the filters, since a reader decrypts first. The inline
                // image has no key of its own: it is part of the content stream and is encrypted
                // with it.
                if (encrypted) e.data = enc.Encrypt(e.data, number);
                return e;
            };
            const std::string pdf = encrypted
                                        ? DocumentOfStreams(encode, inline_keys, inline_data,
                                                            "/Encrypt 11 0 R /ID " + enc.IdArray(),
                                                            "<<" + enc.Dict() + " >>")
                                        : DocumentOfStreams(encode, inline_keys, inline_data);
            // The whole output is compared, so one stream decoded with the wrong parameters is
            // enough to fail the case.
            EXPECT_EQ(kord::DriveBytes(pdf, {}).lines, expected);
        }
    }
}
