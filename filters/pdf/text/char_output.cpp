// Character decoding and output: strings split into codes by the font's
// character set, converted where needed, and sent one by one with word gaps,
// spacing reports and character boxes for vertical writing.
#include <math.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Turns the bytes of a shown string into characters for the host. DescribeTextContent picks one of
// three decoders from the font record: one for fonts with a ToUnicode map or code text, one for
// single bytes, one for byte pairs. A decoder sends each piece of text through DescribeCharacterW
// first and updates the widths after it, so that gaps and positions are worked out from the pen
// before the glyph. The pen, the pending adjustment and the last characters sent live in the
// document's one Shape, so codes must be handled strictly in string order. The byte helpers at the
// end serve the byte-pair decoder and the vertical branch of DescribeCharacterW.
constexpr uint16_t kReplacement = 0xFFFD;

// Goes to the host as raw bytes with its size, so the order and width of the fields must not
// change. left2 and top2 repeat left and top.
struct CharBox {
    int32_t left, top, right, bottom, zero1, zero2, angle, left2, top2, zero3;
};
static_assert(sizeof(CharBox) == 40, "character box size");

// Codes of these fonts take their length from the CMap; codes of other fonts in ShowCMapped are
// one byte.
bool IsCidType(uint32_t type) {
    return type == PDF_FONT_TYPE0 || type == PDF_FONT_CID0 || type == PDF_FONT_CID2;
}

void StoreResult(uint16_t result, uint16_t* word_separator) {
    *word_separator = result;
}

// One character out, its result kept as the word-separator flag.
void Put(uint16_t code, uint16_t is_space, uint16_t wider, uint16_t* word_separator,
         PdfProc* proc) {
    // Each call overwrites the flag, so it ends up telling whether the last code sent this way was
    // 32. Codes passed straight to DescribeCharacterW leave it alone.
    StoreResult(DescribeCharacterW(code, is_space, wider, proc), word_separator);
}

// With word geometry, a space character that hardly moves the pen (Tw taking
// back its width: some producers set a kern so) is no word gap: it moves the
// pen without being sent.
bool NarrowSpace(uint8_t b, const FontRecord* font, PdfProc* proc) {
    constexpr double kNarrowest = 0.05;  // em
    // The test is on the string's own byte, before any translation, because word spacing belongs
    // to byte 32.
    if (b != 32 || !WordGeometry(proc) || font->vertical) return false;
    Shape* shape = &proc->doc.f.shape;
    double fs = shape->saved.font_size;
    // With hardly any font size the move cannot be measured against the em.
    if (!(fabs(fs) > 0.01)) return false;
    // Example: width 0.25 at size 10 with Tc 0 and Tw -2.3 moves 0.2, below the limit of 0.5, so
    // the space is dropped. With Tw 0 it moves 2.5 and is sent.
    double move = GetCharacterWidth(32, font, proc) * fs + shape->saved.char_spacing +
                  shape->saved.word_spacing;
    if (move >= kNarrowest * fabs(fs)) return false;
    // DescribeCharacterW would have added the word spacing to the advance. As it is bypassed, that
    // is done here, before the usual width update.
    shape->work.advance += shape->saved.word_spacing;
    UpdateWidths(32, font, 0, proc);
    return true;
}

// Letters of right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko,
// Samaritan, Mandaic and their presentation forms) and their marks.
bool IsRightToLeft(uint16_t c) {
    // The last range stops at FEFE because FEFF is the byte order mark, not a letter.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFE);
}

// With the right-to-left extension the host reads a line's text as drawn,
// from the left, and reverses its right-to-left runs; a glyph of several
// right-to-left characters (lam-alef: ToUnicode gives lam, then alef) goes
// out in the order it looks, so that the host's reversal gives them back in
// their order. The glyph's text (the last character plus offset) is written
// to buffer reversed; false when it is not such a glyph.
constexpr uint16_t kMostReversed = 8;

// Example: 0644, 0627 with offset 0 comes back as 0627, 0644. One character outside the scripts
// rejects the whole glyph, and buffer may then be partly written, so it may be used only after
// true. It must have room for kMostReversed codes.
bool ReversedGlyph(const uint16_t* out, uint16_t count, uint16_t offset, uint16_t* buffer,
                   const PdfProc* proc) {
    if (!(proc->res.options & VW_OPEN_EXT_RTL) || count < 2 || count > kMostReversed) return false;
    for (uint16_t k = 0; k < count; ++k) {
        // The offset belongs to the last character only. It is already added in buffer, so the
        // caller has to clear its own.
        uint16_t c = k + 1 == count ? static_cast<uint16_t>(out[k] + offset) : out[k];
        if (!IsRightToLeft(c)) return false;
        buffer[count - 1 - k] = c;
    }
    return true;
}

// Restores the host's character spacing after a glyph that was sent with none. Callers report the
// zero only when tc is not 0, so nothing needs restoring for 0.
void Spacing(double tc, PdfProc* proc) {
    if (tc != 0)
        TranslateTc(static_cast<int16_t>(RoundText(tc * proc->doc.f.shape.work.text_scale)), proc);
}

// Handles codes that can stand for several characters or none. Whatever the text, the pen moves
// once per code, after all of its characters are out.
void ShowCMapped(const uint8_t* bytes, uint32_t length, FontRecord* font, uint16_t* word_separator,
                 uint16_t wider, PdfProc* proc) {
    CMap* map = LoadedCMap(proc);
    Shape* shape = &proc->doc.f.shape;
    // Fonts of the code-text ext bit have no map: every code goes through
    // the code text.
    const bool cmapped = font->has_tounicode;
    // The lock is held for the whole string and released after the loop, so the loop must not
    // return early.
    if (cmapped) CMapLockBlock(map, proc);
    const bool simple = !IsCidType(font->font_type);
    const bool code_text = proc->res.options & VW_OPEN_EXT_FONT_PROGRAM;
    uint16_t fallback[PDF_CODE_TEXT_MAX] = {0};
    uint32_t i = 0;
    while (i < length) {
        // The code's bytes, zeros past the string's end: two for the line
        // reader's maps, up to four for maps read as tokens.
        uint8_t pair[4] = {};
        for (uint32_t k = 0; k < 4 && i + k < length; ++k) pair[k] = bytes[i + k];
        uint8_t code_length = 1;
        const uint16_t* out = nullptr;
        uint16_t count = 0, offset = 0;
        PdfStatus status = PDF_OK;
        if (simple) {
            // A simple font's codes are one byte whatever the code space says;
            // a code the map leaves out is read through the font's encoding.
            status = cmapped ? CMapSearchOutCode(map, pair[0], &out, &count, &offset, proc)
                             : PDF_ERR_NOT_FOUND;
            // Code text may give several characters, while the encoding gives one, with 0 meaning
            // none. Both are complete characters, hence the offset of 0.
            if (status != PDF_OK) {
                uint32_t n = 0;
                if (code_text)
                    n = FontCodeTextOf(font, pair[0], fallback, proc);
                else if ((fallback[0] = EncodingFallback(font, pair[0], proc)) != 0)
                    n = 1;
                if (n > 0) {
                    out = fallback;
                    count = static_cast<uint16_t>(n);
                    offset = 0;
                    status = PDF_OK;
                }
            }
        } else {
            status = CMapTranslate(map, pair, &code_length, &out, &count, &offset, proc);
        }
        // A length of 0 would keep i in place and the loop would never end.
        if (code_length < 1) code_length = 1;
        // Only the last two bytes of a longer code are kept: 01 23 45 gives 2345.
        uint16_t source =
            code_length >= 2
                ? static_cast<uint16_t>((pair[code_length - 2] << 8) | pair[code_length - 1])
                : pair[0];
        // CID fonts advance by the glyph's own width where it is kept.
        const bool glyph = !simple && KeepsGlyphWidths(font, proc);
        if (status != PDF_OK) {
            // A code without text in a font without a map shows nothing;
            // with glyph geometry a word still ends before its glyph.
            DescribeCharacterW(cmapped ? kReplacement : 0, 0, wider, proc);
            if (glyph)
                UpdateWidthsOfGlyph(source, font, proc);
            else
                UpdateWidths(source, font, 0, proc);
            i += code_length;
            continue;
        }
        // The width of a CID font's code without its own width is that of its last character.
        const uint16_t last = count > 0 ? static_cast<uint16_t>(out[count - 1] + offset) : 0;
        uint16_t reversed[kMostReversed];
        // last was taken before this swap, so the width lookup still uses the final character of
        // the text in its original order.
        if (ReversedGlyph(out, count, offset, reversed, proc)) {
            out = reversed;
            offset = 0;
        }
        double tc = shape->saved.char_spacing;
        // The characters of one glyph have no spacing among them. The saved value stays 0 until
        // the width update is done and is put back at the end of the pass.
        if (count > 1) {
            shape->saved.char_spacing = 0;
            if (tc != 0) TranslateTc(0, proc);
        }
        // All but the last character go out here, without touching the word-separator flag; zero
        // entries are skipped.
        for (uint16_t k = 0; k + 1 < count; ++k)
            if (out[k]) DescribeCharacterW(out[k], 0, wider, proc);
        uint16_t c = 0;
        if (count > 0) {
            // Example: a last entry of 0041 with offset 3 gives 0044.
            c = static_cast<uint16_t>(out[count - 1] + offset);
            static constexpr const char* kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
            // The host gets the letters instead of the ligature: FB03 goes out as f, f, i. Only
            // the last letter carries the wider-gap flag.
            if (c >= 0xFB00 && c <= 0xFB04) {
                const char* letters = kLigatures[c - 0xFB00];
                size_t n = strlen(letters);
                for (size_t k = 0; k < n; ++k)
                    Put(static_cast<uint8_t>(letters[k]), 0, k + 1 == n ? wider : 0, word_separator,
                        proc);
            } else {
                // Word spacing applies to the one-byte code 32 whatever text it maps to, and never
                // to a longer code that happens to mean a space.
                Put(c, code_length == 1 && pair[0] == 32, wider, word_separator, proc);
            }
        }
        if (glyph)
            UpdateWidthsOfGlyph(source, font, proc);
        else
            UpdateWidths(simple ? source : last, font, 0, proc);
        if (count > 1) {
            shape->saved.char_spacing = tc;
            Spacing(tc, proc);
        }
        i += code_length;
    }
    if (cmapped) CMapUnlockBlock(map);
}

void ShowSingleByte(const uint8_t* bytes, uint32_t length, FontRecord* font,
                    uint16_t* word_separator, uint16_t wider, PdfProc* proc) {
    // Without a map, the codes of a Type 3 font send nothing and leave the pen where it is.
    if (font->font_type == PDF_FONT_TYPE3) return;
    Shape* shape = &proc->doc.f.shape;
    const FontDifferences* map = &proc->res.differences;
    // One differences table is shared by all fonts, so it counts only while the pair of ids it was
    // loaded for matches this font's.
    bool diffs = (font->differences[0] || font->differences[1]) && map->map &&
                 map->loaded[0] == font->differences[0] && map->loaded[1] == font->differences[1];
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        // The differences win over the encoding. c is what the host gets; b stays the key for
        // widths and word spacing.
        uint8_t c = diffs                                ? map->map[b]
                    : font->encoding == PDF_ENC_STANDARD ? TranslateStdToMacEnc(b)
                                                         : b;
        if (c == 0) {
            // Not sent; with glyph geometry a word still ends before its glyph.
            DescribeCharacterW(0, 0, wider, proc);
            continue;
        }
        // The code is not sent, but its glyph still takes up room, so the pen moves by its width.
        if (!IsCharInRange(c, font->charset)) {
            DescribeCharacterW(0, 0, wider, proc);
            shape->work.advance += GetCharacterWidth(b, font, proc) * shape->saved.font_size;
            continue;
        }
        bool mac = map->macroman_used || font->encoding == PDF_ENC_STANDARD ||
                   font->encoding == PDF_ENC_MACROMAN || font->encoding == PDF_ENC_MACEXPERT;
        // In Mac Roman, 222 and 223 are the fi and fl ligatures. They go out as two letters, each
        // with its own width update.
        if (mac && (c == 222 || c == 223)) {
            double tc = shape->saved.char_spacing;
            if (tc != 0) TranslateTc(0, proc);
            DescribeCharacterW('f', 0, 0, proc);
            UpdateWidths(b, font, 1, proc);
            Spacing(tc, proc);
            Put(c == 222 ? 'i' : 'l', 0, wider, word_separator, proc);
            UpdateWidths(b, font, 1, proc);
            // Two width updates stood for one glyph, so one character spacing is taken back.
            shape->work.advance -= tc;
            continue;
        }
        // NarrowSpace has already moved the pen when it returns true.
        if (NarrowSpace(b, font, proc)) continue;
        Put(c, b == 32, wider, word_separator, proc);
        UpdateWidths(b, font, 0, proc);
    }
}

void ShowTwoByte(const uint8_t* bytes, uint32_t length, FontRecord* font, uint16_t* word_separator,
                 uint16_t wider, PdfProc* proc) {
    // Codes are read high byte first, and an odd byte at the end of the string is ignored, as it
    // is for the identity encoding below.
    if (font->charset == PDF_CHARSET_UTF16) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            uint16_t code = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
            if (!IsUnicodeInRange(font->encoding, &code)) continue;
            Put(code, 0, wider, word_separator, proc);
            UpdateWidths(code, font, 0, proc);
        }
        return;
    }
    if (font->encoding == PDF_ENC_IDENTITY) {
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            uint16_t code = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
            Put(code, 0, wider, word_separator, proc);
            UpdateWidths(code, font, 0, proc);
        }
        return;
    }
    uint32_t i = 0;
    while (i < length) {
        uint8_t b1 = bytes[i++];
        uint8_t b2 = 0;
        uint16_t source = 0;
        // IsLeadByte may replace b1 even when it returns 0, for instance by a space. The last byte
        // of a string is not tested, since no second byte can follow it.
        if (i < length && IsLeadByte(font->encoding, &b1)) {
            b2 = bytes[i++];
            // Built from the string's bytes, because b1 and b2 may be converted next while widths
            // go by the original code.
            source = static_cast<uint16_t>((bytes[i - 2] << 8) | b2);
            if (font->encoding == 17)
                Euc2SJis(&b1, &b2);
            else if (font->encoding == 22)
                Jis2SJis(&b1, &b2);
        } else {
            // A single byte moves to the low half of the code: 41 becomes 0041. The width still
            // goes by the byte as it stood in the string.
            source = bytes[i - 1];
            b2 = b1;
            b1 = 0;
        }
        uint16_t code = static_cast<uint16_t>((b1 << 8) | b2);
        // Encoding 22 gets here for bytes outside 33 to 126, which IsLeadByte sets to 0.
        if (code == 0) continue;
        Put(code, 0, wider, word_separator, proc);
        UpdateWidths(source, font, 0, proc);
    }
}

}  // namespace

// Anything but a string gives PDF_ERR_NOT_FOUND; an empty string or one without text is a success
// that sends nothing. word_separator keeps its old value unless a decoder sends something through
// Put.
PdfStatus DescribeTextContent(PDFObj* string, FontRecord* font, uint16_t* word_separator,
                              uint16_t wider_gap, PdfProc* proc) {
    if (string->type != PDF_STRING) return PDF_ERR_NOT_FOUND;
    uint32_t length = PDFObjLength(string);
    if (length == 0) return PDF_OK;
    const auto* bytes = reinterpret_cast<const uint8_t*>(PDFObjText(string));
    if (!bytes) return PDF_OK;
    // A map or code text takes precedence over two_byte, so a two-byte font with ToUnicode never
    // reaches ShowTwoByte.
    if (font->has_tounicode || (font->ext & PDF_FONT_EXT_CODE_TEXT))
        ShowCMapped(bytes, length, font, word_separator, wider_gap, proc);
    else if (!font->two_byte)
        ShowSingleByte(bytes, length, font, word_separator, wider_gap, proc);
    else
        ShowTwoByte(bytes, length, font, word_separator, wider_gap, proc);
    UnlockPDFObj(string);
    return PDF_OK;
}

// Sends one code with whatever must go before it: a word gap, a new position or a spacing report.
// Returns 1 only for code 32. Codes 0, 10 and 13 return before the pending adjustment is used, so
// it stays for the next code sent.
uint16_t DescribeCharacterW(uint16_t code, uint16_t is_space, uint16_t wider_gap, PdfProc* proc) {
    Shape* shape = &proc->doc.f.shape;
    ShapeWorking* work = &shape->work;
    const FontRecord* font = &shape->saved.font;
    // The smallest move that counts as a word gap. A space width of 250 gives 0.1, or 0.075 with
    // wider_gap; a missing or tiny width falls back to 0.1.
    double w = font->space_width * (wider_gap ? 0.3 : 0.4) * 0.001;
    if (w < 0.01) w = 0.1;
    const bool geometry = WordGeometry(proc) && !font->vertical;
    if (code == 0 || code == 13 || code == 10) {
        // Not sent; with glyph geometry a word still ends before its glyph.
        if (geometry) ApplyWordGapFromGeometry(code, shape, proc);
        return 0;
    }

    double a = work->adjustment;
    // Right after a spacing change the new spacing does not yet apply before this character; it is
    // added once the character is out.
    if (!shape->saved.spacing_changed) a += shape->saved.char_spacing;
    if (is_space) {
        work->advance += shape->saved.word_spacing;
        a += shape->saved.word_spacing;
    }
    double s = work->text_scale;
    int16_t n = static_cast<int16_t>(RoundText(a * s));
    // Without geometry the gap is judged from the spacing: with w at 0.1, a move of 0.15 is a gap,
    // while a backward move has to exceed 0.3. Nothing is added when a space came just before.
    if (geometry)
        ApplyWordGapFromGeometry(code, shape, proc);
    else if (work->word_separator == 0 && (a > w || -a > 3 * w))
        HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);

    if (font->vertical) {
        // Each vertical character gets a shape and box of its own. The box is centred across the
        // line and runs one font size down from the pen: with x 1000 and h 240, left is 880 and
        // right 1120.
        EndShape(shape, proc);
        int turned = ShouldRotate(font->charset, code);
        double y = work->line_start[1] + work->advance * s;
        double h = shape->saved.font_size * s;
        double x = work->line_start[0];
        CharBox box{RoundText(x - h * 0.5),
                    RoundText(y),
                    RoundText(x + h * 0.5),
                    RoundText(y + h),
                    0,
                    0,
                    turned ? 900 : 0,
                    0,
                    0,
                    0};
        box.left2 = box.left;
        box.top2 = box.top;
        HostEmitGraphicObject(proc, PDF_OBJ_CHAR_BOX_MARK, 0, nullptr);
        HostEmitGraphicObject(proc, PDF_OBJ_CHAR_BOX, sizeof box, &box);
    } else if (work->adjustment > w || -work->adjustment > w) {
        // A large adjustment starts a new label at the pen instead of being reported as spacing.
        // The position already contains the move, so n is cleared to avoid counting it twice.
        EndShape(shape, proc);
        SetTextAtPoint(work->line_start[0] + work->advance * s, work->line_start[1], shape, proc);
        BeginLabel(shape, proc);
        work->label_char_count = 0;
        n = 0;
        TranslateTc(0, proc);
    }
    bool reported = false;
    if (n != 0) {
        TranslateTc(n, proc);
        reported = true;
    }
    // An accent may be held back here. EmitTextChar reads last_char as the character before this
    // one, so the two fields below may be shifted only after the call.
    EmitTextChar(code, shape, proc);
    work->line.previous_char = work->line.last_char;
    work->line.last_char = code;
    uint16_t result = code == 32 ? 1 : 0;
    if (font->vertical) {
        HostEmitGraphicObject(proc, PDF_OBJ_CHAR_BOX_MARK, 0, nullptr);
        BeginLabel(shape, proc);
    }
    if (shape->saved.spacing_changed) {
        shape->saved.spacing_changed = 0;
        // The spacing left out above now follows the character, so its gap test comes after it,
        // measured per unit of font size.
        a += shape->saved.char_spacing;
        if (!geometry && work->word_separator == 0 && shape->saved.font_size != 0) {
            double r = a / shape->saved.font_size;
            if (r > w || -r > 3 * w) HostEmitSpecialChar(proc, SO_CHAR_WORD_GAP);
        }
    }
    // The value reported before the character included its adjustment; the plain character spacing
    // has to apply again from here.
    if (reported) TranslateTc(static_cast<int16_t>(RoundText(shape->saved.char_spacing * s)), proc);
    work->adjustment = 0;
    return result;
}

// Returns 1 when the byte starts a two-byte code. On 0 the byte stands alone and may have been
// replaced: by 0 in encoding 22, by a space in the listed ones. Unlisted encodings leave it
// unchanged.
int IsLeadByte(uint32_t encoding, uint8_t* byte) {
    uint8_t b = *byte;
    auto space = [&]() {
        *byte = 32;
        return 0;
    };
    if (encoding == 22) {
        if (b >= 33 && b <= 126) return 1;
        *byte = 0;
        return 0;
    }
    bool listed = (encoding >= 8 && encoding <= 21) || (encoding >= 24 && encoding <= 27);
    if (!listed) return 0;
    if (b < 32) return space();
    switch (encoding) {
        case 8:
            // Bytes 160 to 223 lie between the two lead ranges and stay single characters.
            if ((b >= 129 && b <= 159) || (b >= 224 && b <= 252)) return 1;
            return 0;
        case 9:
        case 10:
        case 11:
        case 12:
        case 18:
            if ((b >= 129 && b <= 159) || (b >= 224 && b <= 252)) return 1;
            if (b >= 253) return space();
            return 0;
        case 13:
        case 21:
            if (b >= 161 && b <= 252) return 1;
            if (b >= 129 && b <= 160) return space();
            return 0;
        case 14:
            return b >= 161 && b <= 252 ? 1 : 0;
        case 15:
        case 16:
        case 19:
        case 24:
            if (b >= 161 && b <= 254) return 1;
            if ((b >= 129 && b <= 160) || b == 255) return space();
            return 0;
        case 17:
            if (b == 142 || (b >= 161 && b <= 254)) return 1;
            // Catches 129 to 141, 143 to 160 and 255; 128 passes as a single byte.
            if (b >= 129) return space();
            return 0;
        case 20:
        case 25:
        case 26:
            if (b >= 129 && b <= 254) return 1;
            if (b == 255) return space();
            return 0;
        case 27:
            if (b >= 161 && b <= 253) return 1;
            if (b >= 133 && b <= 160) return space();
            return 0;
        default:
            return 0;
    }
}

// Accepts encodings 28 to 32 only. Control codes and surrogate halves are refused and set to 0.
int IsUnicodeInRange(uint32_t encoding, uint16_t* code) {
    if (encoding < 28 || encoding > 32) return 0;
    if (*code < 0x20 || (*code >= 0xD800 && *code <= 0xDFFF)) {
        *code = 0;
        return 0;
    }
    return 1;
}

int IsCharInRange(uint16_t code, uint32_t charset) {
    return charset == PDF_CHARSET_STANDARD && code < 32 ? 0 : 1;
}

// Packs two JIS rows into one Shift-JIS lead byte. Example: 24 22 is an even row, so it gives 18 +
// 112 = 82 hex and 34 + 126 = A0 hex.
void Jis2SJis(uint8_t* first, uint8_t* second) {
    unsigned j1 = *first, j2 = *second;
    // The larger base skips the single-byte range A0 to DF: row byte 94 gives 159, and 95 gives
    // 224.
    unsigned s1 = ((j1 + 1) >> 1) + (j1 < 95 ? 112 : 176);
    // Odd rows take the lower half of the second byte; the extra 1 from 96 on steps over 127.
    unsigned s2 = j2 + ((j1 & 1) ? (j2 < 96 ? 31 : 32) : 126);
    *first = static_cast<uint8_t>(s1);
    *second = static_cast<uint8_t>(s2);
}

void Euc2SJis(uint8_t* first, uint8_t* second) {
    *first = static_cast<uint8_t>(*first - 128);
    *second = static_cast<uint8_t>(*second - 128);
    // With the high bits gone the pair is plain JIS: A4 A2 becomes 24 22.
    Jis2SJis(first, second);
}

// Decides whether a character of vertical text gets the turned angle in its box. Character sets
// not listed here never turn.
int ShouldRotate(uint32_t charset, uint16_t code) {
    switch (charset) {
        case PDF_CHARSET_SHIFT_JIS:
        case 0x800B0100u:
        case 0x0F0C0000u:
        case 0x0F0D0000u:
            return FindRotate(PdfFontInit.rotate, PDF_ROTATE_SLOTS, code);
        case PDF_CHARSET_JAPAN1_V:
            return code >= 7887 && code < 7918;
        default:
            return 0;
    }
}

// Binary search, so the table must be in ascending order. An empty table answers 1 for any code.
int FindRotate(const uint16_t* table, int32_t count, uint16_t code) {
    if (count <= 0) return 1;
    // Both bounds start outside the table. Entries up to lo are below the code and those from hi
    // on are above it, so mid is always a valid index.
    int32_t lo = -1, hi = count;
    while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        int16_t d = static_cast<int16_t>(table[mid] - code);
        if (d < 0)
            lo = mid;
        else if (d == 0)
            return 1;
        else
            hi = mid;
    }
    return 0;
}
