// Font programs: fuzz-chosen bytes through the font-program service, and the
// same bytes embedded as the program of two simple fonts (one without
// Encoding, one with a ToUnicode map that leaves most codes out) whose every
// code a page shows, read with every extension. Besides crashes, hangs and
// leaks, a finding is a glyph name the service gives that does not end
// inside its buffer or is longer than the service allows.
//
// Input layout: [0] picks the descriptor key (FontFile, FontFile2 or
// FontFile3) by its value modulo 3, the rest is the program.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/libkord_ut.h"
#include "core/common/vw_host.h"
#include "host/driver/driver.h"

// Named, so that a test may include this file beside another target.
namespace fuzz_fonts {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckCodes(const UTFontCodes& codes) {
    for (int c = 0; c < 256; ++c) {
        if (!codes.name[c]) continue;
        size_t at = codes.name[c] - 1u;
        Check(at < sizeof codes.names);
        size_t n = strnlen(codes.names + at, sizeof codes.names - at);
        Check(n < sizeof codes.names - at && n >= 1 && n <= UT_FONT_NAME_MAX);
    }
}

// A document of objects 1.. in order, with exact offsets.
std::string Document(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    char line[24];
    for (size_t offset : offsets) {
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string Stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace fuzz_fonts

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_fonts::Check;
    auto codes = std::make_unique<UTFontCodes>();
    int32_t status = UTFontProgramCodes(data, static_cast<uint32_t>(size), codes.get());
    fuzz_fonts::CheckCodes(*codes);
    if (status != 0)
        for (int c = 0; c < 256; ++c) Check(!codes->name[c] && !codes->unicode[c]);
    if (size == 0) return 0;

    static const char* const kKeys[] = {"FontFile", "FontFile2", "FontFile3"};
    const char* key = kKeys[data[0] % 3];
    std::string program(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string all = "<";
    static const char kHex[] = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
        all += kHex[c >> 4];
        all += kHex[c & 15];
    }
    all += ">";
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n"
        "<00> <FF>\nendcodespacerange\n1 beginbfchar\n<41> <0041>\nendbfchar\nendcmap end end\n";
    const char* subtype = data[0] % 3 == 1 ? "TrueType" : "Type1";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 "
        "R >> >> >>",
        fuzz_fonts::Stream("BT /F1 10 Tf 72 700 Td " + all + " Tj /F2 10 Tf " + all + " Tj ET"),
        std::string("<< /Type /Font /Subtype /") + subtype +
            " /BaseFont /ABCDEF+Helvetica /FontDescriptor 7 0 R >>",
        std::string("<< /Type /Font /Subtype /") + subtype +
            " /BaseFont /Fuzzed /FontDescriptor 7 0 R /ToUnicode 9 0 R >>",
        std::string("<< /Type /FontDescriptor /FontName /Fuzzed /Flags 4 /FontBBox [0 0 1000 "
                    "1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80 /") +
            key + " 8 0 R >>",
        fuzz_fonts::Stream(program),
        fuzz_fonts::Stream(cmap),
    };
    kord::DriveOptions options;
    options.extensions = VW_OPEN_EXTENSIONS;
    options.max_read_calls = 2000;
    options.no_images = true;
    kord::DriveBytes(fuzz_fonts::Document(objects), options);
    return 0;
}
