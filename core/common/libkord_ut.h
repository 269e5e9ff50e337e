// Host utility services the filter takes from libkord_ut.
#ifndef CORE_COMMON_LIBKORD_UT_H
#define CORE_COMMON_LIBKORD_UT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Option ids the filter queries on the first section.
enum {
    UT_OPTION_REFUSE_LZW = 273246,
    UT_OPTION_REFUSE_DCT = 273247,
};

// 0 when the option is set: *value receives it; *size is the value's size (4).
int32_t UTGetGlobalOption(int32_t id, uint32_t* value, uint32_t* size);

// Abandons the host's current call with code. Does not return.
#ifdef __cplusplus
[[noreturn]]
#endif
void UTBailOut(int32_t code);

// MD5 of length bytes of data into a 16-byte digest (which may alias data).
void UTMD5(const void* data, uint32_t length, uint8_t* digest);

// RC4 over length bytes of input into output (in place when they are the same).
int32_t UTRC4(const uint8_t* key, uint32_t key_length, const void* input, void* output,
              uint32_t length);

// SHA-256, SHA-384 and SHA-512 of length bytes into a digest of 32, 48 or 64
// bytes (which may alias data).
void UTSHA256(const void* data, uint32_t length, uint8_t* digest);
void UTSHA384(const void* data, uint32_t length, uint8_t* digest);
void UTSHA512(const void* data, uint32_t length, uint8_t* digest);

// AES in CBC mode without padding: encrypts (encrypt nonzero) or decrypts
// length bytes, a multiple of 16, of input into output (in place when they are
// the same) with a 16- or 32-byte key and a 16-byte iv, which is not changed.
// 0 on success, else nonzero (bad key length or length).
int32_t UTAESCBC(int32_t encrypt, const uint8_t* key, uint32_t key_length, const uint8_t* iv,
                 const void* input, void* output, uint32_t length);

// Host side: set (or, with set = 0, clear) an option that UTGetGlobalOption
// reports. Not called by the filter.
void UTSetGlobalOption(int32_t id, uint32_t value, int32_t set);

#ifdef __cplusplus
}

namespace kord {
// What UTBailOut throws; the host catches it around each call into the filter.
struct BailOut {
    int32_t code;
};
}  // namespace kord
#endif

#endif
