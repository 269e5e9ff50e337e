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
