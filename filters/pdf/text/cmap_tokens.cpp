// Reading a ToUnicode CMap as a stream of tokens (extension
// VW_OPEN_EXT_CMAP_TOKENS): white space anywhere between tokens and inside
// hex strings, any number of entries on a line and tokens split over lines,
// source codes of 1 to 4 bytes per the code-space ranges, bfrange ranges of
// any size kept as one entry whose codes are mapped arithmetically at lookup,
// and the array form of bfrange. An entry that does not read is skipped and
// the rest of the map kept; counts before blocks are not trusted, the end
// keywords close them. Once read, the mappings are made disjoint, a later
// definition winning where two cover the same codes, so that a lookup is a
// single halving search.
#include <string.h>

#include <algorithm>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Destination bytes kept of one hex string (the units beyond are dropped),
// code-space ranges and mappings kept of one map.
constexpr uint32_t kMaxHexBytes = 512;
constexpr uint32_t kMaxUnits = 255;
constexpr uint32_t kMaxRanges = 1024;
constexpr uint32_t kMaxMappings = 1u << 18;
constexpr uint32_t kMaxOutputUnits = 1u << 21;
constexpr uint32_t kWordSize = 64;
constexpr uint16_t kThaiFirst = 0xF700, kThaiLast = 0xF71A;

// ---- Bytes ----------------------------------------------------------------

struct Reader {
    explicit Reader(VwIo* f) : file(f) {}
    VwIo* file;
    uint8_t block[PDF_CMAP_READ_AHEAD];
    uint32_t used = 0, count = 0;
    bool end = false;

    int Peek() {
        if (used == count) {
            if (end) return -1;
            uint32_t got = 0;
            int32_t status = file->read(file, block, sizeof block, &got);
            if (got > sizeof block) got = 0;
            if (status != 0 || got < sizeof block) end = true;
            used = 0;
            count = got;
            if (got == 0) return -1;
        }
        return block[used];
    }
    int Next() {
        int c = Peek();
        if (c >= 0) ++used;
        return c;
    }
};

bool IsWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0;
}

bool IsDelimiter(int c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// ---- Tokens ---------------------------------------------------------------

enum class Kind { End, Hex, Bad, Name, Word, ArrayOpen, ArrayClose };

struct Token {
    Kind kind = Kind::End;
    bool cut = false;  // a bad string that ran to its line's end
    uint8_t bytes[kMaxHexBytes];
    uint32_t length = 0;  // bytes the hex string holds, kept or not
    char word[kWordSize];
};

void SkipLiteralString(Reader* in) {
    uint32_t depth = 1;
    for (int c = in->Next(); c >= 0; c = in->Next()) {
        if (c == '\\')
            in->Next();
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return;
    }
}

// A hex string after its "<". One that holds anything but hex digits and
// white space is bad, and ends at its ">", before a "<" or at the end of
// its line, whichever comes first, so that a damaged entry takes no other
// entry with it.
void ReadHex(Reader* in, Token* t) {
    t->kind = Kind::Hex;
    t->cut = false;
    t->length = 0;
    int high = -1;
    for (;;) {
        int c = in->Peek();
        // A "<" inside is the next string's: this one lost its ">".
        if (c < 0 || c == '<') {
            t->kind = Kind::Bad;
            return;
        }
        in->Next();
        if (c == '>') break;
        if (t->kind == Kind::Bad) {
            if (c == '\n' || c == '\r') {
                t->cut = true;
                return;
            }
            continue;
        }
        if (IsWhite(c)) continue;
        int v = HexValue(c);
        if (v < 0) {
            t->kind = Kind::Bad;
            continue;
        }
        if (high < 0) {
            high = v;
            continue;
        }
        if (t->length < kMaxHexBytes) t->bytes[t->length] = static_cast<uint8_t>(high * 16 + v);
        if (t->length < UINT32_MAX) ++t->length;
        high = -1;
    }
    // An odd last digit stands for its high nibble.
    if (high >= 0) {
        if (t->length < kMaxHexBytes) t->bytes[t->length] = static_cast<uint8_t>(high * 16);
        if (t->length < UINT32_MAX) ++t->length;
    }
}

// A name or a word: its first kWordSize - 1 characters.
void ReadWord(Reader* in, Token* t, int first) {
    uint32_t n = 0;
    if (first >= 0) t->word[n++] = static_cast<char>(first);
    for (int c = in->Peek(); c >= 0 && !IsWhite(c) && !IsDelimiter(c); c = in->Peek()) {
        in->Next();
        if (n + 1 < kWordSize) t->word[n++] = static_cast<char>(c);
    }
    t->word[n] = 0;
}

void NextToken(Reader* in, Token* t) {
    for (;;) {
        int c = in->Next();
        if (c < 0) {
            t->kind = Kind::End;
            return;
        }
        if (IsWhite(c)) continue;
        switch (c) {
            case '%':
                while ((c = in->Next()) >= 0 && c != '\n' && c != '\r') {
                }
                continue;
            case '(':
                SkipLiteralString(in);
                continue;
            case '<':
                if (in->Peek() == '<') {
                    in->Next();
                    continue;
                }
                ReadHex(in, t);
                return;
            case '[':
                t->kind = Kind::ArrayOpen;
                return;
            case ']':
                t->kind = Kind::ArrayClose;
                return;
            case '/':
                t->kind = Kind::Name;
                ReadWord(in, t, -1);
                return;
            case '>':
            case ')':
            case '{':
            case '}':
                continue;
            default:
                t->kind = Kind::Word;
                ReadWord(in, t, c);
                return;
        }
    }
}

// ---- The map being read ---------------------------------------------------

struct Source {
    bool valid;
    uint8_t bytes;
    uint32_t code;
};

Source SourceOf(const Token& t) {
    Source s{false, 0, 0};
    if (t.kind != Kind::Hex || t.length < 1 || t.length > 4) return s;
    s.valid = true;
    s.bytes = static_cast<uint8_t>(t.length);
    for (uint32_t i = 0; i < t.length; ++i) s.code = s.code << 8 | t.bytes[i];
    return s;
}

struct Builder {
    PdfProc* proc;
    CMapTokenRange* ranges = nullptr;
    uint32_t range_count = 0, range_capacity = 0;
    CMapTokenMapping* mappings = nullptr;
    uint32_t mapping_count = 0, mapping_capacity = 0;
    CMapOutputWork work{};
    uint8_t source_lengths = 0;  // bit n - 1: a source code of n bytes was met
    PdfStatus status = PDF_OK;

    // Room for one more element in a block growing by doubling.
    template <typename T>
    bool Room(T** block, uint32_t* capacity, uint32_t count) {
        if (count < *capacity) return true;
        uint32_t grown = *capacity ? *capacity * 2 : 64;
        auto* bigger = static_cast<T*>(PdfRealloc(proc, *block, size_t{grown} * sizeof(T)));
        if (!bigger) {
            status = PDF_ERR_MEMORY;
            return false;
        }
        *block = bigger;
        *capacity = grown;
        return true;
    }

    void AddRange(const Source& low, const Source& high) {
        if (!low.valid || !high.valid || low.bytes != high.bytes || range_count >= kMaxRanges ||
            !Room(&ranges, &range_capacity, range_count))
            return;
        CMapTokenRange& r = ranges[range_count++];
        memset(&r, 0, sizeof r);
        r.byte_count = low.bytes;
        for (uint8_t i = 0; i < low.bytes; ++i) {
            r.low[i] = static_cast<uint8_t>(low.code >> (8 * (low.bytes - 1 - i)));
            r.high[i] = static_cast<uint8_t>(high.code >> (8 * (high.bytes - 1 - i)));
        }
    }

    // Codes low to high taking `count` units at `index`, the last one plus
    // the code's distance from origin.
    void AddMapping(uint32_t low, uint32_t high, uint32_t origin, uint32_t index, uint32_t count) {
        if (mapping_count >= kMaxMappings || !Room(&mappings, &mapping_capacity, mapping_count))
            return;
        mappings[mapping_count++] =
            CMapTokenMapping{low, high, origin, index, static_cast<uint16_t>(count)};
    }

    bool StoreUnits(const uint16_t* units, uint32_t count, uint32_t* index) {
        if (status != PDF_OK || work.used + count > kMaxOutputUnits) return false;
        status = CMapReserveUnits(&work, count, proc);
        if (status != PDF_OK) return false;
        *index = work.used;
        memcpy(work.data + work.used, units, count * sizeof(uint16_t));
        work.used += count;
        return true;
    }

    // One unit u for codes low to high, arithmetically; the codes whose
    // value falls on the Thai presentation forms get entries of their own
    // with the Thai letters they stand for.
    void AddSingleUnit(uint32_t low, uint32_t high, uint32_t u) {
        uint32_t index = 0;
        const uint64_t last = uint64_t{u} + (high - low);
        if (last < kThaiFirst || u > kThaiLast) {
            const uint16_t unit = static_cast<uint16_t>(u);
            if (StoreUnits(&unit, 1, &index)) AddMapping(low, high, low, index, 1);
            return;
        }
        uint64_t code = low;
        if (u < kThaiFirst) {
            const uint16_t unit = static_cast<uint16_t>(u);
            code = low + (kThaiFirst - u);
            if (StoreUnits(&unit, 1, &index))
                AddMapping(low, static_cast<uint32_t>(code - 1), low, index, 1);
        }
        for (; code <= high && code - low + u <= kThaiLast; ++code) {
            const uint16_t unit = MapPrivateThaiToUnicode(static_cast<uint16_t>(code - low + u));
            if (StoreUnits(&unit, 1, &index))
                AddMapping(static_cast<uint32_t>(code), static_cast<uint32_t>(code),
                           static_cast<uint32_t>(code), index, 1);
        }
        if (code <= high) {
            const uint16_t unit = static_cast<uint16_t>(code - low + u);
            if (StoreUnits(&unit, 1, &index))
                AddMapping(static_cast<uint32_t>(code), high, static_cast<uint32_t>(code), index,
                           1);
        }
    }

    // Codes low to high mapped to a destination: a hex string of UTF-16
    // units (one byte is one unit), or, for bfchar, a glyph name.
    void AddDestination(const Source& low, const Source& high, const Token& dst) {
        if (!low.valid || !high.valid || low.bytes != high.bytes || low.code > high.code) return;
        source_lengths = static_cast<uint8_t>(source_lengths | 1u << (low.bytes - 1));
        if (dst.kind == Kind::Name) {
            const PdfGlyphName* glyph = FindGlyphName(dst.word);
            const uint16_t unit = glyph ? GlyphUnicode(glyph) : 0;
            if (unit) AddSingleUnit(low.code, high.code, unit);
            return;
        }
        if (dst.kind != Kind::Hex || dst.length == 0) return;
        const uint32_t kept = std::min(dst.length, kMaxHexBytes);
        if (kept == 1) {
            AddSingleUnit(low.code, high.code, dst.bytes[0]);
            return;
        }
        const uint32_t count = std::min(kept / 2, kMaxUnits);
        if (count == 1) {
            AddSingleUnit(low.code, high.code, MakeUnicodeWord(dst.bytes[0], dst.bytes[1]));
            return;
        }
        uint16_t units[kMaxUnits];
        for (uint32_t i = 0; i < count; ++i)
            units[i] = MakeUnicodeWord(dst.bytes[2 * i], dst.bytes[2 * i + 1]);
        uint32_t index = 0;
        if (StoreUnits(units, count, &index))
            AddMapping(low.code, high.code, low.code, index, count);
    }
};

// ---- Reading the blocks ---------------------------------------------------

enum class Block { None, CodeSpace, Char, Range };

// The block a begin or end keyword opens; other blocks (CID ranges, the
// CMap itself) hold nothing for the map.
Block BlockOf(const char* word) {
    if (strcmp(word, "begincodespacerange") == 0) return Block::CodeSpace;
    if (strcmp(word, "beginbfchar") == 0) return Block::Char;
    if (strcmp(word, "beginbfrange") == 0) return Block::Range;
    return Block::None;
}

// Reads every token of the stream. Operands are taken in order: two per
// code-space range and bfchar entry, three per bfrange entry; any token in
// an operand's place that is not one (a damaged string, a number, an
// unknown word) still fills the place, and the entry it belongs to is
// skipped. A damaged string that ran to the end of its line took the rest
// of its entry with it: the next token starts a new entry.
void ReadTokens(Reader* in, Builder* b) {
    Token t;
    Block block = Block::None;
    Source operands[2];
    uint32_t taken = 0;
    bool in_array = false;
    uint64_t array_code = 0;
    Source array_high{};
    while (b->status == PDF_OK) {
        NextToken(in, &t);
        if (t.kind == Kind::End) return;
        if (t.kind == Kind::Word &&
            (strncmp(t.word, "begin", 5) == 0 || strncmp(t.word, "end", 3) == 0)) {
            block = BlockOf(t.word);
            taken = 0;
            in_array = false;
            continue;
        }
        if (block == Block::None) continue;
        if (t.kind == Kind::Bad && t.cut && !in_array) {
            taken = 0;
            continue;
        }
        if (in_array) {
            if (t.kind == Kind::ArrayClose) {
                in_array = false;
                taken = 0;
            } else if (array_code <= array_high.code) {
                if (operands[0].valid && array_high.valid && t.kind == Kind::Hex) {
                    Source code{true, operands[0].bytes, static_cast<uint32_t>(array_code)};
                    b->AddDestination(code, code, t);
                }
                ++array_code;
            }
            continue;
        }
        if (taken < 2 && (block != Block::Char || taken == 0)) {
            operands[taken++] = SourceOf(t);
            if (block == Block::CodeSpace && taken == 2) {
                b->AddRange(operands[0], operands[1]);
                taken = 0;
            }
            continue;
        }
        if (block == Block::Char) {
            b->AddDestination(operands[0], operands[0], t);
        } else if (t.kind == Kind::ArrayOpen) {
            in_array = true;
            array_code = operands[0].code;
            array_high = operands[1];
            if (array_high.bytes != operands[0].bytes) array_high.valid = false;
            continue;
        } else {
            b->AddDestination(operands[0], operands[1], t);
        }
        taken = 0;
    }
}

// ---- Disjoint mappings ----------------------------------------------------

// Sorts the mappings by low code; where they overlap, each code keeps the
// mapping defined last. The result replaces b->mappings.
void MakeDisjoint(Builder* b) {
    const uint32_t n = b->mapping_count;
    if (n == 0) return;
    PdfProc* proc = b->proc;
    CMapTokenMapping* m = b->mappings;
    auto* order = static_cast<uint32_t*>(PdfAlloc(proc, size_t{n} * sizeof(uint32_t)));
    if (!order) {
        b->status = PDF_ERR_MEMORY;
        return;
    }
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order, order + n, [m](uint32_t x, uint32_t y) {
        return m[x].low != m[y].low ? m[x].low < m[y].low : x < y;
    });
    bool overlap = false;
    for (uint32_t i = 1; i < n && !overlap; ++i) overlap = m[order[i]].low <= m[order[i - 1]].high;
    auto* out = static_cast<CMapTokenMapping*>(
        PdfAlloc(proc, size_t{overlap ? 2 * n + 1 : n} * sizeof(CMapTokenMapping)));
    auto* heap =
        overlap ? static_cast<uint32_t*>(PdfAlloc(proc, size_t{n} * sizeof(uint32_t))) : nullptr;
    if (!out || (overlap && !heap)) {
        b->status = PDF_ERR_MEMORY;
        PdfFree(proc, order);
        if (out) PdfFree(proc, out);
        return;
    }
    uint32_t count = 0;
    if (!overlap) {
        for (uint32_t i = 0; i < n; ++i) out[count++] = m[order[i]];
    } else {
        // A sweep over the codes with the mappings that cover them in a
        // heap by definition order: the latest is the one that holds.
        uint32_t size = 0, next = 0;
        uint64_t pos = 0;
        for (;;) {
            if (size == 0) {
                if (next == n) break;
                pos = m[order[next]].low;
            }
            while (next < n && m[order[next]].low <= pos) {
                heap[size++] = order[next++];
                std::push_heap(heap, heap + size);
            }
            while (size > 0 && m[heap[0]].high < pos) std::pop_heap(heap, heap + size--);
            if (size == 0) continue;
            const CMapTokenMapping& top = m[heap[0]];
            uint64_t end = top.high;
            if (next < n && m[order[next]].low - uint64_t{1} < end) end = m[order[next]].low - 1;
            CMapTokenMapping* last = count ? &out[count - 1] : nullptr;
            if (last && last->output_index == top.output_index && last->origin == top.origin &&
                last->output_count == top.output_count && uint64_t{last->high} + 1 == pos) {
                last->high = static_cast<uint32_t>(end);
            } else {
                out[count++] =
                    CMapTokenMapping{static_cast<uint32_t>(pos), static_cast<uint32_t>(end),
                                     top.origin, top.output_index, top.output_count};
            }
            pos = end + 1;
            if (pos > UINT32_MAX) break;
        }
        PdfFree(proc, heap);
    }
    PdfFree(proc, order);
    PdfFree(proc, b->mappings);
    b->mappings = out;
    b->mapping_count = count;
    b->mapping_capacity = overlap ? 2 * n + 1 : n;
}

// A map without code-space ranges reads its codes by the lengths of its
// source codes: every code of such a length is inside.
void InferCodeSpace(Builder* b) {
    if (b->range_count > 0) return;
    for (uint8_t bytes = 1; bytes <= 4; ++bytes) {
        if (!(b->source_lengths & 1u << (bytes - 1))) continue;
        Source low{true, bytes, 0};
        Source high{true, bytes, bytes == 4 ? UINT32_MAX : (1u << (8 * bytes)) - 1};
        b->AddRange(low, high);
    }
}

void Store(List* list, void* block, uint32_t count, uint32_t capacity, uint16_t size) {
    list->block = block;
    list->data = nullptr;
    list->count = count;
    list->capacity = block ? capacity : 0;
    list->element_size = size;
    list->lock = 0;
}

}  // namespace

PdfStatus CMapParseTokens(VwIo* file, CMap* map, PdfProc* proc) {
    Builder b{proc};
    b.work.block = static_cast<uint16_t*>(PdfAlloc(proc, sizeof(uint16_t)));
    if (!b.work.block) return PDF_ERR_MEMORY;
    b.work.data = b.work.block;
    b.work.capacity = 1;
    Reader in(file);
    ReadTokens(&in, &b);
    if (b.status == PDF_OK) MakeDisjoint(&b);
    if (b.status == PDF_OK) InferCodeSpace(&b);
    if (b.status != PDF_OK) {
        if (b.ranges) PdfFree(proc, b.ranges);
        if (b.mappings) PdfFree(proc, b.mappings);
        if (b.work.block) PdfFree(proc, b.work.block);
        return b.status;
    }
    map->tokens = 1;
    Store(&map->token_space, b.ranges, b.range_count, b.range_capacity, sizeof(CMapTokenRange));
    Store(&map->token_mappings, b.mappings, b.mapping_count, b.mapping_capacity,
          sizeof(CMapTokenMapping));
    map->output_block = b.work.block;
    map->output_capacity = b.work.capacity;
    map->output_data = nullptr;
    map->lock = 0;
    return PDF_OK;
}

int CMapTokenCodeSpace(const CMap* map, const uint8_t bytes[4], uint8_t* code_length,
                       uint32_t* code) {
    const auto* ranges = static_cast<const CMapTokenRange*>(map->token_space.block);
    const uint32_t count = ranges ? map->token_space.count : 0;
    for (uint8_t n = 1; n <= 4; ++n) {
        for (uint32_t r = 0; r < count; ++r) {
            if (ranges[r].byte_count != n) continue;
            bool inside = true;
            for (uint8_t i = 0; i < n && inside; ++i)
                inside = ranges[r].low[i] <= bytes[i] && bytes[i] <= ranges[r].high[i];
            if (!inside) continue;
            *code_length = n;
            *code = 0;
            for (uint8_t i = 0; i < n; ++i) *code = *code << 8 | bytes[i];
            return 1;
        }
    }
    // Outside: the code takes the length of the first range its first byte
    // fits, else of the shortest range.
    uint8_t length = 0, shortest = 0;
    for (uint32_t r = 0; r < count; ++r) {
        if (!length && ranges[r].low[0] <= bytes[0] && bytes[0] <= ranges[r].high[0])
            length = ranges[r].byte_count;
        if (!shortest || ranges[r].byte_count < shortest) shortest = ranges[r].byte_count;
    }
    *code_length = length ? length : shortest ? shortest : 1;
    *code = bytes[0];
    return 0;
}

PdfStatus CMapTokenSearch(const CMap* map, uint32_t code, const uint16_t** output, uint16_t* count,
                          uint16_t* offset) {
    const auto* m = static_cast<const CMapTokenMapping*>(map->token_mappings.block);
    const uint32_t n = m ? map->token_mappings.count : 0;
    // The last mapping that starts at or below the code.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (m[mid].low <= code)
            lo = mid + 1;
        else
            hi = mid;
    }
    const uint16_t* data = map->output_data ? map->output_data : map->output_block;
    if (lo > 0 && code <= m[lo - 1].high && data) {
        const CMapTokenMapping& e = m[lo - 1];
        const uint16_t* units = data + e.output_index;
        const uint64_t distance = code - e.origin;
        // A range whose arithmetic runs past the last UTF-16 unit maps
        // nothing there.
        if (e.output_count > 0 && units[e.output_count - 1] + distance <= 0xFFFF) {
            *output = units;
            *count = e.output_count;
            *offset = static_cast<uint16_t>(distance);
            return PDF_OK;
        }
    }
    static constexpr uint16_t kNone[1] = {0};
    *output = data ? data : kNone;
    *count = 1;
    *offset = 0;
    return PDF_ERR_NOT_MAPPED;
}
