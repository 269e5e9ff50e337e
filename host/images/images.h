// A reusable consumer of the images a document announces: a sink that
// learns each image's page, index and how its bytes are delivered, reads records, decoded samples
// and masks back through the filter's embedded-object stream, and writes images as PNG (through
// libpng) or as the JPEG bytes stored in the file.
#ifndef HOST_IMAGES_IMAGES_H
#define HOST_IMAGES_IMAGES_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "host/driver/driver.h"
#include "host/sink/sink.h"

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

// Follows the output calls for the images each tagged range announces, and
// hands them to `handler` between calls into the filter, where their bytes
// can be read back through `doc`.
class ImageSink : public Sink {
  public:
    using Handler = std::function<void(Document& doc, const AnnouncedImage& image)>;
    explicit ImageSink(Handler handler) : handler_(std::move(handler)) {}

    void SectionType(uint32_t a, uint32_t b, uint32_t c) override;
    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    void ImageFromFile(uint32_t offset, uint32_t length) override;
    void ImageFirstFilter(int32_t code) override;
    void ImageThroughStream(int32_t object_type, int32_t index) override;
    void BetweenCalls(Document& doc) override;

  private:
    Handler handler_;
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
// As above; `wants_samples` sees the record while the stream is open (an
// Indexed palette is readable then) and tells whether the samples are read.
bool ReadEmbeddedImage(VwDoSpecialFn do_special, PdfProc* proc, int32_t object_type, int32_t index,
                       uint64_t limit, EmbeddedImage* out,
                       const std::function<bool(const ImageRecord&)>& wants_samples);

// What makes two uses of an image the same image of one document: the place
// of its data in the file (an XObject's stream, an inline image's place in
// its content stream), its mask's, and every record field that shapes the
// written file, the palette bytes included (call while the record's stream
// is open). Empty when the filter tells no place for the data.
std::string ImageIdentity(const AnnouncedImage& image, const ImageRecord& record);
// The same for a direct image: its place in the file and its first filter.
std::string DirectImageIdentity(const AnnouncedImage& image);

// Components per palette entry of an Indexed space over `base`.
uint16_t PaletteComponents(const ColorSpace& base);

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
// `level` is zlib's compression level: kPngFastLevel by default, 9 for the
// smallest files.
constexpr int kPngFastLevel = 1;
bool WriteImagePng(const std::string& path, const EmbeddedImage& image, std::string* error,
                   bool* file_failed = nullptr, int level = kPngFastLevel);

// The JPEG bytes of a direct image, from the PDF file at `pdf_path`, with the
// first filter decoded when there are two.
bool ReadDirectJpeg(const std::string& pdf_path, const AnnouncedImage& image,
                    std::vector<uint8_t>* bytes, std::string* error);

// Whether the record's samples are a JPEG stored in the PDF file (at most one
// plain filter before it) that an image viewer shows as the page does: gray,
// RGB or CMYK at 8 bits, no alpha, the default Decode (CMYK: also the inverted
// one of Adobe JPEGs). A CMYK JPEG also needs the Adobe marker
// (JpegHasAdobeMarker) for viewers to read its inks as the page does.
bool StoredJpegViewable(const AnnouncedImage& image, const ImageRecord& record);
// The stored JPEG bytes of such a record, from the PDF file at `pdf_path`.
bool ReadStoredJpeg(const std::string& pdf_path, const ImageRecord& record,
                    std::vector<uint8_t>* bytes, std::string* error);
// Whether the JPEG's header carries an APP14 "Adobe" segment.
bool JpegHasAdobeMarker(const std::vector<uint8_t>& bytes);

}  // namespace kord

#endif  // HOST_IMAGES_IMAGES_H
