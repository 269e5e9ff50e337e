// The font-program service: the glyph of each one-byte code of an embedded
// font program, read with FreeType; a Type 1 program FreeType cannot read
// still gives the Encoding array of its clear part.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_IDS_H

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/common/libkord_ut.h"

namespace {

// FreeType's memory for one program: no more than this, whatever the bytes.
constexpr size_t kMemoryLimit = 64u << 20;
// Characters walked in a Unicode subtable (a (3,10) one may map them all).
constexpr uint32_t kMaxUnicodeChars = 0x110000;
// Bytes of a Type 1 clear part scanned for its Encoding.
constexpr uint32_t kMaxClearPart = 1u << 20;

// ---- Bounded memory -------------------------------------------------------

struct Budget {
    FT_MemoryRec_ memory;
    size_t used;
};

// Each block starts with its size, so that frees can be counted.
constexpr size_t kHeader = 16;

Budget* BudgetOf(FT_Memory memory) {
    return static_cast<Budget*>(memory->user);
}

void* Alloc(FT_Memory memory, long size) {
    Budget* budget = BudgetOf(memory);
    if (size <= 0) return nullptr;
    size_t n = static_cast<size_t>(size);
    if (n > kMemoryLimit - budget->used) return nullptr;
    auto* block = static_cast<unsigned char*>(malloc(n + kHeader));
    if (!block) return nullptr;
    memcpy(block, &n, sizeof n);
    budget->used += n;
    return block + kHeader;
}

void Free(FT_Memory memory, void* p) {
    if (!p) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    size_t n = 0;
    memcpy(&n, block, sizeof n);
    BudgetOf(memory)->used -= n;
    free(block);
}

void* Realloc(FT_Memory memory, long, long size, void* p) {
    if (!p) return Alloc(memory, size);
    if (size <= 0) {
        Free(memory, p);
        return nullptr;
    }
    Budget* budget = BudgetOf(memory);
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    size_t old = 0, n = static_cast<size_t>(size);
    memcpy(&old, block, sizeof old);
    if (n > old && n - old > kMemoryLimit - budget->used) return nullptr;
    auto* grown = static_cast<unsigned char*>(realloc(block, n + kHeader));
    if (!grown) return nullptr;
    memcpy(grown, &n, sizeof n);
    budget->used = budget->used - old + n;
    return grown + kHeader;
}

// ---- Results ----------------------------------------------------------------

// A glyph name as a PostScript name can stand: printable, no delimiters.
bool UsableName(const char* name, size_t length) {
    if (length == 0 || length > UT_FONT_NAME_MAX) return false;
    if (length == 7 && memcmp(name, ".notdef", 7) == 0) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= 0x20 || c >= 0x7F || strchr("()<>[]{}/%", c)) return false;
    }
    return true;
}

class Results {
  public:
    explicit Results(UTFontCodes* codes) : codes_(codes) {}

    void Name(unsigned code, const char* name, size_t length) {
        if (code > 255 || codes_->name[code] || !UsableName(name, length)) return;
        if (used_ + length + 1 > sizeof codes_->names) return;
        memcpy(codes_->names + used_, name, length);
        codes_->names[used_ + length] = 0;
        codes_->name[code] = static_cast<uint16_t>(used_ + 1);
        used_ += static_cast<uint32_t>(length + 1);
    }

    void Unicode(unsigned code, FT_ULong value) {
        // Private-use values (symbol fonts map their codes to U+F0xx) and
        // surrogates say nothing about the text.
        bool text = value >= 0x20 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) &&
                    !(value >= 0xE000 && value <= 0xF8FF);
        if (code <= 255 && text && !codes_->unicode[code])
            codes_->unicode[code] = static_cast<uint32_t>(value);
    }

  private:
    UTFontCodes* codes_;
    uint32_t used_ = 0;
};

void GlyphName(FT_Face face, unsigned code, FT_UInt glyph, Results* out) {
    if (glyph == 0 || !FT_HAS_GLYPH_NAMES(face)) return;
    char buffer[UT_FONT_NAME_MAX + 2] = {};
    if (FT_Get_Glyph_Name(face, glyph, buffer, sizeof buffer) != 0) return;
    out->Name(code, buffer, strnlen(buffer, sizeof buffer));
}

// ---- Type 1 and CFF: the built-in encoding ---------------------------------

void CodesFromEncoding(FT_Face face, Results* out) {
    FT_CharMap encoding = nullptr;
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == TT_PLATFORM_ADOBE) encoding = face->charmaps[i];
    if (!encoding || FT_Set_Charmap(face, encoding) != 0) return;
    for (unsigned c = 0; c < 256; ++c) GlyphName(face, c, FT_Get_Char_Index(face, c), out);
}

// ---- TrueType and OpenType: the cmap subtables ------------------------------

FT_CharMap FindCharmap(FT_Face face, FT_UShort platform, FT_UShort encoding) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == platform &&
            face->charmaps[i]->encoding_id == encoding)
            return face->charmaps[i];
    return nullptr;
}

void CodesFromCmaps(FT_Face face, Results* out) {
    FT_CharMap symbol = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS);
    FT_CharMap mac = FindCharmap(face, TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN);
    FT_CharMap unicode = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_UCS_4);
    if (!unicode) unicode = FindCharmap(face, TT_PLATFORM_MICROSOFT, TT_MS_ID_UNICODE_CS);

    FT_UInt glyphs[256] = {};
    if (symbol && FT_Set_Charmap(face, symbol) == 0) {
        // Symbol subtables put the codes at 0xF000 (some at 0xF100 or 0xF200,
        // some at the codes themselves).
        static constexpr FT_ULong kOffsets[] = {0xF000, 0, 0xF100, 0xF200};
        for (unsigned c = 0; c < 256; ++c)
            for (FT_ULong offset : kOffsets)
                if (!glyphs[c]) glyphs[c] = FT_Get_Char_Index(face, offset + c);
    }
    if (mac && FT_Set_Charmap(face, mac) == 0)
        for (unsigned c = 0; c < 256; ++c)
            if (!glyphs[c]) glyphs[c] = FT_Get_Char_Index(face, c);
    for (unsigned c = 0; c < 256; ++c) GlyphName(face, c, glyphs[c], out);

    if (!unicode || FT_Set_Charmap(face, unicode) != 0) return;
    std::vector<std::pair<FT_UInt, unsigned>> by_glyph;
    for (unsigned c = 0; c < 256; ++c)
        if (glyphs[c]) by_glyph.emplace_back(glyphs[c], c);
    if (by_glyph.empty()) return;
    std::sort(by_glyph.begin(), by_glyph.end());
    FT_UInt glyph = 0;
    FT_ULong ch = FT_Get_First_Char(face, &glyph);
    // Characters come in ascending order: the lowest one of a glyph wins.
    for (uint32_t n = 0; glyph != 0 && n < kMaxUnicodeChars; ++n) {
        auto it = std::lower_bound(by_glyph.begin(), by_glyph.end(), std::make_pair(glyph, 0u));
        for (; it != by_glyph.end() && it->first == glyph; ++it) out->Unicode(it->second, ch);
        ch = FT_Get_Next_Char(face, ch, &glyph);
    }
}

// 0 when FreeType could read the program.
int32_t ReadWithFreeType(const unsigned char* data, uint32_t length, Results* out) {
    Budget budget{};
    budget.memory.user = &budget;
    budget.memory.alloc = Alloc;
    budget.memory.free = Free;
    budget.memory.realloc = Realloc;
    FT_Library library = nullptr;
    if (FT_New_Library(&budget.memory, &library) != 0) return 1;
    FT_Add_Default_Modules(library);
    FT_Face face = nullptr;
    int32_t status = 1;
    if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(length), 0, &face) == 0) {
        if (FT_IS_SFNT(face))
            CodesFromCmaps(face, out);
        else
            CodesFromEncoding(face, out);
        FT_Done_Face(face);
        status = 0;
    }
    FT_Done_Library(library);
    return status;
}

// ---- Type 1 clear part ------------------------------------------------------

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

bool IsDelimiter(unsigned char c) {
    return IsSpace(c) || strchr("()<>[]{}/%", c) != nullptr;
}

// Tokens of PostScript text: names with their slash, numbers and keywords;
// comments are skipped, a delimiter other than "/" is a token of its own.
class Tokens {
  public:
    Tokens(const unsigned char* data, uint32_t length) : p_(data), end_(data + length) {}

    bool Next(const unsigned char** token, size_t* length) {
        for (;;) {
            while (p_ < end_ && IsSpace(*p_)) ++p_;
            if (p_ < end_ && *p_ == '%') {
                while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
                continue;
            }
            break;
        }
        if (p_ >= end_) return false;
        const unsigned char* start = p_;
        if (*p_ == '/') ++p_;
        if (p_ == start + 1 || !IsDelimiter(*p_))
            while (p_ < end_ && !IsDelimiter(*p_)) ++p_;
        if (p_ == start) ++p_;
        *token = start;
        *length = static_cast<size_t>(p_ - start);
        return true;
    }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
};

bool Is(const unsigned char* token, size_t length, const char* word) {
    return length == strlen(word) && memcmp(token, word, length) == 0;
}

bool CodeOf(const unsigned char* token, size_t length, unsigned* code) {
    if (length == 0 || length > 3) return false;
    unsigned value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(token[i] - '0');
    }
    *code = value;
    return value < 256;
}

// The "dup code /name put" entries of an Encoding array in the clear part;
// 0 when one was found.
int32_t ScanType1Encoding(const unsigned char* data, uint32_t length, Results* out) {
    if (length < 2 || data[0] != '%' || data[1] != '!') return 1;
    uint32_t clear = std::min(length, kMaxClearPart);
    static constexpr char kEexec[] = "eexec";
    const unsigned char* eexec =
        std::search(data, data + clear, kEexec, kEexec + sizeof kEexec - 1);
    Tokens tokens(data, static_cast<uint32_t>(eexec - data));
    const unsigned char* t = nullptr;
    size_t n = 0;
    bool found = false;
    while (tokens.Next(&t, &n))
        if (Is(t, n, "/Encoding")) {
            found = true;
            break;
        }
    if (!found) return 1;
    // Up to the array's end ("def"): the last four tokens make an entry.
    const unsigned char* last[3] = {};
    size_t last_n[3] = {};
    bool array = false;
    while (tokens.Next(&t, &n) && !Is(t, n, "def")) {
        unsigned code = 0;
        if (Is(t, n, "put") && Is(last[0], last_n[0], "dup") && CodeOf(last[1], last_n[1], &code) &&
            last_n[2] > 1 && last[2][0] == '/') {
            out->Name(code, reinterpret_cast<const char*>(last[2]) + 1, last_n[2] - 1);
            array = true;
        }
        last[0] = last[1];
        last[1] = last[2];
        last[2] = t;
        last_n[0] = last_n[1];
        last_n[1] = last_n[2];
        last_n[2] = n;
    }
    return array ? 0 : 1;
}

}  // namespace

extern "C" int32_t UTFontProgramCodes(const void* data, uint32_t length, UTFontCodes* codes) {
    if (!codes) return 1;
    memset(codes, 0, sizeof *codes);
    if (!data || length == 0 || length > UT_FONT_PROGRAM_MAX) return 1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    Results out(codes);
    if (ReadWithFreeType(bytes, length, &out) == 0) return 0;
    memset(codes, 0, sizeof *codes);
    Results scan(codes);
    return ScanType1Encoding(bytes, length, &scan);
}
