// A test's scratch directory: made fresh under $TMPDIR (ctest points it into
// the build tree) and removed with everything in it when the object goes,
// also when the test fails or throws.
#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

#include <filesystem>
#include <string>

namespace kord::test {

class TempDir {
  public:
    // A new directory named PREFIX_XXXXXX; throws std::system_error when it
    // cannot be made.
    explicit TempDir(const std::string& prefix = "kord");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes `bytes` to `name` in the directory; its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Leaves the directory in place, for a developer to look at what a test
    // made; its path is printed when the object goes.
    void Keep() { keep_ = true; }

  private:
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace kord::test

#endif
