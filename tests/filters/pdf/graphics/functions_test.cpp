// PDF functions against values worked out by hand: sampled tables at their
// nodes and between them (every sample width, Encode, Decode, two inputs),
// the exponential for N = 0.5, 1 and 2, stitching at and beside its bounds,
// every calculator operator, and the defined results of what cannot be
// evaluated or loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "filters/pdf/graphics/functions.h"
#include "tests/filters/pdf/graphics/color_fixture.h"

namespace {

using color_test::ColorDoc;
using color_test::PdfWriter;

// Samples packed big-endian at `bits` bits each, as a sampled function holds
// them.
std::string Pack(const std::vector<uint64_t>& values, int bits) {
    // Bits go through `acc` highest first and leave as soon as eight are held, so samples don't
    // start on byte borders. At 12 bits, 0xABC and 0xDEF become the three bytes AB CD EF. Bits of
    // a value above `bits` are dropped silently.
    std::string out;
    uint64_t acc = 0;
    int held = 0;
    for (uint64_t v : values) {
        for (int b = bits - 1; b >= 0; --b) {
            acc = (acc << 1) | ((v >> b) & 1u);
            if (++held == 8) {
                out += static_cast<char>(acc);
                acc = 0;
                held = 0;
            }
        }
    }
    // The last partial byte is filled with zero bits on the right. The samples 0, 1, 0, 0 at 1 bit
    // leave four bits held, and shifting them by 4 gives the byte 0x40.
    if (held) out += static_cast<char>(acc << (8 - held));
    return out;
}

// A document holding function objects from number 10 up.
class FunctionTest : public ::testing::Test {
  protected:
    void Dict(uint32_t number, const std::string& body) { writer_.Object(number, body); }
    void Stream(uint32_t number, const std::string& entries, const std::string& data) {
        writer_.Stream(number, entries, data);
    }
    // Loads object `number` by reference, with `inputs` inputs.
    PdfFunction* Load(uint32_t number, uint16_t inputs = 1) {
        // The document is built from the writer at the first load, so a test writes all its
        // objects before it loads one. An object added later needs `doc_` reset first.
        if (!doc_) doc_ = std::make_unique<ColorDoc>(writer_);
        PDFObj ref{};
        ref.type = PDF_REFERENCE;
        ref.value.ref.number = number;
        PdfFunction* fn = LoadFunction(&ref, inputs, doc_->proc());
        // Each successful load adds an entry, even when the same pointer comes back, so that
        // TearDown releases a function as often as it was loaded. A refused function adds none.
        if (fn) loaded_.push_back(fn);
        return fn;
    }
    std::vector<double> Eval(PdfFunction* fn, std::vector<double> in, bool* ok = nullptr) {
        // The output count comes from the function itself. The filler -99 makes an output that
        // evaluation leaves unwritten stand out in a comparison.
        std::vector<double> out(FunctionOutputs(fn), -99.0);
        // Only pointers are passed, so `in` must hold as many values as the function was loaded
        // with inputs.
        bool r = EvalFunction(fn, in.data(), out.data());
        if (ok) *ok = r;
        return out;
    }
    // Looks at the first output only and drops the success flag; tests that care about failure
    // call Eval with `ok`.
    double Eval1(PdfFunction* fn, double x) { return Eval(fn, {x})[0]; }
    void TearDown() override {
        // Functions go first, then the cache, then the document, because both earlier steps need
        // the document's proc. Without a document the loop has nothing to do, since Load creates
        // `doc_` before it records a function.
        for (PdfFunction* fn : loaded_) ReleaseFunction(fn, doc_->proc());
        if (doc_) DestroyFunctionCache(doc_->proc());
        doc_.reset();
    }
    // Valid only once Load has built the document.
    PdfProc* proc() { return doc_->proc(); }

    PdfWriter writer_ = color_test::OnePage("");
    std::unique_ptr<ColorDoc> doc_;
    std::vector<PdfFunction*> loaded_;
};

TEST_F(FunctionTest, ExponentialForSeveralExponents) {
    // Without C0 and C1 the defaults 0 and 1 apply, so this is the plain square root: 0.25 gives
    // 0.5.
    Dict(10, "<< /FunctionType 2 /Domain [0 1] /N 0.5 >>");
    // The length of C0 and C1 sets the number of outputs. Each is C0 + x^N (C1 - C0), so 0.25
    // gives 1 - 0.25 = 0.75 and 0 + 0.25 = 0.25.
    Dict(11, "<< /FunctionType 2 /Domain [0 1] /C0 [1 0] /C1 [0 1] /N 1 >>");
    Dict(12, "<< /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [1] /N 2 >>");
    PdfFunction* root = Load(10);
    PdfFunction* linear = Load(11);
    PdfFunction* square = Load(12);
    ASSERT_TRUE(root && linear && square);
    EXPECT_EQ(FunctionOutputs(linear), 2);
    EXPECT_DOUBLE_EQ(Eval1(root, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(Eval1(root, 0.81), 0.9);
    EXPECT_EQ(Eval(linear, {0.25}), (std::vector<double>{0.75, 0.25}));
    EXPECT_DOUBLE_EQ(Eval1(square, 0.5), 0.2 + 0.25 * 0.8);
    // Inputs are clipped to the Domain, NaN to its lower end.
    EXPECT_DOUBLE_EQ(Eval1(square, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(Eval1(square, -3.0), 0.2);
    EXPECT_DOUBLE_EQ(Eval1(square, std::numeric_limits<double>::quiet_NaN()), 0.2);
}

TEST_F(FunctionTest, ExponentialWithoutAValueGivesC0AndRangeClips) {
    // x = 0 with N = -1 has no value: the defined result is C0.
    Dict(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0.3] /C1 [1] /N -1 >>");
    // The Domain reaches 2 so that the input passes unclipped and the Range alone cuts the result
    // from 2 to 0.5.
    Dict(11, "<< /FunctionType 2 /Domain [0 2] /C0 [0] /C1 [1] /N 1 /Range [0 0.5] >>");
    EXPECT_DOUBLE_EQ(Eval1(Load(10), 0.0), 0.3);
    EXPECT_DOUBLE_EQ(Eval1(Load(11), 2.0), 0.5);
    EXPECT_DOUBLE_EQ(Eval1(Load(11), 0.25), 0.25);
}

// A four-sample table at every sample width: the nodes read back exactly,
// and halfway between two nodes lies their mean.
TEST_F(FunctionTest, SampledTablesAtEveryWidth) {
    const int widths[] = {1, 2, 4, 8, 12, 16, 24, 32};
    uint32_t number = 10;
    for (int bits : widths) {
        const uint64_t max = bits == 64 ? ~0ull : (1ull << bits) - 1;
        // Integer division rounds down: at 8 bits the samples are 0, 255, 127 and 63, at 1 bit
        // they are 0, 1, 0 and 0.
        const std::vector<uint64_t> samples = {0, max, max / 2, max / 4};
        Stream(number,
               "/FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample " +
                   std::to_string(bits),
               Pack(samples, bits));
        ++number;
    }
    // Loading starts over at 10 only after all the tables are written, because the first Load
    // fixes the document.
    number = 10;
    for (int bits : widths) {
        PdfFunction* fn = Load(number++);
        ASSERT_NE(fn, nullptr) << bits;
        const double max = std::pow(2.0, bits) - 1;
        // The default Encode takes the Domain [0 3] to the sample indexes 0 to 3, so input i falls
        // on node i. The floor repeats the integer division above: the third node at 8 bits is 127
        // / 255, not one half.
        const double node[4] = {0, 1, std::floor(max / 2) / max, std::floor(max / 4) / max};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(Eval1(fn, i), node[i], 1e-6) << bits << " " << i;
        EXPECT_NEAR(Eval1(fn, 1.5), (node[1] + node[2]) / 2, 1e-6) << bits;
        // Node 0 is zero, so a quarter of the way to node 1 leaves just a quarter of node 1.
        EXPECT_NEAR(Eval1(fn, 0.25), node[1] * 0.25, 1e-6) << bits;
    }
}

TEST_F(FunctionTest, SampledEncodeDecodeAndTwoInputs) {
    // Encode [4 0] reads the table backwards; Decode [1 0] inverts it.
    Stream(10,
           "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [5] /BitsPerSample 8 /Encode [4 0]",
           Pack({0, 64, 128, 192, 255}, 8));
    Stream(11,
           "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [5] /BitsPerSample 8 /Decode [1 0]",
           Pack({0, 64, 128, 192, 255}, 8));
    // Two inputs, two outputs: a 2 x 2 table, first input fastest.
    Stream(12, "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 10] /Size [2 2] /BitsPerSample 8",
           Pack({0, 0, 255, 255, 0, 255, 255, 0}, 8));
    // Input 0 is encoded to index 4, the sample 255. Input 0.125 becomes 4 - 0.5 = 3.5, halfway
    // between 192 and 255.
    EXPECT_NEAR(Eval1(Load(10), 0.0), 1.0, 1e-9);
    EXPECT_NEAR(Eval1(Load(10), 1.0), 0.0, 1e-9);
    EXPECT_NEAR(Eval1(Load(10), 0.125), (255 + 192) / 2.0 / 255, 1e-6);
    // Input 0.25 lands on index 1, the sample 64, and the reversed Decode turns 64 / 255 into 1 -
    // 64 / 255.
    EXPECT_NEAR(Eval1(Load(11), 0.25), 1 - 64 / 255.0, 1e-6);
    PdfFunction* grid = Load(12, 2);
    ASSERT_NE(grid, nullptr);
    // The samples come in pairs, one per output: (0, 0) at the origin, (255, 255) at {1, 0}, (0,
    // 255) at {0, 1} and (255, 0) at {1, 1}. The second output is scaled to its Range, so 255
    // reads as 10.
    EXPECT_EQ(Eval(grid, {1, 0}), (std::vector<double>{1, 10}));
    std::vector<double> mid = Eval(grid, {0.5, 0.5});
    EXPECT_NEAR(mid[0], 0.5, 1e-6);  // (0 + 1 + 0 + 1) / 4
    EXPECT_NEAR(mid[1], 5.0, 1e-6);  // (0 + 10 + 10 + 0) / 4
    std::vector<double> quarter = Eval(grid, {0.25, 0.75});
    EXPECT_NEAR(quarter[0], 0.25, 1e-6);
    // Each corner weighs the product of its distances: {1, 0} has 0.25 * 0.25 and {0, 1} has 0.75
    // * 0.75, both with value 10, which gives 6.25. The corner {1, 1} holds 0 and is left out of
    // the sum.
    EXPECT_NEAR(quarter[1], 10 * (0.75 * 0.25 * 0 + 0.25 * 0.25 * 1 + 0.75 * 0.75 * 1), 1e-6);
}

TEST_F(FunctionTest, StitchingAtAndBesideItsBounds) {
    // Object 10 rises from 0 to 1 and object 11 falls from 1 to 0, so a result shows which piece
    // was used and where in it the input fell.
    Dict(10, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    Dict(11, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>");
    Dict(12,
         "<< /FunctionType 3 /Domain [0 1] /Functions [10 0 R 11 0 R] /Bounds [0.5] "
         "/Encode [0 1 0 1] >>");
    // A first bound at the Domain's start makes that point its own piece.
    Dict(13,
         "<< /FunctionType 3 /Domain [0 1] /Functions [11 0 R 10 0 R] /Bounds [0] "
         "/Encode [0 1 0 1] >>");
    // Encode reversed, and direct parts.
    Dict(14,
         "<< /FunctionType 3 /Domain [0 2] /Functions [<< /FunctionType 2 /Domain [0 1] /N 1 "
         ">> << /FunctionType 2 /Domain [0 1] /N 2 >>] /Bounds [1] /Encode [1 0 0 1] >>");
    PdfFunction* saw = Load(12);
    ASSERT_NE(saw, nullptr);
    EXPECT_DOUBLE_EQ(Eval1(saw, 0.0), 0.0);
    // The piece [0, 0.5] is stretched to [0, 1], so 0.25 becomes 0.5. At 0.75 the second piece
    // also gets 0.5 and returns 1 - 0.5.
    EXPECT_DOUBLE_EQ(Eval1(saw, 0.25), 0.5);
    EXPECT_NEAR(Eval1(saw, 0.5 - 1e-9), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(Eval1(saw, 0.5), 1.0) << "a bound belongs to the piece after it";
    EXPECT_DOUBLE_EQ(Eval1(saw, 0.75), 0.5);
    EXPECT_DOUBLE_EQ(Eval1(saw, 1.0), 0.0);
    PdfFunction* point = Load(13);
    ASSERT_NE(point, nullptr);
    // The first piece has no width, so its input is the lower end of its Encode, 0, and the
    // falling function gives 1. The rising piece would give 0 here.
    EXPECT_DOUBLE_EQ(Eval1(point, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(Eval1(point, 0.5), 0.5);
    PdfFunction* mixed = Load(14);
    ASSERT_NE(mixed, nullptr);
    // Encode [1 0] turns 0.25 into 0.75 in the first piece. In the second, 1.5 lies halfway
    // through [1, 2], becomes 0.5 and is squared to 0.25.
    EXPECT_DOUBLE_EQ(Eval1(mixed, 0.25), 0.75);
    EXPECT_DOUBLE_EQ(Eval1(mixed, 1.5), 0.25);
}

// Every calculator operator: the program's outputs for its inputs.
TEST_F(FunctionTest, EveryCalculatorOperator) {
    // Both lists run from the bottom of the stack to its top: for `exch`, 1 and 2 go in with 2 on
    // top and come out with 1 on top.
    struct Case {
        const char* program;
        std::vector<double> in;
        std::vector<double> out;
    };
    // Signs and halves are where operators are easily confused: `idiv` cuts towards zero (-7 by 2
    // is -3), `mod` takes the sign of the dividend, and `round` sends a half upwards (-2.5 to -2).
    // Angles are in degrees, and `atan` answers from 0 up to 360, so -1 over 0 is 270.
    const std::vector<Case> cases = {
        {"{ abs }", {-2.5}, {2.5}},
        {"{ add }", {1.5, 2}, {3.5}},
        {"{ 2 3 add }", {}, {5}},
        {"{ sub }", {1, 3}, {-2}},
        {"{ mul }", {1.5, 4}, {6}},
        {"{ div }", {3, 4}, {0.75}},
        {"{ 7 2 idiv }", {}, {3}},
        {"{ -7 2 idiv }", {}, {-3}},
        {"{ 7 3 mod }", {}, {1}},
        {"{ -7 3 mod }", {}, {-1}},
        {"{ neg }", {2}, {-2}},
        {"{ ceiling }", {1.2}, {2}},
        {"{ floor }", {-1.2}, {-2}},
        {"{ round }", {2.5}, {3}},
        {"{ round }", {-2.5}, {-2}},
        {"{ truncate }", {-2.7}, {-2}},
        {"{ cvi }", {-2.7}, {-2}},
        {"{ cvi cvr 3 div }", {1.9}, {1.0 / 3}},
        {"{ sqrt }", {9}, {3}},
        {"{ sin }", {30}, {0.5}},
        {"{ cos }", {60}, {0.5}},
        {"{ atan }", {1, 1}, {45}},
        {"{ atan }", {-1, 0}, {270}},
        {"{ exp }", {2, 10}, {1024}},
        {"{ ln }", {std::exp(2.0)}, {2}},
        {"{ log }", {1000}, {3}},
        {"{ 5 1 bitshift }", {}, {10}},
        {"{ 5 -1 bitshift }", {}, {2}},
        {"{ 12 10 and }", {}, {8}},
        {"{ 12 10 or }", {}, {14}},
        {"{ 12 10 xor }", {}, {6}},
        {"{ 5 not }", {}, {-6}},
        {"{ dup }", {4}, {4, 4}},
        {"{ exch }", {1, 2}, {2, 1}},
        {"{ pop }", {1, 2}, {1}},
        {"{ 2 copy }", {1, 2}, {1, 2, 1, 2}},
        {"{ 2 index }", {1, 2, 3}, {1, 2, 3, 1}},
        {"{ 3 1 roll }", {1, 2, 3}, {3, 1, 2}},
        {"{ 3 -1 roll }", {1, 2, 3}, {2, 3, 1}},
        {"{ eq { 1 } { 0 } ifelse }", {2, 2}, {1}},
        {"{ ne { 1 } { 0 } ifelse }", {2, 2}, {0}},
        {"{ gt { 1 } { 0 } ifelse }", {3, 2}, {1}},
        {"{ ge { 1 } { 0 } ifelse }", {2, 2}, {1}},
        {"{ lt { 1 } { 0 } ifelse }", {3, 2}, {0}},
        {"{ le { 1 } { 0 } ifelse }", {3, 2}, {0}},
        {"{ true false and { 1 } { 0 } ifelse }", {}, {0}},
        {"{ true false or { 1 } { 0 } ifelse }", {}, {1}},
        {"{ true true xor { 1 } { 0 } ifelse }", {}, {0}},
        {"{ false not { 1 } { 0 } ifelse }", {}, {1}},
        {"{ dup 0.5 gt { 10 mul } if }", {0.75}, {7.5}},
        {"{ dup 0.5 gt { 10 mul } if }", {0.25}, {0.25}},
        // Nested conditionals, both branches taken somewhere.
        {"{ dup 1 gt { 1 gt { 1 } { 2 } ifelse } { pop 3 } ifelse }", {2}, {1}},
        {"{ dup 1 gt { 1 gt { 1 } { 2 } ifelse } { pop 3 } ifelse }", {0}, {3}},
    };
    uint32_t number = 10;
    for (const Case& c : cases) {
        std::string domain, range;
        // The intervals are wide enough that no case is clipped; `exp` yields 1024, so the Range
        // has to reach further than the Domain. The number of Range pairs also fixes the number of
        // outputs.
        for (size_t i = 0; i < c.in.size(); ++i) domain += "-1000 1000 ";
        for (size_t i = 0; i < c.out.size(); ++i) range += "-10000 10000 ";
        // A program made of literals still gets one input, a 0 that stays at the bottom of the
        // stack. The single output is taken from the top: `2 3 add` leaves 0 and 5, and 5 is read.
        if (c.in.empty()) domain = "0 1 ";
        Stream(number++, "/FunctionType 4 /Domain [" + domain + "] /Range [" + range + "]",
               c.program);
    }
    number = 10;
    for (const Case& c : cases) {
        const uint16_t inputs = static_cast<uint16_t>(c.in.empty() ? 1 : c.in.size());
        PdfFunction* fn = Load(number++, inputs);
        ASSERT_NE(fn, nullptr) << c.program;
        std::vector<double> in = c.in.empty() ? std::vector<double>{0} : c.in;
        bool ok = false;
        std::vector<double> out = Eval(fn, in, &ok);
        EXPECT_TRUE(ok) << c.program;
        ASSERT_EQ(out.size(), c.out.size()) << c.program;
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-9) << c.program;
    }
}

// A program that fails gives the Range's lower ends; one that cannot be
// compiled is not loaded.
TEST_F(FunctionTest, CalculatorErrorsHaveADefinedResult) {
    std::string overflow = "{";
    // The input already occupies the stack, so 101 literals ask for 102 entries.
    for (int i = 0; i < 101; ++i) overflow += " 1";
    overflow += " }";
    const std::vector<std::string> failing = {
        "{ pop pop }",          // stack underflow
        overflow,               // stack overflow
        "{ 1 0 div }",          // division by zero
        "{ 1.5 2 idiv }",       // idiv needs integers
        "{ -1 sqrt }",          // no value
        "{ 0 ln }",             // no value
        "{ true }",             // a boolean output
        "{ 1 { 2 } if }",       // if needs a boolean
        "{ 0 0 atan }",         // no angle
        "{ 1e300 1e300 mul }",  // not finite
        "{ pop }",              // fewer outputs than the Range names
    };
    uint32_t number = 10;
    for (const std::string& program : failing)
        Stream(number++, "/FunctionType 4 /Domain [0 1] /Range [-3 3]", program);
    const std::vector<std::string> malformed = {
        "1 2 add",    // no braces
        "{ 1 2 add",  // unclosed
        "{ 1 foo }",  // unknown operator
        "{ { 1 } }",  // a procedure without if
        "{ { 1 } { 2 } { 3 } ifelse }",
        "{ 1 { 2 } ifelse }",
    };
    for (const std::string& program : malformed)
        Stream(number++, "/FunctionType 4 /Domain [0 1] /Range [-3 3]", program);
    // Braces a million deep: refused at the nesting bound.
    Stream(number++, "/FunctionType 4 /Domain [0 1] /Range [-3 3]",
           std::string(1000000, '{') + std::string(1000000, '}'));

    number = 10;
    // These programs are well formed and must load; their errors show only when they run. The
    // Range starts at -3, so the defined result can't be mistaken for a plain zero.
    for (const std::string& program : failing) {
        PdfFunction* fn = Load(number++);
        ASSERT_NE(fn, nullptr) << program;
        // Starts as true, so that the false checked below must come from the evaluation.
        bool ok = true;
        EXPECT_EQ(Eval(fn, {0.5}, &ok), std::vector<double>{-3}) << program;
        EXPECT_FALSE(ok) << program;
    }
    // The numbering runs on from the failing programs, so the two lists must be loaded in the
    // order they were written.
    for (const std::string& program : malformed) EXPECT_EQ(Load(number++), nullptr) << program;
    EXPECT_EQ(Load(number++), nullptr) << "a million braces deep";
}

TEST_F(FunctionTest, MalformedAndHugeFunctionsAreNotLoaded) {
    // 2^32 samples, and a table bigger than the bound, fail before any data
    // is read.
    Stream(10,
           "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [65536 65536] /BitsPerSample 8",
           "");
    // The data would be long enough, four samples of 7 bits needing 28 of its 32 bits; it is the
    // width that is not allowed.
    Stream(11, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 7", "abcd");
    // A stitching function that stitches itself.
    Dict(12, "<< /FunctionType 3 /Domain [0 1] /Functions [12 0 R] /Bounds [] /Encode [0 1] >>");
    Dict(13, "<< /FunctionType 2 /Domain [1 0] /N 1 >>");      // reversed Domain
    Dict(14, "<< /FunctionType 2 /Domain [0 1e999] /N 1 >>");  // not finite
    // C0 and C1 disagree on the number of outputs.
    Dict(15, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1 >>");
    Dict(16, "<< /FunctionType 7 /Domain [0 1] >>");
    // Its only part is object 13, which is refused, and that refuses the whole function.
    Dict(17, "<< /FunctionType 3 /Domain [0 1] /Functions [13 0 R] /Bounds [] /Encode [0 1] >>");
    // Bounds out of order.
    Dict(18,
         "<< /FunctionType 3 /Domain [0 1] /Functions [19 0 R 19 0 R 19 0 R] /Bounds [0.6 0.4] "
         "/Encode [0 1 0 1 0 1] >>");
    // A valid function, so that object 18, which uses it three times, can fail only for its
    // Bounds. The loop therefore stops at 18.
    Dict(19, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    for (uint32_t n = 10; n <= 18; ++n) EXPECT_EQ(Load(n), nullptr) << n;
    EXPECT_EQ(Load(19, 2), nullptr) << "two inputs for a one-input function";
}

TEST_F(FunctionTest, ShortSampleDataReadsZeros) {
    Stream(10, "/FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 8", "\xff");
    // One byte of the four is enough to load: node 0 reads 255 and node 2, past the end of the
    // data, reads 0.
    PdfFunction* fn = Load(10);
    ASSERT_NE(fn, nullptr);
    EXPECT_DOUBLE_EQ(Eval1(fn, 0), 1.0);
    EXPECT_DOUBLE_EQ(Eval1(fn, 2), 0.0);
}

TEST_F(FunctionTest, FunctionsGivenByReferenceAreCompiledOnce) {
    Stream(10, "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 2 div }");
    PdfFunction* a = Load(10);
    PdfFunction* b = Load(10);
    // The second load finds the function by its object number and returns the same pointer, and
    // the cache still counts one entry.
    EXPECT_EQ(a, b);
    EXPECT_EQ(proc()->res.functions.count, 1u);
    // An array of one-output functions has their outputs side by side.
    Dict(11, "[10 0 R 10 0 R]");
    doc_.reset();  // the writer changed: a fresh document
    // These pointers belong to the document just dropped; left in the list, TearDown would release
    // them against the new one.
    loaded_.clear();
    PdfFunction* pair = Load(11);
    ASSERT_NE(pair, nullptr);
    // Both parts halve the same input, so 0.5 gives 0.25 twice.
    EXPECT_EQ(Eval(pair, {0.5}), (std::vector<double>{0.25, 0.25}));
    // The array names object 10 twice, yet it adds one entry only.
    EXPECT_EQ(proc()->res.functions.count, 2u) << "the array and its part";
}

}  // namespace
