// Fixture files with a cross-reference stream and one object stream: direct
// objects are written in the file, packed ones go into the object stream,
// and the cross-reference stream (Flate with the PNG Up predictor) names
// them all. Parts of the dictionaries can be replaced to make damaged files.
#ifndef TESTS_FILTERS_PDF_OBJECTS_MODERN_WRITER_H
#define TESTS_FILTERS_PDF_OBJECTS_MODERN_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/filters/pdf/objects/xref_fixture.h"

namespace xref_test {

struct ModernFile {
    std::map<uint32_t, std::string> direct;  // number -> body
    std::map<uint32_t, std::string> packed;  // number -> body, in the object stream
    uint32_t objstm = 90;                    // the object stream's number
    uint32_t xref = 99;                      // the cross-reference stream's number
    std::string trailer = "/Root 1 0 R";
    // Entries of the cross-reference stream's dictionary; empty: the right ones.
    std::string xref_entries;
    // Entries of the object stream's dictionary; empty: the right ones.
    std::string objstm_entries;
    // Extra bytes of the object stream after its objects.
    std::string objstm_tail;
    // Rows forced to name a packed object: number -> (object stream, index).
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> forced_rows;
    // Offsets after Build().
    std::map<uint32_t, size_t> offsets;
    size_t xref_offset = 0;

    // A document of `pages` pages whose page objects and catalog are packed.
    static ModernFile Document(int pages) {
        ModernFile f;
        std::string kids;
        for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
        f.packed[1] = "<< /Type /Catalog /Pages 2 0 R >>";
        f.packed[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " /MediaBox [0 0 612 792] >>";
        for (int i = 0; i < pages; ++i) {
            f.packed[3 + 2 * i] =
                "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>";
            f.direct[4 + 2 * i] = "<< /Length 0 >>\nstream\n\nendstream";
        }
        return f;
    }

    std::string Build() {
        std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
        for (auto& [number, body] : direct) {
            offsets[number] = out.size();
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        // The object stream: header pairs, then the objects.
        std::string header, objects;
        std::map<uint32_t, uint32_t> index;
        uint32_t i = 0;
        for (auto& [number, body] : packed) {
            header += std::to_string(number) + " " + std::to_string(objects.size()) + " ";
            objects += body + "\n";
            index[number] = i++;
        }
        std::string plain = header + objects + objstm_tail;
        std::string packed_data = Deflate(plain);
        std::string stm_dict =
            objstm_entries.empty()
                ? "/N " + std::to_string(packed.size()) + " /First " + std::to_string(header.size())
                : objstm_entries;
        offsets[objstm] = out.size();
        out += std::to_string(objstm) + " 0 obj\n<< /Type /ObjStm " + stm_dict +
               " /Filter /FlateDecode /Length " + std::to_string(packed_data.size()) +
               " >>\nstream\n" + packed_data + "\nendstream\nendobj\n";

        // Rows of W [1 4 2] with the Up predictor (Columns 7).
        const uint32_t size = xref + 1;
        std::string rows;
        std::string previous(7, '\0');
        for (uint32_t n = 0; n < size; ++n) {
            uint8_t type = 0;
            uint32_t f2 = 0, f3 = n == 0 ? 65535 : 0;
            if (forced_rows.count(n)) {
                type = 2;
                f2 = forced_rows[n].first;
                f3 = forced_rows[n].second;
            } else if (n == xref) {
                type = 1;
                f2 = static_cast<uint32_t>(out.size());
                f3 = 0;
            } else if (offsets.count(n)) {
                type = 1;
                f2 = static_cast<uint32_t>(offsets[n]);
            } else if (packed.count(n)) {
                type = 2;
                f2 = objstm;
                f3 = index[n];
            }
            std::string row = {static_cast<char>(type),     static_cast<char>(f2 >> 24),
                               static_cast<char>(f2 >> 16), static_cast<char>(f2 >> 8),
                               static_cast<char>(f2),       static_cast<char>(f3 >> 8),
                               static_cast<char>(f3)};
            rows += '\x02';
            for (int k = 0; k < 7; ++k) rows += static_cast<char>(row[k] - previous[k]);
            previous = row;
        }
        std::string xref_data = Deflate(rows);
        std::string entries =
            xref_entries.empty() ? "/W [1 4 2] /Size " + std::to_string(size) : xref_entries;
        xref_offset = out.size();
        out += std::to_string(xref) + " 0 obj\n<< /Type /XRef " + entries + " " + trailer +
               " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >> /Length " +
               std::to_string(xref_data.size()) + " >>\nstream\n" + xref_data +
               "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
        return out;
    }
};

}  // namespace xref_test

#endif
