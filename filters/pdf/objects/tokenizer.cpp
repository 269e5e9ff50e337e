// The tokenizer: one token at a time from an input window into a PDFObj.
// Strings read from the PDF file of an encrypted document are decrypted here
// with the key of the indirect object they belong to.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects_internal.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// Longest name or keyword, in bytes without the terminator.
constexpr int kMaxWord = 126;
constexpr uint32_t kChunk = 128;

bool IsSpaceOrNul(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}

bool IsRegular(uint8_t c) {
    return c >= 128 || PdfInit.char_class[c] == PDF_CHAR_REGULAR;
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Empties obj but keeps the indirect object it belongs to.
void ResetToken(PDFObj* obj) {
    uint32_t number = obj->obj_number;
    uint32_t generation = obj->obj_generation;
    memset(obj, 0, sizeof *obj);
    obj->obj_number = number;
    obj->obj_generation = generation;
}

// Stores size bytes (a word with its terminator, or string bytes) inline when
// under 13 bytes, else in an exact heap block.
PdfStatus StoreBytes(PDFObj* obj, uint32_t type, const uint8_t* bytes, uint32_t size,
                     PdfProc* proc) {
    obj->type = type;
    obj->lock = 0;
    if (size <= PDF_INLINE_SIZE) {
        obj->length = static_cast<uint16_t>(size);
        if (size) memcpy(obj->inline_storage, bytes, size);
        return PDF_OK;
    }
    void* block = PdfAlloc(proc, size);
    if (!block) {
        ResetToken(obj);
        return PDF_ERR_MEMORY;
    }
    memcpy(block, bytes, size);
    obj->block = block;
    SetPDFObjLength(obj, size);
    return PDF_OK;
}

PdfStatus StoreWord(PDFObj* obj, uint32_t type, uint8_t* word, int n, PdfProc* proc) {
    word[n] = 0;
    return StoreBytes(obj, type, word, static_cast<uint32_t>(n) + 1, proc);
}

// String bytes gather in a chunk on the stack; each full chunk is appended
// to a heap buffer, whose room doubles as it fills so that a long string
// costs linear time. Strings of any length are kept whole (the length field
// of a string of 65535 bytes or more is set by SetPDFObjLength).
struct StringCollector {
    uint8_t chunk[kChunk];
    uint32_t used = 0;
    uint8_t* heap = nullptr;
    uint32_t heap_length = 0;
    uint32_t heap_room = 0;
    bool failed = false;

    uint32_t Total() const { return heap_length + used; }

    void Put(uint8_t byte, PdfProc* proc) {
        if (failed) return;
        chunk[used++] = byte;
        if (used < kChunk) return;
        if (heap_length + kChunk > heap_room) {
            // A room that would wrap the 32-bit count fails like memory.
            const uint32_t room = heap_room < kChunk ? kChunk : 2 * heap_room;
            auto* grown =
                room > heap_room ? static_cast<uint8_t*>(PdfRealloc(proc, heap, room)) : nullptr;
            if (!grown) {
                failed = true;
                return;
            }
            heap = grown;
            heap_room = room;
        }
        memcpy(heap + heap_length, chunk, kChunk);
        heap_length += kChunk;
        used = 0;
    }

    void Discard(PdfProc* proc) {
        if (heap) PdfFree(proc, heap);
        heap = nullptr;
        heap_length = 0;
        heap_room = 0;
        used = 0;
    }

    // Moves the collected bytes into obj as a string.
    PdfStatus Finish(PDFObj* obj, PdfProc* proc) {
        if (failed) {
            Discard(proc);
            return PDF_ERR_MEMORY;
        }
        uint32_t total = Total();
        if (!heap) return StoreBytes(obj, PDF_STRING, chunk, total, proc);
        if (total <= PDF_INLINE_SIZE) {
            // Cannot happen with whole chunks on the heap; kept for safety.
            Discard(proc);
            return PDF_ERR_MEMORY;
        }
        auto* exact = static_cast<uint8_t*>(PdfRealloc(proc, heap, total));
        if (!exact) {
            Discard(proc);
            return PDF_ERR_MEMORY;
        }
        memcpy(exact + heap_length, chunk, used);
        obj->type = PDF_STRING;
        obj->block = exact;
        SetPDFObjLength(obj, total);
        heap = nullptr;
        return PDF_OK;
    }
};

// Decrypts a string read from the PDF file of an encrypted document with the
// key of its indirect object. Strings of content streams (another I/O object)
// and of objects read without an object number (the trailer) stay as read.
PdfStatus DecryptString(PDFObj* obj, const InputStream* stream, PdfProc* proc) {
    if (!proc->res.encrypted || stream->file != proc->res.file || obj->obj_number == 0 ||
        PDFObjLength(obj) == 0)
        return PDF_OK;
    if (proc->res.modern.string_crypt != PDF_CRYPT_RC4) return PdfDecryptStringAes(obj, proc);
    uint8_t key[21];
    memset(key, 0, sizeof key);
    PdfStatus status = MakeObjKey(obj->obj_number, obj->obj_generation, key, proc);
    if (status == PDF_OK) {
        uint8_t* bytes = obj->block ? static_cast<uint8_t*>(obj->block) : obj->inline_storage;
        status = UTRC4(key, PdfObjKeyLength(proc), bytes, bytes, PDFObjLength(obj));
    }
    if (status != PDF_OK) FreePDFObj(obj, proc);
    return status;
}

// Looks at the next two bytes without consuming them.
bool PeekTwo(InputStream* stream, uint8_t* first, uint8_t* second) {
    if (stream->end - stream->cursor >= 2) {
        *first = stream->cursor[0];
        *second = stream->cursor[1];
        return true;
    }
    InputStream look;
    CopyInputStreamContent(&look, stream);
    return IOGetChar(&look, first) == PDF_OK && IOGetChar(&look, second) == PDF_OK;
}

PdfStatus ReadNumber(PDFObj* obj, InputStream* stream, uint8_t first) {
    bool negative = first == '-';
    uint32_t integer = IsDigit(first) ? static_cast<uint32_t>(first - '0') : 0;
    double whole = integer;
    uint8_t c = 0;
    if (first != '.') {
        while (IOLookChar(stream, &c) == PDF_OK && IsDigit(c)) {
            IOGetChar(stream, &c);
            integer = integer * 10u + static_cast<uint32_t>(c - '0');
            whole = whole * 10.0 + (c - '0');
        }
        if (IOLookChar(stream, &c) != PDF_OK || c != '.') {
            int32_t value = static_cast<int32_t>(integer);
            obj->type = PDF_INTEGER;
            obj->value.integer = negative ? static_cast<int32_t>(0u - integer) : value;
            return PDF_OK;
        }
        IOGetChar(stream, &c);
    }
    // The whole part is kept exact in floating point: a real does not wrap at
    // 32 bits the way an integer does.
    double value = whole;
    double scale = 0.1;
    while (IOLookChar(stream, &c) == PDF_OK && IsDigit(c)) {
        IOGetChar(stream, &c);
        value += scale * (c - '0');
        scale *= 0.1;
    }
    obj->type = PDF_REAL;
    obj->value.real = negative ? -value : value;
    return PDF_OK;
}

PdfStatus ReadKeyword(PDFObj* obj, InputStream* stream, uint8_t first, PdfProc* proc) {
    uint8_t word[kMaxWord + 1];
    int n = 0;
    word[n++] = first;
    uint8_t c = 0;
    while (IOLookChar(stream, &c) == PDF_OK && IsRegular(c)) {
        IOGetChar(stream, &c);
        if (n == kMaxWord) return PDF_ERR_MALFORMED;
        word[n++] = c;
    }
    if (n == 4 && memcmp(word, "true", 4) == 0) {
        obj->type = PDF_BOOLEAN;
        obj->value.boolean = 1;
        return PDF_OK;
    }
    if (n == 5 && memcmp(word, "false", 5) == 0) {
        obj->type = PDF_BOOLEAN;
        obj->value.boolean = 0;
        return PDF_OK;
    }
    if (n == 4 && memcmp(word, "null", 4) == 0) {
        obj->type = PDF_NULL;
        return PDF_OK;
    }
    return StoreWord(obj, PDF_KEYWORD, word, n, proc);
}

// In a UTF-16 hexadecimal string (FE FF first), 00 1B pairs open and close
// a language escape whose bytes are not stored.
struct HexState {
    StringCollector out;
    uint8_t head[2] = {0, 0};
    uint32_t stored = 0;
    bool in_escape = false;

    bool Utf16() const { return stored >= 2 && head[0] == 0xFE && head[1] == 0xFF; }

    void Emit(uint8_t byte, InputStream* stream, bool may_escape, PdfProc* proc) {
        if (byte == 0 && may_escape && Utf16()) {
            uint8_t a = 0, b = 0;
            if (PeekTwo(stream, &a, &b) && a == '1' && (b == 'b' || b == 'B')) {
                IOGetChar(stream, &a);
                IOGetChar(stream, &b);
                in_escape = !in_escape;
                return;
            }
        }
        if (in_escape) return;
        if (stored < 2) head[stored] = byte;
        ++stored;
        out.Put(byte, proc);
    }
};

}  // namespace

bool PdfSurelyNoGenerationAndR(const InputStream* stream) {
    const uint8_t* p = stream->cursor;
    const uint8_t* end = stream->end;
    // The same white space and token starts as GetPDFToken; a comment is
    // left to the tokenizer.
    while (p < end && IsSpaceOrNul(*p)) ++p;
    if (p == end || *p == '%') return false;
    if (*p != '-' && *p != '+' && !IsDigit(*p)) return true;  // not a number, or a real
    ++p;
    while (p < end && IsDigit(*p)) ++p;
    if (p == end) return false;
    if (*p == '.') return true;  // a real
    while (p < end && IsSpaceOrNul(*p)) ++p;
    if (p == end || *p == '%') return false;
    return *p != 'R';
}

bool PdfSurelyNoStreamKeyword(const InputStream* stream) {
    const uint8_t* p = stream->cursor;
    while (p < stream->end && IsSpaceOrNul(*p)) ++p;
    return p < stream->end && *p != '%' && *p != 's';
}

PdfStatus GetPDFTokenName(PDFObj* obj, InputStream* stream, PdfProc* proc) {
    uint8_t word[kMaxWord + 1];
    int n = 0;
    uint8_t c = 0;
    bool escapes = proc->res.version > 1;
    while (IOLookChar(stream, &c) == PDF_OK && IsRegular(c)) {
        IOGetChar(stream, &c);
        if (c == '#' && escapes) {
            uint8_t digit = 0;
            int value = 0;
            for (int i = 0; i < 2; ++i) {
                if (IOLookChar(stream, &digit) != PDF_OK || HexValue(digit) < 0)
                    return PDF_ERR_MALFORMED;
                IOGetChar(stream, &digit);
                value = value * 16 + HexValue(digit);
            }
            if (value == 0) return PDF_ERR_MALFORMED;
            c = static_cast<uint8_t>(value);
        }
        if (n == kMaxWord) return PDF_ERR_MALFORMED;
        word[n++] = c;
    }
    return StoreWord(obj, PDF_NAME, word, n, proc);
}

PdfStatus GetPDFTokenString(PDFObj* obj, InputStream* stream, PdfProc* proc) {
    StringCollector out;
    int depth = 1;
    uint8_t c = 0;
    for (;;) {
        if (IOGetChar(stream, &c) != PDF_OK) {
            out.Discard(proc);
            return PDF_ERR_END_OF_DATA;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            if (IOGetChar(stream, &c) != PDF_OK) {
                out.Discard(proc);
                return PDF_ERR_END_OF_DATA;
            }
            switch (c) {
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case '\n':
                    continue;
                case '\r':
                    if (IOLookChar(stream, &c) == PDF_OK && c == '\n') IOGetChar(stream, &c);
                    continue;
                default:
                    if (c >= '0' && c <= '7') {
                        uint32_t value = static_cast<uint32_t>(c - '0');
                        for (int i = 0; i < 2; ++i) {
                            uint8_t d = 0;
                            if (IOLookChar(stream, &d) != PDF_OK || d < '0' || d > '7') break;
                            IOGetChar(stream, &d);
                            value = value * 8 + static_cast<uint32_t>(d - '0');
                        }
                        c = static_cast<uint8_t>(value & 0xFF);
                    }
                    break;
            }
        }
        out.Put(c, proc);
    }
    PdfStatus status = out.Finish(obj, proc);
    if (status != PDF_OK) return status;
    return DecryptString(obj, stream, proc);
}

PdfStatus GetPDFTokenHexString(PDFObj* obj, InputStream* stream, PdfProc* proc) {
    HexState hex;
    int high = -1;
    uint8_t c = 0;
    for (;;) {
        if (IOGetChar(stream, &c) != PDF_OK) {
            hex.out.Discard(proc);
            return PDF_ERR_END_OF_DATA;
        }
        if (c == '>') break;
        if (IsSpaceOrNul(c) && c != 0) continue;
        int value = HexValue(c);
        if (value < 0) {
            hex.out.Discard(proc);
            return PDF_ERR_MALFORMED;
        }
        if (high < 0) {
            high = value;
        } else {
            hex.Emit(static_cast<uint8_t>(high * 16 + value), stream, true, proc);
            high = -1;
        }
    }
    if (high >= 0) hex.Emit(static_cast<uint8_t>(high * 16), stream, false, proc);
    PdfStatus status = hex.out.Finish(obj, proc);
    if (status != PDF_OK) return status;
    return DecryptString(obj, stream, proc);
}

PdfStatus GetPDFToken(PDFObj* obj, InputStream* stream, PdfProc* proc) {
    ResetToken(obj);
    uint8_t c = 0;
    bool in_comment = false;
    for (;;) {
        if (IOGetChar(stream, &c) != PDF_OK) {
            obj->type = PDF_END_OF_DATA;
            return PDF_ERR_END_OF_DATA;
        }
        if (in_comment) {
            if (c == '\r' || c == '\n') in_comment = false;
            continue;
        }
        if (c == '%') {
            in_comment = true;
            continue;
        }
        if (IsSpaceOrNul(c)) continue;
        break;
    }
    uint8_t next = 0;
    switch (c) {
        case '<':
        case '>':
            // Doubled, the keyword << or >>; a single < opens a hex string.
            if (IOLookChar(stream, &next) != PDF_OK) return PDF_ERR_END_OF_DATA;
            if (next == c) {
                IOGetChar(stream, &next);
                uint8_t word[3] = {c, c, 0};
                return StoreWord(obj, PDF_KEYWORD, word, 2, proc);
            }
            return c == '<' ? GetPDFTokenHexString(obj, stream, proc) : PDF_ERR_SYNTAX;
        case '[':
        case ']': {
            uint8_t word[2] = {c, 0};
            return StoreWord(obj, PDF_KEYWORD, word, 1, proc);
        }
        case '{':
        case '}':
        case ')':
            return PDF_ERR_SYNTAX;
        case '(':
            return GetPDFTokenString(obj, stream, proc);
        case '/':
            return GetPDFTokenName(obj, stream, proc);
        default:
            if (c == '-' || c == '+' || c == '.' || IsDigit(c)) return ReadNumber(obj, stream, c);
            return ReadKeyword(obj, stream, c, proc);
    }
}
