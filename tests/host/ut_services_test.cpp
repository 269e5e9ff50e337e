// The utility services: MD5, RC4, global options and bail-out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/common/libkord_ut.h"

namespace {

// Two lower-case digits per byte, high half first, so 0x90 becomes "90", the form in which the
// expected strings below are written.
std::string Hex(const uint8_t* d, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

TEST(UtServices, Md5Rfc1321Vectors) {
    struct Case {
        const char* in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456"
         "7890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        uint8_t digest[16];
        UTMD5(c.in, static_cast<uint32_t>(strlen(c.in)), digest);
        EXPECT_EQ(Hex(digest, 16), c.digest) << c.in;
    }
    // The digest may overwrite its input.
    uint8_t buf[32] = "message digest";
    // The 16-byte digest runs past the 14-byte text it replaces, which the 32-byte array has room
    // for.
    UTMD5(buf, 14, buf);
    EXPECT_EQ(Hex(buf, 16), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(UtServices, Rc4Vectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        // RC4 keeps the length, so n serves for plaintext, ciphertext and decryption alike; the
        // longest case, "Attack at dawn", is 14 bytes against the 64 of out.
        uint32_t n = static_cast<uint32_t>(strlen(c.plain));
        uint8_t out[64];
        ASSERT_EQ(UTRC4(reinterpret_cast<const uint8_t*>(c.key),
                        static_cast<uint32_t>(strlen(c.key)), c.plain, out, n),
                  0);
        EXPECT_EQ(Hex(out, n), c.cipher);
        // In place, and decryption is the same operation.
        ASSERT_EQ(UTRC4(reinterpret_cast<const uint8_t*>(c.key),
                        static_cast<uint32_t>(strlen(c.key)), out, out, n),
                  0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.plain);
    }
    // RFC 6229: 40-bit key 0102030405, first keystream bytes.
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    // RC4 XORs its keystream into the data, so encrypting zeros leaves the keystream itself in the
    // array.
    uint8_t zeros[16] = {};
    ASSERT_EQ(UTRC4(key, 5, zeros, zeros, 16), 0);
    EXPECT_EQ(Hex(zeros, 16), "b2396305f03dc027ccc3524a0a1118a8");
    uint8_t b = 0;
    EXPECT_NE(UTRC4(key, 0, &b, &b, 1), 0);
}

TEST(UtServices, GlobalOptions) {
    uint32_t value = 77, size = 4;
    // The option is global, so it is cleared first to start from a known state; the 77 then shows
    // that a failed read leaves value alone.
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 0, 0);
    EXPECT_NE(UTGetGlobalOption(UT_OPTION_REFUSE_LZW, &value, &size), 0);
    EXPECT_EQ(value, 77u);
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, 1);
    EXPECT_EQ(UTGetGlobalOption(UT_OPTION_REFUSE_LZW, &value, &size), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(size, 4u);
    // Setting one option must not make another readable; this holds only while nothing run earlier
    // in the process has set it.
    EXPECT_NE(UTGetGlobalOption(UT_OPTION_REFUSE_DCT, &value, &size), 0);
    // Clearing again checks that a set option can be unset, and keeps it from reaching later
    // tests.
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 0, 0);
    EXPECT_NE(UTGetGlobalOption(UT_OPTION_REFUSE_LZW, &value, &size), 0);
}

TEST(UtServices, BailOutThrowsItsCode) {
    try {
        UTBailOut(270);
        // Reached only if UTBailOut returns; an exception of another type passes the handler and
        // fails the test as well.
        FAIL() << "returned";
    } catch (const kord::BailOut& e) {
        EXPECT_EQ(e.code, 270);
    }
}

}  // namespace
