/*
 * Keeps password bytes in a heap block shared by the copies of a Secret and zeroed with the last
 * of them, and builds the filter's open record, which only borrows pointers into those blocks.
 */
#include "host/driver/passwords.h"

#include <string.h>

#include <climits>
#include <cstring>

namespace kord {

void Wipe(void* data, size_t n) {
    if (data && n > 0) explicit_bzero(data, n);
}

struct Secret::Block {
    std::unique_ptr<char[]> bytes;
    size_t size;
    explicit Block(std::string_view b) : bytes(new char[b.size() + 1]), size(b.size()) {
        if (!b.empty()) std::memcpy(bytes.get(), b.data(), b.size());
        // An empty password still gets this one-byte block, so it counts as given, with size 0 and
        // a non-null pointer; the size leaves the terminator out.
        bytes[b.size()] = 0;
    }
    ~Block() { Wipe(bytes.get(), size + 1); }
};

Secret::Secret(std::string_view bytes) : block_(std::make_shared<const Block>(bytes)) {}

const char* Secret::data() const {
    return block_ ? block_->bytes.get() : nullptr;
}

size_t Secret::size() const {
    return block_ ? block_->size : 0;
}

VwOpenRecordExt MakeOpenRecord(uint32_t word0, const Passwords& passwords) {
    VwOpenRecordExt record{};
    record.base.word0 = word0;
    record.size = sizeof record;
    // Without this flag both password fields stay zero, even when passwords were given.
    if (word0 & VW_OPEN_EXT_PASSWORD) {
        auto set = [](const Secret& s, VwOpenPassword* p) {
            if (!s.given()) return;
            p->bytes = s.data();
            // The filter uses at most 127 bytes of the prepared form; a longer
            // password than the record can say is cut.
            p->length = static_cast<uint32_t>(s.size() < UINT32_MAX ? s.size() : UINT32_MAX);
        };
        set(passwords.user, &record.user);
        set(passwords.owner, &record.owner);
    }
    return record;
}

}  // namespace kord
