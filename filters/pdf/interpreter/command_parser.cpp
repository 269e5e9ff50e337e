// The command parser: one command (operands, then an operator keyword) at a
// time from the page's content streams, which read as one continuous stream.
// The byte position after the last object read is kept in the document data,
// so a later call (or a restored position) continues exactly there.
#include <string.h>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"

namespace {

// A form XObject's stream, or an annotation's appearance stream, is all
// there is: its end is not continued in the page's next content stream.
bool InOwnStream(const PdfProc* proc) {
    return (proc->doc.f.shape.work.state_flags & PDF_STATE_IN_FORM) != 0 ||
           proc->doc.f.annotation != 0;
}

void EmptyWindow(InputStream* stream) {
    stream->cursor = stream->buffer;
    stream->end = stream->buffer;
}

// The next object. At the end of one content stream reading moves on to the
// page's next one (not inside a form XObject or an annotation);
// when the page has no more, *kind is set and the switch's own status (0 for
// a normal end) is what the caller sees, not the 31 of the last read.
PdfStatus ReadObject(PDFObj* obj, InputStream* stream, uint16_t* kind, PdfProc* proc) {
    PdfStatus status = stream->file ? GetPDFObj(obj, stream, proc) : PDF_ERR_END_OF_DATA;
    while (status == PDF_ERR_END_OF_DATA && !InOwnStream(proc)) {
        PdfStatus next = SetNextPageStream(stream, kind, proc);
        if (next != PDF_OK || *kind != PDF_ELEMENT_NONE) return next;
        status = stream->file ? GetPDFObj(obj, stream, proc) : PDF_ERR_END_OF_DATA;
    }
    return status;
}

}  // namespace

uint32_t ReadableSectionCount(const PdfProc* proc) {
    if (proc->res.options & VW_OPEN_EXT_MANY_PAGES) return proc->res.page_count;
    return proc->res.page_count < UINT16_MAX ? proc->res.page_count : UINT16_MAX;
}

bool OnLastSection(const PdfProc* proc) {
    return uint64_t{PdfCurrentSection(proc)} + 1 >= ReadableSectionCount(proc);
}

void FreeCmd(Cmd* cmd, PdfProc* proc) {
    FreePDFObj(&cmd->op, proc);
    for (uint8_t i = 0; i < cmd->count && i < PDF_MAX_OPERANDS; ++i)
        FreePDFObj(&cmd->operands[i], proc);
    memset(cmd, 0, sizeof *cmd);
}

int LockCmd(Cmd* cmd, PdfProc*) {
    if (!LockPDFObj(&cmd->op)) return 0;
    for (uint8_t i = 0; i < cmd->count; ++i) {
        if (!LockPDFObj(&cmd->operands[i])) {
            UnlockCmd(cmd);
            return 0;
        }
    }
    return 1;
}

void UnlockCmd(Cmd* cmd) {
    UnlockPDFObj(&cmd->op);
    for (uint8_t i = 0; i < cmd->count; ++i) UnlockPDFObj(&cmd->operands[i]);
}

PdfStatus SetNextPageStream(InputStream* stream, uint16_t* kind, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    if (stream->file &&
        IOSetInputStreamPos(stream, static_cast<int32_t>(doc->stream_pos)) != PDF_OK) {
        *kind = PDF_ELEMENT_END_DOCUMENT;
        return PDF_ERR_SYNTAX;
    }

    CloseStream(&proc->res.content, proc);
    proc->res.content_valid = 0;
    stream->file = nullptr;
    EmptyWindow(stream);
    stream->buffer_position = 0;
    doc->stream_pos = 0;
    doc->stream_index = static_cast<int16_t>(doc->stream_index + 1);

    // A next stream that cannot be opened ends the page's content like the
    // end of its last stream: the section ends, the document goes on.
    if (doc->stream_index < proc->section.f.stream_count &&
        OpenPageStreamN(PdfCurrentSection(proc), static_cast<uint16_t>(doc->stream_index), proc) ==
            PDF_OK) {
        // Positions now count from the new stream's first byte.
        stream->file = proc->res.content.top;
        return PDF_OK;
    }

    // Compared in full width: a page count of 65536 or more taken as 16 bits
    // would end the document on an early page.
    *kind = OnLastSection(proc) ? PDF_ELEMENT_END_DOCUMENT : PDF_ELEMENT_END_SECTION;
    return PDF_OK;
}

namespace {

// True when the kept window was filled from the open content stream and
// holds the saved position with room to spare; the cursor is put there.
// The stream's properties tell it apart from another stream opened later
// on an I/O object at the same address: a stream with the same properties
// decodes to the same bytes.
// A window with less than this left is filled afresh from the saved
// position before a command, so that the parser's look-ahead (a copy of the
// window, refilled past its end and then dropped) rarely reads the next
// bytes twice.
constexpr uint32_t kLookAheadRoom = 128;

bool WindowHoldsPosition(InputStream* stream, PdfProc* proc) {
    const PdfResources* res = &proc->res;
    if (!stream->file || stream->file != res->content.top ||
        memcmp(&res->content_window_props, &res->content_props, sizeof(StreamProps)) != 0)
        return false;
    const uint32_t position = proc->doc.f.stream_pos;
    const uint32_t held = static_cast<uint32_t>(stream->end - stream->buffer);
    if (position < stream->buffer_position || position - stream->buffer_position > held ||
        held - (position - stream->buffer_position) < kLookAheadRoom)
        return false;
    stream->cursor = stream->buffer + (position - stream->buffer_position);
    return true;
}

PdfStatus ReadCmd(Cmd* cmd, InputStream* stream, uint16_t* kind, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    PDFObj obj;
    memset(&obj, 0, sizeof obj);
    PdfStatus status = ReadObject(&obj, stream, kind, proc);
    if (status != PDF_OK || *kind != PDF_ELEMENT_NONE) {
        FreePDFObj(&obj, proc);
        return status;
    }

    for (;;) {
        doc->stream_pos = IOGetInputStreamPos(stream);
        if (obj.type == PDF_KEYWORD) break;
        if (cmd->count >= PDF_MAX_OPERANDS) {
            FreePDFObj(&obj, proc);
            FreeCmd(cmd, proc);
            return PDF_ERR_STRUCTURE;
        }
        MovePDFObj(&cmd->operands[cmd->count], &obj, proc);
        ++cmd->count;
        status = ReadObject(&obj, stream, kind, proc);
        if (status != PDF_OK || *kind != PDF_ELEMENT_NONE) {
            FreePDFObj(&obj, proc);
            return status;
        }
    }
    MovePDFObj(&cmd->op, &obj, proc);
    return PDF_OK;
}

}  // namespace

PdfStatus ParseNextCmd(Cmd* cmd, uint16_t* kind, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    PdfResources* res = &proc->res;
    InputStream* stream = &res->content_window;
    if (!WindowHoldsPosition(stream, proc)) {
        stream->file = res->content.top;
        EmptyWindow(stream);
        stream->buffer_position = 0;
        if (stream->file) {
            // Positions beyond 2 GiB would read as offsets from the end.
            PdfStatus status =
                doc->stream_pos > INT32_MAX
                    ? PDF_ERR_SYNTAX
                    : IOSetInputStreamPos(stream, static_cast<int32_t>(doc->stream_pos));
            if (status != PDF_OK) {
                stream->file = nullptr;
                return status;
            }
        }
    }
    PdfStatus status = ReadCmd(cmd, stream, kind, proc);
    // The stream may have moved on to the page's next content stream.
    if (stream->file != res->content.top) stream->file = nullptr;
    res->content_window_props = res->content_props;
    return status;
}
