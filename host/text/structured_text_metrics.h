// A font's extent above and below the baseline, for the boxes of the
// structured text: the Ascent and Descent of its font descriptor (a Type 0
// font's through its descendant), else the standard fonts' own, read from
// the document file by object number. Objects in the file are read from
// `path`; objects in object streams through the filter's opened streams,
// between calls into the filter only.
#ifndef HOST_TEXT_STRUCTURED_TEXT_METRICS_H
#define HOST_TEXT_STRUCTURED_TEXT_METRICS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "host/driver/driver.h"

namespace kord {

struct FontExtent {
    double ascent = 0.95;   // ems above the baseline
    double descent = 0.35;  // ems below it
};

class FontMetricsReader {
  public:
    explicit FontMetricsReader(std::string path) : path_(std::move(path)) {}

    // The extent of the font dictionary `number generation` named `name`
    // (its BaseFont, for the standard fonts without a descriptor); without
    // `doc` only what was read before, or the standard fonts' extents.
    FontExtent Extent(Document* doc, uint32_t number, uint32_t generation, const std::string& name);

  private:
    // The text of object `number` ("<< ... >>" and what follows it), empty
    // when it cannot be read.
    std::string Object(Document* doc, uint32_t number);
    std::string StreamObject(Document* doc, uint32_t stream, uint32_t index);

    std::string path_;
    std::map<std::pair<uint32_t, uint32_t>, FontExtent> cache_;
    std::map<uint32_t, std::string> streams_;  // decoded object streams by number
};

}  // namespace kord

#endif  // HOST_TEXT_STRUCTURED_TEXT_METRICS_H
