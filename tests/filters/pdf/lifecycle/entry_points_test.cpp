// Entry points that need no document: routine table, output routines, user
// words, information items, copying the saved position.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/vs_pdf.h"
#include "filters/pdf/vsd_pdf.h"
#include "tests/filters/pdf/lifecycle/lifecycle_fixture.h"

namespace {

using lifecycle_test::AsSo;
using lifecycle_test::CallLog;

// A value that is only compared, so it need not point at code. Being neither null nor a real
// routine, it tells an entry VwGetRtns left alone from one it cleared.
VwRtn Sentinel() {
    return reinterpret_cast<VwRtn>(static_cast<uintptr_t>(0x5A5A));
}

// Every round fills the table with the sentinel and asks for one interface version, so each entry
// ends up as a routine, as null or as the untouched sentinel. The flags in Case say which of the
// three to expect.
TEST(VwGetRtns, EntriesDependOnInterfaceVersion) {
    struct Case {
        int32_t version;
        bool do_special;  // entry 19
        bool null_20_22;  // entries 20 to 22
        bool null_23_32;  // entries 23 to 32
    };
    // The versions sit around the points where behaviour changes. 0x10012 has 0x12, which is 18,
    // in its low 16 bits and must act like version 18; read as a full 32-bit number it would be
    // above 29 and fill or clear the later entries.
    for (Case c :
         {Case{18, false, false, false}, Case{19, true, false, false}, Case{22, true, true, false},
          Case{29, true, true, true}, Case{0x10012, false, false, false}}) {
        SCOPED_TRACE(c.version);
        // One element more than the table a host passes, so that a write past VW_RTNS_MAX changes
        // the last sentinel.
        std::array<VwRtn, VW_RTNS_MAX + 1> table;
        table.fill(Sentinel());
        VwGetRtns(table.data(), c.version);
        EXPECT_EQ(table[VW_RTN_STREAM_OPEN], reinterpret_cast<VwRtn>(&VwStreamOpen));
        EXPECT_EQ(table[VW_RTN_STREAM_CLOSE], reinterpret_cast<VwRtn>(&VwStreamClose));
        EXPECT_EQ(table[VW_RTN_STREAM_READ_RECORD], reinterpret_cast<VwRtn>(&VwStreamReadRecord));
        EXPECT_EQ(table[VW_RTN_DO_SPECIAL],
                  c.do_special ? reinterpret_cast<VwRtn>(&VwDoSpecial) : Sentinel());
        // Case counts entries from one and the array from zero: entries 20 to 22 are indexes 19 to
        // 21.
        for (int i = 19; i < 22; ++i) EXPECT_EQ(table[i], c.null_20_22 ? nullptr : Sentinel());
        for (int i = 22; i < VW_RTNS_MAX; ++i)
            EXPECT_EQ(table[i], c.null_23_32 ? nullptr : Sentinel());
        EXPECT_EQ(table[VW_RTNS_MAX], Sentinel());
    }
}

int32_t Marker(void) {
    return 1;
}

// Installing with an id outside the range must change nothing, which is checked on the bytes of
// the whole PdfProc and not just on its routine slots.
TEST(VwSetSoRtn, OnlyIdsOneTo118AreInstalled) {
    PdfProc* proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    uint32_t slot = 0;
    VwLocalUp(0xCAFE, &slot, proc);
    EXPECT_EQ(slot, 0xCAFEu);
    std::vector<uint8_t> before(sizeof(PdfProc));
    memcpy(before.data(), proc, before.size());
    // 0 and 119 are the neighbours of the valid range; the negative ids catch a check that tests
    // only the upper bound.
    for (int32_t id : {0, 119, -1, -118, 0x7FFF}) VwSetSoRtn(id, &Marker, proc);
    EXPECT_EQ(memcmp(before.data(), proc, before.size()), 0);

    VwSetSoRtn(1, &Marker, proc);
    VwSetSoRtn(118, &Marker, proc);
    VwSetSoRtn(0x10005, &Marker, proc);  // low 16 bits: id 5
    EXPECT_EQ(proc->rtns[1], &Marker);
    EXPECT_EQ(proc->rtns[118], &Marker);
    EXPECT_EQ(proc->rtns[5], &Marker);
    // Null puts SODummy back instead of storing a null pointer, so the slot can still be called.
    VwSetSoRtn(1, nullptr, proc);
    EXPECT_EQ(proc->rtns[1], &SODummy);

    // A second VwLocalUp resets the routines as well as writing the slot: ids 1, 5 and 118 were
    // set or changed above and must all read SODummy again.
    VwLocalUp(1, &slot, proc);
    for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) EXPECT_EQ(proc->rtns[id], &SODummy) << id;
    VwLocalDown(9, &slot);
    EXPECT_EQ(slot, 9u);
    VwFreeProc(proc);
}

// Has the shape of a character routine: the call's own argument first, then the two user words.
// The first word carries the log's address, so no global is needed.
int32_t RecordUserWords(uint32_t code, VwUser u1, VwUser u2) {
    auto* log = reinterpret_cast<CallLog*>(u1);
    log->Add("char %u user2 %lu", code, static_cast<unsigned long>(u2));
    return 0;
}

TEST(VwSetUser, WordsArePassedLastToEveryRoutine) {
    PdfProc* proc = VwAllocProc();
    CallLog log;
    VwSetSoRtn(SO_EMIT_CHAR, AsSo(&RecordUserWords), proc);
    VwSetUser(reinterpret_cast<VwUser>(&log), 77, proc);
    // Only the character is passed here; the two user words must be added from the PdfProc.
    HostEmitChar(proc, 65);
    EXPECT_EQ(log.Joined(), "char 65 user2 77\n");
    VwFreeProc(proc);
}

TEST(VwGetInfo, ItemsAreBigEndian) {
    struct Case {
        int32_t id;
        std::vector<uint8_t> bytes;
    };
    // The closing zero is part of the item, so "Mar 25 2005" is compared as 12 bytes.
    auto str = [](const char* s) { return std::vector<uint8_t>(s, s + strlen(s) + 1); };
    const Case cases[] = {
        {1, {0x16, 0x28}},  // 5672
        {2, {0x17, 0xD8}},  // 6104
        {3, {0x41, 0x08}},  // 16648
        {4, {0x01, 0x90}},  // 400
        {5, {0x01, 0xB8}},  // 440
        {6, {0x00, 0x02}},
        {7, {0x06, 0x15, 0x06, 0x4B}},
        {8, str("Mar 25 2005")},
        {9, str("22:32:20")},
        {10, {0x00, 0x00}},
        {11, {0x00, 0x28}},  // 40
        {12, {0x12, 0x34, 0x56, 0x78}},
        {13, {0, 0, 0, 0}},
    };
    // The 0xEE filling shows where writing stopped. The longest item takes 12 of the 32 bytes, so
    // the byte after an item is still inside the buffer. These items are asked for with a null
    // PdfProc because they depend on no document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> buffer(32, 0xEE);
        EXPECT_EQ(VwGetInfo(buffer.data(), c.id, nullptr), 1);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes);
        EXPECT_EQ(buffer[c.bytes.size()], 0xEE) << "wrote past the item";
    }
    // 0x10000 is unknown whether the id is taken whole or by its low 16 bits, which are 0. A
    // refused id returns 0 and leaves the buffer as it was.
    for (int32_t id : {0, 14, -1, 0x10000}) {
        std::vector<uint8_t> buffer(32, 0xEE);
        EXPECT_EQ(VwGetInfo(buffer.data(), id, nullptr), 0) << id;
        EXPECT_EQ(buffer, std::vector<uint8_t>(32, 0xEE)) << id;
    }
}

TEST(VwGetData, DocumentAndSectionDataCopyInAndOut) {
    PdfProc* proc = VwAllocProc();
    std::vector<uint8_t> doc(PDF_DOC_DATA_SIZE), section(PDF_SECTION_DATA_SIZE);
    // Stepping by 7 gives 1, 8, 15 and so on, repeating only after 256 bytes, so a copy that is
    // shifted by a few bytes does not compare equal.
    for (size_t i = 0; i < doc.size(); ++i) doc[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < section.size(); ++i) section[i] = static_cast<uint8_t>(0xA0 + i);
    VwSetData(doc.data(), proc);
    VwSetSectionData(section.data(), proc);
    EXPECT_EQ(memcmp(proc->doc.bytes, doc.data(), doc.size()), 0);
    EXPECT_EQ(memcmp(proc->section.bytes, section.data(), section.size()), 0);
    EXPECT_EQ(proc->res.heap.blocks, 0u) << "resources untouched";

    // The extra byte at the end must keep its 0xEE, which shows the copy stops at the size of the
    // data.
    std::vector<uint8_t> out(PDF_DOC_DATA_SIZE + 1, 0xEE);
    VwGetData(out.data(), proc);
    EXPECT_EQ(memcmp(out.data(), doc.data(), doc.size()), 0);
    EXPECT_EQ(out.back(), 0xEE);
    std::vector<uint8_t> out_section(PDF_SECTION_DATA_SIZE + 1, 0xEE);
    VwGetSectionData(out_section.data(), proc);
    EXPECT_EQ(memcmp(out_section.data(), section.data(), section.size()), 0);
    EXPECT_EQ(out_section.back(), 0xEE);
    // Nothing document-bound was opened: the scribbled data is not released.
    memset(proc->doc.bytes, 0, PDF_DOC_DATA_SIZE);
    VwFreeProc(proc);
}

TEST(VwAllocProc, CloseAndFreeBeforeAnyOpenAreSafe) {
    PdfProc* proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    // Routines are set before VwLocalUp, so a failing open reports safely.
    EXPECT_EQ(proc->rtns[SO_REPORT_FATAL], &SODummy);
    // Closing with no document open, twice and without a file, must leave the PdfProc fit for
    // VwFreeProc.
    VwStreamClose(nullptr, proc);
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
    VwFreeProc(nullptr);
    VwStreamClose(nullptr, nullptr);
    EXPECT_EQ(VwStreamSeek(nullptr, nullptr), 0);
    EXPECT_EQ(VwStreamTell(nullptr, nullptr), 0);
    VwStreamReadRecord();
}

TEST(Exports, FileTypeTable) {
    EXPECT_EQ(pdf_id_name[0].type_id, 0x0615);
    EXPECT_STREQ(pdf_id_name[0].name, "PDF");
    EXPECT_EQ(pdf_id_name[1].type_id, 0x064B);
    EXPECT_STREQ(pdf_id_name[1].name, "Adobe Illustrator 9");
    // The table is exported data, so code built apart from it steps from one entry to the next by
    // this size.
    EXPECT_EQ(sizeof(PdfIdName), 44u);
    EXPECT_EQ(_lib_version, 1u);
}

}  // namespace
