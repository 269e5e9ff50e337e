// A page state with the text routines' host calls captured as short lines:
// "char 65", "special 14", "break 1", "attr 1024 []", "object 786 [x, y, 24, 0]",
// "tagged 9 12 0", "font id N", "font record F", "charset N", "color C".
#ifndef TESTS_FILTERS_PDF_TEXT_LAYOUT_FIXTURE_H
#define TESTS_FILTERS_PDF_TEXT_LAYOUT_FIXTURE_H

#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/text_layout.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace layout_test {

class Calls : public interp_test::ProcTest {
  protected:
    void SetUp() override {
        ProcTest::SetUp();
        PdfSectionData& s = proc->section.f;
        int32_t box[4] = {0, 0, 612, 792};
        memcpy(s.page_box, box, sizeof box);
        memcpy(s.media_box, box, sizeof box);
        Install(proc, &lines);
        Shape* k = shape();
        k->saved.ctm = Matrix{1, 0, 0, 1, 0, 0};
        k->work.text_scale = 1.0;
        k->saved.font_size = 12;
        k->saved.font.space_width = 250;
    }
    // The lines since the last call, cleared.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    static void Install(PdfProc* proc, std::vector<std::string>* out);

    std::vector<std::string> lines;
};

std::string Words(const void* data, uint32_t size);

}  // namespace layout_test

#endif
