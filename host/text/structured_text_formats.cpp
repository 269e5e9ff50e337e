// The structured text as JSON and as TSV rows, and the whole-document JSON
// run.
#include <cstdio>
#include <functional>

#include "host/svg/svg_format.h"
#include "host/text/structured_text.h"
#include "host/trace/json.h"

namespace kord {

namespace {

// Two decimals: a hundredth of a point is finer than any place the filter
// reports.
std::string Fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // A tiny negative such as -0.004 rounds to "-0.00"; dropping the sign keeps one spelling for
    // zero.
    if (s == "-0.00") s = "0.00";
    return s;
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

}  // namespace

// Appends to what `out` already holds, so a caller can gather several pages in one string. The
// commas between pages are the caller's to write, as JsonOf does.
void WriteTextPageJson(const TextPage& page, std::string* out) {
    std::string& o = *out;
    o += "{\"page\":" + std::to_string(page.number) + ",\"width\":" + Fixed(page.width) +
         ",\"height\":" + Fixed(page.height) + ",\"blocks\":[";
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        // The comma goes before an element unless it is the first, so a page without blocks gives
        // "blocks":[] and no list ends in a comma.
        o += b ? ",{\"lines\":[" : "{\"lines\":[";
        const TextBlock& block = page.blocks[b];
        for (size_t l = 0; l < block.lines.size(); ++l) {
            const TextLine& line = block.lines[l];
            o += l ? "," : "";
            o += "{\"baseline\":" + Fixed(line.baseline) + ",\"direction\":\"" + line.direction +
                 "\",\"words\":[";
            for (size_t w = 0; w < line.words.size(); ++w) {
                const TextWord& word = line.words[w];
                o += w ? "," : "";
                // The two quoting calls bring their own quotation marks, while the colour is
                // quoted by hand here. The box is written as two corners, unlike the TSV's width
                // and height.
                o += "{\"text\":" + JsonQuoteUtf8(word.text) + ",\"bbox\":[" + Fixed(word.box[0]) +
                     "," + Fixed(word.box[1]) + "," + Fixed(word.box[2]) + "," +
                     Fixed(word.box[3]) + "],\"font\":" + JsonQuote(word.font) +
                     ",\"size\":" + Fixed(word.size) + ",\"bold\":" + Bool(word.bold) +
                     ",\"italic\":" + Bool(word.italic) + ",\"color\":\"" + svg::Color(word.color) +
                     "\"}";
            }
            o += "]}";
        }
        o += "]}";
    }
    o += "]}";
}

// The names must stay in the order in which WriteTextPageTsv writes its fields. That function
// never writes the header itself, so the caller has to.
const char* TextTsvHeader() {
    return "page\tblock\tline\tword\tleft\ttop\twidth\theight\ttext\n";
}

// One row per word, numbered from 1 within its page, block and line. Blocks and lines without
// words leave no row, though they still use up a number.
void WriteTextPageTsv(const TextPage& page, std::string* out) {
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        const TextBlock& block = page.blocks[b];
        for (size_t l = 0; l < block.lines.size(); ++l) {
            const TextLine& line = block.lines[l];
            for (size_t w = 0; w < line.words.size(); ++w) {
                // A box of 10, 20, 35.5, 32 becomes left 10.00, top 20.00, width 25.50, height
                // 12.00.
                const TextWord& word = line.words[w];
                // Tabs and newlines inside a word would break the row.
                std::string text = word.text;
                for (char& c : text)
                    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
                *out += std::to_string(page.number) + "\t" + std::to_string(b + 1) + "\t" +
                        std::to_string(l + 1) + "\t" + std::to_string(w + 1) + "\t" +
                        Fixed(word.box[0]) + "\t" + Fixed(word.box[1]) + "\t" +
                        Fixed(word.box[2] - word.box[0]) + "\t" + Fixed(word.box[3] - word.box[1]) +
                        "\t" + text + "\n";
            }
        }
    }
}

namespace {

// {"file": name, "pages": [...]} of the pages `drive` delivers to the sink.
DriveResult JsonOf(const std::string& name, const std::string& path, std::string* json,
                   const std::function<DriveResult(Sink&)>& drive) {
    *json = "{\"file\":" + JsonQuote(name) + ",\"pages\":[";
    // Kept outside the callback because that sees one page at a time; it is captured by reference
    // and must outlive the drive below.
    bool first = true;
    StructuredTextSink sink(
        [&](const TextPage& page) {
            if (!first) *json += ",";
            first = false;
            WriteTextPageJson(page, json);
        },
        {}, path);
    // The brackets are closed whatever the result, so a run that stops early still leaves closed
    // lists around the pages delivered so far. The returned result tells the two cases apart.
    DriveResult r = drive(sink);
    *json += "]}";
    return r;
}

}  // namespace

DriveResult StructuredTextJson(VwIo* file, const std::string& name, const DriveOptions& options,
                               std::string* json) {
    // `name` merely labels the output; the sink gets an empty path.
    return JsonOf(name, {}, json,
                  [&](Sink& sink) { return Drive(file, StructuredTextOptions(options), sink); });
}

DriveResult StructuredTextJson(const std::string& path, const DriveOptions& options,
                               std::string* json) {
    return JsonOf(path, path, json, [&](Sink& sink) {
        return DriveFile(path, StructuredTextOptions(options), sink);
    });
}

}  // namespace kord
