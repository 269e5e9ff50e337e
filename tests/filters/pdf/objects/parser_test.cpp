// Whole objects from tokens: arrays, dictionaries, streams, references, and
// the bounds that keep hostile input from exhausting the stack.
#include <gtest/gtest.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

struct Parsed {
    PdfStatus status;
    std::string object;  // Describe() of the result
    std::string next;    // the token after it, "" at the end of data
    // Also true on success, so that a test can check it without looking at the status first.
    bool empty_on_failure;
};

// Reads one object and then one more token from the same stream. The token shows where the parser
// stopped, and so whether anything it read ahead was given back.
Parsed Parse(const std::string& text, TestProc& proc) {
    MemFile io(text);
    InputStream s = StreamAt(io);
    PDFObj obj;
    memset(&obj, 0, sizeof obj);
    Parsed p;
    p.status = GetPDFObj(&obj, &s, proc);
    // A failed parse must leave the record all zero. A caller then has nothing to release and
    // cannot mistake half an object for a whole one.
    p.empty_on_failure = p.status == 0 || AllZero(&obj, sizeof obj);
    // Whatever the parser locked while building the object must be unlocked again, on failure too.
    EXPECT_EQ(obj.lock, 0) << text;
    p.object = p.status == 0 ? Describe(&obj) : "";
    // Runs after a failed parse as well, where the record is all zero and freeing it does nothing.
    FreePDFObj(&obj, proc);
    PDFObj next;
    memset(&next, 0, sizeof next);
    p.next = GetPDFToken(&next, &s, proc) == 0 ? Describe(&next) : "";
    FreePDFObj(&next, proc);
    return p;
}

// In the expected text, the number after "stream@" is the offset of the first data byte. For
// "<</Length 5>>stream\r\n" that is 13 for the dictionary, 6 for the keyword and 2 for the line
// end, so 21. Integers need reading ahead, as "5 6" could begin a reference: without an R, the
// result is 5 and the 6 must still be there as the next token.
TEST(Parser, ObjectTable) {
    struct Case {
        const char* input;
        // 31 is expected where the data ends before the object does, as in "[1 2" or the empty
        // input.
        PdfStatus status;
        const char* object;
        // Compared only when status is 0; in the failing rows it has no effect.
        const char* next;
    } cases[] = {
        {"[1 2 R 3]", 0, "[1 2 R 3]", ""},
        {"[]", 0, "[]", ""},
        {"[[1] [] [2 [3]]] x", 0, "[[1] [] [2 [3]]]", "x"},
        {"[1 2", 31, "", ""},
        {"[(a) 1 ) 2]", 4099, "", "2"},
        {"<</A 1 /B [/Q]>>xyz", 0, "<<A=1 B=[/Q]>>", "xyz"},
        {"<<>>", 0, "<<>>", ""},
        {"<</T/Page/T/Font>>", 0, "<<T=/Page T=/Font>>", ""},
        {"<</R 4 0 R /N 4 /M 5>>", 0, "<<R=4 0 R N=4 M=5>>", ""},
        {"<</N 4 0>>", 4099, "", ""},
        {"<<1 2>>", 4099, "", "2"},
        {"<</A 1", 31, "", ""},
        {"<</A (unterminated", 31, "", ""},
        {"12 0 obj", 0, "12", "0"},
        {"0 obj", 0, "0", "obj"},
        {"5 6", 0, "5", "6"},
        {"5 6 S", 0, "5", "6"},
        {"5 /x R", 0, "5", "/x"},
        {"-3 0 R", 0, "4294967293 0 R", ""},
        {"2.5 true null (s) /N ] >> endobj", 0, "2.5", "true"},
        {"]", 0, "]", ""},
        {"", 31, "", ""},
        {"<</Length 5>>stream\r\nhello\nendstream 9", 0, "stream@21<<Length=5>>", "9"},
        {"<</Lenght 5>>stream\nhello\nendstream", 0, "stream@20<<Lenght=5>>", ""},
        {"<</Length 7/Lenght 5>>stream\nhello\r\nendstream", 0, "stream@29<<Length=7 Lenght=5>>",
         ""},
        {"<</Length 2>>stream \t\r\nabendstream", 0, "stream@23<<Length=2>>", ""},
        {"<</Length 2>>stream\rab\rendstream", 0, "stream@20<<Length=2>>", ""},
        {"<</Length 2>>stream ab endstream", 0, "stream@20<<Length=2>>", ""},
        {"<</Length 3>>stream\nabcdef\nendstream", 0, "stream@20<<Length=3>>", ""},
        {"<</Length 4>>stream\nabcdef\nendstream", 4100, "", ""},
        {"<</Length 0>>stream\nendstream", 0, "stream@20<<Length=0>>", ""},
        {"<</Length -3>>stream\nabc\nendstream", 4100, "", ""},
        {"<</Length 2147483647>>stream\nabc\nendstream", 4100, "", ""},
        {"<</Length 1000000>>stream\nabc\nendstream", 31, "", ""},
        {"<</Length (7)>>stream\nabc\nendstream", 18, "", ""},
        {"<</Size 3>>stream\nabc\nendstream", 15, "", ""},
        {"<</Length 3>>stream\nabc", 31, "", ""},
        {"<</Length 3>> 7", 0, "<<Length=3>>", "7"},
    };
    for (const Case& k : cases) {
        // A new heap for each input, so that the block count below belongs to this input alone.
        TestProc proc;
        Parsed p = Parse(k.input, proc);
        EXPECT_EQ(p.status, k.status) << k.input;
        EXPECT_EQ(p.object, k.object) << k.input;
        if (k.status == 0) {
            EXPECT_EQ(p.next, k.next) << k.input;
        }
        EXPECT_TRUE(p.empty_on_failure) << k.input;
        // Parse has freed both records by now, so a block still held was lost inside the parser.
        EXPECT_EQ(proc.Blocks(), 0u) << "leak: " << k.input;
    }
}

// A NUL counts as white space elsewhere in PDF, but after the keyword it must not be skipped. The
// data starts at 19, straight after "stream", and its three bytes are NUL, a and b.
TEST(Parser, NulAfterStreamKeywordIsData) {
    TestProc proc;
    // The length 32 is given because the literal contains a NUL, where a string built from the
    // pointer alone would end.
    Parsed p = Parse(std::string("<</Length 3>>stream\0ab endstream", 32), proc);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.object, "stream@19<<Length=3>>");
    EXPECT_EQ(proc.Blocks(), 0u);
}

TEST(Parser, ObjectNumberIsHandedDownToNestedValues) {
    TestProc proc;
    MemFile io("[<</A [(x) 1 0 R]>> /N]");
    InputStream s = StreamAt(io);
    PDFObj obj;
    memset(&obj, 0, sizeof obj);
    // Set before parsing: the parser takes the numbers from the record it is given and copies them
    // into every value it creates inside.
    obj.obj_number = 9;
    obj.obj_generation = 2;
    ASSERT_EQ(GetPDFObj(&obj, &s, proc), 0);
    PDFObj* outer = static_cast<PDFObj*>(PDFObjArray(&obj)->block);
    auto* entry = static_cast<PDFDictEntry*>(PDFObjDict(&outer[0])->block);
    PDFObj* inner = static_cast<PDFObj*>(PDFObjArray(&entry->value)->block);
    // From the outside in: the array, its dictionary, the name /N, the dictionary's array, and
    // that array's string and reference. The reference 1 0 R carries 9 and 2 here too, since the
    // object it points to is kept apart in value.ref.
    for (PDFObj* o : {&obj, &outer[0], &outer[1], &entry->value, &inner[0], &inner[1]}) {
        EXPECT_EQ(o->obj_number, 9u) << Describe(o);
        EXPECT_EQ(o->obj_generation, 2u) << Describe(o);
    }
    FreePDFObj(&obj, proc);
    EXPECT_EQ(proc.Blocks(), 0u);
}

// 64 levels are accepted and 65 refused, for arrays and dictionaries alike. The last two inputs
// never close their brackets, yet expect 4100 and not 31: the limit has to stop the parser before
// it reaches the end of the data.
TEST(Parser, NestingDepthIsBounded) {
    struct Case {
        std::string input;
        PdfStatus status;
    } cases[] = {
        {std::string(64, '[') + std::string(64, ']'), 0},
        {std::string(65, '[') + std::string(65, ']'), 4100},
        {[] {
             std::string d;
             for (int i = 0; i < 64; ++i) d += "<</A";
             d += " 1";
             for (int i = 0; i < 64; ++i) d += ">>";
             return d;
         }(),
         0},
        {[] {
             std::string d;
             for (int i = 0; i < 65; ++i) d += "<</A[";
             return d;
         }(),
         4100},
        {std::string(200000, '['), 4100},
    };
    for (const Case& k : cases) {
        TestProc proc;
        Parsed p = Parse(k.input, proc);
        // Only the start of the input is printed, as one of them is 200000 characters long.
        EXPECT_EQ(p.status, k.status) << k.input.substr(0, 20) << " size " << k.input.size();
        EXPECT_TRUE(p.empty_on_failure);
        EXPECT_EQ(proc.Blocks(), 0u);
    }
}

// Parsing a stream needs its Length, and a Length given as a reference means parsing another
// object in the middle of this one. Object 3 names itself as its Length and so would never finish.
// Object 4 names 9, which is not in the document, and gets its length of 3 from object 2 through
// the other key.
TEST(Parser, IndirectLengthIsResolvedAndSelfReferenceIsBounded) {
    TestProc proc;
    TestDoc doc(proc, {{1, "<</Length 2 0 R>>stream\nabc\nendstream"},
                       {2, "3"},
                       {3, "<</Length 3 0 R /Lenght 3 0 R>>stream\nabc\nendstream"},
                       {4, "<</Length 9 0 R /Lenght 2 0 R>>stream\nabc\nendstream"}});
    struct Case {
        uint32_t number;
        PdfStatus status;
        const char* object;
    } cases[] = {
        {1, 0, "<<Length=2 0 R>>"},
        // Each level of the cycle would otherwise parse the object again,
        // under both keys.
        {3, 4100, ""},
        // A Length that cannot be resolved falls back to the misspelt key.
        {4, 0, "<<Length=9 0 R Lenght=2 0 R>>"},
    };
    for (const Case& k : cases) {
        // Only ref is cleared. As out is freed below even after a failure, GetObjByRef has to fill
        // it in on every path.
        PDFObj ref, out;
        memset(&ref, 0, sizeof ref);
        ref.type = PDF_REFERENCE;
        ref.value.ref.number = k.number;
        EXPECT_EQ(GetObjByRef(&proc->res.xref, &ref, &out, proc), k.status) << k.number;
        if (k.status == 0) {
            std::string d = Describe(&out);
            // Cuts off the "stream@" part, since that offset depends on where the object lies in
            // the file.
            EXPECT_EQ(d.substr(d.find("<<")), k.object);
            EXPECT_EQ(out.type, PDF_STREAM);
        }
        FreePDFObj(&out, proc);
    }
    EXPECT_EQ(proc.Blocks(), 1u);  // the cross-reference table only
}

// Each round lets one more allocation succeed than the round before, so the failure moves through
// the parse step by step until the whole object fits. The long texts are there because they need
// blocks of their own, where short ones fit inside the record.
TEST(Parser, EveryAllocationFailureLeavesNothingBehind) {
    const std::string text =
        "<</Type/Page /Kids [1 0 R (a string longer than twelve) [/Nested /Names_over_12c]]"
        " /D <</E 2.5 /LongerKeyThanTwelve true>>>>";
    for (int n = 0; n < 60; ++n) {
        TestProc proc;
        PdfHeapFailAfter(proc, n);
        Parsed p = Parse(text, proc);
        EXPECT_TRUE(p.status == 0 || p.status == 13 || p.status == 30) << n << " " << p.status;
        EXPECT_TRUE(p.empty_on_failure);
        EXPECT_EQ(proc.Blocks(), 0u) << n;
        if (p.status == 0) {
            // Guards the test itself: if the parse needed only a few allocations, the loop would
            // have tried hardly any failure points.
            EXPECT_GT(n, 10);
            break;
        }
    }
}

}  // namespace
}  // namespace kord::test
