#include "host/text/text_assembler.h"

#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/common/vw_host.h"

namespace kord {

namespace {

bool IsMark(uint32_t cp) {
    return cp >= 0x0300 && cp <= 0x036F;
}

// The composition of base and mark, or -1. A dotless i or j under a mark
// above stands for the letter with its dot (TeX draws í as ı and an acute).
int32_t Compose(uint32_t base, uint32_t mark) {
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    if (!nfc) return -1;
    if ((base == 0x0131 || base == 0x0237) && u_getCombiningClass(mark) == 230)
        base = base == 0x0131 ? 'i' : 'j';
    UChar32 c = nfc->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
    return c < 0 ? -1 : c;
}

bool IsRightToLeft(UChar32 c) {
    UCharDirection d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// Whether UTF-8 text may hold right-to-left characters: the lead bytes of
// U+0590-U+08FF, of the presentation forms (U+FB1D-U+FEFF) and of the
// supplementary planes.
bool MayHoldRightToLeft(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if ((c >= 0xD6 && c <= 0xE0) || c == 0xEF || c == 0xF0) return true;
    }
    return false;
}

// The hyphens a line-end break joins: the hyphen-minus and the soft hyphen.
// U+2010 is left alone, as pdftotext leaves it (Word and others write it for
// hyphens of compound words, too).
bool IsHyphen(UChar32 c) {
    return c == '-' || c == 0x00AD;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// A run of nothing but punctuation that ends a clause: it belongs to the
// word before it, whatever gap it was drawn at.
bool IsClosingPunctuation(const std::string& run) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(run);
    if (u.length() == 0) return false;
    for (int32_t i = 0; i < u.length(); ++i) {
        UChar c = u.charAt(i);
        if (c != '.' && c != ',' && c != ';' && c != ':' && c != '!' && c != '?' && c != 0x060C &&
            c != 0x061B && c != 0x061F)
            return false;
    }
    return true;
}

}  // namespace

TextAssembler::TextAssembler(CharsetDecoder* decoder, uint32_t extensions)
    : decoder_(decoder),
      compose_((extensions & VW_OPEN_EXT_ACCENTS) != 0),
      bidi_((extensions & VW_OPEN_EXT_RTL) != 0),
      join_hyphens_((extensions & VW_OPEN_EXT_HYPHENS) != 0) {}

void TextAssembler::SelectCharSet(uint32_t charset) {
    FlushSurrogate();
    charset_ = charset;
}

void TextAssembler::Put(uint32_t cp) {
    if (hyphen_end_ != 0) {
        // The word goes on after its hyphen: hyphen and line break go.
        if (text_.size() == hyphen_end_ && u_islower(static_cast<UChar32>(cp))) {
            text_.resize(hyphen_at_);
            line_start_ = hyphen_at_;
        }
        hyphen_end_ = 0;
    }
    if (compose_ && IsMark(cp) && last_cp_ != 0 && last_pos_ >= line_start_) {
        int32_t c = Compose(last_cp_, cp);
        if (c >= 0) {
            text_.resize(last_pos_);
            AppendUtf8(static_cast<uint32_t>(c), &text_);
            last_cp_ = static_cast<uint32_t>(c);
            // A run that began after the base begins after what replaced it.
            for (Run& r : runs_)
                if (r.offset > last_pos_) r.offset = text_.size();
            return;
        }
    }
    last_pos_ = text_.size();
    last_cp_ = cp;
    AppendUtf8(cp, &text_);
}

void TextAssembler::FlushSurrogate() {
    if (high_surrogate_ == 0) return;
    high_surrogate_ = 0;
    Put(kReplacement);
}

void TextAssembler::Char(uint32_t code) {
    uint32_t cp = decoder_->Decode(charset_, code);
    if (charset_ == PDF_CHARSET_UTF16) {
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            FlushSurrogate();
            high_surrogate_ = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (high_surrogate_ == 0) {
                Put(kReplacement);
                return;
            }
            cp = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00);
            high_surrogate_ = 0;
            Put(cp);
            return;
        }
    }
    FlushSurrogate();
    Put(cp);
}

bool TextAssembler::EndsInWhiteSpace() const {
    if (text_.empty()) return true;
    char c = text_.back();
    return c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
}

void TextAssembler::RunAt(int32_t x) {
    if (bidi_) runs_.push_back(Run{text_.size(), x});
}

void TextAssembler::LineEnds() {
    FlushSurrogate();
    ReorderLine();
    last_cp_ = 0;
}

void TextAssembler::EndLine() {
    LineEnds();
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\f') text_ += '\n';
    line_start_ = text_.size();
}

void TextAssembler::SpecialChar(uint32_t kind) {
    if (kind == SO_CHAR_WORD_GAP) {
        FlushSurrogate();
        last_cp_ = 0;
        if (!EndsInWhiteSpace()) text_ += ' ';
    } else if (kind == SO_CHAR_LINE_BREAK || kind == SO_CHAR_HYPHEN_BREAK) {
        LineEnds();
        text_ += '\n';
        NoteHyphen();
        line_start_ = text_.size();
    }
}

// The line just ended (its break is the last byte) is a candidate when it
// ends in a hyphen that follows a letter: "in-" then "formation" is one
// word, as the peers read it; "1990-" or "X-" then "Ray" are not joined.
void TextAssembler::NoteHyphen() {
    hyphen_end_ = 0;
    if (!join_hyphens_) return;
    const auto* p = reinterpret_cast<const uint8_t*>(text_.data());
    int32_t i = static_cast<int32_t>(text_.size()) - 1;  // the line break
    const int32_t start = static_cast<int32_t>(line_start_);
    UChar32 hyphen = 0, letter = 0;
    if (i <= start) return;
    U8_PREV(p, start, i, hyphen);
    const int32_t at = i;
    if (!IsHyphen(hyphen) || i <= start) return;
    U8_PREV(p, start, i, letter);
    if (!u_isalpha(letter)) return;
    hyphen_at_ = static_cast<size_t>(at);
    hyphen_end_ = text_.size();
}

void TextAssembler::Break(uint32_t kind) {
    hyphen_end_ = 0;  // a paragraph or page ends the word
    if (kind == SO_BREAK_PARAGRAPH) {
        EndLine();
        // One empty line, however many paragraph ends meet.
        size_t n = text_.size();
        if (n > 0 && text_.back() == '\n' && (n < 2 || text_[n - 2] != '\n')) text_ += '\n';
        line_start_ = text_.size();
    } else if (kind == SO_BREAK_SECTION || kind == SO_BREAK_DOCUMENT) {
        // Every page ends in a form feed, the last one too.
        EndLine();
        text_ += '\f';
        line_start_ = text_.size();
    }
}

void TextAssembler::Finish() {
    LineEnds();
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\f') text_ += '\n';
    line_start_ = text_.size();
}

// A line of right-to-left text holds its runs in the order the page drew
// them: some producers draw the whole line from left to right, others each
// run from left to right but the runs in reading order. Sorted by where
// they begin, the runs give the line as it looks; the inverse bidirectional
// algorithm then gives its reading order, with mirrored characters turned
// back.
void TextAssembler::ReorderLine() {
    std::vector<Run> runs;
    runs.swap(runs_);
    if (!bidi_ || line_start_ >= text_.size() ||
        !MayHoldRightToLeft(text_.data() + line_start_, text_.size() - line_start_))
        return;
    icu::UnicodeString line = icu::UnicodeString::fromUTF8(icu::StringPiece(
        text_.data() + line_start_, static_cast<int32_t>(text_.size() - line_start_)));
    int32_t rtl = 0, ltr = 0;
    for (int32_t i = 0; i < line.length(); i = line.moveIndex32(i, 1)) {
        UChar32 c = line.char32At(i);
        if (IsRightToLeft(c))
            ++rtl;
        else if (u_charDirection(c) == U_LEFT_TO_RIGHT)
            ++ltr;
    }
    if (rtl == 0) return;

    // The runs of the line, as they look from left to right.
    struct Piece {
        std::string text;
        int32_t x;
        size_t order;
        bool space_after;  // white space followed it in the page's order
    };
    std::vector<Piece> pieces;
    size_t begin = line_start_;
    int32_t x = INT32_MIN;
    auto cut = [&](size_t end, int32_t next_x) {
        if (end > begin) {
            std::string t = text_.substr(begin, end - begin);
            size_t a = 0, b = t.size();
            while (a < b && IsSpace(t[a])) ++a;
            bool trailing = b > a && IsSpace(t[b - 1]);
            while (b > a && IsSpace(t[b - 1])) --b;
            if (a > 0 && !pieces.empty()) pieces.back().space_after = true;
            if (b > a) pieces.push_back(Piece{t.substr(a, b - a), x, pieces.size(), trailing});
        }
        begin = end;
        x = next_x;
    };
    for (const Run& r : runs)
        if (r.offset >= line_start_) cut(r.offset, r.x);
    cut(text_.size(), x);
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.x < b.x; });
    const bool right_to_left = rtl > ltr;
    std::string visual;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            const Piece& a = pieces[i - 1];
            const Piece& b = pieces[i];
            // Neighbours in the page's order keep what lay between them;
            // runs brought together from elsewhere on the line are words
            // apart, but for punctuation, which follows its word.
            bool next = a.order + 1 == b.order, previous = b.order + 1 == a.order;
            bool space = next ? a.space_after : previous ? b.space_after : true;
            if (IsClosingPunctuation(right_to_left ? a.text : b.text)) space = false;
            if (space) visual += ' ';
        }
        visual += pieces[i].text;
    }

    icu::UnicodeString u = icu::UnicodeString::fromUTF8(visual);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    if (!bidi) return;
    ubidi_setInverse(bidi, true);
    ubidi_setPara(bidi, u.getBuffer(), u.length(), right_to_left ? 1 : 0, nullptr, &status);
    std::u16string out(static_cast<size_t>(u.length()) * 2 + 2, u'\0');
    int32_t n = ubidi_writeReordered(bidi, reinterpret_cast<UChar*>(out.data()),
                                     static_cast<int32_t>(out.size()),
                                     UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
    ubidi_close(bidi);
    if (U_FAILURE(status)) return;
    std::string logical;
    icu::UnicodeString(reinterpret_cast<const UChar*>(out.data()), n).toUTF8String(logical);
    bool trailing = !text_.empty() && IsSpace(text_.back());
    text_.resize(line_start_);
    text_ += logical;
    if (trailing) text_ += ' ';
}

}  // namespace kord
