// The AES services of libkord_ut (SHA-2 digests, AES-CBC) against published
// vectors, and the AES decryption layer: IV first, padding removed when it is
// well formed, damaged data giving what can be decrypted.
#include <gtest/gtest.h>

#include <string>

#include "core/common/libkord_ut.h"
#include "tests/host/io_helpers.h"

namespace {

using kord::test::Bytes;
using kord::test::DecodeAll;

// Takes two digits per byte, so a lone last digit is dropped and an empty string gives no bytes.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high four bits first and in lower case, as the expected strings are written, so
// results can be compared as text.
std::string ToHex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

TEST(UtCrypto, ShaDigestsMatchPublishedVectors) {
    // Sized for SHA-512, the longest of the three; the shorter digests are read from its first 32
    // or 48 bytes.
    uint8_t d[64];
    UTSHA256("abc", 3, d);
    EXPECT_EQ(ToHex(d, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    UTSHA384("abc", 3, d);
    EXPECT_EQ(ToHex(d, 48),
              "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc23"
              "58baeca134c825a7");
    UTSHA512("abc", 3, d);
    EXPECT_EQ(ToHex(d, 64),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a8"
              "36ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(UtCrypto, AesCbcMatchesPublishedVectorsBothWaysAndRefusesBadSizes) {
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // Two blocks, so the second one also checks the chaining: its cipher text depends on that of
    // the first.
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    struct Case {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
    };
    for (const Case& c : cases) {
        const Bytes key = FromHex(c.key);
        Bytes out(plain.size());
        // A first argument of 1 encrypts and 0 decrypts; a return of 0 means success.
        ASSERT_EQ(UTAESCBC(1, key.data(), key.size(), iv.data(), plain.data(), out.data(), 32), 0);
        EXPECT_EQ(ToHex(out.data(), out.size()), c.cipher);
        // In place, and the iv is left as it was.
        ASSERT_EQ(UTAESCBC(0, key.data(), key.size(), iv.data(), out.data(), out.data(), 32), 0);
        EXPECT_EQ(out, plain);
        // Both directions and both keys share this iv, so a call that changed it would spoil the
        // first block of the next one.
        EXPECT_EQ(ToHex(iv.data(), 16), "000102030405060708090a0b0c0d0e0f");
    }
    Bytes out(32);
    const Bytes key = FromHex(cases[0].key);
    // The key length is good here, so only the size 20, not a multiple of the 16-byte block, can
    // cause the refusal.
    EXPECT_NE(UTAESCBC(0, key.data(), 16, iv.data(), plain.data(), out.data(), 20), 0);
    // Here the data is one whole block and the key length 24 is what must be refused.
    EXPECT_NE(UTAESCBC(0, key.data(), 24, iv.data(), plain.data(), out.data(), 16), 0);
}

// IV, then data padded to whole blocks and encrypted with key.
Bytes Encrypt(const Bytes& key, const Bytes& data, uint8_t pad_byte = 0) {
    Bytes padded = data;
    // Between 1 and 16: 5 bytes of data get 11, while empty data or 16 bytes get a whole block of
    // 16.
    const uint8_t pad = static_cast<uint8_t>(16 - data.size() % 16);
    // A nonzero pad_byte changes the value of the padding but not its length, which is how a test
    // makes padding that is not well formed.
    padded.insert(padded.end(), pad, pad_byte ? pad_byte : pad);
    Bytes out(16);
    // A fixed IV (3, 10, 17 and so on) keeps runs repeatable. It is both the start of the result
    // and the iv of the call below, so the cipher text is appended only afterwards.
    for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes cipher(padded.size());
    UTAESCBC(1, key.data(), key.size(), out.data(), padded.data(), cipher.data(), cipher.size());
    out.insert(out.end(), cipher.begin(), cipher.end());
    return out;
}

TEST(AesLayer, DecryptsWithEitherKeyAndHandlesDamagedData) {
    Bytes big(100000);
    // The product alone repeats every 256 bytes; the shifted term adds one every 512, so a chunk
    // lost or delivered twice shows up.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    for (size_t key_length : {16u, 32u}) {
        SCOPED_TRACE(key_length);
        Bytes key(key_length);
        for (size_t i = 0; i < key_length; ++i) key[i] = static_cast<uint8_t>(200 - i);
        // Empty data is a block of padding alone; 16 and 100000 bytes are whole blocks, so their
        // padding is a block of its own.
        for (const Bytes& data : {Bytes{}, kord::test::ToBytes("hello"), Bytes(16, 'x'), big})
            EXPECT_EQ(DecodeAll(Encrypt(key, data), VW_FILTER_AES, key_length, 0, 0, key.data()),
                      data);
        // Padding that is not well formed is kept; a partial block at the end
        // is dropped; data shorter than the IV decrypts to nothing.
        const Bytes text = kord::test::ToBytes("0123456789");
        // Ten bytes of text take six of padding, each 0x20, or 32, which is more than a block and
        // so no valid count; all 16 bytes come out.
        Bytes bad =
            DecodeAll(Encrypt(key, text, 0x20), VW_FILTER_AES, key_length, 0, 0, key.data());
        ASSERT_EQ(bad.size(), 16u);
        EXPECT_EQ(Bytes(bad.begin(), bad.begin() + 10), text);
        Bytes partial = Encrypt(key, text);
        // The padding must now be found in the last whole block, not in the last bytes of the
        // input.
        partial.insert(partial.end(), {1, 2, 3, 4, 5});
        EXPECT_EQ(DecodeAll(partial, VW_FILTER_AES, key_length, 0, 0, key.data()), text);
        EXPECT_TRUE(DecodeAll(Bytes(9, 1), VW_FILTER_AES, key_length, 0, 0, key.data()).empty());
    }
    // Key lengths other than 16 and 32, or no key, cannot be opened.
    const Bytes data(32, 0);
    const uint8_t key[32] = {};
    // One source serves all the refused opens and is closed here at the end, so a failed open must
    // leave it to the caller.
    VwIo* mem = KordOpenMemory(data.data(), data.size());
    int32_t status = 0;
    for (uint32_t length : {0u, 24u, 33u})
        EXPECT_EQ(kord::test::OpenLayer(mem, VW_FILTER_AES, length, 0, 0, key, &status), nullptr);
    EXPECT_EQ(kord::test::OpenLayer(mem, VW_FILTER_AES, 16, 0, 0, nullptr, &status), nullptr);
    KordClose(mem);
}

}  // namespace
