// The embedded-object stream: reading an image's record, data and mask.
#include <gtest/gtest.h>

#include <string>

#include <zlib.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "host/io/host_io.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"

namespace {

using lifecycle_test::MemFile;

// The regions must not overlap and must fit the 2200 bytes of FileBytes: data fills 100 to 1599,
// the mask 1700 to 1739, the content stream 2000 to 2019.
constexpr uint32_t kDataAt = 100, kDataLength = 1500;
constexpr uint32_t kMaskAt = 1700, kMaskLength = 40;
constexpr uint32_t kContentAt = 2000;  // a content stream holding an inline image

// Since 13 is odd, the pattern repeats only after 256 bytes, so a read that starts at a slightly
// wrong offset gives different bytes.
uint8_t DataByte(uint32_t i) {
    return static_cast<uint8_t>(i * 13 + 5);
}

std::string FileBytes() {
    std::string bytes(2200, '.');
    for (uint32_t i = 0; i < kDataLength; ++i) bytes[kDataAt + i] = static_cast<char>(DataByte(i));
    for (uint32_t i = 0; i < kMaskLength; ++i) bytes[kMaskAt + i] = static_cast<char>('a' + i % 26);
    // The literal is exactly 20 characters, so the replacement keeps the file's size. XYZ starts
    // at its offset 11, which Inline relies on.
    bytes.replace(kContentAt, 20, "BI /W 1 ID XYZ EI Q\n");
    return bytes;
}

// The value-initialisation leaves the filter count at zero, so the stream's bytes are expected
// back as they stand in the file.
StreamProps Props(uint32_t offset, uint32_t length) {
    StreamProps p{};
    p.data_offset = offset;
    p.length = length;
    return p;
}

// The dimensions agree with the data: 50 x 10 pixels of 3 components at 8 bits make 1500 bytes,
// which is kDataLength.
ImageRecord Plain() {
    ImageRecord r{};
    r.kind = 16;
    r.width = 50;
    r.height = 10;
    r.bits = 8;
    r.components = 3;
    r.data = Props(kDataAt, kDataLength);
    return r;
}

ImageRecord Masked() {
    ImageRecord r = Plain();
    r.kind = 17;
    r.mask = Props(kMaskAt, kMaskLength);
    return r;
}

// The data offset counts from the start of the content stream, not of the file: 2000 + 11 is where
// XYZ lies.
ImageRecord Inline() {
    ImageRecord r{};
    r.kind = 16;
    r.d.inl.content = Props(kContentAt, 20);
    r.data = Props(11, 3);  // "XYZ" in the content stream
    return r;
}

// Gives each test a processor reading from an in-memory file. `live` counts open file objects: 1
// for the file itself, plus one for each window a stream holds, so tests can see what an open or a
// close leaves behind. TearDown expects 0, so a test must close the streams it opened.
struct Images : ::testing::Test {
    int live = 0;
    MemFile* file = nullptr;
    PdfProc* proc = nullptr;

    void SetUp() override {
        file = MemFile::Make(FileBytes(), &live);
        proc = VwAllocProc();
        proc->res.file = &file->io;
    }
    void TearDown() override {
        VwStreamClose(&file->io, proc);
        VwFreeProc(proc);
        MemFile::Close(&file->io);
        EXPECT_EQ(live, 0);
    }
    // Replaces the image list, freeing the previous block, so pointers into the old list are
    // invalid afterwards. One zeroed spare slot follows the records, which keeps the capacity one
    // above the count.
    void SetImages(std::initializer_list<ImageRecord> records) {
        List* list = &proc->res.images;
        PdfFree(proc, list->block);
        list->block = PdfCalloc(proc, sizeof(ImageRecord) * (records.size() + 1));
        list->data = list->block;
        list->capacity = static_cast<uint32_t>(records.size() + 1);
        list->count = 0;
        list->element_size = sizeof(ImageRecord);
        // The count doubles as the write index and ends at the number of records.
        for (const ImageRecord& r : records)
            memcpy(static_cast<uint8_t*>(list->block) + sizeof r * list->count++, &r, sizeof r);
    }
    // Object type 1 is an image XObject, 2 an inline image.
    VwIo* Make(int32_t index, int32_t type = PDF_EMBEDDED_XOBJECT) {
        VwIo* stream = reinterpret_cast<VwIo*>(1);
        // The first argument comes back as the return value; the new stream is delivered through
        // the pointer. The index isn't checked here but at open, so Make also works with a bad
        // one.
        EXPECT_EQ(VwDoSpecial(0x2468, type, &stream, index, 0, 0, proc), 0x2468);
        EXPECT_NE(stream, nullptr);
        return stream;
    }
    VwIo* Opened(int32_t index, int32_t type = PDF_EMBEDDED_XOBJECT) {
        VwIo* stream = Make(index, type);
        EXPECT_EQ(stream->open(&stream, PDF_SPECIAL_OPEN_KIND, nullptr, 1), 0);
        return stream;
    }
};

// The last argument of read works both ways: it carries the selector in and the number of bytes
// read out. That number is taken for status 0 and for the short read, -9; after other statuses
// `out` keeps its `count` zero bytes.
int32_t Read(VwIo* s, uint32_t selector, std::string* out, uint32_t count) {
    out->assign(count, '\0');
    uint32_t got = selector;
    const int32_t status = s->read(s, out->data(), count, &got);
    if (status == 0 || status == -9) out->resize(got);
    return status;
}

// `from` counts from the start of the image's data, not of the file.
std::string Data(uint32_t from, uint32_t count) {
    std::string s;
    for (uint32_t i = from; i < from + count; ++i) s += static_cast<char>(DataByte(i));
    return s;
}

TEST_F(Images, DataInChunksThenShortRead) {
    SetImages({Plain()});
    VwIo* s = Opened(0);
    std::string out;
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 1000), 0);
    EXPECT_EQ(out, Data(0, 1000));
    // Of 1500 bytes, 500 are left. The short read reports -9 but still delivers them, so a caller
    // must not discard the buffer on that status.
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 1000), -9);
    EXPECT_EQ(out, Data(1000, 500));
    EXPECT_EQ(s->close(s), 0);
}

TEST_F(Images, SeekRewindsOnlyWithItsOriginCode) {
    SetImages({Plain()});
    VwIo* s = Opened(0);
    std::string out;
    ASSERT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 100), 0);
    // An unsupported origin still returns 0, so the status doesn't tell whether the position
    // moved; the next read, going on at byte 100, does.
    EXPECT_EQ(s->seek(s, VW_SEEK_SET, 0), 0);
    ASSERT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 10), 0);
    EXPECT_EQ(out, Data(100, 10)) << "other origin codes leave the position";
    // Bits above the low 16 don't stop the origin code from being recognised.
    EXPECT_EQ(s->seek(s, 0x10000 | PDF_SPECIAL_SEEK_DATA, 0), 0);
    ASSERT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 10), 0);
    EXPECT_EQ(out, Data(0, 10));
    // The offset is absolute within the data: 1490 leaves 10 of the 1500 bytes, so asking for 20
    // is a short read.
    EXPECT_EQ(s->seek(s, PDF_SPECIAL_SEEK_DATA, 1490), 0);
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 20), -9);
    EXPECT_EQ(out, Data(1490, 10));
    s->close(s);
}

TEST_F(Images, RecordIsCopiedAtOpenAndCappedAtItsSize) {
    SetImages({Plain(), Masked()});
    VwIo* s = Opened(1);
    const ImageRecord expected = Masked();
    // This frees the block the record came from and leaves no index 1, so the reads below can
    // succeed only from the stream's own copy.
    SetImages({Plain()});  // later changes to the list do not reach the copy
    std::string out;
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_RECORD, &out, sizeof(ImageRecord)), 0);
    ASSERT_EQ(out.size(), sizeof(ImageRecord));
    EXPECT_EQ(memcmp(out.data(), &expected, sizeof expected), 0);
    // Record reads start over at the first byte. The expected \x11 is kind 17, stored low byte
    // first.
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_RECORD, &out, 4), 0);
    EXPECT_EQ(out, std::string("\x11\0\0\0", 4));
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_RECORD, &out, 1000), -9);
    EXPECT_EQ(out.size(), sizeof(ImageRecord));
    s->close(s);
}

TEST_F(Images, MaskReadsStartAtTheMaskEveryTime) {
    SetImages({Plain(), Masked()});
    VwIo* masked = Opened(1);
    std::string out;
    EXPECT_EQ(Read(masked, PDF_SPECIAL_SELECT_MASK, &out, 5), 0);
    EXPECT_EQ(out, "abcde");
    // Unlike data reads, this doesn't go on from the last position: the result is "abc" again, not
    // "fgh".
    EXPECT_EQ(Read(masked, PDF_SPECIAL_SELECT_MASK, &out, 3), 0);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(Read(masked, PDF_SPECIAL_SELECT_MASK, &out, 50), -9);
    EXPECT_EQ(out.size(), kMaskLength);
    // A count of zero is refused for the mask, rather than treated as an empty success.
    EXPECT_EQ(Read(masked, PDF_SPECIAL_SELECT_MASK, &out, 0), -4);
    EXPECT_EQ(Read(masked, PDF_SPECIAL_SELECT_DATA, &out, 2), 0);
    EXPECT_EQ(out, Data(0, 2)) << "the data stream is separate";
    EXPECT_EQ(live, 3) << "file, data and mask windows";
    masked->close(masked);
    EXPECT_EQ(live, 1);

    VwIo* plain = Opened(0);
    // The record has no mask, so the selector fails with -4 although the stream itself is open.
    EXPECT_EQ(Read(plain, PDF_SPECIAL_SELECT_MASK, &out, 5), -4);
    plain->close(plain);
}

TEST_F(Images, InlineImageIsReadFromItsContentStream) {
    SetImages({Inline()});
    VwIo* s = Opened(0, PDF_EMBEDDED_INLINE);
    std::string out;
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 3), 0);
    EXPECT_EQ(out, "XYZ");
    // At the very end the status is the same -9 as for a partial read, with a byte count of 0.
    EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 3), -9);
    EXPECT_EQ(out, "");
    s->close(s);
}

TEST_F(Images, OtherSelectorsTellAndGetInfo) {
    SetImages({Plain()});
    VwIo* s = Opened(0);
    std::string out;
    for (uint32_t selector : {0u, 0x1000u, 0x1004u, 0x11001u})
        EXPECT_EQ(Read(s, selector, &out, 4), -4) << selector;
    uint32_t pos = 7;
    EXPECT_EQ(s->tell(s, &pos), -4);
    EXPECT_EQ(s->getinfo(s, 1, nullptr), -7);
    s->close(s);
}

TEST_F(Images, OpenFailures) {
    // Creating the stream succeeds without any image list; only open reports the problem. The
    // object must still be closed, since close frees it.
    VwIo* none = Make(0);
    EXPECT_EQ(none->open(&none, PDF_SPECIAL_OPEN_KIND, nullptr, 1), -10) << "no image list";
    none->close(none);

    ImageRecord bad_data = Plain();
    // An offset of 2^30 lies far beyond the 2200-byte file, so the window can't be opened.
    bad_data.data.data_offset = 1u << 30;
    ImageRecord bad_mask = Masked();
    bad_mask.mask.data_offset = 1u << 30;
    SetImages({Plain(), bad_data, bad_mask});
    struct Case {
        const char* name;
        int32_t index, kind, flags, status;
    };
    // Indexes 0, 1 and 2 are the plain, bad-data and bad-mask records. Index 3 falls on the spare
    // slot that SetImages allocates, so it is within the capacity and must be refused by the
    // count.
    const Case cases[] = {
        {"wrong kind", 0, 20479, 1, -2},
        {"wrong flags", 0, PDF_SPECIAL_OPEN_KIND, 0, -2},
        {"index equal to the count", 3, PDF_SPECIAL_OPEN_KIND, 1, -2},
        {"negative index", -1, PDF_SPECIAL_OPEN_KIND, 1, -2},
        {"data cannot be opened", 1, PDF_SPECIAL_OPEN_KIND, 1, -10},
        {"mask cannot be opened", 2, PDF_SPECIAL_OPEN_KIND, 1, -10},
    };
    // A failed open leaves a usable object: reads return -4 and close still succeeds. For the bad
    // mask, a live count of 1 also shows that no data window is left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VwIo* s = Make(c.index);
        EXPECT_EQ(s->open(&s, c.kind, nullptr, c.flags), c.status);
        EXPECT_EQ(live, 1) << "nothing stays open after a failed open";
        std::string out;
        EXPECT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 4), -4);
        EXPECT_EQ(s->close(s), 0);
    }
}

TEST_F(Images, OpenTakesTheObjectOrItsHandleAndReopens) {
    SetImages({Plain()});
    VwIo* s = Make(0);
    // The object itself as the first argument.
    EXPECT_EQ(s->open(reinterpret_cast<VwIo**>(s), PDF_SPECIAL_OPEN_KIND, nullptr, 1), 0);
    std::string out;
    ASSERT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 10), 0);
    // Opening again without a close must release the earlier window, or the live count would be 3,
    // and must start reading from byte 0 again.
    EXPECT_EQ(s->open(&s, PDF_SPECIAL_OPEN_KIND, nullptr, 1), 0);
    EXPECT_EQ(live, 2) << "the second open replaced the first one's stream";
    ASSERT_EQ(Read(s, PDF_SPECIAL_SELECT_DATA, &out, 10), 0);
    EXPECT_EQ(out, Data(0, 10));
    s->close(s);
}

TEST_F(Images, DoSpecialOutOfMemoryStoresNull) {
    const uint32_t blocks = proc->res.heap.blocks;
    // With 0 the next allocation fails; -1 below lifts the limit so that Make can allocate again.
    PdfHeapFailAfter(proc, 0);
    // A non-null start value makes the null check below prove that the failing call stored into
    // it.
    VwIo* stream = reinterpret_cast<VwIo*>(1);
    EXPECT_EQ(VwDoSpecial(-5, 2, &stream, 0, 0, 0, proc), -5);
    EXPECT_EQ(stream, nullptr);
    PdfHeapFailAfter(proc, -1);
    VwIo* s = Make(0);
    EXPECT_EQ(proc->res.heap.blocks, blocks + 1);
    s->close(s);
    EXPECT_EQ(proc->res.heap.blocks, blocks) << "close frees the object";
}

}  // namespace

namespace {

// Through the host's own file and decoding layers: a Flate-encoded image is
// delivered decoded, and the short last read marks its end.
TEST(ImagesThroughHost, FlateDataIsDeliveredDecoded) {
    // The 3000 bytes repeat with period 251, so they don't line up with the 1024-byte reads and a
    // repeated or skipped chunk would show.
    std::string raw;
    for (int i = 0; i < 3000; ++i) raw += static_cast<char>(i % 251);
    uLongf packed_size = compressBound(raw.size());
    std::string packed(packed_size, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                       reinterpret_cast<const Bytef*>(raw.data()), raw.size()),
              Z_OK);
    // compress has replaced the bound in packed_size with the real length; the unused tail must go
    // before the size is used as the stream's length.
    packed.resize(packed_size);
    const std::string bytes = "%PDF-1.4\n" + packed + "\n";

    VwIo* file = KordOpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(file, nullptr);
    PdfProc* proc = VwAllocProc();
    proc->res.file = file;
    ImageRecord image{};
    image.kind = 16;
    // The header "%PDF-1.4\n" takes 9 bytes, so the packed data starts at offset 9. The length is
    // the packed one, not the decoded one.
    image.data = Props(9, static_cast<uint32_t>(packed.size()));
    image.data.filter_count = 1;
    image.data.codes[0] = VW_FILTER_FLATE;
    List* list = &proc->res.images;
    list->block = list->data = PdfCalloc(proc, sizeof image);
    memcpy(list->block, &image, sizeof image);
    list->count = list->capacity = 1;
    list->element_size = sizeof image;

    VwIo* s = nullptr;
    VwDoSpecial(0, PDF_EMBEDDED_XOBJECT, &s, 0, 0, 0, proc);
    ASSERT_EQ(s->open(reinterpret_cast<VwIo**>(s), PDF_SPECIAL_OPEN_KIND, nullptr, 1), 0);
    std::string out, all;
    // Two reads give 1024 bytes each with status 0. The third gives the remaining 952 with -9,
    // which ends the loop before they are appended, so they are added after it.
    int32_t status;
    while ((status = Read(s, PDF_SPECIAL_SELECT_DATA, &out, 1024)) == 0) all += out;
    EXPECT_EQ(status, -9);
    all += out;
    EXPECT_EQ(all, raw);
    s->close(s);
    // The file is closed last, as the processor's stream state is released against it first.
    VwStreamClose(file, proc);
    VwFreeProc(proc);
    KordClose(file);
}

}  // namespace
