// PDFObj records: init, free, copy, move, lock.
#include <gtest/gtest.h>

#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

TEST(PdfObj, InitMakesEmptyContainers) {
    TestProc proc;
    struct Case {
        uint32_t type;
        uint16_t element_size;
    } cases[] = {{PDF_ARRAY, sizeof(PDFObj)},
                 {PDF_DICTIONARY, sizeof(PDFDictEntry)},
                 {PDF_STREAM, sizeof(PDFDictEntry)}};
    for (const Case& k : cases) {
        PDFObj obj;
        // Fills the record with junk, because InitPDFObj must work on memory that was never
        // cleared and must not read or free what it finds there.
        memset(&obj, 0x5A, sizeof obj);
        ASSERT_EQ(InitPDFObj(&obj, k.type, proc), 0);
        EXPECT_EQ(obj.type, k.type);
        // The block is read as a List for all three types, so a stream's block has to begin with
        // its list too.
        List* list = static_cast<List*>(obj.block);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->element_size, k.element_size);
        EXPECT_EQ(list->count, 0u);
        // Only the list header is allocated at first; an empty container has no storage for
        // elements.
        EXPECT_EQ(list->block, nullptr);
        if (k.type == PDF_STREAM) {
            EXPECT_EQ(PDFObjStream(&obj)->data_offset, 0xFFFFFFFFu);
        }
        FreePDFObj(&obj, proc);
        EXPECT_TRUE(AllZero(&obj, sizeof obj));
    }
    // A scalar lives entirely in the record, which is why the block count is 0 below without a
    // call to FreePDFObj.
    PDFObj scalar;
    ASSERT_EQ(InitPDFObj(&scalar, PDF_INTEGER, proc), 0);
    EXPECT_EQ(scalar.block, nullptr);
    EXPECT_EQ(proc.Blocks(), 0u);

    // Without memory for the container the record stays empty.
    PdfHeapFailAfter(proc, 0);
    // Left uninitialized on purpose: the failing call itself has to clear it.
    PDFObj failed;
    EXPECT_EQ(InitPDFObj(&failed, PDF_DICTIONARY, proc), PDF_ERR_MEMORY);
    EXPECT_TRUE(AllZero(&failed, sizeof failed));
}

// The source is freed before the copy is looked at, so a block shared between the two would show
// up as changed text or as a wrong block count.
TEST(PdfObj, DeepCopySurvivesTheSource) {
    TestProc proc;
    PDFObj src, copy;
    ASSERT_EQ(ParseText("<</K [(first string here) (b) /NameLongerThan12] /S <</D 3.5>> "
                        "/R 7 1 R /Text (0123456789abcdef)>>",
                        &src, proc),
              0);
    src.obj_number = 4;
    src.obj_generation = 1;
    // Taken now, since the source is gone by the time of the comparison.
    std::string before = Describe(&src);
    ASSERT_EQ(CopyPDFObj(&copy, &src, proc), 0);
    EXPECT_EQ(copy.obj_number, 4u);
    EXPECT_EQ(copy.obj_generation, 1u);
    FreePDFObj(&src, proc);
    EXPECT_EQ(Describe(&copy), before);
    FreePDFObj(&copy, proc);
    EXPECT_EQ(proc.Blocks(), 0u);

    // Streams keep their data offset; strings their bytes, zero bytes included.
    ASSERT_EQ(ParseText("<</Length 1>>stream\nx\nendstream", &src, proc), 0);
    ASSERT_EQ(CopyPDFObj(&copy, &src, proc), 0);
    EXPECT_EQ(Describe(&copy), "stream@20<<Length=1>>");
    FreePDFObj(&copy, proc);
    FreePDFObj(&src, proc);
    ASSERT_EQ(ParseText("<00410042>", &src, proc), 0);
    ASSERT_EQ(CopyPDFObj(&copy, &src, proc), 0);
    // The size 4 is needed because the bytes are 00 41 00 42, and a plain literal would end at the
    // first zero.
    EXPECT_EQ(Text(&copy), std::string("\0A\0B", 4));
    FreePDFObj(&copy, proc);
    FreePDFObj(&src, proc);
    EXPECT_EQ(proc.Blocks(), 0u);
}

TEST(PdfObj, FailedCopyLeavesDestinationEmpty) {
    for (int n = 0; n < 40; ++n) {
        TestProc proc;
        PDFObj src, copy;
        ASSERT_EQ(ParseText("[(0123456789abcdef) [/abcdefghijklmnop 1 2] <</LongerKeyThan12 1>>]",
                            &src, proc),
                  0);
        // The blocks of the source alone. Each round must come back to this number, whether the
        // copy succeeded or not.
        uint32_t held = proc.Blocks();
        // Set only after the source is parsed, so that the failure falls within the copy.
        PdfHeapFailAfter(proc, n);
        PdfStatus status = CopyPDFObj(&copy, &src, proc);
        // -1 switches the failures off again, so they cannot affect the checks and the cleanup.
        PdfHeapFailAfter(proc, -1);
        if (status != 0) {
            EXPECT_TRUE(AllZero(&copy, sizeof copy)) << n;
        } else {
            FreePDFObj(&copy, proc);
        }
        EXPECT_EQ(proc.Blocks(), held) << n;
        FreePDFObj(&src, proc);
        // The first n that is large enough ends the loop, as larger ones would only repeat the
        // same successful copy.
        if (status == 0) break;
    }
}

TEST(PdfObj, FreeAndMove) {
    TestProc proc;
    PDFObj zero;
    memset(&zero, 0, sizeof zero);
    FreePDFObj(&zero, proc);  // harmless
    EXPECT_TRUE(AllZero(&zero, sizeof zero));

    PDFObj a, b;
    ASSERT_EQ(ParseText("[1 (a long string on the heap)]", &a, proc), 0);
    std::string text = Describe(&a);
    memset(&b, 0x77, sizeof b);  // overwritten, not freed
    // A move hands over the blocks and clears the source, so there is one owner at any time and
    // only b has to be freed.
    MovePDFObj(&b, &a, proc);
    EXPECT_TRUE(AllZero(&a, sizeof a));
    EXPECT_EQ(Describe(&b), text);
    FreePDFObj(&b, proc);
    EXPECT_TRUE(AllZero(&b, sizeof b));
    FreePDFObj(&b, proc);  // freeing again does nothing
    EXPECT_EQ(proc.Blocks(), 0u);
}

// Short text is stored inside the record and value.data points at it. After a byte copy that
// pointer still leads into the old record, so a record that has been moved in memory must be
// locked before its data is used.
TEST(PdfObj, LockRederivesDataAfterByteCopy) {
    TestProc proc;
    PDFObj a;
    ASSERT_EQ(ParseText("/Short", &a, proc), 0);
    ASSERT_EQ(LockPDFObj(&a), 1);
    EXPECT_EQ(a.value.data, a.inline_storage);
    EXPECT_EQ(a.lock, 0);  // inline text has nothing to pin
    PDFObj moved;
    memcpy(&moved, &a, sizeof a);
    // Without this call moved.value.data would still be a.inline_storage.
    ASSERT_EQ(LockPDFObj(&moved), 1);
    EXPECT_EQ(moved.value.data, moved.inline_storage);
    EXPECT_STREQ(PDFObjText(&moved), "Short");

    PDFObj arr;
    ASSERT_EQ(ParseText("[1]", &arr, proc), 0);
    EXPECT_EQ(arr.lock, 0);
    ASSERT_EQ(LockPDFObj(&arr), 1);
    // A container's contents are in a heap block, so here the lock is counted and needs a matching
    // UnlockPDFObj.
    EXPECT_EQ(arr.lock, 1);
    EXPECT_EQ(arr.value.data, arr.block);
    UnlockPDFObj(&arr);
    EXPECT_EQ(arr.lock, 0);

    PDFObj num;
    ASSERT_EQ(ParseText("42", &num, proc), 0);
    EXPECT_EQ(LockPDFObj(&num), 1);
    EXPECT_EQ(num.value.integer, 42);  // scalars are untouched
    // The accessors check the type and return null for a record of another kind, so callers can
    // use them as a test.
    EXPECT_EQ(PDFObjText(&num), nullptr);
    EXPECT_EQ(PDFObjArray(&num), nullptr);
    EXPECT_EQ(PDFObjNumber(&num), 42.0);
    // Only the array owns a block; the short names and the integer have nothing to free.
    FreePDFObj(&arr, proc);
}

}  // namespace
}  // namespace kord::test
