/*
 * Turns the filter's minor digit into a version string, and searches the first bytes of the file
 * when the digit is outside 0 to 8. A 7 gives "1.7" without touching the file.
 */
#include "host/info/header_version.h"

#include <fstream>
#include <string_view>

namespace kord {

std::string HeaderVersion(int32_t filter_version, const std::string& path,
                          const std::string* head) {
    if (filter_version >= 0 && filter_version < 9) {
        // Built by append: GCC 12 at -O3 warns falsely (-Wrestrict) on a
        // literal + temporary string here.
        std::string v = "1.";
        v += static_cast<char>('0' + filter_version);
        return v;
    }
    std::string read;
    if (!head) {
        std::ifstream in(path, std::ios::binary);
        read.assign(kHeaderWindow, '\0');
        in.read(read.data(), static_cast<std::streamsize>(read.size()));
        // A short or unreadable file leaves only the bytes that arrived, perhaps none, and the
        // search then finds nothing.
        read.resize(static_cast<size_t>(in.gcount()));
        head = &read;
    }
    const std::string_view s = std::string_view(*head).substr(0, kHeaderWindow);
    auto digits = [&](size_t i) {
        size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        return j - i;
    };
    for (size_t at = s.find("%PDF-"); at != std::string_view::npos; at = s.find("%PDF-", at + 1)) {
        const size_t major = at + 5, n = digits(major);
        // A marker without digits, a dot and more digits is passed over, and the search goes on to
        // the next one.
        if (n == 0 || major + n >= s.size() || s[major + n] != '.') continue;
        const size_t m = digits(major + n + 1);
        if (m == 0) continue;
        return std::string(s.substr(major, n + 1 + m));
    }
    return "";
}

}  // namespace kord
