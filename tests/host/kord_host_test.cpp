// The host library's C interface: the filter module loaded by path, the
// text of a document as the text sink gives it, an output that stops the
// document, and files or modules that cannot be had, each with a status.
#include "host/capi/kord_host.h"

#include <gtest/gtest.h>

#include <string>

#include "host/io/host_io.h"
#include "host/text/text_sink.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using kord::test::PdfWriter;

int Append(const char* text, size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
    return 0;
}

// Takes the first page and asks to stop.
int FirstPageOnly(const char* text, size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
    return 1;
}

class KordHost : public ::testing::Test {
  protected:
    void SetUp() override {
        char error[200] = "";
        filter_ = KordLoadFilter(KORD_MODULE, error, sizeof error);
        ASSERT_NE(filter_, nullptr) << error;
        pdf_ = PdfWriter::SimpleDocument(3, "BT /F1 12 Tf 72 700 Td (page text) Tj ET",
                                         "/Resources << /Font << /F1 20 0 R >> >>")
                   .Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
                   .Build();
        path_ = temp_.Write("three.pdf", pdf_);
    }
    const KordFilter* filter_ = nullptr;
    std::string pdf_, path_;
    kord::test::TempDir temp_{"kord_host"};
};

TEST_F(KordHost, TheTextIsTheTextSinksThroughTheModule) {
    std::string text;
    KordRunResult r{};
    EXPECT_EQ(KordExtractText(filter_, path_.c_str(), nullptr, &Append, &text, &r), 0);
    EXPECT_TRUE(r.opened && r.reached_end);
    EXPECT_EQ(r.page_count, 3u);
    std::string expected;
    VwIo* io = KordOpenMemory(pdf_.data(), pdf_.size());
    kord::ExtractText(io, kord::DriveOptions{}, &expected);
    KordClose(io);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text, "page text\n\fpage text\n\fpage text\n\f");

    // A range.
    KordRunOptions pages{0, 2, 2, 0, 0};
    text.clear();
    EXPECT_EQ(KordExtractText(filter_, path_.c_str(), &pages, &Append, &text, nullptr), 0);
    EXPECT_EQ(text, "page text\n\f");
}

TEST_F(KordHost, AnOutputThatAsksToStopStopsTheDocument) {
    std::string text;
    KordRunResult r{};
    EXPECT_EQ(KordExtractText(filter_, path_.c_str(), nullptr, &FirstPageOnly, &text, &r), -1);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.reached_end, 0);
    EXPECT_EQ(text, "page text\n\f");
}

TEST_F(KordHost, WhatCannotBeReadGetsAStatus) {
    std::string text;
    KordRunResult r{};
    EXPECT_EQ(KordExtractText(filter_, "/nonexistent.pdf", nullptr, &Append, &text, &r), -1);
    EXPECT_EQ(r.opened, 0);
    const std::string junk = temp_.Write("junk.pdf", "not a pdf");
    EXPECT_NE(KordExtractText(filter_, junk.c_str(), nullptr, &Append, &text, &r), 0);
    EXPECT_EQ(r.opened, 1);
    EXPECT_NE(r.open_status, 0);
    EXPECT_EQ(KordExtractText(nullptr, path_.c_str(), nullptr, &Append, &text, nullptr), -1);
    EXPECT_EQ(text, "");

    char error[64];
    EXPECT_EQ(KordLoadFilter("/nonexistent/vs_pdf.so", error, sizeof error), nullptr);
    EXPECT_EQ(std::string(error).rfind("/nonexistent/vs_pdf.so", 0), 0u) << error;
    // A reason longer than the buffer is cut, terminated.
    char small[8];
    EXPECT_EQ(KordLoadFilter("/nonexistent/vs_pdf.so", small, sizeof small), nullptr);
    EXPECT_EQ(std::string(small), "/nonexi");
}

// A bail-out inside the document (a refused decoder) is a status, not an
// exception out of the C function.
TEST_F(KordHost, ABailOutBecomesTheStatus) {
    PdfWriter w = PdfWriter::SimpleDocument(1);
    w.Stream(4, "/Filter /LZWDecode", std::string("\x80\x0b\x60\x50\x22", 5));
    const std::string lzw = temp_.Write("lzw.pdf", w.Build());
    KordRunOptions refuse{};
    refuse.refuse_lzw = 1;
    std::string text;
    KordRunResult r{};
    const int32_t status = KordExtractText(filter_, lzw.c_str(), &refuse, &Append, &text, &r);
    EXPECT_EQ(status, PDF_ERR_REFUSED_DECODER);
    EXPECT_EQ(r.bail_out, PDF_ERR_REFUSED_DECODER);
}

}  // namespace
