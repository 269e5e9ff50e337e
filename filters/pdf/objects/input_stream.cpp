// The 1024-byte input window over a host I/O object. Every refill seeks the
// I/O object first, so any number of windows over the same object may be in
// use at once.
#include <string.h>

#include "filters/pdf/objects/objects.h"

namespace {

void EmptyWindow(InputStream* stream) {
    stream->cursor = stream->buffer;
    stream->end = stream->buffer;
}

// A host failure code as a 16-bit status. A code whose low 16 bits are zero
// would read as success, so it becomes -1.
PdfStatus HostCode(int32_t code) {
    int16_t status = static_cast<int16_t>(code);
    return status != 0 ? status : -1;
}

}  // namespace

PdfStatus IOSetInputStreamPos(InputStream* stream, int32_t offset) {
    VwIo* file = stream->file;
    uint32_t position = 0;
    if (offset >= 0) {
        int32_t rc = file->seek(file, VW_SEEK_SET, offset);
        if (rc != 0) return HostCode(rc);
        position = static_cast<uint32_t>(offset);
    } else {
        int32_t rc = file->seek(file, VW_SEEK_END, 0);
        if (rc != 0) return HostCode(rc);
        uint32_t size = 0;
        rc = file->tell(file, &size);
        if (rc != 0) return HostCode(rc);
        int64_t from_end = offset;
        if (from_end < -static_cast<int64_t>(size)) from_end = -static_cast<int64_t>(size);
        rc = file->seek(file, VW_SEEK_END, static_cast<int32_t>(from_end));
        if (rc != 0) return HostCode(rc);
        rc = file->tell(file, &position);
        if (rc != 0) return HostCode(rc);
    }
    stream->buffer_position = position;
    EmptyWindow(stream);
    return PDF_OK;
}

uint32_t IOGetInputStreamPos(const InputStream* stream) {
    return stream->buffer_position + static_cast<uint32_t>(stream->cursor - stream->buffer);
}

int IOFillInputStreamBuf(InputStream* stream) {
    stream->buffer_position += static_cast<uint32_t>(stream->end - stream->buffer);
    EmptyWindow(stream);
    VwIo* file = stream->file;
    // The seek result is not examined: a failed seek shows up as a failed read.
    file->seek(file, VW_SEEK_SET, static_cast<int32_t>(stream->buffer_position));
    uint32_t got = 0;
    if (file->read(file, stream->buffer, PDF_INPUT_WINDOW, &got) != 0) return 0;
    if (got == 0) return 0;
    if (got > PDF_INPUT_WINDOW) got = PDF_INPUT_WINDOW;
    stream->end = stream->buffer + got;
    return 1;
}

int32_t IOGetBuffer(InputStream* stream, void* dest, uint32_t count, uint32_t* got) {
    *got = 0;
    uint32_t held = static_cast<uint32_t>(stream->end - stream->cursor);
    if (held >= count) {
        if (count) memcpy(dest, stream->cursor, count);
        stream->cursor += count;
        *got = count;
        return 0;
    }
    uint32_t position = IOGetInputStreamPos(stream);
    VwIo* file = stream->file;
    if (file->seek(file, VW_SEEK_SET, static_cast<int32_t>(position)) != 0) return -1;
    uint32_t read = 0;
    int32_t rc = file->read(file, dest, count, &read);
    *got = read;
    if (rc != 0 || read != count) return -1;
    stream->buffer_position = position + count;
    EmptyWindow(stream);
    return 0;
}

InputStream* CopyInputStreamContent(InputStream* dest, const InputStream* src) {
    if (dest == src) return dest;
    dest->file = src->file;
    memcpy(dest->buffer, src->buffer, PDF_INPUT_WINDOW);
    dest->buffer_position = src->buffer_position;
    dest->cursor = dest->buffer + (src->cursor - src->buffer);
    dest->end = dest->buffer + (src->end - src->buffer);
    return dest;
}
