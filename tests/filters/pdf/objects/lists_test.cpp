// Lists, object and entry lists, handle arrays; growth and its failure.
#include <gtest/gtest.h>

#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

// Checks the growable containers behind parsed objects: generic lists, lists of objects and of
// dictionary entries, and handle arrays. Lists and handle arrays start without a block, get room
// for eight elements at the first append and grow by four after that, while the heap record in
// proc counts blocks and can be told to fail. Object lists own what their elements point to, so
// copies are deep and a failure releases the payloads too. A failed growth empties a list but
// leaves a handle array as it was.
TEST(Lists, GrowthStepsAndCountCut) {
    TestProc proc;
    List list;
    InitList(&list, proc);
    // Thirteen appends pass through three capacities: 8 at the first, 12 at the ninth and 16 at
    // the thirteenth.
    for (uint32_t i = 0; i < 13; ++i) {
        ASSERT_EQ(AddElementToList(&list, &i, sizeof i, proc), 0);
        if (i == 0) {
            EXPECT_EQ(list.capacity, 8u);
        }
        if (i == 8) {
            EXPECT_EQ(list.capacity, 12u);
        }
    }
    EXPECT_EQ(list.capacity, 16u);
    EXPECT_EQ(list.count, 13u);
    auto* words = static_cast<uint32_t*>(list.block);
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(words[i], i);
    EXPECT_TRUE(AllZero(words + 13, 3 * sizeof(uint32_t)));  // new space is zeroed

    void* block = list.block;
    // Asking for less than the capacity only cuts the count; the block neither shrinks nor moves.
    // A size of 0 changes nothing, not even the count.
    ASSERT_EQ(SetListSize(&list, sizeof(uint32_t), 5, proc), 0);
    EXPECT_EQ(list.count, 5u);
    EXPECT_EQ(list.capacity, 16u);
    EXPECT_EQ(list.block, block);
    EXPECT_EQ(SetListSize(&list, sizeof(uint32_t), 0, proc), 0);
    EXPECT_EQ(list.count, 5u);

    // Mismatched sizes are refused, not copied over neighbouring elements.
    uint64_t wide = 1;
    EXPECT_NE(AddElementToList(&list, &wide, sizeof wide, proc), 0);
    EXPECT_EQ(list.count, 5u);
    EXPECT_NE(SetListSize(&list, sizeof(uint16_t), 40, proc), 0);
    EXPECT_EQ(list.capacity, 16u);
    EXPECT_EQ(list.element_size, sizeof(uint32_t));
    uint32_t v = 99;
    // SetListElement is bounded by capacity and not by count: index 16 is ignored, index 15 is
    // written, and the count stays at 5. The wide value is dropped because its size differs.
    SetListElement(&list, &wide, 2, sizeof wide, proc);
    SetListElement(&list, &v, 16, sizeof v, proc);
    SetListElement(&list, &v, 15, sizeof v, proc);
    EXPECT_EQ(static_cast<uint32_t*>(list.block)[2], 2u);
    EXPECT_EQ(static_cast<uint32_t*>(list.block)[15], 99u);
    EXPECT_EQ(list.count, 5u);
    EXPECT_EQ(AddElementToList(&list, &v, 0, proc), 0);  // size 0 adds nothing
    EXPECT_EQ(list.count, 5u);

    // Cleanup wipes the elements up to the capacity but keeps the block and the count.
    CleanupList(&list);
    EXPECT_TRUE(AllZero(list.block, 16 * sizeof(uint32_t)));
    EXPECT_EQ(list.count, 5u);

    List copy;
    ASSERT_EQ(CopyList(&copy, &list, proc), 0);
    EXPECT_EQ(copy.count, 5u);
    EXPECT_NE(copy.block, list.block);
    DestroyList(&copy, proc);
    DestroyList(&list, proc);
    EXPECT_TRUE(AllZero(&list, sizeof list));
    EXPECT_EQ(proc.Blocks(), 0u);
}

// Locking needs a block, so it answers 0 until the first element is added. One unlock undoes two
// locks, so nested users cannot rely on balanced calls.
TEST(Lists, LockIsAFlagNotACount) {
    TestProc proc;
    List list;
    InitList(&list, proc);
    EXPECT_EQ(LockList(&list), 0);
    uint8_t b = 1;
    ASSERT_EQ(AddElementToList(&list, &b, 1, proc), 0);
    EXPECT_EQ(LockList(&list), 1);
    EXPECT_EQ(LockList(&list), 1);
    EXPECT_EQ(list.data, list.block);
    UnLockList(&list);
    EXPECT_EQ(list.lock, 0);
    DestroyList(&list, proc);
}

// Eleven characters stay inside the entry; twelve go to a heap block that the entry owns.
TEST(Lists, DictionaryKeysInlineUpToElevenCharacters) {
    TestProc proc;
    PDFDictEntryList list;
    InitList(&list, proc);
    PDFObj value;
    memset(&value, 0, sizeof value);
    value.type = PDF_INTEGER;
    ASSERT_EQ(AddElementToPDFDictEntryList(&list, "ElevenChars", &value, proc), 0);
    ASSERT_EQ(AddElementToPDFDictEntryList(&list, "TwelveCharsX", &value, proc), 0);
    auto* entries = static_cast<PDFDictEntry*>(list.block);
    EXPECT_EQ(entries[0].key_on_heap, 0);
    EXPECT_EQ(entries[1].key_on_heap, 1);
    // Keys are re-derived from the entry's own storage after a byte move.
    PDFDictEntry moved[2];
    // The copied key pointer still refers to the old entry's inline storage, so the key must be
    // fetched through PDFDictEntryKey, which sets the pointer again.
    memcpy(moved, entries, sizeof moved);
    EXPECT_STREQ(PDFDictEntryKey(&moved[0]), "ElevenChars");
    EXPECT_EQ(moved[0].key, moved[0].inline_key);
    EXPECT_STREQ(PDFDictEntryKey(&moved[1]), "TwelveCharsX");
    // Only the originals are destroyed, because the moved copies share the same heap key and it
    // may be freed only once.
    for (uint32_t i = 0; i < list.count; ++i) DestroyPDFDictEntry(&entries[i], proc);
    DestroyList(&list, proc);
    EXPECT_EQ(proc.Blocks(), 0u);
}

TEST(Lists, ObjectListCopyIsIndependent) {
    TestProc proc;
    MemFile io("[[1 (nested string, heap)] /N]");
    InputStream s = StreamAt(io);
    PDFObj arr;
    memset(&arr, 0, sizeof arr);
    ASSERT_EQ(GetPDFObj(&arr, &s, proc), 0);
    PDFObjList copy;
    InitList(&copy, proc);
    ASSERT_EQ(CopyPDFObjList(&copy, PDFObjArray(&arr), proc), 0);
    // Freed before the copy is read, so that storage shared between the two would show.
    FreePDFObj(&arr, proc);
    ASSERT_EQ(copy.count, 2u);
    auto* items = static_cast<PDFObj*>(copy.block);
    EXPECT_EQ(Describe(&items[0]), "[1 (nested string, heap)]");
    DestroyPDFObjList(&copy, proc);
    EXPECT_EQ(proc.Blocks(), 0u);

    // Copying an empty list leaves the destination untouched.
    PDFObjList empty, dest;
    InitList(&empty, proc);
    memset(&dest, 0, sizeof dest);
    // Marks the destination, so that an overwrite from the empty list would show.
    dest.element_size = sizeof(PDFObj);
    ASSERT_EQ(CopyPDFObjList(&dest, &empty, proc), 0);
    EXPECT_EQ(dest.element_size, sizeof(PDFObj));
}

// Growth without memory empties the list, reports 30 and adds nothing; what
// the elements owned is released too.
TEST(Lists, GrowthFailureEmptiesListAndReports30) {
    TestProc proc;
    List list;
    InitList(&list, proc);
    uint32_t v = 0;
    // Eight elements fill the first block, so the next append has to grow it.
    for (v = 0; v < 8; ++v) ASSERT_EQ(AddElementToList(&list, &v, sizeof v, proc), 0);
    // The number is how many more allocations succeed: 0 fails the next one, and -1 further down
    // turns failing off.
    PdfHeapFailAfter(proc, 0);
    EXPECT_EQ(AddElementToList(&list, &v, sizeof v, proc), PDF_ERR_LIST_MEMORY);
    EXPECT_TRUE(AllZero(&list, sizeof list));
    // The emptied list can be sized again, but memory is still refused, which adds the second
    // report.
    EXPECT_EQ(SetListSize(&list, 4, 10, proc), PDF_ERR_LIST_MEMORY);
    EXPECT_EQ(proc.fatals, (std::vector<int32_t>{30, 30}));
    EXPECT_EQ(proc.Blocks(), 0u);

    // An object list: the elements' payloads go as well.
    PdfHeapFailAfter(proc, -1);
    proc.fatals.clear();
    PDFObjList objs;
    InitList(&objs, proc);
    PDFObj str;
    MemFile io("(a string that lives on the heap)");
    InputStream s = StreamAt(io);
    memset(&str, 0, sizeof str);
    ASSERT_EQ(GetPDFToken(&str, &s, proc), 0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(AddElementToPDFObjList(&objs, &str, proc), 0);
    PdfHeapFailAfter(proc, 1);  // the element copy succeeds, the growth fails
    EXPECT_EQ(AddElementToPDFObjList(&objs, &str, proc), PDF_ERR_LIST_MEMORY);
    EXPECT_TRUE(AllZero(&objs, sizeof objs));
    EXPECT_EQ(proc.fatals, (std::vector<int32_t>{30}));
    EXPECT_EQ(proc.Blocks(), 1u);  // only str itself
    FreePDFObj(&str, proc);

    // A heap key that cannot be had: 30 then 259, no entry.
    PdfHeapFailAfter(proc, -1);
    proc.fatals.clear();
    PDFDictEntryList entries;
    InitList(&entries, proc);
    PDFObj one;
    memset(&one, 0, sizeof one);
    one.type = PDF_INTEGER;
    PdfHeapFailAfter(proc, 0);
    // The value is an integer and owns nothing, so the key is what runs out of memory. Two codes
    // are reported, but the returned status is the list one.
    EXPECT_EQ(AddElementToPDFDictEntryList(&entries, "AKeyLongerThanTwelve", &one, proc),
              PDF_ERR_LIST_MEMORY);
    EXPECT_EQ(proc.fatals, (std::vector<int32_t>{30, 259}));
    EXPECT_EQ(entries.count, 0u);
    EXPECT_EQ(proc.Blocks(), 0u);
}

// The report throws out of the append, so the list has to be emptied and its block released before
// the report is made; cleanup placed after it would not run.
TEST(Lists, FatalReportThatDoesNotReturnLeavesListConsistent) {
    TestProc proc;
    proc.throw_on_fatal = true;
    List list;
    InitList(&list, proc);
    uint32_t v = 1;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(AddElementToList(&list, &v, sizeof v, proc), 0);
    PdfHeapFailAfter(proc, 0);
    EXPECT_THROW(AddElementToList(&list, &v, sizeof v, proc), kord::BailOut);
    EXPECT_TRUE(AllZero(&list, sizeof list));
    EXPECT_EQ(proc.Blocks(), 0u);
}

// Adding returns the index of the new word and leaves the array locked, as does setting an element
// within the capacity.
TEST(HandleArrays, GrowLockAndBounds) {
    TestProc proc;
    HandleArray array;
    InitHandleArray(&array);
    EXPECT_EQ(LockHandleArray(&array), 0);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(AddElementToHandleArray(&array, i * 10, proc), i);
    EXPECT_EQ(array.capacity, 12u);
    EXPECT_EQ(array.lock, 1);
    EXPECT_EQ(array.data, array.block);
    EXPECT_EQ(array.block[9], 0u);  // new words zeroed
    UnLockHandleArray(&array);
    EXPECT_EQ(AddElementToHandleArray(&array, 90, proc), 9u);
    EXPECT_EQ(array.lock, 1);

    UnLockHandleArray(&array);
    SetHandleArrayElement(&array, 7, 11);  // below capacity, beyond count
    EXPECT_EQ(array.block[11], 7u);
    EXPECT_EQ(array.lock, 1);
    EXPECT_EQ(array.count, 10u);
    SetHandleArrayElement(&array, 7, 12);  // beyond capacity: ignored
    EXPECT_EQ(array.capacity, 12u);

    // Out of memory: reported, and the array keeps its words.
    for (uint32_t i = 10; i < 12; ++i) AddElementToHandleArray(&array, i * 10, proc);
    // The array is now full at 12 words, with 110 in place of the 7 at index 11, so the next
    // append must grow it.
    PdfHeapFailAfter(proc, 0);
    EXPECT_EQ(AddElementToHandleArray(&array, 120, proc), PDF_HANDLE_ADD_FAILED);
    EXPECT_EQ(proc.fatals, (std::vector<int32_t>{30}));
    EXPECT_EQ(array.count, 12u);
    EXPECT_EQ(array.block[11], 110u);
    DestroyHandleArray(&array, proc);
    EXPECT_TRUE(AllZero(&array, sizeof array));
    EXPECT_EQ(proc.Blocks(), 0u);
}

// Containers grow by four elements at a time, but their blocks grow
// geometrically underneath: a long run of appends resizes the block through
// the system a few dozen times, not once per step, so an allocator that copies
// on every realloc (ASan's) does not make it quadratic.
TEST(Lists, LongRunsOfAppendsResizeTheBlockRarely) {
    // 8 + 4 * 24998 is exactly 100000, so the capacity equals the count at the end.
    constexpr uint32_t kCount = 100000;
    TestProc proc;
    PdfHeap* heap = &proc->res.heap;

    List list;
    InitList(&list, proc);
    uint64_t moves = heap->moves;
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(AddElementToList(&list, &i, sizeof i, proc), 0);
    EXPECT_EQ(list.capacity, kCount);  // 8, then 4 at a time, as ever
    EXPECT_LT(heap->moves - moves, 40u);
    // The heap counts the 400000 bytes requested and leaves out the spare room it keeps for later
    // growth.
    EXPECT_EQ(heap->bytes, uint64_t{kCount} * sizeof(uint32_t));  // what was asked for
    const auto* words = static_cast<const uint32_t*>(list.block);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[kCount - 1], kCount - 1);
    DestroyList(&list, proc);

    HandleArray array;
    InitHandleArray(&array);
    moves = heap->moves;
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(AddElementToHandleArray(&array, i, proc), i);
    EXPECT_EQ(array.capacity, kCount);
    EXPECT_LT(heap->moves - moves, 40u);
    EXPECT_EQ(array.block[kCount - 1], kCount - 1);
    DestroyHandleArray(&array, proc);

    // A TJ array of numbers, parsed from tokens.
    std::string text = "[";
    for (uint32_t i = 0; i < kCount; ++i) text += "-1 ";
    MemFile io(text + "]");
    InputStream stream;
    stream.file = io.Io();
    ASSERT_EQ(IOSetInputStreamPos(&stream, 0), 0);
    PDFObj array_obj;
    memset(&array_obj, 0, sizeof array_obj);
    // Integers need no block of their own, so the moves counted from here come from the growing
    // array and not from its 100000 elements.
    moves = heap->moves;
    ASSERT_EQ(GetPDFObj(&array_obj, &stream, proc), 0);
    EXPECT_LT(heap->moves - moves, 40u);
    EXPECT_EQ(PDFObjArray(&array_obj)->count, kCount);
    FreePDFObj(&array_obj, proc);
    EXPECT_EQ(proc.Blocks(), 0u);
}

}  // namespace
}  // namespace kord::test
