/*
 * Fills the user and owner slots of a kord::Passwords from command-line options, from the first
 * line of a file or standard input, or from the environment. TakePasswordOption handles one
 * argument and its value; for a file it calls ReadPasswordFile, which gathers the bytes in a
 * LineBuffer and makes a Secret of them. TakePasswordFromEnvironment has to run after the options
 * are parsed, since it gives way to a password already set.
 */
#include "tools/pdfimport/password_options.h"

#include <string.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "tools/pdfimport/cli.h"

namespace pdfimport {

namespace {

// Longest password line read from a file.
constexpr size_t kMaxPasswordLine = 1u << 20;

// A heap block wiped before every release, grown by copying.
class LineBuffer {
  public:
    ~LineBuffer() { Release(); }
    char* data() { return data_; }
    size_t size() const { return size_; }
    bool Append(char c) {
        if (size_ == capacity_ && !Grow()) return false;
        data_[size_++] = c;
        return true;
    }
    void Chop() { data_[--size_] = 0; }

  private:
    // Doubles the block from 256 bytes up to 1048576, which holds the longest accepted line
    // exactly. realloc would not do, because it may free the old block without wiping it. When
    // malloc fails, the old block and its contents stay in place.
    bool Grow() {
        const size_t capacity = capacity_ ? capacity_ * 2 : 256;
        char* bigger = static_cast<char*>(std::malloc(capacity));
        if (!bigger) return false;
        if (size_) memcpy(bigger, data_, size_);
        Release();
        data_ = bigger;
        capacity_ = capacity;
        return true;
    }
    void Release() {
        // Needs the old capacity_, so Grow stores the new one only after this call.
        kord::Wipe(data_, capacity_);
        std::free(data_);
        data_ = nullptr;
    }
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The first line of the file (without its line end), - standard input.
bool ReadPasswordFile(const char* path, kord::Secret* out) {
    const bool standard_input = std::string_view(path) == "-";
    FILE* f = standard_input ? stdin : std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "pdfimport: %s: %s\n", path,
                     WithReason("cannot read the password file", errno).c_str());
        return false;
    }
    LineBuffer line;
    const char* why = nullptr;
    int c;
    while (!why && (c = std::getc(f)) != EOF && c != '\n') {
        // Tested before the append, so a line of exactly 1048576 bytes passes and one more byte is
        // refused.
        if (line.size() >= kMaxPasswordLine)
            why = "the password is longer than 1048576 bytes";
        else if (!line.Append(static_cast<char>(c)))
            why = "out of memory";
    }
    // Taken before fclose, which may change errno.
    const int error = std::ferror(f) ? errno : 0;
    if (!standard_input) std::fclose(f);
    if (!why && error != 0) why = "cannot read the password file";
    if (why) {
        std::fprintf(stderr, "pdfimport: %s: %s\n", path, WithReason(why, error).c_str());
        return false;
    }
    // The loop stops at LF, so a line ended by CR LF still has its CR here; only one is dropped.
    if (line.size() > 0 && line.data()[line.size() - 1] == '\r') line.Chop();
    *out = kord::Secret(std::string_view(line.data(), line.size()));
    return true;
}

}  // namespace

int TakePasswordOption(int argc, char** argv, int* i, kord::Passwords* passwords) {
    const std::string_view arg = argv[*i];
    const bool both = arg == "--password";
    const bool user = arg == "-upw";
    const bool owner = arg == "-opw";
    const bool file = arg == "--password-file";
    if (!both && !user && !owner && !file) return 0;
    if (*i + 1 >= argc) return -1;
    char* value = argv[++*i];
    kord::Secret secret;
    if (file) {
        if (!ReadPasswordFile(value, &secret)) return -1;
    } else {
        secret = kord::Secret(value);
        // Shortens the time the password shows in the process list.
        kord::Wipe(value, strlen(value));
    }
    // -upw and -opw fill one slot each, so they can be combined; the other two options fill both.
    if (both || file || user) passwords->user = secret;
    if (both || file || owner) passwords->owner = secret;
    return 1;
}

void TakePasswordFromEnvironment(kord::Passwords* passwords) {
    if (passwords->any()) return;
    const char* value = std::getenv(kPasswordVariable);
    if (!value || !*value) return;
    passwords->user = passwords->owner = kord::Secret(value);
}

}  // namespace pdfimport
