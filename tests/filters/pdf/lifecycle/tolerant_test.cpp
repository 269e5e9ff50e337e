// Tolerant content: with its bit set, a command that fails to execute is
// skipped as an unknown operator is, and the later commands and pages are
// read; without it the failure ends the document as designed.
#include <gtest/gtest.h>

#include <string>

#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace {

using kord::test::PdfWriter;

TEST(Tolerant, AFailingCommandIsSkippedAndEveryPageIsRead) {
    // Each page: a failing command, then a path that must still be drawn.
    for (const char* failing : {"Q", "(x) g", "/N 1 2 3 re", "1 2 3 4 5 6 scn"}) {
        SCOPED_TRACE(failing);
        const std::string bytes =
            PdfWriter::SimpleDocument(3, std::string(failing) + " 0 0 m 10 10 l S").Build();
        kord::DriveOptions strict;
        kord::DriveResult designed = kord::DriveBytes(bytes, strict);
        EXPECT_EQ(designed.sections, 1);
        EXPECT_EQ(designed.fatal_code, 0);

        kord::DriveOptions tolerant;
        tolerant.extensions = VW_OPEN_EXT_TOLERANT;
        kord::DriveResult read = kord::DriveBytes(bytes, tolerant);
        EXPECT_EQ(read.sections, 3);
        EXPECT_TRUE(read.reached_end);
        EXPECT_EQ(read.fatal_code, 0);
        int paths = 0;
        for (const std::string& line : read.lines)
            paths += line.find("\"SOEmitBreak\", \"id\": 5, \"kind\": 10") != std::string::npos;
        EXPECT_EQ(paths, 3) << "one path per page";
    }
}

}  // namespace
