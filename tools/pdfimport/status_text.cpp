#include "tools/pdfimport/status_text.h"

#include "core/common/vw_host.h"

namespace pdfimport {

std::string DescribeStatus(int32_t status) {
    const char* what = nullptr;
    switch (status) {
        case -4:
            what = "unsupported encryption (no file key could be made)";
            break;
        case -5:
            what = "needs a password";
            break;
        case -6:
            what = "incorrect password";
            break;
        case -2:
            what = "not a file type this filter reads";
            break;
        case 9:
            what = "no readable cross-reference table or trailer";
            break;
        case 13:
            what = "out of memory";
            break;
        case 15:
            what = "a required object or key was not found";
            break;
        case 18:
            what = "an unusable structure";
            break;
        case 25:
            what = "an empty dictionary or a missing key";
            break;
        case 30:
            what = "out of memory while growing a list";
            break;
        case 31:
            what = "unexpected end of data";
            break;
        case 136:
            what = "the document has no pages";
            break;
        case 270:
            what = "a stream needs a decoder that is refused";
            break;
        case 4099:
            what = "syntax error";
            break;
        case 4100:
            what = "malformed token or structure";
            break;
        default:
            break;
    }
    std::string text = "status " + std::to_string(status);
    if (what) text += std::string(": ") + what;
    return text;
}

std::string DescribeRefusal(int32_t status) {
    // What the user can mend is said plainly.
    if (status == VW_STATUS_NEEDS_PASSWORD) return "needs a password";
    if (status == VW_STATUS_BAD_PASSWORD) return "incorrect password";
    return "the filter refused the file (" + DescribeStatus(status) + ")";
}

}  // namespace pdfimport
