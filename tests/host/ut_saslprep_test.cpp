// The SASLprep service: the examples of RFC 4013, the mappings passwords
// meet, the refusals, and a result longer than the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/common/libkord_ut.h"

namespace {

TEST(UtSaslprep, PreparesAndRefusesAsRfc4013Says) {
    struct Case {
        const char* what;
        std::string in;
        int32_t status;
        std::string out;
    };
    const Case cases[] = {
        {"soft hyphen mapped to nothing", "I\u00adX", 0, "IX"},
        {"ASCII unchanged, case kept", "USER", 0, "USER"},
        {"NFKC: ordinal indicator", "\u00aa", 0, "a"},
        {"NFKC: roman numeral", "\u2168", 0, "IX"},
        {"NFKC: fi ligature", "\ufb01", 0, "fi"},
        {"no-break space mapped to space", "a\u00a0b", 0, "a b"},
        {"unassigned code point kept", "\u0221", 0, "\u0221"},
        {"empty", "", 0, ""},
        {"prohibited control character", "a\u0007", 1, ""},
        {"right-to-left then left-to-right", "\u0627\u0031", 1, ""},
        {"not UTF-8", "u\xff", 1, ""},
        {"truncated sequence", "u\xc3", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[64];
        // Starts at a value no case expects, so the empty input passes only if the call itself
        // writes 0.
        uint32_t length = 99;
        const int32_t status =
            UTSASLprep(c.in.data(), static_cast<uint32_t>(c.in.size()), out, sizeof out, &length);
        // Only zero against non-zero is compared, so the 1 in the table stands for whatever
        // non-zero status a refusal gives.
        EXPECT_EQ(status != 0, c.status != 0);
        if (status == 0) {
            // The result is taken by its length, not read as a terminated string; the longest
            // expected one is 4 bytes, well inside the 64.
            EXPECT_EQ(std::string(out, length), c.out);
        }
    }
}

TEST(UtSaslprep, LongResultIsCutToTheBufferWithItsFullLength) {
    // Each U+2168 takes 3 bytes in UTF-8 and becomes the two letters IX, so 6 bytes in give 4 out,
    // one more than the buffer holds.
    const std::string in = "\u2168\u2168";  // IXIX
    char out[3];
    uint32_t length = 0;
    ASSERT_EQ(UTSASLprep(in.data(), static_cast<uint32_t>(in.size()), out, sizeof out, &length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(out, 3), "IXI");
    // A password far longer than the handlers use is prepared whole.
    const std::string long_input(10000, 'x');
    // With no buffer and a capacity of 0 the call still succeeds and reports the full length.
    ASSERT_EQ(UTSASLprep(long_input.data(), static_cast<uint32_t>(long_input.size()), nullptr, 0,
                         &length),
              0);
    EXPECT_EQ(length, 10000u);
}

}  // namespace
