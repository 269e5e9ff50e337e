// Reads a document's text through the filter's entry points with only the
// text routines installed (text-only open, no trace kept), so that memory
// stays flat with the document's length.
#ifndef HOST_TEXT_TEXT_EXTRACT_H
#define HOST_TEXT_TEXT_EXTRACT_H

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "host/driver/driver.h"

namespace kord {

struct TextOptions {
    uint32_t extensions = 0;  // VW_OPEN_EXT_* bits of the option word
    Passwords passwords;      // passed with VW_OPEN_EXT_PASSWORD
    int first_page = 1;       // pages outside first..last are not read
    int last_page = INT_MAX;
    int max_read_calls = 1000000;
    // Called after each page read, with pages done and pages to read.
    std::function<void(int done, int total)> progress;
    // Receives the message about a missing table.
    std::function<void(const std::string&)> warn;
};

// The result fields of DriveResult that a text run fills (lines stays
// empty), and the text.
DriveResult ExtractText(VwIo* io, const TextOptions& options, std::string* text);
DriveResult ExtractTextFile(const std::string& path, const TextOptions& options, std::string* text);

}  // namespace kord

#endif
