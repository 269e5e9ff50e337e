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

// ---- Font programs ----------------------------------------------------------
// What an embedded font program (Type 1, CFF, TrueType or OpenType) says about
// the 256 one-byte codes of a simple font: the glyph each code selects through
// the program's own encoding (Type 1 and CFF: the built-in encoding; TrueType
// and OpenType: the (3,0) cmap subtable, codes with or without the 0xF000
// offset, else the (1,0) subtable), given by the glyph's name and, for
// TrueType and OpenType, by the character a (3,1) or (3,10) subtable maps to
// that glyph. A glyph without a usable name (missing, ".notdef", longer than
// UT_FONT_NAME_MAX or with bytes that cannot stand in a PostScript name) has
// no name; a code whose glyph has neither stays empty.
enum {
    UT_FONT_PROGRAM_MAX = 16 * 1024 * 1024,  // longer programs are not read
    UT_FONT_NAME_MAX = 63,                   // longer glyph names are left out
    UT_FONT_NAMES_SIZE = 256 * (UT_FONT_NAME_MAX + 1),
};

typedef struct UTFontCodes {
    uint32_t unicode[256];           // Unicode value of the code's glyph, 0: none
    uint16_t name[256];              // 1 + offset in names of the glyph's name, 0: none
    char names[UT_FONT_NAMES_SIZE];  // zero-terminated names
} UTFontCodes;

// Fills codes from length bytes of a decoded font program. 0 when the
// program was read (codes it does not give stay empty); nonzero, with every
// code empty, when it is longer than UT_FONT_PROGRAM_MAX or no font program
// that can be read. A Type 1 program whose encrypted part cannot be read
// still gives the codes of an Encoding array in its clear part. Memory and
// time are bounded whatever the bytes; any number of threads may call it.
int32_t UTFontProgramCodes(const void* data, uint32_t length, UTFontCodes* codes);

// ---- Passwords -------------------------------------------------------------
// SASLprep (RFC 4013, the stringprep profile for user names and passwords)
// of length bytes of UTF-8 at input, as a query: unassigned code points are
// kept. The result, in UTF-8, is *result_length bytes long; its first
// min(*result_length, capacity) bytes go to output. 0 on success; nonzero
// when input is not UTF-8 or holds a character the profile prohibits (output
// and *result_length are then unspecified). The host keeps no copy of the
// bytes.
int32_t UTSASLprep(const char* input, uint32_t length, char* output, uint32_t capacity,
                   uint32_t* result_length);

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
