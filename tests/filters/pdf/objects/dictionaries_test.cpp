// Dictionary lookups, reference resolution, inheritance, rectangles and
// stream lengths.
#include <gtest/gtest.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

// Checks how dictionary lookups find, resolve and inherit values, and how stream lengths and
// rectangles are read from parsed objects. Objects come from short text through ParseText or,
// where references matter, from a TestDoc whose cross-reference table GetObjByRef consults. Get
// runs one lookup and turns its result into a status and a text for the case tables to compare.
// Where a test ends with a block count, it is zero without a TestDoc and one with it, for the
// table.
PDFObj ParseText(const std::string& text, TestProc& proc) {
    PDFObj obj;
    EXPECT_EQ(kord::test::ParseText(text, &obj, proc), 0) << text;
    return obj;
}

PDFObj Ref(uint32_t number, uint32_t generation = 0) {
    PDFObj r;
    memset(&r, 0, sizeof r);
    r.type = PDF_REFERENCE;
    r.value.ref.number = number;
    r.value.ref.generation = generation;
    return r;
}

struct Lookup {
    PdfStatus status;
    std::string value;
};

// The direct and inherited lookups, resolving or not, share this signature. The helper owns the
// result and frees it on both paths, so callers keep only the text, which stays empty on failure.
Lookup Get(PdfStatus (*fn)(PDFObj*, const char*, PDFObj*, PdfProc*), PDFObj* dict, const char* key,
           TestProc& proc) {
    PDFObj out;
    memset(&out, 0x33, sizeof out);  // not read: the result starts empty
    Lookup l;
    l.status = fn(dict, key, &out, proc);
    if (l.status == 0) {
        l.value = Describe(&out);
    } else {
        // A failed lookup must still clear the fill bytes, or the free below would act on garbage.
        EXPECT_TRUE(AllZero(&out, sizeof out)) << key;
    }
    FreePDFObj(&out, proc);
    return l;
}

// Of two equal keys the first wins, and keys must match in full and in case. A missing key is 15,
// but a dictionary without entries is 25.
TEST(Dictionaries, PlainLookups) {
    TestProc proc;
    struct Case {
        const char* dict;
        const char* key;
        PdfStatus status;
        const char* value;
        // Presence has its own answers: each miss is 25, where the lookup tells 15 from 25, and a
        // stream's keys count as absent even though GetDictEntry finds them.
        PdfStatus present;
    } cases[] = {
        {"<</Type/Page/Type/Font>>", "Type", 0, "/Page", 0},
        {"<</Type/Page>>", "type", 15, "", 25},
        {"<</Type/Page>>", "Typ", 15, "", 25},
        {"<<>>", "Type", 25, "", 25},
        {"[/Type /Page]", "Type", 15, "", 25},
        {"<</Length 1>>stream\nx\nendstream", "Length", 0, "1", 25},
        {"<</Length 1>>stream\nx\nendstream", "Filter", 15, "", 25},
        {"<</K [1 (two)]>>", "K", 0, "[1 (two)]", 0},
    };
    for (const Case& k : cases) {
        PDFObj dict = ParseText(k.dict, proc);
        Lookup l = Get(GetDictEntry, &dict, k.key, proc);
        EXPECT_EQ(l.status, k.status) << k.dict << " " << k.key;
        EXPECT_EQ(l.value, k.value) << k.dict << " " << k.key;
        EXPECT_EQ(IsDictEntryPresent(&dict, k.key, proc), k.present) << k.dict << " " << k.key;
        EXPECT_EQ(dict.lock, 0);
        FreePDFObj(&dict, proc);
    }
    EXPECT_EQ(proc.Blocks(), 0u);
}

TEST(Dictionaries, ReferencesAreResolvedThroughTheTable) {
    TestProc proc;
    TestDoc doc(proc, {{1,
                        "<</A 5 0 R /B 3 0 R /C 4 1 R /D 7 0 R /E 8 0 R /F 2 0 R /G 99 0 R"
                        " /H 4 0 R /I 10 0 R>>"},
                       {2, "(second)"},
                       {3, "(three) 3"},
                       {4, "[4]", 1},
                       {5, "6 0 R"},
                       {6, "<</V 6>>"},
                       {7, "7 0 R"},
                       {8, "9 0 R"},
                       {9, "8 0 R"},
                       {10, "[1 2"}});
    // Object 2 is recorded at the offset of object 3.
    auto* table = static_cast<XrefEntry*>(proc->res.xref.block);
    // A fetch of object 2 now lands on object 3, and the number mismatch makes it fail with 15.
    table[2].offset = table[3].offset;

    PDFObj ref = Ref(1), dict;
    ASSERT_EQ(GetObjByRef(&proc->res.xref, &ref, &dict, proc), 0);
    EXPECT_EQ(dict.obj_number, 0u);  // not encrypted: no key needed
    struct Case {
        const char* key;
        PdfStatus status;
        const char* value;
    } cases[] = {
        {"A", 0, "<<V=6>>"},                 // 5 0 R -> 6 0 R -> the dictionary
        {"B", 0, "(three)"},                 // the keyword closing the object is not read
        {"C", 0, "[4]"},     {"D", 18, ""},  // refers to itself
        {"E", 18, ""},                       // 8 and 9 refer to each other
        {"F", 15, ""},                       // the offset holds another object
        {"G", 15, ""},                       // beyond the table
        {"H", 15, ""},                       // generation differs
        {"I", 31, ""},                       // the parser's status
        {"Z", 15, ""},
    };
    for (const Case& k : cases) {
        // The resolving form follows references until it reaches a direct value, so cycles have to
        // be detected: 8 leads to 9 and back to 8, which ends with 18 and not in an endless loop.
        Lookup l = Get(GetDictObj, &dict, k.key, proc);
        EXPECT_EQ(l.status, k.status) << k.key;
        EXPECT_EQ(l.value, k.value) << k.key;
    }
    // GetDictEntry keeps references as they are.
    EXPECT_EQ(Get(GetDictEntry, &dict, "A", proc).value, "5 0 R");
    FreePDFObj(&dict, proc);

    PDFObj out, not_ref;
    memset(&not_ref, 0, sizeof not_ref);
    not_ref.type = PDF_INTEGER;
    EXPECT_EQ(GetObjByRef(&proc->res.xref, &not_ref, &out, proc), 15);
    // The table's lock is restored: locked stays locked, unlocked stays so.
    EXPECT_EQ(proc->res.xref.lock, 0);
    LockList(&proc->res.xref);
    // Object 2 still has the wrong offset, so this takes the failure path with the table already
    // locked, and the caller's lock must survive it.
    ASSERT_EQ(GetObjByRef(&proc->res.xref, &(ref = Ref(2)), &out, proc), 15);
    EXPECT_EQ(proc->res.xref.lock, 1);
    EXPECT_EQ(proc.Blocks(), 1u);  // the table
}

TEST(Dictionaries, EncryptedDocumentsGiveOutObjectNumbers) {
    TestProc proc;
    proc->res.encrypted = 1;
    proc->res.key_length = 5;
    TestDoc doc(proc, {{3, "<</K [1]>>", 2}});
    PDFObj ref = Ref(3, 2), out;
    ASSERT_EQ(GetObjByRef(&proc->res.xref, &ref, &out, proc), 0);
    EXPECT_EQ(out.obj_number, 3u);
    EXPECT_EQ(out.obj_generation, 2u);
    PDFObj k;
    ASSERT_EQ(GetDictEntry(&out, "K", &k, proc), 0);
    // The array has no number of its own. It takes that of the indirect object it sits in, which
    // is what PDF derives the key from.
    EXPECT_EQ(k.obj_number, 3u);
    FreePDFObj(&k, proc);
    FreePDFObj(&out, proc);
}

// Page 3 has no MediaBox, so the search goes on to 2 and then to 1, where it is found. The nearest
// value wins: each level has a Type, and the page's own is returned.
TEST(Dictionaries, InheritedLookupsClimbParents) {
    TestProc proc;
    TestDoc doc(proc, {{1, "<</Type/Pages /MediaBox [0 0 612 792] /Rotate 5 0 R>>"},
                       {2, "<</Type/Pages /Parent 1 0 R /Kids [3 0 R]>>"},
                       {3, "<</Type/Page /Parent 2 0 R>>"},
                       {4, "<</Type/Page /Parent 4 0 R>>"},
                       {5, "90"},
                       {6, "<</Type/Page /Parent 99 0 R>>"}});
    struct Case {
        uint32_t page;
        const char* key;
        // Result of the form that keeps references: Rotate is 5 0 R here and 90 in the resolving
        // form.
        PdfStatus entry_status;
        const char* entry;
        PdfStatus obj_status;
        const char* obj;
    } cases[] = {
        {3, "MediaBox", 0, "[0 0 612 792]", 0, "[0 0 612 792]"},  // grandparent
        {3, "Kids", 0, "[3 0 R]", 0, "[3 0 R]"},                  // parent
        {3, "Type", 0, "/Page", 0, "/Page"},                      // the page itself
        {3, "Rotate", 0, "5 0 R", 0, "90"},
        {3, "CropBox", 15, "", 15, ""},  // the root has no Parent
        {4, "CropBox", 18, "", 18, ""},  // its own Parent
        {6, "CropBox", 15, "", 15, ""},
    };
    for (const Case& k : cases) {
        PDFObj ref = Ref(k.page), page;
        ASSERT_EQ(GetObjByRef(&proc->res.xref, &ref, &page, proc), 0);
        Lookup e = Get(GetInheritDictEntry, &page, k.key, proc);
        Lookup o = Get(GetInheritDictObj, &page, k.key, proc);
        EXPECT_EQ(e.status, k.entry_status) << k.page << k.key;
        EXPECT_EQ(e.value, k.entry) << k.page << k.key;
        EXPECT_EQ(o.status, k.obj_status) << k.page << k.key;
        EXPECT_EQ(o.value, k.obj) << k.page << k.key;
        FreePDFObj(&page, proc);
    }
    EXPECT_EQ(proc.Blocks(), 1u);
}

// The misspelled key Lenght is a fallback for a Length that is missing or cannot be resolved; a
// usable Length wins over it. A Length of the wrong type ends with 18.
TEST(Dictionaries, StreamLength) {
    TestProc proc;
    TestDoc doc(proc, {{1, "12"}});
    struct Case {
        const char* dict;
        PdfStatus status;
        int32_t length;
    } cases[] = {
        {"<</Lenght 5>>", 0, 5},
        {"<</Length 7 /Lenght 5>>", 0, 7},
        {"<</Length (7)>>", 18, 0},
        {"<</Length 1 0 R>>", 0, 12},
        {"<</Length 2 0 R /Lenght 4>>", 0, 4},  // unresolvable Length
        {"<</Size 1>>", 15, 0},
        {"<<>>", 25, 0},
    };
    for (const Case& k : cases) {
        PDFObj dict = ParseText(k.dict, proc);
        int32_t length = 0;
        EXPECT_EQ(GetStreamLength(&dict, &length, proc), k.status) << k.dict;
        EXPECT_EQ(length, k.length) << k.dict;
        FreePDFObj(&dict, proc);
    }
    EXPECT_EQ(proc.Blocks(), 1u);
}

// Corners may come in any order and are sorted on each axis: 10.5 -0.5 2 3 rounds to 11 -1 2 3 and
// becomes 2 -1 11 3. Halves round away from zero, and values too large for 32 bits stop at the
// limits.
TEST(Dictionaries, Rectangles) {
    TestProc proc;
    struct Case {
        const char* array;
        PdfStatus status;
        int32_t rect[4];
    } cases[] = {
        {"[0 0 612.4 -791.6]", 0, {0, -792, 612, 0}},
        {"[10.5 -0.5 2 3]", 0, {2, -1, 11, 3}},
        {"[1 /x 3 4]", 0, {1, -9, 3, 4}},  // other types leave the value
        {"[true 2 3 4]", 0, {-9, 2, 3, 4}},
        {"[99999999999.0 -99999999999.0 0 0]", 0, {0, INT32_MIN, INT32_MAX, 0}},
        {"[1 2 3]", 4100, {-9, -9, -9, -9}},
        {"[1 2 3 4 5]", 4100, {-9, -9, -9, -9}},
    };
    for (const Case& k : cases) {
        PDFObj arr = ParseText(k.array, proc);
        // The marker shows which places were written: it survives where an element is not a
        // number, and in all four when the array does not have exactly four elements.
        int32_t rect[4] = {-9, -9, -9, -9};
        EXPECT_EQ(Array2Rect(PDFObjArray(&arr), rect, proc), k.status) << k.array;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rect[i], k.rect[i]) << k.array << " " << i;
        FreePDFObj(&arr, proc);
    }
}

}  // namespace
}  // namespace kord::test
