// Document properties as the filter reports them on the first section
// (tagged ranges of characters), turned back into UTF-8 strings.
#ifndef HOST_INFO_PROPERTY_SINK_H
#define HOST_INFO_PROPERTY_SINK_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/sink/sink.h"

namespace kord {

class PropertySink : public Sink {
  public:
    // (key, value) in the order the filter reported them.
    const std::vector<std::pair<std::string, std::string>>& properties() const { return props_; }

    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    void SelectCharSet(uint32_t charset) override;
    void Char(uint32_t code) override;

  private:
    bool in_property_ = false;
    bool in_key_ = false;
    uint32_t property_id_ = 0;
    uint32_t charset_ = 0;
    std::vector<uint32_t> key_;
    std::vector<uint32_t> value_;
    std::vector<std::pair<std::string, std::string>> props_;
};

// The key of a property id of the filter's table ("Title", ...); null for
// the ids of other keys.
const char* PropertyName(uint32_t id);

}  // namespace kord

#endif  // HOST_INFO_PROPERTY_SINK_H
