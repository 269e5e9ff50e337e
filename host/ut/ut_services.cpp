// The host utility services: global options, bail-out, MD5 and RC4.
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <string.h>

#include <map>
#include <mutex>

#include "core/common/libkord_ut.h"

namespace {

// Numeric options live in one process-wide map, and its mutex is held for the whole of each lookup
// or change, so threads may mix both. The digest and cipher functions keep no state between calls,
// and the bail-out leaves by exception instead of a status.
struct Options {
    std::mutex lock;
    std::map<int32_t, uint32_t> values;
};

Options& GlobalOptions() {
    static Options options;
    return options;
}

}  // namespace

extern "C" {

int32_t UTGetGlobalOption(int32_t id, uint32_t* value, uint32_t* size) {
    Options& options = GlobalOptions();
    std::lock_guard<std::mutex> guard(options.lock);
    auto it = options.values.find(id);
    // An option never set differs from one set to 0: this returns 1 and leaves both outputs as
    // they were.
    if (it == options.values.end()) return 1;
    if (value) *value = it->second;
    if (size) *size = sizeof(uint32_t);
    return 0;
}

void UTSetGlobalOption(int32_t id, uint32_t value, int32_t set) {
    Options& options = GlobalOptions();
    std::lock_guard<std::mutex> guard(options.lock);
    // Clearing ignores the value, and clearing an absent id does nothing.
    if (set)
        options.values[id] = value;
    else
        options.values.erase(id);
}

void UTBailOut(int32_t code) {
    // Control does not return to the caller; destructors run up to the handler that catches it.
    throw kord::BailOut{code};
}

void UTMD5(const void* data, uint32_t length, uint8_t* digest) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, length, static_cast<const uint8_t*>(data));
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    // Keys and passwords pass through here; the context keeps none of them.
    explicit_bzero(&ctx, sizeof ctx);
}

int32_t UTRC4(const uint8_t* key, uint32_t key_length, const void* input, void* output,
              uint32_t length) {
    if (key_length < ARCFOUR_MIN_KEY_SIZE || key_length > ARCFOUR_MAX_KEY_SIZE) return 1;
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key_length, key);
    // RC4 XORs a keystream, so this same call encrypts and decrypts.
    arcfour_crypt(&ctx, length, static_cast<uint8_t*>(output), static_cast<const uint8_t*>(input));
    explicit_bzero(&ctx, sizeof ctx);
    return 0;
}

}  // extern "C"
