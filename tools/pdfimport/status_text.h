// Short descriptions of the filter's status codes for error messages.
#ifndef TOOLS_PDFIMPORT_STATUS_TEXT_H
#define TOOLS_PDFIMPORT_STATUS_TEXT_H

#include <cstdint>
#include <string>

namespace pdfimport {

// "status N: what it means", or "status N" for a code without a description.
std::string DescribeStatus(int32_t status);

}  // namespace pdfimport

#endif
