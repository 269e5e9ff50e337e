// Files, memory objects, files beside another and byte windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/host/io_helpers.h"
#include "tests/support/temp_dir.h"

namespace kord::test {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

uint32_t Tell(VwIo* io) {
    uint32_t pos = 0xDEADBEEF;
    EXPECT_EQ(io->tell(io, &pos), 0);
    return pos;
}

// The same read/seek/tell contract holds for a file and a memory object.
TEST(IoObjects, FileAndMemoryReadSeekTell) {
    TempDir dir("kord_io");
    std::string data = Pattern(200000);
    std::string path = dir.Write("a.pdf", data);
    for (VwIo* io : {KordOpenFile(path.c_str()), KordOpenMemory(data.data(), data.size())}) {
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(ReadAt(io, 0, 10), ToBytes(data.substr(0, 10)));
        EXPECT_EQ(Tell(io), 10u);
        EXPECT_EQ(ReadAt(io, 150000, 1024), ToBytes(data.substr(150000, 1024)));
        EXPECT_EQ(ReadAt(io, 100, 70000), ToBytes(data.substr(100, 70000)));  // crosses blocks
        // A read past the end is short; one at the end delivers nothing.
        EXPECT_EQ(ReadAt(io, 199990, 1024), ToBytes(data.substr(199990)));
        EXPECT_EQ(Tell(io), 200000u);
        EXPECT_TRUE(ReadAt(io, 250000, 16).empty());
        // From the end: the low 16 bits of origin count.
        EXPECT_EQ(io->seek(io, VW_SEEK_END | 0x10000, -1024), 0);
        EXPECT_EQ(Tell(io), 200000u - 1024);
        EXPECT_EQ(ReadRest(io, 4096), ToBytes(data.substr(200000 - 1024)));
        // Before the start fails and leaves the position.
        EXPECT_NE(io->seek(io, VW_SEEK_END, -200001), 0);
        EXPECT_NE(io->seek(io, VW_SEEK_SET, -1), 0);
        EXPECT_NE(io->seek(io, 1, 0), 0);
        EXPECT_EQ(Tell(io), 200000u);
        KordClose(io);
    }
}

TEST(IoObjects, FileWindowsNearEachOtherShareSystemReads) {
    TempDir dir("kord_io");
    std::string data = Pattern(1 << 20);
    std::string path = dir.Write("big.pdf", data);
    VwIo* io = KordOpenFile(path.c_str());
    ASSERT_NE(io, nullptr);
    // The filter's pattern: seek, read 1024, advance by 200, with backward steps.
    uint8_t buf[1024];
    for (uint32_t pos = 1024; pos + 1024 < data.size(); pos += 200) {
        uint32_t got = 0;
        ASSERT_EQ(io->seek(io, VW_SEEK_SET, pos - 1024), 0);
        ASSERT_EQ(io->read(io, buf, 1024, &got), 0);
        ASSERT_EQ(got, 1024u);
        ASSERT_EQ(memcmp(buf, data.data() + pos - 1024, 1024), 0);
    }
    // ~5000 windows over 1 MiB: a few dozen 64 KiB blocks.
    EXPECT_LT(Info(io, io::kInfoSystemReads), 40u);
    KordClose(io);
}

TEST(IoObjects, OpenFailures) {
    TempDir dir("kord_io");
    EXPECT_EQ(KordOpenFile((dir.str() + "/missing").c_str()), nullptr);
    EXPECT_EQ(KordOpenFile(dir.str().c_str()), nullptr);  // a directory
    EXPECT_EQ(KordOpenFile(""), nullptr);
    std::string path = dir.Write("a.pdf", "x");
    VwIo* io = KordOpenFile(path.c_str());
    ASSERT_NE(io, nullptr);
    VwIo* out = reinterpret_cast<VwIo*>(1);
    EXPECT_NE(io->open(&out, 3, const_cast<char*>(path.c_str()), 1), 0);  // unknown kind
    EXPECT_EQ(out, nullptr);
    // Kind 1 through any object's open routine opens by name.
    ASSERT_EQ(io->open(&out, VW_OPEN_FILE, const_cast<char*>(path.c_str()), 1), 0);
    EXPECT_EQ(ReadRest(out), ToBytes("x"));
    KordClose(out);
    KordClose(io);
}

TEST(IoObjects, FileBesideTakesOnlyBareNames) {
    TempDir dir("kord_io");
    fs::create_directory(dir / "sub");
    std::string path = dir.Write("sub/main.pdf", "main");
    dir.Write("sub/side.txt", "side");
    dir.Write("outside.txt", "secret");
    VwIo* io = KordOpenFile(path.c_str());
    ASSERT_NE(io, nullptr);
    auto open_beside = [&](VwIo* parent, const std::string& name, VwIo** out) {
        VwIoBesideRecord record{};
        record.parent = parent;
        memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
        *out = reinterpret_cast<VwIo*>(1);
        return parent->open(out, VW_OPEN_BESIDE, &record, 1);
    };
    VwIo* side = nullptr;
    ASSERT_EQ(open_beside(io, "side.txt", &side), 0);
    EXPECT_EQ(ReadRest(side), ToBytes("side"));
    KordClose(side);
    for (std::string bad :
         std::vector<std::string>{"../outside.txt", "..", ".", "", "sub/side.txt", "missing.txt",
                                  dir.str() + "/outside.txt", std::string(256, 'a')}) {
        VwIo* out;
        EXPECT_NE(open_beside(io, bad, &out), 0) << bad;
        EXPECT_EQ(out, nullptr);
    }
    // A memory object has no directory.
    VwIo* mem = KordOpenMemory("m", 1);
    VwIo* out;
    EXPECT_NE(open_beside(mem, "side.txt", &out), 0);
    KordClose(mem);
    KordClose(io);
}

VwIo* OpenRange(VwIo* parent, uint32_t first, uint32_t last) {
    VwIoRangeRecord record{parent, first, last};
    VwIo* out = nullptr;
    return parent->open(&out, VW_OPEN_RANGE, &record, 1) == 0 ? out : nullptr;
}

TEST(IoObjects, RangeWindows) {
    std::string data = Pattern(5000);
    VwIo* mem = KordOpenMemory(data.data(), data.size());
    struct Case {
        uint32_t first, last;
        std::string expect;
    } cases[] = {
        {100, 199, data.substr(100, 100)},      // last inclusive
        {7, 7, data.substr(7, 1)},              // one byte
        {10, 9, ""},                            // last < first: empty (Length 0)
        {4000, 0xFFFFFFFF, data.substr(4000)},  // past the parent's end: clipped
        {6000, 7000, ""},                       // wholly past the end
    };
    for (const Case& c : cases) {
        VwIo* range = OpenRange(mem, c.first, c.last);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(ReadRest(range, 64), ToBytes(c.expect)) << c.first << ".." << c.last;
        EXPECT_EQ(range->seek(range, VW_SEEK_END, 0), 0);
        EXPECT_EQ(Tell(range), c.expect.size());
        KordClose(range);
    }
    // Two windows and the parent interleave: each read positions the parent.
    VwIo* a = OpenRange(mem, 0, 999);
    VwIo* b = OpenRange(mem, 3000, 3999);
    EXPECT_EQ(ReadAt(a, 10, 5), ToBytes(data.substr(10, 5)));
    EXPECT_EQ(ReadAt(b, 10, 5), ToBytes(data.substr(3010, 5)));
    EXPECT_EQ(ReadRest(a, 3), ToBytes(data.substr(15, 985)));
    EXPECT_EQ(ReadAt(a, 998, 100), ToBytes(data.substr(998, 2)));  // stops at the window end
    // A window on a window.
    VwIo* inner = OpenRange(b, 100, 109);
    EXPECT_EQ(ReadRest(inner), ToBytes(data.substr(3100, 10)));
    KordClose(inner);
    KordClose(a);
    KordClose(b);
    KordClose(mem);
}

}  // namespace
}  // namespace kord::test
