// Document properties as the filter reports them through the output
// routines (tagged ranges of characters), turned back into UTF-8 strings.
#ifndef TOOLS_PDFIMPORT_PROPERTIES_H
#define TOOLS_PDFIMPORT_PROPERTIES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pdfimport {

// Appends the UTF-8 form of a Unicode code point (U+FFFD for invalid ones).
void AppendUtf8(std::string* out, uint32_t cp);
// UTF-8 of a PDFDocEncoding byte string.
std::string PdfDocToUtf8(const std::vector<uint32_t>& bytes);
// UTF-8 of UTF-16 code units; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::vector<uint32_t>& units);

class PropertyCollector {
  public:
    // One trace line of output routine `id`.
    void Take(int32_t id, const std::string& line);
    // (key, value) in the order the filter reported them.
    const std::vector<std::pair<std::string, std::string>>& properties() const { return props_; }

  private:
    bool in_property_ = false;
    bool in_key_ = false;
    uint32_t property_id_ = 0;
    uint32_t charset_ = 0;
    std::vector<uint32_t> key_;
    std::vector<uint32_t> value_;
    std::vector<std::pair<std::string, std::string>> props_;
};

// The integer after "key": in a trace line; false when absent.
bool LineField(const std::string& line, const char* key, int64_t* value);

}  // namespace pdfimport

#endif
