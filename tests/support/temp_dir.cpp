/*
 * Makes a uniquely named directory, writes fixture files into it and deletes it again from the
 * destructor, unless it was told to keep it.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

namespace kord::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    fs::path root = base && *base ? fs::path(base) : fs::path("/tmp");
    std::string pattern = (root / (prefix + "_XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy; pattern
    // stays intact for the error message.
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
    path_ = buf.data();
}

TempDir::~TempDir() {
    if (keep_) {
        std::printf("kept %s\n", path_.c_str());
        return;
    }
    // A browser or office program the test ran may still be closing files in
    // its profile here: try again briefly before giving up.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Errors go to ec because a throw from a destructor would end the program. Ten failed
        // attempts take about a second.
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (!ec && !fs::exists(path_, ec)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    fs::path p = path_ / name;
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the caller gets the path.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

}  // namespace kord::test
