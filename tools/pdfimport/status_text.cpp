/*
 * Turns the filter's numeric status codes into English for error messages. DescribeStatus looks
 * the code up in a switch and puts the number in front of the text. DescribeRefusal serves a
 * failed open: it answers the two password cases by itself and wraps the result of DescribeStatus
 * for the rest. Neither function keeps any state.
 */
#include "tools/pdfimport/status_text.h"

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"

namespace pdfimport {

std::string DescribeStatus(int32_t status) {
    // Stays null for a code the switch does not list, and the result is then just the number.
    const char* what = nullptr;
    switch (status) {
        case PDF_ERR_NO_KEY:
            what = "unsupported encryption (no file key could be made)";
            break;
        case PDF_ERR_NEEDS_PASSWORD:
            what = "needs a password";
            break;
        case PDF_ERR_BAD_PASSWORD:
            what = "incorrect password";
            break;
        case PDF_ERR_REPORTED:
            what = "not a file type this filter reads";
            break;
        case PDF_ERR_NO_TRAILER:
            what = "no readable cross-reference table or trailer";
            break;
        case PDF_ERR_MEMORY:
            what = "out of memory";
            break;
        case PDF_ERR_NOT_FOUND:
            what = "a required object or key was not found";
            break;
        case PDF_ERR_STRUCTURE:
            what = "an unusable structure";
            break;
        case PDF_ERR_DICT_EMPTY:
            what = "an empty dictionary or a missing key";
            break;
        // Worded apart from the general memory code, so a message tells which of the two was
        // returned.
        case PDF_ERR_LIST_MEMORY:
            what = "out of memory while growing a list";
            break;
        case PDF_ERR_END_OF_DATA:
            what = "unexpected end of data";
            break;
        case PDF_ERR_NO_PAGES:
            what = "the document has no pages";
            break;
        case PDF_ERR_REFUSED_DECODER:
            what = "a stream needs a decoder that is refused";
            break;
        case PDF_ERR_SYNTAX:
            what = "syntax error";
            break;
        case PDF_ERR_MALFORMED:
            what = "malformed token or structure";
            break;
        default:
            break;
    }
    // The number comes first for listed and unlisted codes alike, so a message can be traced back
    // to its code.
    std::string text = "status " + std::to_string(status);
    if (what) text += std::string(": ") + what;
    return text;
}

std::string DescribeRefusal(int32_t status) {
    // What the user can mend is said plainly.
    if (status == VW_STATUS_NEEDS_PASSWORD) return "needs a password";
    if (status == VW_STATUS_BAD_PASSWORD) return "incorrect password";
    // For the memory code N this reads: the filter refused the file (status N: out of memory).
    return "the filter refused the file (" + DescribeStatus(status) + ")";
}

}  // namespace pdfimport
