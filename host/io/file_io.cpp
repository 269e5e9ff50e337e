// Files opened by name (buffered) and memory-backed objects.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/io/io_object.h"

namespace kord::io {
namespace {

// Positioned reads go through a block buffer: the filter reads 1024-byte
// windows after a seek, mostly near the previous one, so most reads are
// served without a system call.
constexpr size_t kFileBlock = 64 * 1024;
// Block starts are rounded down to a multiple of this, so a block also holds up to 4095 bytes
// before the wanted position and a short step back still hits it. At least 61441 bytes of the
// block lie from that position on.
constexpr uint64_t kBlockAlign = 4096;

class FileObject : public Object {
  public:
    // Takes ownership of fd, which the destructor closes. The size is the one seen at open and is
    // not refreshed later.
    FileObject(int fd, uint64_t size, std::string dir)
        : fd_(fd), size_(size), dir_(std::move(dir)), block_(kFileBlock) {}
    ~FileObject() override { close(fd_); }

    // Each turn of the loop copies from the block, reads straight into the caller's buffer, or
    // refills the block and goes round again to copy. Starting at or past size_ gives kIoOk with
    // zero bytes, and an error still reports the bytes delivered before it.
    int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* got) override {
        uint32_t done = 0;
        while (done < count && pos_ < size_) {
            if (pos_ >= block_start_ && pos_ < block_start_ + block_len_) {
                size_t at = pos_ - block_start_;
                size_t n = std::min<size_t>(block_len_ - at, count - done);
                memcpy(buffer + done, block_.data() + at, n);
                done += n;
                pos_ += n;
                continue;
            }
            // Large reads bypass the block.
            if (count - done >= kFileBlock) {
                // This leaves the block as it was. A remainder shorter than kFileBlock is then
                // served through the block.
                ssize_t n = SystemRead(buffer + done, count - done, pos_);
                if (n < 0) {
                    *got = done;
                    return kIoReadFailed;
                }
                if (n == 0) break;
                done += n;
                pos_ += n;
                continue;
            }
            // Position 10000 gives start 8192, so a full block covers 8192 to 73727 and the copy
            // begins 1808 bytes into it.
            uint64_t start = pos_ - pos_ % kBlockAlign;
            ssize_t n = SystemRead(block_.data(), kFileBlock, start);
            block_start_ = start;
            // A failed read may have disturbed the buffer, so its length drops to 0 and no later
            // read can hit stale bytes.
            block_len_ = n > 0 ? n : 0;
            if (n < 0) {
                *got = done;
                return kIoReadFailed;
            }
            if (pos_ >= start + block_len_) break;  // the file shrank
        }
        *got = done;
        return kIoOk;
    }

    // Only the position moves. The block stays valid, which is what makes reads after a nearby
    // seek cheap.
    int32_t Seek(int32_t origin, int32_t offset) override {
        return SeekTarget(origin, offset, size_, &pos_);
    }
    int32_t Tell(uint32_t* position) override {
        *position = static_cast<uint32_t>(pos_);
        return kIoOk;
    }
    int32_t GetInfo(int32_t id, void* buffer) override {
        if (id != kInfoSystemReads) return kIoBadArgument;
        *static_cast<uint64_t*>(buffer) = system_reads_;
        return kIoOk;
    }
    const std::string* Directory() const override { return &dir_; }

  private:
    ssize_t SystemRead(uint8_t* dest, size_t n, uint64_t at) {
        // Counted once per request, so retries after EINTR do not show in kInfoSystemReads.
        ++system_reads_;
        ssize_t r;
        do {
            // pread takes its own offset, so pos_ is the only file position to keep right.
            r = pread(fd_, dest, n, static_cast<off_t>(at));
        } while (r < 0 && errno == EINTR);
        return r;
    }

    int fd_;
    uint64_t size_;
    std::string dir_;
    std::vector<uint8_t> block_;
    // The block holds file bytes from block_start_ up to, not including, block_start_ +
    // block_len_. Length 0 means empty, so the first read always loads.
    uint64_t block_start_ = 0;
    size_t block_len_ = 0;
    uint64_t pos_ = 0;
    uint64_t system_reads_ = 0;
};

class MemoryObject : public Object {
  public:
    MemoryObject(const void* data, size_t size)
        : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

    int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* got) override {
        // A seek may leave pos_ past the end, where the plain subtraction would wrap to a huge
        // count.
        uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, count));
        // An empty vector may have a null data(), which memcpy must not be given.
        if (n) memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        *got = n;
        return kIoOk;
    }
    int32_t Seek(int32_t origin, int32_t offset) override {
        return SeekTarget(origin, offset, bytes_.size(), &pos_);
    }
    // The cast loses nothing: reads stop at the end of the bytes, and both OpenMemoryObject and
    // SeekTarget keep to kMaxPosition.
    int32_t Tell(uint32_t* position) override {
        *position = static_cast<uint32_t>(pos_);
        return kIoOk;
    }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<Object> OpenFileObject(const std::string& path) {
    if (path.empty()) return nullptr;
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    // Only regular files whose positions fit the 32-bit tell; errno says why
    // a file is refused.
    int refused = 0;
    // Directories are tested before the regular-file check, which would otherwise report them as
    // ESPIPE.
    if (fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refused = ESPIPE;  // a pipe or device: no positions to seek to
    else if (static_cast<uint64_t>(st.st_size) > kMaxPosition)
        refused = EFBIG;
    if (refused != 0) {
        // close may change errno, so the reason is stored afterwards.
        close(fd);
        errno = refused;
        return nullptr;
    }
    // The directory serves files opened beside this one: "a" gives ".", "/a" gives "/", and "/d/a"
    // gives "/d".
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return std::make_unique<FileObject>(fd, static_cast<uint64_t>(st.st_size), std::move(dir));
}

std::unique_ptr<Object> OpenMemoryObject(const void* data, size_t size) {
    if (size > kMaxPosition) return nullptr;
    return std::make_unique<MemoryObject>(data, size);
}

}  // namespace kord::io
