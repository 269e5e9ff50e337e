// The physical layout of a page: words on one baseline form a row, rows go
// down the page in the order of their baselines, and each word starts at the
// column its left edge falls on in a grid of the page's typical character
// width, so that words above one another stay in one column.
#include <algorithm>
#include <cmath>

#include "host/text/structured_text.h"

namespace kord {

namespace {

struct Placed {
    const TextWord* word;
    double baseline;
};

size_t CodePoints(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

void WriteTextPageLayout(const TextPage& page, std::string* out) {
    std::vector<Placed> words;
    std::vector<double> char_widths;
    for (const TextBlock& block : page.blocks)
        for (const TextLine& line : block.lines)
            for (const TextWord& word : line.words) {
                // Only horizontal text has a place on the grid's rows.
                if (line.direction[0] == 't' || line.direction[0] == 'b') continue;
                words.push_back({&word, line.baseline});
                const size_t n = CodePoints(word.text);
                if (n > 0)
                    char_widths.push_back((word.box[2] - word.box[0]) / static_cast<double>(n));
            }
    if (words.empty()) {
        *out += '\f';
        return;
    }
    double cell = Median(char_widths);
    if (!(cell > 0.5)) cell = 0.5;

    // Rows: words whose bottoms lie within half a word's height of the row's
    // first word.
    std::stable_sort(words.begin(), words.end(),
                     [](const Placed& a, const Placed& b) { return a.baseline < b.baseline; });
    std::vector<std::vector<Placed>> rows;
    double row_base = 0;
    for (const Placed& p : words) {
        const double height = p.word->box[3] - p.word->box[1];
        if (rows.empty() || p.baseline - row_base > 0.5 * height) {
            rows.emplace_back();
            row_base = p.baseline;
        }
        rows.back().push_back(p);
    }

    double left = INFINITY;
    for (const Placed& p : words) left = std::fmin(left, p.word->box[0]);
    std::vector<double> pitches;
    for (size_t i = 1; i < rows.size(); ++i)
        pitches.push_back(rows[i][0].baseline - rows[i - 1][0].baseline);
    const double pitch = Median(pitches);

    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Placed>& row = rows[r];
        if (r > 0 && pitch > 0) {
            // A gap of more than one line shows as empty lines, at most a few.
            const double gap = row[0].baseline - rows[r - 1][0].baseline;
            const long blank = std::min(3L, std::lround(gap / pitch) - 1);
            for (long i = 0; i < blank; ++i) *out += '\n';
        }
        std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) {
            return a.word->box[0] < b.word->box[0];
        });
        size_t cursor = 0;
        for (const Placed& p : row) {
            auto column = static_cast<size_t>(std::lround((p.word->box[0] - left) / cell));
            // Words never run into one another: one space at least.
            if (cursor > 0 && column <= cursor) column = cursor + 1;
            out->append(column - cursor, ' ');
            *out += p.word->text;
            cursor = column + CodePoints(p.word->text);
        }
        *out += '\n';
    }
    *out += '\f';
}

}  // namespace kord
