// Stream properties, filter codes and decode parameters, and the stack of
// host decoding layers built for a stream.
#include <zlib.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/objects/xref_fixture.h"

namespace {

using xref_test::OpenDoc;
using xref_test::PdfWriter;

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
    explicit StreamDoc(const std::string& entries, const std::string& data = "abc",
                       bool encrypted = false) {
        PdfWriter w;
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        w.Stream(3, entries, data);
        w.Object(6, "<< /K -1 /Columns 2560 /BlackIs1 true >>");
        w.Trailer("/Root 1 0 R");
        doc = std::make_unique<OpenDoc>(w.Build());
        EXPECT_EQ(doc->status, 0);
        // Encryption is simulated after the open: only the flag matters here.
        doc->proc->res.encrypted = encrypted ? 1 : 0;
        EXPECT_EQ(doc->Resolve(3, &stream), 0);
        stream.obj_number = 3;
        stream.obj_generation = 0;
    }
    ~StreamDoc() { FreePDFObj(&stream, doc->proc); }
    PdfStatus Props(StreamProps* props) { return GetStreamProp(&stream, props, doc->proc); }
};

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
        memset(&props, 0xEE, sizeof props);
        EXPECT_EQ(s.Props(&props), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(Codes(props), c.codes);
        EXPECT_EQ(props.length, 3u);
        EXPECT_GT(props.data_offset, 0u);
        if (c.encrypted) {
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
        w2.Object(3, "<< /Lenght 5 >>\nstream\nhello\nendstream");
        w2.Trailer("/Root 1 0 R");
        OpenDoc doc(w2.Build());
        ASSERT_EQ(doc.status, 0);
        PDFObj stream{};
        ASSERT_EQ(doc.Resolve(3, &stream), 0);
        EXPECT_EQ(GetStreamProp(&stream, &props, doc.proc), 0);
        EXPECT_EQ(props.length, 5u);
        StreamRecord rec;
        ASSERT_EQ(OpenStream(&props, &rec, doc.file, doc.proc), 0);
        EXPECT_EQ(xref_test::ReadAll(rec.top), "hello");
        CloseStream(&rec, doc.proc);
        FreePDFObj(&stream, doc.proc);
    }
    PDFObj not_stream{};
    StreamDoc s("");
    StreamProps props;
    EXPECT_EQ(GetStreamProp(&not_stream, &props, s.doc->proc), 18);
}

TEST(GetDecodeParms, ParameterBlocksByFilter) {
    struct Case {
        const char* dict;
        uint8_t code;
        PdfStatus status;
        uint32_t w0, w1, w2;
    };
    const std::vector<Case> cases = {
        {"<< /Predictor 12 /Columns 5 >>", 7, 0, 12, 5, 0x00010801},
        {"<< /Predictor 2 /Colors 3 /BitsPerComponent 16 /EarlyChange 0 >>", 8, 0, 2, 1,
         0x00001003},
        {"<< /Predictor 2 /Columns 0 /Colors -1 >>", 7, 0, 2, 1, 0x00010801},
        {"<< /Predictor 1 /Columns 5 >>", 7, 0, 0, 0, 0},
        {"<< /Columns 5 >>", 7, 0, 0, 0, 0},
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
        {"<< /Predictor 12 >>", 5, 0, 0, 0, 0},
    };
    StreamDoc s("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        std::string text = std::string(c.dict) + " ";
        VwIo* io = KordOpenMemory(text.data(), text.size());
        InputStream in{};
        in.file = io;
        IOSetInputStreamPos(&in, 0);
        PDFObj dict{};
        ASSERT_EQ(GetPDFObj(&dict, &in, s.doc->proc), 0);
        uint32_t block[3] = {0, 0, 0};
        EXPECT_EQ(GetDecodeParms(&dict, block, c.code, s.doc->proc), c.status);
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
        const uint32_t base = encrypted ? 1 : 0;
        EXPECT_EQ(props.params[base][0], 0u);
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
        EXPECT_EQ(bad.Props(&props), 4100);
    }
}

// A host file that records the open calls made on it and on its layers.
struct FakeIo {
    VwIo io{};
    struct Log {
        std::vector<std::string> opens;
        int live = 0;
        int fail_at = -1;  // open call index that fails
        int null_at = -1;  // open call index that succeeds with no object
    };
    Log* log;
    static int32_t Close(VwIo* io) {
        auto* f = reinterpret_cast<FakeIo*>(io);
        --f->log->live;
        delete f;
        return 0;
    }
    static int32_t Open(VwIo** out, int32_t kind, void* record, int32_t flags) {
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
            snprintf(line, sizeof line, "decode %u %u %u %u %u key=%d", d->code, d->reserved, d->w0,
                     d->w1, d->w2, d->key != nullptr);
        }
        log->opens.push_back(line);
        EXPECT_EQ(flags, 1);
        const int index = static_cast<int>(log->opens.size()) - 1;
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
    props.params[0][0] = 12;
    props.codes[1] = 7;
    props.params[1][0] = 12;
    props.params[1][1] = 5;
    props.params[1][2] = 0x00010801;
    props.codes[2] = 5;
    StreamRecord rec;
    ASSERT_EQ(OpenStream(&props, &rec, &file->io, proc), 0);
    EXPECT_EQ(rec.layer_count, 4);
    EXPECT_EQ(rec.top, rec.layers[3]);
    const std::vector<std::string> expected = {"range 100 149", "decode 13 0 10 0 0 key=1",
                                               "decode 7 0 12 5 67585 key=0",
                                               "decode 5 0 0 0 0 key=0"};
    EXPECT_EQ(log.opens, expected);
    CloseStream(&rec, proc);
    EXPECT_EQ(rec.layer_count, 0);
    EXPECT_EQ(rec.top, nullptr);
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
    for (Case c : {Case{0, -1, 77}, Case{-1, 0, 18}, Case{2, -1, 77}, Case{-1, 3, 18}}) {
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
        EXPECT_EQ(rec.layer_count, 0);
        EXPECT_EQ(rec.top, nullptr);
        EXPECT_EQ(log.live, 1);
        VwFreeProc(proc);
        FakeIo::Close(&file->io);
    }
}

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
    VwIo* top = res.content.top;
    EXPECT_EQ(xref_test::ReadAll(top), first);
    ASSERT_EQ(OpenPageStreamN(0, 0, doc.proc), 0);
    EXPECT_EQ(res.content.top, top) << "reopened";

    ASSERT_EQ(OpenPageStreamN(0, 1, doc.proc), 0);
    EXPECT_EQ(res.content.layer_count, 3);
    EXPECT_EQ(xref_test::ReadAll(res.content.top), second);
    EXPECT_EQ(res.content_props.codes[0], 5);

    // A content index beyond the array, a page without Contents, and one
    // whose Contents is neither a stream nor an array.
    EXPECT_EQ(OpenPageStreamN(0, 2, doc.proc), 15);
    EXPECT_EQ(res.content.top, nullptr);
    EXPECT_EQ(OpenPageStreamN(1, 0, doc.proc), 15);
    EXPECT_EQ(OpenPageStreamN(2, 0, doc.proc), 0);
    EXPECT_EQ(res.content.top, nullptr);
}

}  // namespace
