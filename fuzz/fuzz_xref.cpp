// Cross-reference streams and object streams from arbitrary bytes: the input
// gives the widths, the object stream's N and First and both streams' decoded
// data; they are wrapped in a file whose startxref names the cross-reference
// stream, opened with the modern structure (a table that fails is rebuilt by
// the scan), and every page is read. Any crash, hang, leak or runaway
// allocation is a finding.
//
// Input: w0 w1 w2 (one byte each), N, First (2 bytes, low first), the
// cross-reference data's length (2 bytes), an Index selector, then the
// cross-reference data and the object stream's bytes.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz/fuzz_pages.h"

namespace {

std::string StreamObject(int number, const std::string& dict, const std::string& data) {
    return std::to_string(number) + " 0 obj\n<< " + dict + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
}

std::string MakeFile(const uint8_t* data, size_t size) {
    if (size < 9) return {};
    const int w0 = data[0] % 10, w1 = data[1] % 10, w2 = data[2] % 10;
    const int n = data[3];
    const int first = data[4] | data[5] << 8;
    size_t xref_length = static_cast<size_t>(data[6] | data[7] << 8);
    const uint8_t index = data[8];
    data += 9;
    size -= 9;
    if (xref_length > size) xref_length = size;
    const std::string xref(reinterpret_cast<const char*>(data), xref_length);
    const std::string objstm(reinterpret_cast<const char*>(data + xref_length), size - xref_length);

    std::string out = "%PDF-1.5\n";
    out += StreamObject(1,
                        "/Type /ObjStm /N " + std::to_string(n) + " /First " +
                            std::to_string(first) + (index & 0x80 ? " /Extends 1 0 R" : ""),
                        objstm);
    const int width = w0 + w1 + w2;
    const int rows = width ? static_cast<int>(xref.size()) / width : 0;
    std::string dict = "/Type /XRef /W [" + std::to_string(w0) + " " + std::to_string(w1) + " " +
                       std::to_string(w2) + "] /Size " + std::to_string(rows) + " /Root 3 0 R";
    switch (index & 3) {
        case 1:
            dict += " /Index [0 " + std::to_string(rows / 2) + " " + std::to_string(rows / 2) +
                    " " + std::to_string(rows) + "]";
            break;
        case 2:
            dict += " /Index [" + std::to_string(index) + " " + std::to_string(rows) + "]";
            break;
        case 3:
            dict += " /Prev " + std::to_string(out.size());
            break;
        default:
            break;
    }
    const size_t at = out.size();
    out += StreamObject(2, dict, xref);
    out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = MakeFile(data, size);
    if (!bytes.empty()) FuzzOpenAndReadPages(bytes.data(), bytes.size(), VW_OPEN_EXTENSIONS);
    return 0;
}
