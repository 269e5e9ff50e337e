// The CMap tests' fixture: maps parsed from text into a CMap of the test's
// own, and codes translated with them as the text output does.
#ifndef TESTS_FILTERS_PDF_TEXT_CMAP_FIXTURE_H
#define TESTS_FILTERS_PDF_TEXT_CMAP_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/pdf/text/text_layout.h"
#include "host/io/host_io.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace cmap_test {

class CMapTest : public interp_test::ProcTest {
  protected:
    void TearDown() override {
        CMapDestroy(map(), proc);
        ProcTest::TearDown();
    }
    CMap* map() { return &map_; }
    CMap map_{};

    PdfStatus Parse(const std::string& text) {
        CMapDestroy(map(), proc);
        VwIo* io = KordOpenMemory(text.data(), text.size());
        PdfStatus status = CMapParse(io, map(), proc);
        KordClose(io);
        return status;
    }

    // The characters of the code at the start of bytes (the last output unit
    // plus the offset), or the translation status as a single negative value.
    struct Result {
        PdfStatus status;
        uint8_t length;
        std::vector<uint16_t> units;
    };
    Result Translate(std::vector<uint8_t> bytes) {
        bytes.resize(std::max<size_t>(bytes.size(), 4));
        Result r{};
        const uint16_t* out = nullptr;
        uint16_t count = 0, offset = 0;
        CMapLockBlock(map(), proc);
        r.status = CMapTranslate(map(), bytes.data(), &r.length, &out, &count, &offset, proc);
        if (r.status == PDF_OK) {
            for (uint16_t i = 0; i < count; ++i)
                r.units.push_back(static_cast<uint16_t>(out[i] + (i + 1 == count ? offset : 0)));
        }
        CMapUnlockBlock(map());
        return r;
    }
};

}  // namespace cmap_test

#endif
