// CCITT fax decoding layer: T.4 one-dimensional (MH), T.4 two-dimensional
// (MR) and T.6 (MMR) data.
//
// Parameter words:
//   w0: low 16 bits K (signed; < 0 pure 2D, 0 pure 1D, > 0 mixed with a tag
//       bit per row), high 16 bits DamagedRowsBeforeError;
//   w1: bytes from the most significant: BlackIs1, EndOfBlock,
//       EncodedByteAlign, EndOfLine;
//   w2: low 16 bits Columns (0 means the default 1728), high 16 bits Rows
//       (0: unknown).
//
// Output: packed rows of ceil(Columns / 8) bytes, most significant bit first,
// padding bits 0. Black pixels are 0 bits unless BlackIs1.
//
// Decoding ends after Rows rows, at the end-of-block / return-to-control
// codes, at the end of the data, or at the first damaged row (a bad code or
// data ending inside a row). With EndOfLine codes and K >= 0, up to
// DamagedRowsBeforeError damaged rows are delivered as far as they decoded
// and decoding resumes at the next EOL. Uncompressed mode is not supported:
// its extension code counts as damage.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/io/decoders.h"

namespace kord::io {
namespace {

constexpr int kLookupBits = 13;
constexpr int kDefaultColumns = 1728;
// Rows narrower than this are decoded many at a time into one block, so
// that a row of one column costs its decoding and little else.
constexpr size_t kBatchBytes = 4096;
// Run lengths beyond this are damage; it keeps the sums far from overflow.
constexpr int kMaxRun = 1 << 20;

// Decoded meanings besides run lengths.
enum : int16_t {
    kInvalid = -1,
    kEolCode = -2,
    kPass = -3,
    kHorizontal = -4,
    kExtension = -5,
    kVertical0 = 100,  // kVertical0 + d for a1 = b1 + d, d in -3..3
};

struct CodeDef {
    const char* bits;
    int16_t value;
};

// Terminating codes, then make-up codes, of T.4 for white runs.
constexpr CodeDef kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

// The same for black runs.
constexpr CodeDef kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes shared by both colours, and the EOL code.
constexpr CodeDef kCommonCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},      {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048},     {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240},     {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432},     {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", kEolCode},
};

// Two-dimensional mode codes.
constexpr CodeDef kModeCodes[] = {
    {"0001", kPass},         {"001", kHorizontal},       {"1", kVertical0},
    {"011", kVertical0 + 1}, {"000011", kVertical0 + 2}, {"0000011", kVertical0 + 3},
    {"010", kVertical0 - 1}, {"000010", kVertical0 - 2}, {"0000010", kVertical0 - 3},
    {"0000001", kExtension}, {"000000000001", kEolCode},
};

struct Entry {
    int16_t value = kInvalid;
    uint8_t length = 0;
};

// Lookup by the next kLookupBits bits of the data.
struct CodeTable {
    Entry entries[1 << kLookupBits];

    template <size_t N, size_t M>
    CodeTable(const CodeDef (&codes)[N], const CodeDef (&extra)[M]) {
        Add(codes, N);
        Add(extra, M);
    }
    template <size_t N>
    explicit CodeTable(const CodeDef (&codes)[N]) {
        Add(codes, N);
    }

    void Add(const CodeDef* codes, size_t count) {
        for (size_t c = 0; c < count; ++c) {
            int length = static_cast<int>(std::strlen(codes[c].bits));
            unsigned prefix = 0;
            for (int i = 0; i < length; ++i) {
                prefix = (prefix << 1) | (codes[c].bits[i] == '1' ? 1U : 0U);
            }
            unsigned first = prefix << (kLookupBits - length);
            unsigned span = 1U << (kLookupBits - length);
            for (unsigned i = 0; i < span; ++i) {
                entries[first + i] = {codes[c].value, static_cast<uint8_t>(length)};
            }
        }
    }
};

const CodeTable& WhiteTable() {
    static const CodeTable table(kWhiteCodes, kCommonCodes);
    return table;
}
const CodeTable& BlackTable() {
    static const CodeTable table(kBlackCodes, kCommonCodes);
    return table;
}
const CodeTable& ModeTable() {
    static const CodeTable table(kModeCodes);
    return table;
}

// Most-significant-bit-first reader over the encoded bytes.
class BitReader {
  public:
    explicit BitReader(ByteSource* source) : in_(source) {}

    // The next n (<= 32) bits, zero-padded when the data ends; *available
    // tells how many of them are real.
    uint32_t Peek(int n, int* available) {
        if (count_ < n) {
            Fill();
        }
        uint64_t mask = (uint64_t{1} << n) - 1;
        if (count_ >= n) {
            *available = n;
            return static_cast<uint32_t>((acc_ >> (count_ - n)) & mask);
        }
        *available = count_;
        return static_cast<uint32_t>((acc_ << (n - count_)) & mask);
    }

    // Drops n bits that a Peek has shown to be there.
    void Skip(int n) {
        count_ -= n;
        consumed_ += static_cast<uint64_t>(n);
    }

    // One bit, or -1 at the end of the data.
    int Bit() {
        int available = 0;
        uint32_t bit = Peek(1, &available);
        if (available == 0) {
            return -1;
        }
        Skip(1);
        return static_cast<int>(bit);
    }

    // Bits dropped so far.
    uint64_t consumed() const { return consumed_; }

    // Skips to the next byte boundary of the data.
    void Align() {
        int rest = static_cast<int>(consumed_ % 8);
        if (rest != 0) {
            int available = 0;
            Peek(8 - rest, &available);  // the rest of a loaded byte is always there
            Skip(available);
        }
    }

  private:
    void Fill() {
        while (count_ <= 56) {
            int c = in_.Next();
            if (c < 0) {
                return;
            }
            acc_ = (acc_ << 8) | static_cast<uint32_t>(c);
            count_ += 8;
        }
    }

    SourceBytes in_;
    uint64_t acc_ = 0;  // the low count_ bits are unread data
    int count_ = 0;
    uint64_t consumed_ = 0;
};

class CcittDecoder final : public RowDecoder {
  public:
    CcittDecoder(ByteSource* source, uint32_t w0, uint32_t w1, uint32_t w2)
        : bits_(source),
          k_(static_cast<int16_t>(w0 & 0xFFFF)),
          damaged_allowed_(w0 >> 16),
          black_is_1_(((w1 >> 24) & 0xFF) != 0),
          byte_align_(((w1 >> 8) & 0xFF) != 0),
          end_of_line_((w1 & 0xFF) != 0),
          columns_(static_cast<int>(w2 & 0xFFFF)),
          rows_(w2 >> 16 != 0 ? w2 >> 16 : UINT32_MAX) {
        // EndOfBlock needs no flag: EOFB and RTC are never valid row data,
        // so they end the data either way.
        if (columns_ == 0) {
            columns_ = kDefaultColumns;
        }
        row_pos_ = row_.size();
        reference_.at.resize(static_cast<size_t>(columns_) + 4);
        changes_.at.resize(static_cast<size_t>(columns_) + 4);
    }

  private:
    enum class Start { kNone, kEol, kEnd };

    // At a row start: consumes fill bits and an EOL when the next 11 bits
    // are zero. kEnd when nothing but zero bits is left.
    Start SkipFillAndEol() {
        if (eol_pending_) {
            eol_pending_ = false;
            return Start::kEol;
        }
        int available = 0;
        uint32_t next = bits_.Peek(12, &available);
        if (available < 12) {
            return next == 0 ? Start::kEnd : Start::kNone;
        }
        if ((next >> 1) != 0) {
            return Start::kNone;
        }
        // Eleven or more zeros: fill, then the 1 that ends an EOL.
        for (;;) {
            uint32_t word = bits_.Peek(32, &available);
            if (available == 0) {
                return Start::kEnd;
            }
            if (word == 0) {
                bits_.Skip(available);
                continue;
            }
            int zeros = __builtin_clz(word);
            if (zeros >= available) {
                bits_.Skip(available);
                return Start::kEnd;
            }
            bits_.Skip(zeros + 1);
            return Start::kEol;
        }
    }

    // True when an EOL (possibly after fill) comes next; nothing is consumed.
    bool EolNext() {
        int available = 0;
        uint32_t next = bits_.Peek(12, &available);
        return available == 12 && (next >> 1) == 0;
    }

    // Skips past the next EOL; false when the data ends first.
    bool ResyncToEol() {
        int zeros = 0;
        for (;;) {
            int bit = bits_.Bit();
            if (bit < 0) {
                return false;
            }
            if (bit == 0) {
                ++zeros;
            } else if (zeros >= 11) {
                return true;
            } else {
                zeros = 0;
            }
        }
    }

    int16_t ReadCode(const CodeTable& table) {
        int available = 0;
        uint32_t index = bits_.Peek(kLookupBits, &available);
        const Entry& entry = table.entries[index];
        if (entry.length == 0 || entry.length > available) {
            return kInvalid;
        }
        bits_.Skip(entry.length);
        return entry.value;
    }

    // One run of the colour (1 black): make-up codes and a terminating code.
    // -1 on a bad code.
    int ReadRun(int color) {
        const CodeTable& table = color != 0 ? black_ : white_;
        int total = 0;
        for (;;) {
            int16_t value = ReadCode(table);
            if (value < 64) {
                return value < 0 ? -1 : total + value;  // a terminating code or a bad one
            }
            total += value;
            if (total > kMaxRun) {
                return -1;
            }
        }
    }

    // Records a colour change; a change at the same place as the previous
    // one cancels it (a zero-length run).
    void AddChange(int position) {
        int n = changes_.count;
        if (n > 0 && changes_.at[n - 1] == position) {
            changes_.count = n - 1;
        } else if (position < columns_) {
            changes_.at[n] = position;
            changes_.count = n + 1;
        }
    }

    bool DecodeRow1D() {
        int a0 = 0;
        int color = 0;
        while (a0 < columns_) {
            int run = ReadRun(color);
            if (run < 0) {
                return false;
            }
            a0 = std::min(a0 + run, columns_);
            AddChange(a0);
            color ^= 1;
        }
        return true;
    }

    bool DecodeRow2D() {
        // The reference line's changes, with sentinels at the row end so
        // that b1 and b2 always exist.
        int* reference = reference_.at.data();
        std::fill_n(reference + reference_.count, 3, columns_);
        int a0 = -1;
        int color = 0;
        size_t i = 0;
        while (a0 < columns_) {
            // b1: the first change right of a0 to the colour opposite a0's;
            // changes at even indexes turn white to black.
            while (i > 0 && reference[i - 1] > a0) {
                --i;  // a left vertical step can put a0 before the last b1
            }
            while (reference[i] <= a0 || static_cast<int>(i & 1) != color) {
                ++i;
            }
            int b1 = reference[i];
            int b2 = reference[i + 1];
            int16_t mode = ReadCode(mode_);
            if (mode == kPass) {
                a0 = b2;
            } else if (mode == kHorizontal) {
                int start = std::max(a0, 0);
                int run1 = ReadRun(color);
                if (run1 < 0) {
                    return false;
                }
                int run2 = ReadRun(color ^ 1);
                if (run2 < 0) {
                    return false;
                }
                int a1 = std::min(start + run1, columns_);
                int a2 = std::min(a1 + run2, columns_);
                AddChange(a1);
                AddChange(a2);
                a0 = a2;
            } else if (mode >= kVertical0 - 3 && mode <= kVertical0 + 3) {
                int a1 = b1 + (mode - kVertical0);
                if (a1 < 0 || a1 < a0) {
                    return false;
                }
                a1 = std::min(a1, columns_);
                AddChange(a1);
                color ^= 1;
                a0 = a1;
            } else {
                return false;  // EOL, extension or a bad code inside the row
            }
        }
        return true;
    }

    // Flips the bits of pixels [from, to) in out.
    static void FlipBits(uint8_t* out, int from, int to) {
        if (from >= to) {
            return;
        }
        size_t first = static_cast<size_t>(from) >> 3;
        size_t last = static_cast<size_t>(to - 1) >> 3;
        auto head = static_cast<uint8_t>(0xFFU >> (from & 7));
        auto tail = static_cast<uint8_t>(0xFF00U >> (((to - 1) & 7) + 1));
        if (first == last) {
            out[first] ^= head & tail;
            return;
        }
        out[first] ^= head;
        for (size_t i = first + 1; i < last; ++i) {
            out[i] ^= 0xFF;
        }
        out[last] ^= tail;
    }

    // Packs the recorded changes into the stride bytes at out: the row
    // starts as all white and each black run is flipped.
    void RenderRow(uint8_t* out, size_t stride) {
        std::memset(out, black_is_1_ ? 0x00 : 0xFF, stride);
        const int* changes = changes_.at.data();
        int count = changes_.count;
        for (int c = 0; c < count; c += 2) {
            FlipBits(out, changes[c], c + 1 < count ? changes[c + 1] : columns_);
        }
        int tail = columns_ & 7;
        if (!black_is_1_ && tail != 0) {
            out[stride - 1] &= static_cast<uint8_t>(0xFF00U >> tail);
        }
    }

    // Decodes the next rows into row_, one row or as many narrow ones as
    // fill a block; false at the end of the data.
    bool NextRow() override {
        size_t stride = static_cast<size_t>(columns_ + 7) / 8;
        size_t batch = std::max<size_t>(1, kBatchBytes / stride);
        row_.resize(batch * stride);
        size_t n = 0;
        uint8_t* out = row_.data();
        while (n < batch && !ended_) {
            if (repeat_bits_ > 0 && !eol_pending_) {
                size_t copied = CopyRepeats(out, stride, batch - n);
                n += copied;
                out += copied * stride;
                if (n == batch) {
                    break;
                }
            }
            if (!DecodeRow(out, stride)) {
                break;
            }
            ++n;
            out += stride;
        }
        row_.resize(n * stride);
        row_pos_ = 0;
        return n > 0;
    }

    // Decodes one row into the stride bytes at out; false (and ended_ set)
    // at the end of the data.
    bool DecodeRow(uint8_t* out, size_t stride) {
        int ahead_bits = 0;
        uint32_t ahead = bits_.Peek(32, &ahead_bits);
        uint64_t start = bits_.consumed();
        if (!DecodeChanges()) {
            ended_ = true;
            return false;
        }
        RenderRow(out, stride);
        NoteRepeatable(ahead, ahead_bits, bits_.consumed() - start, out, stride);
        reference_.at.swap(changes_.at);
        std::swap(reference_.count, changes_.count);
        ++rows_done_;
        return true;
    }

    // A row costs its decoding, which for a narrow row is mostly the fixed
    // work around its few codes. A row whose bits repeat those of the row
    // before decodes to the same row when nothing else can differ: then it
    // is one comparison and a copy. Recorded for a short row that started
    // without fill or EOL (its first 1 bit lies in its own first 11 bits,
    // so the look for an EOL gives the same answer) and decoded without
    // damage, if it is 1D or equal to its reference row, and when rows are
    // not byte-aligned (alignment depends on the position).
    void NoteRepeatable(uint32_t ahead, int ahead_bits, uint64_t used, const uint8_t* row,
                        size_t stride) {
        repeat_bits_ = 0;
        if (!plain_row_ || byte_align_ || ahead_bits < 32 || used == 0 || used > 32 - kLookupBits) {
            return;
        }
        int first_one = ahead != 0 ? __builtin_clz(ahead) : 32;
        if (first_one >= 11 || first_one >= static_cast<int>(used)) {
            return;
        }
        if (two_d_row_) {
            if (changes_.count != reference_.count ||
                !std::equal(changes_.at.begin(), changes_.at.begin() + changes_.count,
                            reference_.at.begin())) {
                return;
            }
        }
        repeat_bits_ = static_cast<int>(used);
        repeat_pattern_ = ahead >> (32 - used);
        repeat_row_.assign(row, row + stride);
        // Rows checked with one look: as many repeats as fit beside the
        // look-ahead of the last.
        group_rows_ = (32 - kLookupBits) / repeat_bits_;
        group_bits_ = group_rows_ * repeat_bits_;
        group_pattern_ = 0;
        for (int i = 0; i < group_rows_; ++i) {
            group_pattern_ = group_pattern_ << repeat_bits_ | repeat_pattern_;
        }
    }

    // True when the next `bits` bits are `pattern`, with enough data after
    // them for every look-ahead the row's decoding makes.
    bool NextBitsAre(int bits, uint32_t pattern) {
        int want = bits + kLookupBits;
        int available = 0;
        uint32_t next = bits_.Peek(want, &available);
        return available == want && (next >> kLookupBits) == pattern;
    }

    // Copies the recorded row for as many of the next rows (up to room) as
    // repeat its bits; the count copied.
    size_t CopyRepeats(uint8_t* out, size_t stride, size_t room) {
        size_t done = 0;
        const auto group = static_cast<size_t>(group_rows_);
        while (room - done >= group && rows_ - rows_done_ >= static_cast<uint32_t>(group_rows_) &&
               NextBitsAre(group_bits_, group_pattern_)) {
            bits_.Skip(group_bits_);
            if (stride == 1) {
                std::memset(out + done, repeat_row_[0], group);
            } else {
                for (size_t i = 0; i < group; ++i) {
                    std::memcpy(out + (done + i) * stride, repeat_row_.data(), stride);
                }
            }
            rows_done_ += group_rows_;
            done += group;
        }
        while (done < room && rows_done_ < rows_ && NextBitsAre(repeat_bits_, repeat_pattern_)) {
            bits_.Skip(repeat_bits_);
            std::memcpy(out + done * stride, repeat_row_.data(), stride);
            ++rows_done_;
            ++done;
        }
        return done;
    }

    // Reads the next row's colour changes into changes_; false at the end.
    // plain_row_ and two_d_row_ tell how the row was coded.
    bool DecodeChanges() {
        plain_row_ = false;
        if (rows_done_ >= rows_) {
            return false;
        }
        bool two_d = true;
        if (k_ < 0) {
            if (byte_align_) {
                bits_.Align();
            }
            // Pure 2D rows carry no EOLs: one here starts EOFB.
            if (SkipFillAndEol() != Start::kNone) {
                return false;
            }
            plain_row_ = true;
        } else {
            if (byte_align_ && !end_of_line_) {
                bits_.Align();
            }
            Start start = SkipFillAndEol();
            if (start == Start::kEnd) {
                return false;
            }
            if (k_ > 0) {
                int tag = bits_.Bit();
                if (tag < 0) {
                    return false;
                }
                two_d = tag == 0;
            } else {
                two_d = false;
            }
            // An EOL right after an EOL: the return-to-control sequence.
            if (start == Start::kEol && EolNext()) {
                return false;
            }
            plain_row_ = start == Start::kNone;
        }

        changes_.count = 0;
        two_d_row_ = two_d;
        bool ok = two_d ? DecodeRow2D() : DecodeRow1D();
        if (!ok) {
            plain_row_ = false;
            if (k_ < 0 || !end_of_line_ || damaged_rows_ >= damaged_allowed_ || !ResyncToEol()) {
                return false;
            }
            ++damaged_rows_;
            eol_pending_ = true;
        }
        return true;
    }

    BitReader bits_;
    int k_;
    uint32_t damaged_allowed_;
    bool black_is_1_;
    bool byte_align_;
    bool end_of_line_;
    int columns_;
    uint32_t rows_;  // UINT32_MAX when unknown
    const CodeTable& white_ = WhiteTable();
    const CodeTable& black_ = BlackTable();
    const CodeTable& mode_ = ModeTable();

    // A row's colour changes, increasing: at most columns_ of them, and room
    // for the three sentinels a reference row gets.
    struct ChangeList {
        std::vector<int> at;
        int count = 0;
    };
    ChangeList reference_;  // changes of the previous row
    ChangeList changes_;    // changes of the row being decoded
    uint32_t rows_done_ = 0;
    uint32_t damaged_rows_ = 0;
    bool eol_pending_ = false;
    bool ended_ = false;
    bool plain_row_ = false;       // the last row had no fill, EOL or damage
    bool two_d_row_ = false;       // the last row was 2D coded
    int repeat_bits_ = 0;          // bits of the row that may repeat, 0: none
    uint32_t repeat_pattern_ = 0;  // those bits
    std::vector<uint8_t> repeat_row_;
    int group_rows_ = 0;  // repeats checked at once
    int group_bits_ = 0;
    uint32_t group_pattern_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeCcittDecoder(ByteSource* source, uint32_t w0, uint32_t w1,
                                          uint32_t w2) {
    if (source == nullptr) {
        return nullptr;
    }
    return std::make_unique<CcittDecoder>(source, w0, w1, w2);
}

}  // namespace kord::io
