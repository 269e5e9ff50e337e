// The host utility service that prepares passwords of the AES-256 security
// handler: SASLprep through ICU's stringprep. Every buffer that held the
// password is wiped before it is released.
#include <string.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <climits>
#include <memory>

#include "core/common/libkord_ut.h"

namespace {

// Longest input taken, in bytes: far beyond any password (the handler uses
// 127 bytes of the result), small enough that the UTF-16 forms stay small.
constexpr uint32_t kMaxInput = 1u << 20;

// A buffer of n elements that is wiped when it goes.
template <typename T>
class WipedBuffer {
  public:
    explicit WipedBuffer(size_t n) : data_(new T[n > 0 ? n : 1]), size_(n > 0 ? n : 1) {}
    ~WipedBuffer() { explicit_bzero(data_.get(), size_ * sizeof(T)); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    T* get() { return data_.get(); }
    int32_t capacity() const { return static_cast<int32_t>(size_); }

  private:
    std::unique_ptr<T[]> data_;
    size_t size_;
};

// The profile, opened per call: ICU keeps loaded profiles cached and shared.
struct Profile {
    UStringPrepProfile* p = nullptr;
    Profile() {
        UErrorCode e = U_ZERO_ERROR;
        p = usprep_openByType(USPREP_RFC4013_SASLPREP, &e);
        if (U_FAILURE(e)) p = nullptr;
    }
    ~Profile() {
        if (p) usprep_close(p);
    }
};

}  // namespace

extern "C" {

int32_t UTSASLprep(const char* input, uint32_t length, char* output, uint32_t capacity,
                   uint32_t* result_length) {
    if (result_length) *result_length = 0;
    if ((!input && length > 0) || length > kMaxInput || (!output && capacity > 0)) return 1;
    Profile profile;
    if (!profile.p) return 1;

    // UTF-8 to UTF-16: every byte gives at most one unit. Ill-formed input
    // is an error, not replaced.
    WipedBuffer<UChar> source(length);
    UErrorCode e = U_ZERO_ERROR;
    int32_t source_length = 0;
    u_strFromUTF8(source.get(), source.capacity(), &source_length, input,
                  static_cast<int32_t>(length), &e);
    if (U_FAILURE(e)) return 1;

    // Mapping and NFKC may lengthen the text; ask for the size when the
    // first guess is short.
    int32_t guess = source_length * 4 + 16;
    WipedBuffer<UChar> first(static_cast<size_t>(guess));
    e = U_ZERO_ERROR;
    int32_t prepared_length = usprep_prepare(profile.p, source.get(), source_length, first.get(),
                                             guess, USPREP_ALLOW_UNASSIGNED, nullptr, &e);
    std::unique_ptr<WipedBuffer<UChar>> second;
    UChar* prepared = first.get();
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        second = std::make_unique<WipedBuffer<UChar>>(static_cast<size_t>(prepared_length));
        e = U_ZERO_ERROR;
        prepared_length = usprep_prepare(profile.p, source.get(), source_length, second->get(),
                                         second->capacity(), USPREP_ALLOW_UNASSIGNED, nullptr, &e);
        prepared = second->get();
    }
    if (U_FAILURE(e)) return 1;

    // UTF-16 to UTF-8: at most three bytes per unit.
    if (prepared_length > INT32_MAX / 3) return 1;
    WipedBuffer<char> utf8(static_cast<size_t>(prepared_length) * 3);
    int32_t utf8_length = 0;
    e = U_ZERO_ERROR;
    u_strToUTF8(utf8.get(), utf8.capacity(), &utf8_length, prepared, prepared_length, &e);
    if (U_FAILURE(e)) return 1;
    const uint32_t n = static_cast<uint32_t>(utf8_length);
    if (capacity > 0) memcpy(output, utf8.get(), n < capacity ? n : capacity);
    if (result_length) *result_length = n;
    return 0;
}

}  // extern "C"
