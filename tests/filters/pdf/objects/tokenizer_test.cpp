// Tokens from bytes: numbers, words, names, strings, comments, decryption.
#include <gtest/gtest.h>
#include <stdio.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/objects/mem_io.h"

namespace kord::test {
namespace {

// Escapes the backslash as well as every byte outside 0x20 to 0x7E, so text that merely looks like
// an escape can't be mistaken for one: a real backslash comes out as \x5C and a vertical tab as
// \x0B.
std::string Printable(const std::string& bytes) {
    std::string out;
    // The loop variable must be unsigned. As a negative signed char, 0xE9 would be widened before
    // formatting and print as FFFFFFE9, cut short by the buffer, instead of E9.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The status is tested first, so a failed token is described by its number alone and its object is
// not read. The leading letter keeps types apart that print alike: 3 gives I3, 3. gives R3 and (3)
// gives S3.
std::string Describe(PDFObj* o, PdfStatus status) {
    if (status != 0) return "E" + std::to_string(status);
    char buf[64];
    switch (o->type) {
        case PDF_INTEGER:
            return "I" + std::to_string(o->value.integer);
        case PDF_REAL:
            // %g keeps six significant digits, so table rows compare reals only that closely:
            // 4294967296.5 reads R4.29497e+09.
            snprintf(buf, sizeof buf, "R%g", o->value.real);
            return buf;
        case PDF_BOOLEAN:
            return "B" + std::to_string(o->value.boolean);
        case PDF_NULL:
            return "null";
        case PDF_STRING:
            return "S" + Printable(Text(o));
        case PDF_NAME:
            return "N" + Printable(Text(o));
        case PDF_KEYWORD:
            return "K" + Printable(Text(o));
        default:
            return "T" + std::to_string(o->type);
    }
}

// All tokens up to the end of data, space-separated.
std::string Tokens(const std::string& text, int16_t version = 4) {
    // A fresh heap for each call lets the block count at the end be blamed on this text alone.
    TestProc proc;
    proc->res.version = version;
    MemFile io(text);
    InputStream s = StreamAt(io);
    std::string out;
    // The bound ends the test even if the tokenizer stops advancing; the surplus tokens then make
    // the comparison fail.
    for (int i = 0; i < 50; ++i) {
        PDFObj obj;
        memset(&obj, 0, sizeof obj);
        PdfStatus status = GetPDFToken(&obj, &s, proc);
        // The end-of-data type marks a clean end and adds nothing to the result. The same status
        // with another type means a token was cut off: it is described and freed first, and the
        // second check below then ends the loop.
        if (status == PDF_ERR_END_OF_DATA && obj.type == PDF_END_OF_DATA) break;
        EXPECT_EQ(obj.lock, 0) << text;
        if (!out.empty()) out += ' ';
        out += Describe(&obj, status);
        // Must follow Describe, which reads the object's bytes, and must run for failed tokens
        // too, or the block count below could report them.
        FreePDFObj(&obj, proc);
        if (status == PDF_ERR_END_OF_DATA) break;
    }
    EXPECT_EQ(proc.Blocks(), 0u) << "leak after " << text;
    return out;
}

// Expected text is in Describe's notation, and scanning goes on after an error, so rows also fix
// where the next token starts. In /A#4G the G is left over and becomes a keyword, while in <4G>x
// it is consumed and the stray > gives the second error. Octal escapes take at most three digits,
// so \0053 is byte 5 and then the character 3. An odd last hex digit is padded with zero, so <41
// 5> holds 0x41 and 0x50, AP.
TEST(Tokenizer, TokenTable) {
    struct Case {
        const char* input;
        const char* tokens;
    } cases[] = {
        {"%comment\n12", "I12"},
        {"%a\r%b\n  \t\v\f\r\n", ""},
        {"-.5 3. --5 1.5.3", "R-0.5 R3 I0 I-5 R1.5 R0.3"},
        {"- . +5 +.5 +2.25 + +-3", "I0 R0 I5 R0.5 R2.25 I0 I0 I-3"},  // a sign is a number
        {"-2147483648 4294967297", "I-2147483648 I1"},                // integers wrap at 32 bits
        {"4294967296.5", "R4.29497e+09"},                             // reals do not
        {"true false null truex", "B1 B0 null Ktruex"},
        {"<< >> [ ] <</A", "K<< K>> K[ K] K<< NA"},
        {"> x", "E4099 Kx"},
        {"{ } ) x", "E4099 E4099 E4099 Kx"},
        {"<", "E31"},
        {"abc(d)", "Kabc Sd"},
        {"a\vb", "Ka\\x0Bb"},  // VT separates tokens but does not end a word
        {"/ /A/B", "N NA NB"},
        {"/A#42 /A#2f", "NAB NA/"},
        {"/A#4", "E4100"},
        {"/A#00", "E4100"},
        {"/A#4G", "E4100 KG"},
        {"\xE9t\xE9 /\xE9", "K\\xE9t\\xE9 N\\xE9"},
        {"(a(b)c)", "Sa(b)c"},
        {"(a\\)b)", "Sa)b"},
        {"(\\101\\60x)", "SA0x"},
        {"(\\0053)", "S\\x053"},
        {"(a\\\r\nb\\\nc\\\rd)", "Sabcd"},
        {"(\\n\\r\\t\\b\\f\\(\\\\\\q)", "S\\x0A\\x0D\\x09\\x08\\x0C(\\x5Cq"},
        {"(line\r\nend%)", "Sline\\x0D\\x0Aend%"},
        {"()", "S"},
        {"(abc", "E31"},
        {"(abc\\", "E31"},
        {"<41 5>", "SAP"},
        {"<4G>x", "E4100 E4099 Kx"},
        {"<>", "S"},
        {"<414", "E31"},
        {"<FEFF001B656E001B0041>", "S\\xFE\\xFF\\x00A"},
        {"<FEFF001b656e5553001B0041>", "S\\xFE\\xFF\\x00A"},
        {"<FEFF 00 1B>", "S\\xFE\\xFF\\x00\\x1B"},  // white space stops the escape
        {"<0041001B>", "S\\x00A\\x00\\x1B"},        // only in UTF-16 strings
    };
    for (const Case& k : cases) EXPECT_EQ(Tokens(k.input), k.tokens) << Printable(k.input);
    // NUL is white space between tokens.
    EXPECT_EQ(Tokens(std::string("1\0002", 3)), "I1 I2");
    // The explicit length is needed because a string built from a bare literal would stop at the
    // NUL and be empty here.
    EXPECT_EQ(Tokens(std::string("\0 7", 3)), "I7");
}

TEST(Tokenizer, HashIsOrdinaryBeforePdf12) {
    // Version 1 keeps the # and its digits as plain characters, so even #00, an error at the
    // default version 4, is accepted. Version 2 is the first to decode them.
    EXPECT_EQ(Tokens("/A#42", 1), "NA#42");
    EXPECT_EQ(Tokens("/A#00", 1), "NA#00");
    EXPECT_EQ(Tokens("/A#42", 2), "NAB");
}

TEST(Tokenizer, WordLengthLimits) {
    // 126 bytes is the longest word accepted, and the slash of a name is not counted in it.
    std::string w126(126, 'k'), w127(127, 'k');
    EXPECT_EQ(Tokens(w126), "K" + w126);
    EXPECT_EQ(Tokens("/" + w126), "N" + w126);
    // Only the first five characters are compared, which leaves open what tokens follow the error.
    EXPECT_EQ(Tokens(w127 + " 5").substr(0, 5), "E4100");
    EXPECT_EQ(Tokens("/" + w127 + " 5").substr(0, 5), "E4100");
    // An escape counts as one byte.
    EXPECT_EQ(Tokens("/" + std::string(125, 'n') + "#41"), "N" + std::string(125, 'n') + "A");
}

// For names and keywords the length field is one more than the number of letters, so eleven
// letters give 12 and still fit inline, while twelve give 13 and need a block. Strings count only
// their own bytes: 600 hex digits make 300.
TEST(Tokenizer, StorageInlineUnderThirteenBytes) {
    TestProc proc;
    struct Case {
        std::string input;
        uint32_t type;
        uint16_t length;
        bool on_heap;
    } cases[] = {
        {"(123456789012)", PDF_STRING, 12, false},
        {"(1234567890123)", PDF_STRING, 13, true},
        {"/abcdefghijk", PDF_NAME, 12, false},
        {"/abcdefghijkl", PDF_NAME, 13, true},
        {"abcdefghijk", PDF_KEYWORD, 12, false},
        {"abcdefghijkl", PDF_KEYWORD, 13, true},
        {"(" + std::string(300, 'z') + ")", PDF_STRING, 300, true},
        {"<" + std::string(600, 'a') + ">", PDF_STRING, 300, true},
    };
    for (const Case& k : cases) {
        MemFile io(k.input);
        InputStream s = StreamAt(io);
        PDFObj obj;
        memset(&obj, 0, sizeof obj);
        // Taken before the token is read, so the difference below is what this token alone
        // allocated.
        uint64_t before = proc->res.heap.bytes;
        ASSERT_EQ(GetPDFToken(&obj, &s, proc), 0) << k.input;
        EXPECT_EQ(obj.type, k.type) << k.input;
        EXPECT_EQ(obj.length, k.length) << k.input;
        EXPECT_EQ(obj.block != nullptr, k.on_heap) << k.input;
        // A heap block has exactly the storage size; nothing else is held.
        EXPECT_EQ(proc->res.heap.bytes - before, k.on_heap ? k.length : 0u) << k.input;
        FreePDFObj(&obj, proc);
    }
    EXPECT_EQ(proc.Blocks(), 0u);
}

// The 16-bit length field cannot count these; the string is kept whole, and
// copies and the object key's decryption (below) see all of it.
TEST(Tokenizer, StringsBeyondTheLengthFieldAreKeptWhole) {
    TestProc proc;
    // The sizes lie on both sides of 65535, the largest 16-bit value. Cut to 16 bits, 65536 would
    // become 0 and 200001 would become 3393.
    for (size_t size : {65534u, 65535u, 65536u, 200001u}) {
        std::string body(size, 'q');
        // Marks in the middle and at the end make lost or shifted bytes show up, which a run of
        // equal letters would hide.
        body[size / 2] = 'M';
        body.back() = 'L';
        std::string hex = "<";
        for (char c : body) hex += c == 'L' ? "4C" : c == 'M' ? "4D" : "71";
        for (const std::string& text : {"(" + body + ") 7", hex + "> 7"}) {
            SCOPED_TRACE(std::to_string(size) + (text[0] == '<' ? " hex" : " literal"));
            MemFile io(text);
            InputStream s = StreamAt(io);
            PDFObj obj, copy;
            memset(&obj, 0, sizeof obj);
            memset(&copy, 0, sizeof copy);
            ASSERT_EQ(GetPDFToken(&obj, &s, proc), 0);
            ASSERT_EQ(obj.type, PDF_STRING);
            EXPECT_EQ(PDFObjLength(&obj), size);
            EXPECT_EQ(Text(&obj), body);
            ASSERT_EQ(CopyPDFObj(&copy, &obj, proc), 0);
            // The original is freed before the copy is read, so the copy has to own its bytes.
            FreePDFObj(&obj, proc);
            EXPECT_EQ(Text(&copy), body);
            FreePDFObj(&copy, proc);
            // The stream stands after the string.
            ASSERT_EQ(GetPDFToken(&obj, &s, proc), 0);
            EXPECT_EQ(obj.type, PDF_INTEGER);
            EXPECT_EQ(obj.value.integer, 7);
        }
    }
    EXPECT_EQ(proc.Blocks(), 0u);
}

TEST(Tokenizer, AllocationFailureReturns13WithoutPayload) {
    for (const char* text : {"("
                             "0123456789abcdefghij)",
                             "<"
                             "0123456789abcdef0123456789abcdef>",
                             "/abcdefghijklmnop", "abcdefghijklmnop"}) {
        TestProc proc;
        // More data follows the token, so running out of input can't be the cause of the failure.
        // Each token is also too long for inline storage and has to allocate.
        MemFile io(std::string(text) + " " + std::string(200, 'a'));
        InputStream s = StreamAt(io);
        PDFObj obj;
        memset(&obj, 0, sizeof obj);
        // Armed only after the setup, so that the first allocation made for the token is the one
        // that fails.
        PdfHeapFailAfter(proc, 0);
        EXPECT_EQ(GetPDFToken(&obj, &s, proc), PDF_ERR_MEMORY) << text;
        EXPECT_EQ(obj.block, nullptr);
        EXPECT_EQ(obj.length, 0);
        EXPECT_EQ(proc.Blocks(), 0u);
    }
}

// Strings of an indirect object in an encrypted file are decrypted with the
// object's key; strings of other I/O objects or of no object are not.
TEST(Tokenizer, DecryptsStringsOfIndirectObjectsInTheFile) {
    TestProc proc;
    proc->res.encrypted = 1;
    proc->res.key_length = 5;
    const uint8_t file_key[5] = {1, 2, 3, 4, 5};
    memcpy(proc->res.file_key, file_key, 5);
    uint8_t key[21] = {0};
    ASSERT_EQ(MakeObjKey(7, 0, key, proc), 0);
    // Longer than the 16-bit length field counts: decrypted whole.
    std::string plain;
    // The running size in each piece makes the pieces differ, so a block decrypted at the wrong
    // position would not match.
    while (plain.size() < 70000)
        plain += "Secret text, long enough for the heap " + std::to_string(plain.size());
    std::string cipher(plain.size(), '\0');
    // RC4 is its own inverse, so this call makes the cipher text that the tokenizer must turn
    // back. The length 10 is the 5-byte file key plus 5, for three bytes of object number and two
    // of generation.
    UTRC4(key, 10, plain.data(), cipher.data(), static_cast<uint32_t>(plain.size()));
    // The cipher bytes as a string token: each byte written with `format`
    // between the token's delimiters.
    auto token = [&](char open, const char* format, char close) {
        std::string out(1, open);
        for (unsigned char c : cipher) {
            char digits[5];
            // Every byte is written as an escape or hex pair, so cipher bytes that happen to be
            // parentheses, backslashes or line ends can't change how the token is read. Byte 0x41
            // becomes 41 or \101.
            snprintf(digits, sizeof digits, format, c);
            out += digits;
        }
        return out + close;
    };
    std::string hex = token('<', "%02X", '>');
    std::string literal = token('(', "\\%03o", ')');

    MemFile file(hex + " " + literal + " ()");
    MemFile content(hex);
    // Makes the first stream the document's file. The second holds the same hex string but is a
    // different I/O object, which is the only difference between the first two reads below.
    proc->res.file = file.Io();
    auto read = [&](MemFile& io, uint32_t number, std::vector<std::string>* out) {
        InputStream s = StreamAt(io);
        for (;;) {
            PDFObj obj;
            memset(&obj, 0, sizeof obj);
            // Set after the clearing and before the call, because the tokenizer takes the object
            // number from the object it fills.
            obj.obj_number = number;
            // Any failure ends the loop, not just the end of data; a string lost that way shows up
            // in the vector comparisons.
            if (GetPDFToken(&obj, &s, proc) != 0) break;
            EXPECT_EQ(obj.obj_number, number);
            out->push_back(Text(&obj));
            FreePDFObj(&obj, proc);
        }
    };
    std::vector<std::string> in_file, in_content, without_number;
    read(file, 7, &in_file);
    read(content, 7, &in_content);
    read(file, 0, &without_number);
    // Both long strings come out whole, so the key stream starts afresh for each string, and the
    // empty one stays empty.
    EXPECT_EQ(in_file, (std::vector<std::string>{plain, plain, ""}));
    EXPECT_EQ(in_content, (std::vector<std::string>{cipher}));
    EXPECT_EQ(without_number, (std::vector<std::string>{cipher, cipher, ""}));
    EXPECT_EQ(proc.Blocks(), 0u);
}

}  // namespace
}  // namespace kord::test
