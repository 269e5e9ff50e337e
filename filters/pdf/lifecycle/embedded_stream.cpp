// The embedded-object stream: an object shaped like a host I/O object through
// which the host reads an image's record, its decoded data and its decoded
// mask.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr int32_t kStatusBadOpen = -2;
constexpr int32_t kStatusBadRead = -4;
constexpr int32_t kStatusNoInfo = -7;
constexpr int32_t kStatusOpenFailed = -10;

struct SpecialStream {
    VwIo io;  // must stay first: the object is its own handle
    SpecialStream* self;
    int32_t object_type;
    int32_t index;
    int32_t word;
    PdfProc* proc;
    StreamRecord content;  // the decoded content stream holding an inline image
    StreamRecord data;
    StreamRecord mask;
    ImageRecord image;
};

SpecialStream* FromHandle(VwIo* io) {
    auto* s = reinterpret_cast<SpecialStream*>(io);
    return (s && s->self == s) ? s : nullptr;
}

void CloseAll(SpecialStream* s) {
    CloseStream(&s->mask, s->proc);
    CloseStream(&s->data, s->proc);
    CloseStream(&s->content, s->proc);
}

// Reads count bytes of an open stream; fewer bytes than asked answer -9.
int32_t ReadStream(StreamRecord* stream, void* buffer, uint32_t count, uint32_t* got) {
    if (!stream->top) return kStatusBadRead;
    uint32_t n = 0;
    const int32_t status = stream->top->read(stream->top, buffer, count, &n);
    if (status != 0) return status;
    *got = n;
    return n == count ? 0 : PDF_SPECIAL_SHORT_READ;
}

PdfStatus OpenImageStreams(SpecialStream* s) {
    PdfProc* proc = s->proc;
    VwIo* source = proc->res.file;
    // The object type tells an inline image: an image XObject with more than
    // eight decode values fills the same bytes.
    if (s->object_type == PDF_EMBEDDED_INLINE) {
        // Inline image: its data offset counts in the decoded content stream.
        if (OpenStream(&s->image.d.inl.content, &s->content, proc->res.file, proc) != 0)
            return kStatusOpenFailed;
        source = s->content.top;
    }
    if (OpenStream(&s->image.data, &s->data, source, proc) != 0) {
        CloseAll(s);
        return kStatusOpenFailed;
    }
    if (s->image.kind == PDF_IMAGE_MASK_STREAM &&
        OpenStream(&s->image.mask, &s->mask, proc->res.file, proc) != 0) {
        CloseAll(s);
        return kStatusOpenFailed;
    }
    return 0;
}

}  // namespace

extern "C" {

int32_t VwDoSpecial(int32_t word, int32_t object_type, VwIo** stream, int32_t image_index,
                    int32_t /*ignored1*/, int32_t /*ignored2*/, PdfProc* proc) {
    if (!stream) return word;
    auto* s = proc ? static_cast<SpecialStream*>(PdfCalloc(proc, sizeof(SpecialStream))) : nullptr;
    // Out of memory: the host finds a null stream object.
    *stream = nullptr;
    if (!s) return word;
    s->io.close = &PDFSpecialClose;
    s->io.read = &PDFSpecialRead;
    s->io.seek = &PDFSpecialSeek;
    s->io.tell = &PDFSpecialTell;
    s->io.getinfo = &PDFSpecialGetInfo;
    s->io.open = &PDFSpecialOpen;
    s->self = s;
    s->object_type = object_type;
    s->index = image_index;
    s->word = word;
    s->proc = proc;
    *stream = &s->io;
    return word;
}

int32_t PDFSpecialOpen(VwIo** stream, int32_t kind, void* /*record*/, int32_t flags) {
    if (!stream) return kStatusBadOpen;
    // The host may pass the object itself (its first word is the close
    // routine) or the address of the handle that holds it.
    VwIo* io = *reinterpret_cast<void**>(stream) == reinterpret_cast<void*>(&PDFSpecialClose)
                   ? reinterpret_cast<VwIo*>(stream)
                   : *stream;
    SpecialStream* s = FromHandle(io);
    if (!s || static_cast<uint16_t>(kind) != PDF_SPECIAL_OPEN_KIND || flags != 1)
        return kStatusBadOpen;
    PdfProc* proc = s->proc;
    List* images = &proc->res.images;
    if (!LockList(images)) return kStatusOpenFailed;
    if (s->index < 0 || static_cast<uint32_t>(s->index) >= images->count ||
        images->element_size != sizeof(ImageRecord)) {
        UnLockList(images);
        return kStatusBadOpen;
    }
    memcpy(&s->image, static_cast<uint8_t*>(images->data) + sizeof(ImageRecord) * s->index,
           sizeof(ImageRecord));
    UnLockList(images);
    // The host's copy names the palette and base space of an Indexed image by
    // address while the stream is open.
    LockCsIndexed(&s->image.cs, proc);
    // A second open starts again instead of leaking the first one's layers.
    CloseAll(s);
    return OpenImageStreams(s);
}

int32_t PDFSpecialRead(VwIo* stream, void* buffer, uint32_t count, uint32_t* got) {
    SpecialStream* s = FromHandle(stream);
    if (!s || !got || (!buffer && count)) return kStatusBadRead;
    switch (*got) {
        case PDF_SPECIAL_SELECT_RECORD: {
            // Only the record is delivered; a longer read gets its 624 bytes.
            const uint32_t n = count < sizeof(ImageRecord) ? count : sizeof(ImageRecord);
            memcpy(buffer, &s->image, n);
            *got = n;
            return n == count ? 0 : PDF_SPECIAL_SHORT_READ;
        }
        case PDF_SPECIAL_SELECT_MASK: {
            if (s->image.kind != PDF_IMAGE_MASK_STREAM || count == 0 || !s->mask.top)
                return kStatusBadRead;
            const int32_t status = s->mask.top->seek(s->mask.top, VW_SEEK_SET, 0);
            if (status != 0) return status;
            return ReadStream(&s->mask, buffer, count, got);
        }
        case PDF_SPECIAL_SELECT_DATA:
            return ReadStream(&s->data, buffer, count, got);
        default:
            return kStatusBadRead;
    }
}

int32_t PDFSpecialSeek(VwIo* stream, int32_t origin, int32_t offset) {
    SpecialStream* s = FromHandle(stream);
    if (s && static_cast<uint16_t>(origin) == PDF_SPECIAL_SEEK_DATA && s->data.top)
        s->data.top->seek(s->data.top, VW_SEEK_SET, offset);
    return 0;
}

int32_t PDFSpecialTell(VwIo* /*stream*/, uint32_t* /*position*/) {
    return kStatusBadRead;
}

int32_t PDFSpecialGetInfo(VwIo* /*stream*/, int32_t /*id*/, void* /*buffer*/) {
    return kStatusNoInfo;
}

int32_t PDFSpecialClose(VwIo* stream) {
    SpecialStream* s = FromHandle(stream);
    if (!s) return 0;
    CloseAll(s);
    UnlockCsIndexed(&s->image.cs, s->proc);
    s->self = nullptr;
    PdfFree(s->proc, s);
    return 0;
}

}  // extern "C"
