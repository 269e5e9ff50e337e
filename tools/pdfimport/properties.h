// Document properties as the filter reports them through the output
// routines (tagged ranges of characters), turned back into UTF-8 strings.
#ifndef TOOLS_PDFIMPORT_PROPERTIES_H
#define TOOLS_PDFIMPORT_PROPERTIES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pdfimport {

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

}  // namespace pdfimport

#endif
