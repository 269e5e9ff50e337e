// Short descriptions of the filter's status codes for error messages.
#ifndef TOOLS_PDFIMPORT_STATUS_TEXT_H
#define TOOLS_PDFIMPORT_STATUS_TEXT_H

#include <cstdint>
#include <string>

namespace pdfimport {

// "status N: what it means", or "status N" for a code without a description.
std::string DescribeStatus(int32_t status);
// Why the filter did not open a file: "needs a password", "incorrect
// password", else "the filter refused the file (status N: ...)".
std::string DescribeRefusal(int32_t status);

}  // namespace pdfimport

#endif
