// pdfimport info: one JSON object per file with its page count, header
// version, encryption and the properties the filter reports.
#include <climits>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/properties.h"

namespace pdfimport {

namespace {

FileOutput Info(const std::string& file, const kord::DriveOptions& base) {
    kord::DriveOptions options = base;
    // Only the first section is started: it reports the document properties.
    options.max_sections = 1;
    options.first_page = INT_MAX;
    options.last_page = INT_MAX;
    uint32_t pages = 0;
    int version = 0;
    bool encrypted = false;
    // The reference host peeks at the open document for what the filter
    // does not report: page count, header version, encryption.
    options.on_open = [&](PdfProc* proc) {
        pages = proc->res.page_count;
        version = proc->res.version;
        encrypted = proc->res.encrypted != 0;
    };
    PropertyCollector props;
    options.on_install = [&](kord::Recorder& rec) {
        rec.on_line = [&](int32_t id, const std::string& line) { props.Take(id, line); };
    };
    kord::DriveResult r = kord::DriveFile(file, options);

    FileOutput o;
    Judge(file, r, &o);
    std::string json = "{\"file\": " + kord::JsonQuoteUtf8(file);
    if (r.opened && r.open_status == 0) {
        json += ", \"pages\": " + std::to_string(pages);
        json += ", \"version\": \"1." + std::to_string(version) + "\"";
        json += ", \"encrypted\": ";
        json += encrypted ? "true" : "false";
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
        o.out = json;
    } else if (r.opened) {
        o.out = json + ", \"status\": " + std::to_string(r.open_status) + "}\n";
    }
    return o;
}

}  // namespace

int RunInfoCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f) { return Info(f, a.drive); });
}

}  // namespace pdfimport
