// The header version of a PDF file ("1.7", "2.0") from what the filter
// reports and, where that is not enough, the file's first bytes.
#ifndef HOST_INFO_HEADER_VERSION_H
#define HOST_INFO_HEADER_VERSION_H

#include <cstdint>
#include <string>

namespace kord {

// The bytes at the start of a file where the filter looks for the header.
constexpr size_t kHeaderWindow = 1024;

// The filter gives the minor digit of a "%PDF-1." header and 9 when it finds
// none; a 9 may also be "%PDF-1.9", a later major version such as
// "%PDF-2.0", or no header at all, so then the same window of the file is
// read: `head` when given (the window or more of the file's bytes), else
// the file at `path`. Empty when there is no header.
std::string HeaderVersion(int32_t filter_version, const std::string& path,
                          const std::string* head = nullptr);

}  // namespace kord

#endif  // HOST_INFO_HEADER_VERSION_H
