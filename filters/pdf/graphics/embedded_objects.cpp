// Images announced to the host as embedded objects: a tagged range with the
// host's object id, where the host gets the bytes (straight from the file for
// a plain JFIF JPEG, else through the embedded-object stream), the
// embedded-object record and the frame that places the image on the page.
#include <string.h>

#include "filters/pdf/graphics/images.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Puts an image on the page as an embedded object. PutEmbeddedObj looks up the image record,
// chooses where the host gets the bytes, and sends the tagged range with the object id, the data
// source and the embedded-object record, followed by the frame and the image transform.
// IsDirectJpeg makes that choice from the filters, the colour space and the first bytes of the
// data. The result picks both the image data values and the file type id, so the two agree.
constexpr int32_t kStatusNoList = -10;
constexpr int32_t kStatusNoImage = -2;

// Bytes 6 to 9 of a JFIF file's first segment.
bool StartsAsJfif(const StreamProps& data, PdfProc* proc) {
    VwIo* file = proc->res.file;
    if (!file) return true;
    // The position of proc's file is saved here and put back before returning, so the probe
    // doesn't move it for other readers.
    uint32_t saved = 0;
    file->tell(file, &saved);
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = file;
    in.cursor = in.end = in.buffer;
    uint8_t head[11];
    uint32_t got = 0;
    bool jfif = true;
    if (data.data_offset <= INT32_MAX &&
        IOSetInputStreamPos(&in, static_cast<int32_t>(data.data_offset)) == PDF_OK &&
        IOGetBuffer(&in, head, sizeof head, &got) == 0 && got == sizeof head)
        jfif = memcmp(head + 6, "JFIF", 4) == 0;
    file->seek(file, VW_SEEK_SET, static_cast<int32_t>(saved));
    return jfif;
}

}  // namespace

bool IsDirectJpeg(const ImageRecord* record, PdfProc* proc) {
    const StreamProps& data = record->data;
    const bool one_dct = data.filter_count == 1 && data.codes[0] == VW_FILTER_DCT;
    // With two filters, DCT must come second: the first filter has to be undone before JPEG data
    // appears, and PutEmbeddedObj passes that filter's code to the host.
    const bool second_dct = data.filter_count == 2 && data.codes[1] == VW_FILTER_DCT;
    if (!one_dct && !second_dct) return false;
    switch (record->cs.type) {
        case PDF_CS_DEVICE_RGB:
        case PDF_CS_DEVICE_GRAY:
            // A two-filter chain that passed the test above is turned down here, while an
            // ICC-based space accepts either form.
            if (!one_dct) return false;
            break;
        case PDF_CS_ICC_BASED:
            // Four-component ICC images go through the stream instead.
            if (record->cs.params.components == 4) return false;
            break;
        default:
            return false;
    }
    return StartsAsJfif(data, proc);
}

void SetEmbeddedObj(EmbeddedObjectRecord* record, uint32_t object_id, const Shape*, bool direct,
                    PdfProc*) {
    // The caller passes an uninitialised record, so clearing it keeps stack bytes out of what the
    // host receives.
    memset(record, 0, sizeof *record);
    record->size = sizeof *record;
    record->value2 = 2;
    record->value1a = 1;
    record->file_type_id = direct ? PDF_EMBEDDED_FILE_TYPE_DIRECT : PDF_EMBEDDED_FILE_TYPE_STREAM;
    record->value1b = 1;
    record->value1c = 1;
    record->value1d = 1;
    record->value1e = 1;
    for (EmbeddedObjectGroup& g : record->groups) g.words[2] = 1;
    record->value10 = 10;
    record->object_id = object_id;
}

int32_t PutEmbeddedObj(Shape* shape, int32_t object_type, uint32_t index, PdfProc* proc) {
    if (proc->res.options & VW_OPEN_TEXT_ONLY) return 0;
    List* images = &proc->res.images;
    // The lock is released at once: it only tests that a non-empty list can be locked. An empty
    // list skips the test and goes on to the lookup.
    if (images->count > 0 && !LockList(images)) return kStatusNoList;
    if (images->count > 0) UnLockList(images);
    ImageRecord record;
    const bool found = GetImageRecord(index, &record, proc);
    // Only an XObject needs a record. Other types continue without one, and direct is then false,
    // so the unfilled record is not read below.
    if (!found && object_type == PDF_EMBEDDED_XOBJECT) return kStatusNoImage;
    const bool direct = found && object_type == PDF_EMBEDDED_XOBJECT && IsDirectJpeg(&record, proc);

    const auto tag_index = static_cast<int32_t>(index);
    HostBeginTag(proc, PDF_TAG_IMAGE, tag_index, nullptr);
    uint32_t object_id = 0;
    HostObtainObjectId(proc, &object_id);
    if (direct) {
        HostSetTaggedValue(proc, PDF_GROUP_IMAGE_DATA, PDF_IMAGE_DATA_FROM_FILE,
                           static_cast<int32_t>(record.data.data_offset),
                           static_cast<int32_t>(record.data.length));
        if (record.data.filter_count == 2)
            HostSetTaggedValue(proc, PDF_GROUP_IMAGE_DATA, PDF_IMAGE_DATA_FIRST_FILTER,
                               record.data.codes[0], 0);
    } else {
        HostSetTaggedValue(proc, PDF_GROUP_IMAGE_DATA, PDF_IMAGE_DATA_THROUGH_STREAM, object_type,
                           tag_index);
    }
    HostSetTaggedValue(proc, PDF_GROUP_IMAGE_END, 0, 0, 0);
    EmbeddedObjectRecord embedded;
    SetEmbeddedObj(&embedded, object_id, shape, direct, proc);
    HostEmitEmbeddedObject(proc, &embedded);
    HostEndTag(proc, PDF_TAG_IMAGE, tag_index);
    FrameRecord frame;
    SetFrameObj(&frame, shape, proc);
    HostEmitFrame(proc, 0, tag_index, &frame);
    SendImageTransform(shape, tag_index, proc);
    return 0;
}
