// Spacing accents drawn over or under a letter (extension
// VW_OPEN_EXT_ACCENTS). TeX's accent primitive draws the accent first, then
// moves back and draws the letter; other producers draw the letter first.
// Either way the letter goes out first and the accent after it as its
// combining mark, in the Unicode character set, for the host to compose. An
// accent that comes first waits for the next character; one that no letter
// takes goes out as it came.
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text.h"

namespace {

struct AccentCode {
    uint16_t code, mark;
};

// Spacing accents of Unicode and their combining marks, by code.
constexpr AccentCode kUnicodeAccents[] = {
    {0x005E, 0x0302}, {0x0060, 0x0300}, {0x007E, 0x0303}, {0x00A8, 0x0308}, {0x00AF, 0x0304},
    {0x00B4, 0x0301}, {0x00B8, 0x0327}, {0x02C6, 0x0302}, {0x02C7, 0x030C}, {0x02C9, 0x0304},
    {0x02CA, 0x0301}, {0x02CB, 0x0300}, {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x02DA, 0x030A},
    {0x02DB, 0x0328}, {0x02DC, 0x0303}, {0x02DD, 0x030B},
};
// The same in the Mac Roman codes of the standard character set, and in the
// Windows codes of the other single-byte sets.
constexpr AccentCode kMacAccents[] = {
    {0x5E, 0x0302}, {0x60, 0x0300}, {0x7E, 0x0303}, {0xAB, 0x0301}, {0xAC, 0x0308},
    {0xF6, 0x0302}, {0xF7, 0x0303}, {0xF8, 0x0304}, {0xF9, 0x0306}, {0xFA, 0x0307},
    {0xFB, 0x030A}, {0xFC, 0x0327}, {0xFD, 0x030B}, {0xFE, 0x0328}, {0xFF, 0x030C},
};
constexpr AccentCode kWinAccents[] = {
    {0x5E, 0x0302}, {0x60, 0x0300}, {0x7E, 0x0303}, {0x88, 0x0302}, {0x98, 0x0303},
    {0xA8, 0x0308}, {0xAF, 0x0304}, {0xB4, 0x0301}, {0xB8, 0x0327},
};

template <size_t N>
uint16_t Find(const AccentCode (&table)[N], uint16_t code) {
    for (const AccentCode& a : table)
        if (a.code == code) return a.mark;
    return 0;
}

bool SingleByte(uint32_t charset) {
    return charset == PDF_CHARSET_STANDARD || charset == PDF_CHARSET_FALLBACK ||
           charset == PDF_CHARSET_WIN_ANSI;
}

// The combining mark a code of the character set stands for: a spacing
// accent's, or a combining mark itself; 0 for any other code.
uint16_t MarkOf(uint16_t code, uint32_t charset) {
    if (charset == PDF_CHARSET_UTF16)
        return code >= 0x0300 && code <= 0x036F ? code : Find(kUnicodeAccents, code);
    if (charset == PDF_CHARSET_STANDARD) return Find(kMacAccents, code);
    if (SingleByte(charset)) return Find(kWinAccents, code);
    return 0;
}

// Whether a code can carry an accent: a letter of ASCII, or a code of the
// upper half of a single-byte set or above Latin-1's symbols that is no
// accent itself.
bool IsLetter(uint16_t code, uint32_t charset) {
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return true;
    if (MarkOf(code, charset) != 0) return false;
    if (charset == PDF_CHARSET_UTF16) return code >= 0x00C0 && code != 0x00D7 && code != 0x00F7;
    return SingleByte(charset) && code >= 0x80;
}

// Sends a code in a character set, selecting the set first when the host
// has another and selecting the host's back after it.
void EmitIn(uint32_t charset, uint16_t code, Shape* shape, PdfProc* proc) {
    uint32_t current = shape->work.host_charset;
    if (current == charset) {
        HostEmitChar(proc, code);
        return;
    }
    HostSelectCharSet(proc, charset);
    HostEmitChar(proc, code);
    HostSelectCharSet(proc, current ? current : shape->saved.font.charset);
}

// An accent belongs to the glyph before it when its middle lies over that
// glyph, and to the glyph after it when that starts before the accent's
// middle, at most this far (em) before it; either within this distance
// across the line (accents over capitals are raised).
constexpr double kBefore = 1.0;
constexpr double kAcross = 1.0;

void Middle(const double start[2], const double end[2], double out[2]) {
    out[0] = (start[0] + end[0]) * 0.5;
    out[1] = (start[1] + end[1]) * 0.5;
}

// Whether `point` lies over the glyph from `start` to `end`.
bool Over(const Shape* shape, const double start[2], const double end[2], const double point[2]) {
    double width = 0, along = 0, across = 0, dummy = 0;
    if (!MoveInEm(shape, start, end, &width, &dummy) || !(width > 0)) return false;
    if (!MoveInEm(shape, start, point, &along, &across)) return false;
    return across < kAcross && along >= 0 && along <= width;
}

// Whether a glyph starting at `start` lies under the accent waiting.
bool Under(const Shape* shape, const double start[2]) {
    const ShapeWorking& k = shape->work;
    double middle[2], along = 0, across = 0;
    Middle(k.held_start, k.held_end, middle);
    if (!MoveInEm(shape, middle, start, &along, &across)) return false;
    return across < kAcross && along <= 0 && along > -kBefore;
}

void Copy(const double from[2], double to[2]) {
    to[0] = from[0];
    to[1] = from[1];
}

}  // namespace

bool Accents(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_ACCENTS) != 0;
}

void EmitTextChar(uint16_t code, Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    if (!Accents(proc) || shape->saved.font.vertical) {
        HostEmitChar(proc, code);
        return;
    }
    const uint32_t charset = shape->saved.font.charset;
    double start[2];
    PenPoint(shape, start);
    if (work->held_accent) {
        if (!work->held_open && IsLetter(code, charset) && Under(shape, start)) {
            HostEmitChar(proc, code);
            uint16_t mark = work->held_mark;
            work->held_accent = 0;
            EmitIn(PDF_CHARSET_UTF16, mark, shape, proc);
            Copy(start, work->glyph_start);
            return;
        }
        FlushHeldAccent(proc);
    }
    uint16_t mark = MarkOf(code, charset);
    if (mark == 0) {
        HostEmitChar(proc, code);
        Copy(start, work->glyph_start);
        return;
    }
    // The accent waits until its width tells whether it lies over the glyph
    // before it, and then for the glyph after it.
    work->held_accent = code;
    work->held_mark = mark;
    work->held_charset = charset;
    Copy(start, work->held_start);
    work->held_open = 1;
    work->held_before_valid = work->glyph_end_valid != 0 && work->word_separator == 0;
    work->held_after_letter = work->glyph_end_valid != 0 && IsLetter(work->line.last_char, charset);
    Copy(work->glyph_start, work->held_before);
    Copy(work->glyph_end, work->held_before + 2);
}

const double* GapReference(uint16_t code, const Shape* shape, const PdfProc* proc) {
    const ShapeWorking* work = &shape->work;
    if (!Accents(proc) || shape->saved.font.vertical) return work->glyph_end;
    const uint32_t charset = shape->saved.font.charset;
    if (MarkOf(code, charset) != 0) return nullptr;
    if (work->held_accent && !work->held_open && IsLetter(code, charset)) {
        double start[2];
        PenPoint(shape, start);
        if (Under(shape, start)) return work->held_before_valid ? work->held_before + 2 : nullptr;
    }
    return work->glyph_end;
}

void AccentEnded(Shape* shape, PdfProc* proc) {
    ShapeWorking* work = &shape->work;
    if (!work->held_open) return;
    work->held_open = 0;
    Copy(work->glyph_end, work->held_end);
    double middle[2];
    Middle(work->held_start, work->held_end, middle);
    if (work->held_after_letter && Over(shape, work->held_before, work->held_before + 2, middle)) {
        uint16_t mark = work->held_mark;
        work->held_accent = 0;
        EmitIn(PDF_CHARSET_UTF16, mark, shape, proc);
    }
}

void FlushHeldAccent(PdfProc* proc) {
    Shape* shape = &proc->doc.f.shape;
    ShapeWorking* work = &shape->work;
    uint16_t code = work->held_accent;
    if (code == 0) return;
    work->held_accent = 0;
    work->held_open = 0;
    // No letter took it: its own word gap was not tested yet.
    if (WordGeometry(proc) && work->held_before_valid &&
        IsWordGap(shape, work->held_before + 2, work->held_start))
        HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
    EmitIn(work->held_charset, code, shape, proc);
}
