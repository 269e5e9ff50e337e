// The host utility services for the AES security handler: SHA-2 digests and
// AES in CBC mode, from nettle. Contexts are wiped after use.
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/sha2.h>

#include <string.h>

#include "core/common/libkord_ut.h"

namespace {

// The three digest functions share one template that runs nettle's init, update and digest over a
// whole buffer, so nothing carries over from one call to the next. UTAESCBC picks the cipher by
// key length, expands the key for the direction asked and runs the chain from a local copy of the
// IV. It returns 0 when done and 1 for arguments it does not take, while the digests report no
// status.
template <typename Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, size_t, const uint8_t*),
          void (*Digest)(Ctx*, size_t, uint8_t*), size_t Size>
void Sha(const void* data, uint32_t length, uint8_t* digest) {
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, length, static_cast<const uint8_t*>(data));
    // Writes Size bytes, so the caller's buffer must hold 32, 48 or 64 of them for the instances
    // below.
    Digest(&ctx, Size, digest);
    // The context may hold key material (password hashes); it goes.
    explicit_bzero(&ctx, sizeof ctx);
}

}  // namespace

extern "C" {

void UTSHA256(const void* data, uint32_t length, uint8_t* digest) {
    Sha<sha256_ctx, sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE>(data, length,
                                                                                   digest);
}

void UTSHA384(const void* data, uint32_t length, uint8_t* digest) {
    Sha<sha384_ctx, sha384_init, sha384_update, sha384_digest, SHA384_DIGEST_SIZE>(data, length,
                                                                                   digest);
}

void UTSHA512(const void* data, uint32_t length, uint8_t* digest) {
    Sha<sha512_ctx, sha512_init, sha512_update, sha512_digest, SHA512_DIGEST_SIZE>(data, length,
                                                                                   digest);
}

int32_t UTAESCBC(int32_t encrypt, const uint8_t* key, uint32_t key_length, const uint8_t* iv,
                 const void* input, void* output, uint32_t length) {
    // Padding is the caller's business: 32 bytes pass, 20 are refused before any output is
    // written.
    if (length % AES_BLOCK_SIZE != 0 || !iv) return 1;
    uint8_t chain[AES_BLOCK_SIZE];
    // nettle updates the chaining block as it goes, so the caller's IV stays as it was; continuing
    // a message takes its last ciphertext block as the next IV.
    memcpy(chain, iv, sizeof chain);
    auto* out = static_cast<uint8_t*>(output);
    const auto* in = static_cast<const uint8_t*>(input);
    if (key_length == 16) {
        aes128_ctx ctx;
        if (encrypt) {
            aes128_set_encrypt_key(&ctx, key);
            cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), AES_BLOCK_SIZE,
                        chain, length, out, in);
        } else {
            // Decryption needs the inverse key schedule, so the key setup and the block function
            // must change together.
            aes128_set_decrypt_key(&ctx, key);
            cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), AES_BLOCK_SIZE,
                        chain, length, out, in);
        }
        explicit_bzero(&ctx, sizeof ctx);
        return 0;
    }
    if (key_length == 32) {
        aes256_ctx ctx;
        if (encrypt) {
            aes256_set_encrypt_key(&ctx, key);
            cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), AES_BLOCK_SIZE,
                        chain, length, out, in);
        } else {
            aes256_set_decrypt_key(&ctx, key);
            cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), AES_BLOCK_SIZE,
                        chain, length, out, in);
        }
        explicit_bzero(&ctx, sizeof ctx);
        return 0;
    }
    // Any other key length, 24 bytes included, ends here with the output untouched.
    return 1;
}

}  // extern "C"
