// Helpers for the colour tests: an open document whose output goes to the
// recorder, objects fetched from it by number, and operand builders.
#ifndef TESTS_FILTERS_PDF_GRAPHICS_COLOR_FIXTURE_H
#define TESTS_FILTERS_PDF_GRAPHICS_COLOR_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "host/trace/trace_sink.h"
#include "tests/support/pdf_writer.h"

namespace color_test {

using kord::test::PdfWriter;

// One open document: section and read calls go through the entry points, the
// output routines are the recorder's. Checks at the end that close freed
// every block.
class ColorDoc {
  public:
    explicit ColorDoc(PdfWriter writer, uint32_t options = 0) : bytes_(writer.Build()) {
        file_ = KordOpenMemory(bytes_.data(), bytes_.size());
        proc_ = VwAllocProc();
        uint32_t slot = 0;
        VwLocalUp(0, &slot, proc_);
        recorder.Install(proc_, &VwSetSoRtn, &VwSetUser);
        VwOpenRecord record{};
        record.word0 = options;
        open_status = VwStreamOpen(file_, VW_TYPE_PDF, 0, &record, proc_);
    }
    ~ColorDoc() {
        VwStreamClose(file_, proc_);
        EXPECT_EQ(proc_->res.heap.blocks, 0u) << "blocks left after close";
        VwFreeProc(proc_);
        KordClose(file_);
    }
    ColorDoc(const ColorDoc&) = delete;
    ColorDoc& operator=(const ColorDoc&) = delete;

    int32_t Section() { return VwStreamSection(file_, proc_); }
    int32_t Read() { return VwStreamRead(file_, proc_); }
    PdfProc* proc() { return proc_; }
    Shape* shape() { return &proc_->doc.f.shape; }

    // Object `number` of the file (the caller frees it).
    PDFObj Object(uint32_t number) {
        PDFObj ref{};
        ref.type = PDF_REFERENCE;
        ref.value.ref.number = number;
        PDFObj out{};
        EXPECT_EQ(GetObjByRef(&proc_->res.xref, &ref, &out, proc_), PDF_OK) << number;
        return out;
    }

    // Output calls of one kind, in order.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& l : recorder.lines())
            if (l.find("\"call\": \"" + name + "\"") != std::string::npos) out.push_back(l);
        return out;
    }

    kord::Recorder recorder;
    int32_t open_status = 0;

  private:
    std::string bytes_;
    VwIo* file_ = nullptr;
    PdfProc* proc_ = nullptr;
};

// One page whose resources hold `resources` (dictionary entries without
// << >>) and whose content is `content`; further objects from 5 up.
inline PdfWriter OnePage(const std::string& resources, const std::string& content = "") {
    return PdfWriter::SimpleDocument(1, content, "/Resources << " + resources + " >>");
}

inline PDFObj Int(int32_t v) {
    PDFObj o{};
    o.type = PDF_INTEGER;
    o.value.integer = v;
    return o;
}

inline PDFObj Real(double v) {
    PDFObj o{};
    o.type = PDF_REAL;
    o.value.real = v;
    return o;
}

inline PDFObj Name(const std::string& text) {
    PDFObj o{};
    o.type = PDF_NAME;
    o.length = static_cast<uint16_t>(text.size() + 1);
    EXPECT_LT(text.size() + 1, sizeof o.inline_storage) << "inline text only";
    memcpy(o.inline_storage, text.c_str(), text.size() + 1);
    return o;
}

// The field of a recorder line, as text ("color": 255 gives "255").
inline std::string Field(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\": ";
    size_t at = line.find(k);
    if (at == std::string::npos) return "";
    at += k.size();
    size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

}  // namespace color_test

#endif
