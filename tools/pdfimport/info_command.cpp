// pdfimport info: one JSON object per file with its page count, header
// version, encryption and the properties the filter reports.
#include <climits>
#include <fstream>

#include "core/common/libkord_ut.h"
#include "host/info/property_sink.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

// The bytes of the file where the filter looks for the header.
constexpr size_t kHeaderWindow = 1024;

// The header version as a JSON value. The filter gives the minor digit of a
// "%PDF-1." header and 9 when it finds none; a 9 may also be "%PDF-1.9", a
// later major version such as "%PDF-2.0", or no header at all (null), so
// then the same window of the file is read here.
std::string HeaderVersion(const std::string& file, int version) {
    if (version >= 0 && version < 9) {
        // Built by append: GCC 12 at -O3 warns falsely (-Wrestrict) on a
        // literal + temporary string here.
        std::string v = "1.";
        v += static_cast<char>('0' + version);
        return kord::JsonQuote(v);
    }
    std::ifstream in(file, std::ios::binary);
    std::string head(kHeaderWindow, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    for (size_t at = head.find("%PDF-"); at != std::string::npos; at = head.find("%PDF-", at + 1)) {
        auto digits = [&](size_t i) {
            size_t j = i;
            while (j < head.size() && head[j] >= '0' && head[j] <= '9') ++j;
            return j - i;
        };
        size_t major = at + 5, n = digits(major);
        if (n == 0 || major + n >= head.size() || head[major + n] != '.') continue;
        size_t m = digits(major + n + 1);
        if (m == 0) continue;
        return kord::JsonQuote(head.substr(major, n + 1 + m));
    }
    return "null";
}

void Info(const std::string& file, const kord::DriveOptions& base, FileOutput& o) {
    kord::DriveOptions options = base;
    // Only the first section is started: it reports the document properties.
    options.max_sections = 1;
    options.first_page = INT_MAX;
    options.last_page = INT_MAX;
    // What the filter does not report: page count, header version,
    // encryption, a rebuilt cross-reference table.
    struct Inspected : kord::PropertySink {
        void Opened(kord::Document& doc, int32_t status, const VwOpenRecord&) override {
            if (status == 0) doc.Inspect(VW_INFO_DOCUMENT, &info);
        }
        VwDocumentInfo info{};
    } props;
    kord::DriveResult r = kord::DriveFile(file, options, props);

    Judge(file, r, &o);
    std::string json = "{\"file\": " + kord::JsonQuoteUtf8(file);
    if (r.opened && r.open_status == 0) {
        const VwDocumentInfo& info = props.info;
        json += ", \"pages\": " + std::to_string(info.page_count);
        json += ", \"version\": " + HeaderVersion(file, info.version);
        json += ", \"encrypted\": ";
        json += info.flags & VW_DOCUMENT_ENCRYPTED ? "true" : "false";
        if (info.flags & VW_DOCUMENT_REPAIRED) json += ", \"repaired\": true";
        json += ", \"properties\": {";
        bool first = true;
        for (const auto& [key, value] : props.properties()) {
            if (!first) json += ", ";
            first = false;
            json += kord::JsonQuoteUtf8(key) + ": " + kord::JsonQuoteUtf8(value);
        }
        json += "}";
        int32_t status = r.bail_out != 0 ? r.bail_out : r.fatal_code;
        json += ", \"status\": " + std::to_string(status) + "}\n";
        o.Print(json);
    } else if (r.opened) {
        o.Print(json + ", \"status\": " + std::to_string(r.open_status) + "}\n");
    }
}

}  // namespace

int RunInfoCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t, FileOutput& o) { Info(f, a.drive, o); });
}

}  // namespace pdfimport
