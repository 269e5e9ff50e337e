// A reusable consumer of the images a document announces: it follows the
// output calls to learn each image's page, index and how its bytes are
// delivered, reads records, decoded samples and masks back through the
// filter's embedded-object stream, and writes images as PNG (through libpng)
// or as the JPEG bytes stored in the file.
#ifndef HOST_IMAGES_IMAGES_H
#define HOST_IMAGES_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "host/recorder/recorder.h"

namespace kord {

// One announced image, as the output calls describe it.
struct AnnouncedImage {
    int page = 0;  // 1-based section
    int32_t index = 0;
    int32_t object_type = 0;  // 1 XObject, 2 inline; 0 until known
    bool direct = false;      // JPEG bytes at offset/length of the PDF file
    uint32_t offset = 0;
    uint32_t length = 0;
    int32_t first_filter = -1;  // direct with two filters: the first one's code
};

// Follows a recorder's output calls (chaining any on_line observer already
// set) and lists the images each tagged range announced.
class ImageWatcher {
  public:
    void Attach(Recorder& recorder);
    // The images announced since the last call, in order.
    std::vector<AnnouncedImage> Take();

  private:
    void OnLine(int32_t id, const std::string& line);
    int page_ = 0;
    AnnouncedImage current_;
    bool open_ = false;
    std::vector<AnnouncedImage> pending_;
};

// The record, the decoded samples and the decoded mask of one image.
struct EmbeddedImage {
    ImageRecord record{};
    std::vector<uint8_t> data;  // at most the bytes the samples need
    std::vector<uint8_t> mask;
    bool has_record = false;  // the record was read
    int32_t status = 0;       // 0, or the stream's failure
};

// Bytes the samples of an image (or of its mask) need; 0 when the size is
// not one the writer handles.
uint64_t ImageDataSize(const ImageRecord& record);
uint64_t MaskDataSize(const ImageRecord& record);

// Reads image `index` of `object_type` through VwDoSpecial. Images whose
// samples need more than `limit` bytes are not read (status -1); a limit of
// 0 reads the record alone.
bool ReadEmbeddedImage(VwDoSpecialFn do_special, PdfProc* proc, int32_t object_type, int32_t index,
                       uint64_t limit, EmbeddedImage* out);

// Names for listings: the colour space and the last filter of the data.
std::string ImageColorSpaceName(const ImageRecord& record);
std::string ImageFilterName(const ImageRecord& record);

// Writes the image as PNG: gray, RGB (CMYK, Lab and palettes converted), an
// image mask as 1-bit gray, and alpha from a mask stream, soft mask or colour
// key. CMYK samples are taken as the decoder delivers them: an inverted Adobe
// JPEG comes with a Decode array that turns it back. False with *error set
// when it cannot be written; *file_failed (if given) tells whether the file
// itself could not be made or written, the error then with the system's
// reason.
bool WriteImagePng(const std::string& path, const EmbeddedImage& image, std::string* error,
                   bool* file_failed = nullptr);

// The JPEG bytes of a direct image, from the PDF file at `pdf_path`, with the
// first filter decoded when there are two.
bool ReadDirectJpeg(const std::string& pdf_path, const AnnouncedImage& image,
                    std::vector<uint8_t>* bytes, std::string* error);

}  // namespace kord

#endif  // HOST_IMAGES_IMAGES_H
