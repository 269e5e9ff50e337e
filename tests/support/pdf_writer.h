// A small PDF writer for test fixtures: numbered objects, streams, a classic
// cross-reference table with exact offsets, a trailer. Bytes are assembled in
// memory, so tests can damage them afterwards at known offsets.
#ifndef TESTS_SUPPORT_PDF_WRITER_H
#define TESTS_SUPPORT_PDF_WRITER_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kord::test {

class PdfWriter {
  public:
    explicit PdfWriter(std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")
        : header_(std::move(header)) {}

    // Object `number` with the given body (without "N G obj" / "endobj").
    PdfWriter& Object(uint32_t number, const std::string& body, uint32_t generation = 0) {
        objects_[number] = {generation, body};
        return *this;
    }

    // A stream object: dict entries (without << >>) get /Length added.
    PdfWriter& Stream(uint32_t number, const std::string& dict_entries, const std::string& data,
                      uint32_t generation = 0) {
        std::string body = "<< " + dict_entries + " /Length " + std::to_string(data.size()) +
                           " >>\nstream\n" + data + "\nendstream";
        return Object(number, body, generation);
    }

    // Trailer entries beyond /Size (e.g. "/Root 1 0 R /Info 5 0 R").
    PdfWriter& Trailer(const std::string& entries) {
        trailer_ = entries;
        return *this;
    }

    // The file: header, objects in number order, xref (one subsection from
    // 0), trailer, startxref. Offsets of each object are kept for Offset().
    std::string Build() {
        std::string out = header_;
        uint32_t size = objects_.empty() ? 1 : objects_.rbegin()->first + 1;
        offsets_.assign(size, 0);
        for (auto& [number, obj] : objects_) {
            offsets_[number] = out.size();
            out += std::to_string(number) + " " + std::to_string(obj.generation) + " obj\n" +
                   obj.body + "\nendobj\n";
        }
        xref_offset_ = out.size();
        out += "xref\n0 " + std::to_string(size) + "\n";
        char line[32];
        for (uint32_t i = 0; i < size; ++i) {
            auto it = objects_.find(i);
            if (it == objects_.end()) {
                snprintf(line, sizeof line, "%010u %05u f\r\n", 0u, i == 0 ? 65535u : 0u);
            } else {
                snprintf(line, sizeof line, "%010zu %05u n\r\n", offsets_[i],
                         it->second.generation);
            }
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(size) + " " + trailer_ + " >>\nstartxref\n" +
               std::to_string(xref_offset_) + "\n%%EOF\n";
        return out;
    }

    size_t Offset(uint32_t number) const { return offsets_.at(number); }
    size_t XrefOffset() const { return xref_offset_; }

    // A document of `pages` pages, each with the given content stream (and
    // its dict entries, e.g. a /Filter); objects 1 catalog, 2 page tree, then
    // page i at 3 + 2i and its content at 4 + 2i.
    static PdfWriter SimpleDocument(int pages, const std::string& content = "",
                                    const std::string& page_extra = "",
                                    const std::string& content_entries = "") {
        PdfWriter w;
        std::string kids;
        for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
        w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                        " /MediaBox [0 0 612 792] >>");
        for (int i = 0; i < pages; ++i) {
            w.Object(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " +
                                    std::to_string(4 + 2 * i) + " 0 R " + page_extra + " >>");
            w.Stream(4 + 2 * i, content_entries, content);
        }
        w.Trailer("/Root 1 0 R");
        return w;
    }

  private:
    struct Obj {
        uint32_t generation;
        std::string body;
    };
    std::string header_;
    std::map<uint32_t, Obj> objects_;
    std::string trailer_;
    std::vector<size_t> offsets_;
    size_t xref_offset_ = 0;
};

}  // namespace kord::test

#endif
