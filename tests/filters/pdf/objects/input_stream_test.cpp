// Input window, byte readers and block wrappers.
#include <gtest/gtest.h>

#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

// Checks the buffered reader that objects are parsed from, then the little-endian and string
// readers and the block wrappers, which work on the host I/O object directly. An InputStream keeps
// a window over the file and a logical position of its own, so streams can share a file, be copied
// as snapshots and be repositioned after an end or a failure. MemFile supplies ordinary data,
// MemIo the seek, read and open failures.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // 7 and 26 share no factor, so 26 neighbouring bytes all differ (a, h, o, v, c and so on) and
    // a read that is off by less than 26 shows.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

TEST(InputStream, EndOfDataIsStickyAndLookLeavesOutputUntouched) {
    MemFile io("xyz");
    InputStream s = StreamAt(io);
    uint8_t c = 0;
    for (char want : std::string("xyz")) {
        ASSERT_EQ(IOLookChar(&s, &c), 0);
        EXPECT_EQ(c, want);
        ASSERT_EQ(IOGetChar(&s, &c), 0);
        EXPECT_EQ(c, want);
    }
    for (int i = 0; i < 3; ++i) {
        // A value that is not in the data, to show that neither call writes its output at the end.
        c = 0x55;
        EXPECT_EQ(IOGetChar(&s, &c), PDF_ERR_END_OF_DATA);
        EXPECT_EQ(IOLookChar(&s, &c), PDF_ERR_END_OF_DATA);
        EXPECT_EQ(c, 0x55);
    }
    EXPECT_EQ(IOGetInputStreamPos(&s), 3u);
    // A reposition recovers the stream.
    ASSERT_EQ(IOSetInputStreamPos(&s, 1), 0);
    ASSERT_EQ(IOGetChar(&s, &c), 0);
    EXPECT_EQ(c, 'y');
}

TEST(InputStream, ReadsAcrossWindowRefillsAndInterleavesOverOneFile) {
    std::string data = Pattern(3000);
    MemFile io(data);
    InputStream a = StreamAt(io, 0);
    InputStream b = StreamAt(io, 2000);
    std::string got_a, got_b;
    uint8_t c = 0;
    // Alternate between the two windows: each refill must seek first.
    while (true) {
        // The second stream ends 2000 bytes before the first and has to keep reporting its end
        // while the first goes on reading the same file.
        bool more = false;
        if (IOGetChar(&a, &c) == 0) {
            got_a += static_cast<char>(c);
            more = true;
        }
        if (IOGetChar(&b, &c) == 0) {
            got_b += static_cast<char>(c);
            more = true;
        }
        if (!more) break;
    }
    EXPECT_EQ(got_a, data);
    EXPECT_EQ(got_b, data.substr(2000));
    EXPECT_EQ(IOGetInputStreamPos(&a), 3000u);
}

// A negative offset counts back from the end, so -10 in 300 bytes is 290, and one that reaches
// before the start stops at 0. Offset 0 is the start, not the end.
TEST(InputStream, PositionsFromEitherEnd) {
    MemFile io(Pattern(300));
    InputStream s = StreamAt(io);
    struct Case {
        int32_t offset;
        uint32_t position;
    } cases[] = {{-1024, 0}, {-300, 0}, {-10, 290}, {0, 0}, {299, 299}};
    for (const Case& k : cases) {
        ASSERT_EQ(IOSetInputStreamPos(&s, k.offset), 0) << k.offset;
        EXPECT_EQ(IOGetInputStreamPos(&s), k.position) << k.offset;
        uint8_t c = 0;
        ASSERT_EQ(IOGetChar(&s, &c), 0);
        EXPECT_EQ(c, static_cast<uint8_t>(io.data[k.position])) << k.offset;
    }
}

TEST(InputStream, LogicalPositionSurvivesRefill) {
    MemFile io(Pattern(6000));
    InputStream s = StreamAt(io, 5000);
    EXPECT_EQ(IOGetInputStreamPos(&s), 5000u);
    // Filling moves the file ahead of the reader, so the position must allow for the unread part
    // of the window.
    ASSERT_EQ(IOFillInputStreamBuf(&s), 1);
    EXPECT_EQ(IOGetInputStreamPos(&s), 5000u);
    uint8_t c = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(IOGetChar(&s, &c), 0);
    EXPECT_EQ(IOGetInputStreamPos(&s), 5003u);
    EXPECT_EQ(c, static_cast<uint8_t>(io.data[5002]));
}

TEST(InputStream, FailingSeekReturnsSignExtendedCodeAndKeepsStream) {
    MemIo io(Pattern(100));
    InputStream s = StreamAt(io, 10);
    uint8_t c = 0;
    ASSERT_EQ(IOGetChar(&s, &c), 0);
    // The low 16 bits are taken as a signed number, so 0xFFFF comes back as -1.
    io.seek_error = 0xFFFF;
    EXPECT_EQ(IOSetInputStreamPos(&s, 50), -1);
    EXPECT_EQ(IOSetInputStreamPos(&s, -5), -1);
    // A host code with zero low 16 bits is still a failure.
    io.seek_error = 0x10000;
    EXPECT_EQ(IOSetInputStreamPos(&s, 50), -1);
    EXPECT_EQ(IOSetInputStreamPos(&s, -5), -1);
    io.seek_error = 0;
    // One byte was read from 10, and the four failed seeks must not have moved the stream.
    EXPECT_EQ(IOGetInputStreamPos(&s), 11u);
    ASSERT_EQ(IOGetChar(&s, &c), 0);
    EXPECT_EQ(c, static_cast<uint8_t>(io.data[11]));
}

TEST(InputStream, ReadFailureLooksLikeEndOfData) {
    MemIo io(Pattern(100));
    InputStream s = StreamAt(io);
    io.read_error = 5;
    uint8_t c = 0;
    EXPECT_EQ(IOGetChar(&s, &c), PDF_ERR_END_OF_DATA);
    // The window is left empty, and the test repositions before reading on, as after an ordinary
    // end.
    EXPECT_EQ(s.cursor, s.end);
    io.read_error = 0;
    ASSERT_EQ(IOSetInputStreamPos(&s, 0), 0);
    EXPECT_EQ(IOGetChar(&s, &c), 0);
}

TEST(InputStream, GetBufferFromWindowAndDirect) {
    std::string data = Pattern(300);
    MemFile io(data);
    InputStream s = StreamAt(io);
    uint8_t dest[1024];
    uint32_t got = 99;
    // Too large a request fails as a whole, yet the count still tells how many bytes there were.
    EXPECT_EQ(IOGetBuffer(&s, dest, 1024, &got), -1);
    EXPECT_EQ(got, 300u);
    EXPECT_EQ(IOGetInputStreamPos(&s), 0u);  // unchanged on failure

    ASSERT_EQ(IOGetBuffer(&s, dest, 100, &got), 0);  // direct read
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 100), data.substr(0, 100));
    EXPECT_EQ(IOGetInputStreamPos(&s), 100u);

    uint8_t c = 0;
    ASSERT_EQ(IOGetChar(&s, &c), 0);  // window now holds 101..299
    // Served from the window: byte 100 went to IOGetChar, so these are 101 to 150.
    ASSERT_EQ(IOGetBuffer(&s, dest, 50, &got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 50), data.substr(101, 50));
    EXPECT_EQ(IOGetInputStreamPos(&s), 151u);
}

TEST(InputStream, SnapshotCommitsOrDiscards) {
    MemFile io("abcdefgh");
    InputStream s = StreamAt(io);
    uint8_t c = 0;
    ASSERT_EQ(IOGetChar(&s, &c), 0);
    // The copy has its own cursor, so a caller can read ahead on it and then either drop it or
    // copy it back.
    InputStream snap;
    CopyInputStreamContent(&snap, &s);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(IOGetChar(&snap, &c), 0);
    EXPECT_EQ(c, 'd');
    // Discarded: the source is where it was.
    EXPECT_EQ(IOGetInputStreamPos(&s), 1u);
    ASSERT_EQ(IOLookChar(&s, &c), 0);
    EXPECT_EQ(c, 'b');
    // Committed: the source moves on by three.
    EXPECT_EQ(CopyInputStreamContent(&s, &snap), &s);
    EXPECT_EQ(IOGetInputStreamPos(&s), 4u);
    ASSERT_EQ(IOGetChar(&s, &c), 0);
    EXPECT_EQ(c, 'e');
}

TEST(ByteReaders, LittleEndianValues) {
    MemFile io(std::string("\x01\x02\x03\x04\xFE\xFF\x34\x12", 8));
    EXPECT_EQ(IOGetDword(io.Io()), 0x04030201u);
    EXPECT_EQ(IOGetShort(io.Io()), -2);
    EXPECT_EQ(IOGetInt(io.Io()), 0x1234);
    EXPECT_EQ(IOGetByte(io.Io()), 0);  // nothing left

    double d = -1234.5625;
    uint64_t bits;
    memcpy(&bits, &d, 8);
    std::string le;
    // Built by shifting, low byte first, so the expected bytes do not depend on the byte order of
    // the machine.
    for (int i = 0; i < 8; ++i) le += static_cast<char>((bits >> (8 * i)) & 0xFF);
    MemFile dio(le + "\x07\x08");
    EXPECT_EQ(IOGetDouble(dio.Io()), d);
    EXPECT_EQ(IOGetLong(dio.Io()), 0x0807);  // short read: missing bytes are 0

    const uint8_t w[2] = {0xCD, 0xAB};
    EXPECT_EQ(GetWord(w), 0xABCD);
}

TEST(ByteReaders, ZeroTerminatedStrings) {
    MemIo io(std::string("abc\0defg", 8));
    // The length counts the terminator, while IOGetCString below returns 3 without it. A limit of
    // -1 means none, and measuring puts the position back whether or not a zero is found.
    EXPECT_EQ(IOGetCStringLength(io.Io(), -1), 4);
    EXPECT_EQ(io.pos, 0u);
    EXPECT_EQ(IOGetCStringLength(io.Io(), 3), -1);  // no zero within 3
    EXPECT_EQ(io.pos, 0u);
    char buf[16];
    EXPECT_EQ(IOGetCString(io.Io(), buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(IOGetCStringLength(io.Io(), -1), -1);  // runs out: no terminator
    EXPECT_EQ(io.pos, 4u);
    EXPECT_EQ(IOGetCString(io.Io(), buf, sizeof buf), -1);
    MemIo small(std::string("abcdef\0", 7));
    EXPECT_EQ(IOGetCString(small.Io(), buf, 4), -1);  // buffer too small
}

// The replacement open routine is a plain function pointer and cannot capture, so its target and
// its call log live in static storage.
MemIo* g_beside_target = nullptr;

TEST(BlockWrappers, PassThroughAndOpenFallsBackToBaseNameBeside) {
    MemIo io("0123456789");
    uint8_t buf[16];
    uint16_t got = 0;
    EXPECT_EQ(VwBlockSeek(io.Io(), -4, VW_SEEK_END), 0);
    EXPECT_EQ(VwBlockTell(io.Io()), 6);
    EXPECT_EQ(VwBlockRead(io.Io(), buf, 16, &got), 0);
    EXPECT_EQ(got, 4);
    // The I/O object returns 1 here and 3 below; the wrappers turn both into -1.
    EXPECT_EQ(VwBlockSeek(io.Io(), -40, VW_SEEK_SET), -1);
    io.read_error = 3;
    EXPECT_EQ(VwBlockRead(io.Io(), buf, 16, &got), -1);
    EXPECT_EQ(VwBlockClose(io.Io()), 0);

    EXPECT_EQ(VwBlockOpen(io.Io(), "", 0), VW_BLOCK_OPEN_FAILED);

    static std::vector<std::pair<int32_t, std::string>> calls;
    calls.clear();
    MemIo other("x");
    g_beside_target = &other;
    // Refuses the full path, then accepts the second attempt, which asks by base name for a file
    // beside the current one.
    io.io.open = [](VwIo** out, int32_t kind, void* record, int32_t) -> int32_t {
        if (kind == VW_OPEN_FILE) {
            calls.emplace_back(kind, static_cast<const char*>(record));
            return 1;
        }
        auto* r = static_cast<VwIoBesideRecord*>(record);
        calls.emplace_back(kind, r->name);
        *out = g_beside_target->Io();
        return 0;
    };
    // The path mixes three separators, and the base name starts after the last one, here the
    // colon.
    EXPECT_EQ(VwBlockOpen(io.Io(), "C:\\docs/sub:font.pfb", 0), other.Io());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              std::make_pair(int32_t{VW_OPEN_FILE}, std::string("C:\\docs/sub:font.pfb")));
    EXPECT_EQ(calls[1], std::make_pair(int32_t{VW_OPEN_BESIDE}, std::string("font.pfb")));

    // A base name of 255 bytes fits the record; a longer one is not cut short
    // into the name of some other file.
    calls.clear();
    std::string fits = "dir/" + std::string(255, 'n');
    EXPECT_EQ(VwBlockOpen(io.Io(), fits.c_str(), 0), other.Io());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].second, std::string(255, 'n'));
    calls.clear();
    std::string too_long = "dir/" + std::string(256, 'n');
    EXPECT_EQ(VwBlockOpen(io.Io(), too_long.c_str(), 0), VW_BLOCK_OPEN_FAILED);
    // Only the full path was tried; no attempt was made beside the file.
    EXPECT_EQ(calls.size(), 1u);

    io.io.open = [](VwIo**, int32_t, void*, int32_t) -> int32_t { return 1; };
    EXPECT_EQ(VwBlockOpen(io.Io(), "plain", 0), VW_BLOCK_OPEN_FAILED);
}

}  // namespace
}  // namespace kord::test
