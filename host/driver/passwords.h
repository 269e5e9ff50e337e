// Passwords a host passes to the filter in the open record's extension area,
// held so that every copy of their bytes is wiped when it goes.
#ifndef HOST_DRIVER_PASSWORDS_H
#define HOST_DRIVER_PASSWORDS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/common/vw_host.h"

namespace kord {

// Overwrites n bytes with zeros; the stores are never optimised away.
void Wipe(void* data, size_t n);

// A password's bytes, shared by the copies of one Secret and wiped when the
// last one goes. Never printed or logged.
class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string_view bytes);
    bool given() const { return block_ != nullptr; }
    const char* data() const;
    size_t size() const;

  private:
    struct Block;
    std::shared_ptr<const Block> block_;
};

// What an open tries: a user password and an owner password, each when
// given (the filter always tries the empty user password too).
struct Passwords {
    Secret user;
    Secret owner;
    bool any() const { return user.given() || owner.given(); }
};

// The open record with word0 (the option flags) and, when word0 has
// VW_OPEN_EXT_PASSWORD, the passwords in its extension area. The record
// points at the passwords' bytes: it is valid while `passwords` is.
VwOpenRecordExt MakeOpenRecord(uint32_t word0, const Passwords& passwords);

}  // namespace kord

#endif
