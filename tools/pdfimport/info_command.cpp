// pdfimport info: one JSON object per file with its page count, header
// version, encryption and the properties the filter reports.
#include <climits>
#include <cstdio>
#include <vector>

#include "core/common/libkord_ut.h"
#include "host/info/header_version.h"
#include "host/info/property_sink.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

// The header version as a JSON value, null when the file has no header.
std::string HeaderVersionJson(const std::string& file, int version) {
    const std::string v =
        kord::HeaderVersion(version, file, file == "-" ? StandardInput() : nullptr);
    return v.empty() ? "null" : kord::JsonQuote(v);
}

// A number of a box as JSON: as short as it reads.
std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

std::string Box(const double box[4]) {
    return "[" + Number(box[0]) + ", " + Number(box[1]) + ", " + Number(box[2]) + ", " +
           Number(box[3]) + "]";
}

// A PDF date (D:YYYYMMDDHHmmSSOHH'mm', every part after the year optional)
// as ISO 8601; the text itself when it is no such date.
std::string IsoDate(const std::string& text) {
    std::string d = text.rfind("D:", 0) == 0 ? text.substr(2) : text;
    auto digits = [&](size_t at, size_t n) {
        if (at + n > d.size()) return false;
        for (size_t i = at; i < at + n; ++i)
            if (d[i] < '0' || d[i] > '9') return false;
        return true;
    };
    if (!digits(0, 4)) return text;
    auto part = [&](size_t at, const char* fallback) {
        return digits(at, 2) ? d.substr(at, 2) : std::string(fallback);
    };
    std::string iso = d.substr(0, 4) + "-" + part(4, "01") + "-" + part(6, "01") + "T" +
                      part(8, "00") + ":" + part(10, "00") + ":" + part(12, "00");
    size_t at = 14;
    while (at < d.size() && d[at] >= '0' && d[at] <= '9') ++at;  // digits past the seconds
    if (at < d.size() && (d[at] == 'Z' || d[at] == 'z')) {
        iso += "Z";
    } else if (at < d.size() && (d[at] == '+' || d[at] == '-') && digits(at + 1, 2)) {
        std::string minutes = "00";
        size_t m = at + 3;
        if (m < d.size() && d[m] == '\'') ++m;
        if (digits(m, 2)) minutes = d.substr(m, 2);
        iso += d[at] + d.substr(at + 1, 2) + ":" + minutes;
    }
    return iso;
}

// The decoded bytes of stream object number, generation; false when it
// cannot be read.
bool ReadObject(kord::Document& doc, const uint32_t object[2], std::string* out) {
    VwObjectStream s{};
    s.number = object[0];
    s.generation = object[1];
    if (!doc.Inspect(VW_INFO_OPEN_OBJECT, &s) || s.io == nullptr) return false;
    char buf[16384];
    int32_t status = 0;
    for (;;) {
        uint32_t got = 0;
        status = doc.Call([&] { return s.io->read(s.io, buf, sizeof buf, &got); });
        if (got > sizeof buf) got = 0;
        out->append(buf, got);
        if (status != 0 || got == 0) break;
    }
    s.io->close(s.io);
    return true;
}

void Info(const std::string& file, const Args& a, FileOutput& o) {
    const kord::DriveOptions& base = a.drive;
    kord::DriveOptions options = base;
    // Only the first section is started: it reports the document properties.
    options.max_sections = 1;
    options.first_page = INT_MAX;
    options.last_page = INT_MAX;
    // What the filter does not report: page count, header version,
    // encryption, a rebuilt cross-reference table.
    struct Inspected : kord::PropertySink {
        void Opened(kord::Document& doc, int32_t status, const VwOpenRecord&) override {
            if (status != 0 || !doc.Inspect(VW_INFO_DOCUMENT, &info)) return;
            // The first page's size as pdfinfo gives it, and the pages asked for.
            VwPageInfo page{};
            if (info.page_count > 0 && doc.Inspect(VW_INFO_PAGE, &page)) first = page;
            for (const PageRange& range : ranges) {
                for (int64_t n = range.first; n <= range.last && n <= info.page_count; ++n) {
                    VwPageInfo p{};
                    p.index = static_cast<uint32_t>(n - 1);
                    if (doc.Inspect(VW_INFO_PAGE, &p)) pages.push_back(p);
                }
            }
            if (meta && info.metadata[0] != 0) has_meta = ReadObject(doc, info.metadata, &xmp);
        }
        VwDocumentInfo info{};
        VwPageInfo first{};
        std::vector<PageRange> ranges;
        std::vector<VwPageInfo> pages;
        bool meta = false, has_meta = false;
        std::string xmp;
    } props;
    props.ranges = a.pages;
    props.meta = a.meta;
    kord::DriveResult r = DriveInput(file, options, props);
    if (a.meta) {
        Judge(file, r, &o);
        if (props.has_meta) o.Print(props.xmp);
        return;
    }

    Judge(file, r, &o);
    std::string json = "{\"file\": " + kord::JsonQuoteUtf8(file);
    if (r.opened && r.open_status == 0) {
        const VwDocumentInfo& info = props.info;
        json += ", \"pages\": " + std::to_string(info.page_count);
        if (info.page_count > 0) {
            const double* c = props.first.crop_box;
            json += ", \"page_size\": [" + Number(c[2] - c[0]) + ", " + Number(c[3] - c[1]) + "]";
        }
        if (!a.pages.empty()) {
            json += ", \"page_boxes\": [";
            for (size_t i = 0; i < props.pages.size(); ++i) {
                const VwPageInfo& p = props.pages[i];
                json += std::string(i ? ", " : "") + "{\"page\": " + std::to_string(p.index + 1) +
                        ", \"media_box\": " + Box(p.media_box) +
                        ", \"crop_box\": " + Box(p.crop_box) +
                        ", \"rotate\": " + std::to_string(p.rotate) + "}";
            }
            json += "]";
        }
        json += ", \"version\": " + HeaderVersionJson(file, info.version);
        json += ", \"encrypted\": ";
        json += info.flags & VW_DOCUMENT_ENCRYPTED ? "true" : "false";
        json += ", \"repaired\": ";
        json += info.flags & VW_DOCUMENT_REPAIRED ? "true" : "false";
        json += ", \"properties\": {";
        bool first = true;
        for (const auto& [key, value] : props.properties()) {
            if (!first) json += ", ";
            first = false;
            const bool date = key == "CreationDate" || key == "ModDate";
            json += kord::JsonQuoteUtf8(key) + ": " +
                    kord::JsonQuoteUtf8(a.iso_dates && date ? IsoDate(value) : value);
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
                       [&](const std::string& f, size_t, FileOutput& o) { Info(f, a, o); });
}

}  // namespace pdfimport
