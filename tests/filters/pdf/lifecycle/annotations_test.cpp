// Annotation appearances read after the page's content: which annotations
// show, how an appearance is placed on its Rect, whose fonts and resources it
// uses, positions saved and restored inside appearances, and damaged
// annotations, all through the entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/vw_host.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/trace/trace_sink.h"
#include "tests/filters/pdf/graphics/image_fixture.h"
#include "tests/filters/pdf/text/fonts_fixture.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/replay_passes.h"

namespace {

using fonts_test::Has;
using kord::test::PdfWriter;

constexpr uint32_t kAnnotations = VW_OPEN_EXT_ANNOTATIONS;

// Pages with content and annotations. Objects: 1 catalog, 2 page tree, 3
// font F1 (Helvetica), 4 a 1 x 1 gray image; pages and everything added get
// numbers from 10 on.
class AnnotDoc {
  public:
    AnnotDoc() {
        w_.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w_.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        w_.Stream(4,
                  "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  "x");
    }
    // A page; its Annots entry (e.g. "/Annots [12 0 R]") is `annots`.
    AnnotDoc& Page(const std::string& content, const std::string& annots = "",
                   bool has_contents = true) {
        pages_.push_back({content, annots, has_contents});
        return *this;
    }
    // The Font resources of every page.
    std::string page_fonts = "/F1 3 0 R";
    // The number the next object added gets.
    uint32_t Next() const { return next_; }
    // A stream object; its reference ("N 0 R").
    std::string Stream(const std::string& entries, const std::string& data) {
        uint32_t n = next_++;
        w_.Stream(n, entries, data);
        return std::to_string(n) + " 0 R";
    }
    std::string Object(const std::string& body) {
        uint32_t n = next_++;
        w_.Object(n, body);
        return std::to_string(n) + " 0 R";
    }
    // An appearance stream that shows `word` with F1 (from its own
    // resources) on a 100 x 20 box.
    std::string Showing(const std::string& word,
                        const std::string& resources = "<< /Font << /F1 3 0 R >> >>") {
        return Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources " + resources,
                      "BT /F1 10 Tf 2 5 Td (" + word + ") Tj ET");
    }
    // A FreeText annotation on [72 y 172 y+20] with the given entries.
    std::string Annot(const std::string& entries, int y = 600) {
        return Object("<< /Type /Annot /Subtype /FreeText /Rect [72 " + std::to_string(y) +
                      " 172 " + std::to_string(y + 20) + "] " + entries + " >>");
    }
    std::string Build() {
        std::string kids;
        for (const auto& p : pages_) {
            uint32_t page = next_++, content = next_++;
            std::string contents =
                p.has_contents ? "/Contents " + std::to_string(content) + " 0 R " : "";
            w_.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + contents +
                                "/Resources << /Font << " + page_fonts + " >> >> " + p.annots +
                                " >>");
            if (p.has_contents) w_.Stream(content, "", p.content);
            kids += std::to_string(page) + " 0 R ";
        }
        w_.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                         std::to_string(pages_.size()) + " >>");
        w_.Trailer("/Root 1 0 R");
        return w_.Build();
    }

  private:
    struct PageEntry {
        std::string content, annots;
        bool has_contents;
    };
    PdfWriter w_;
    std::vector<PageEntry> pages_;
    uint32_t next_ = 10;
};

// The words shown: runs of characters, ended by a space or any other call.
std::vector<std::string> Words(const kord::DriveResult& r) {
    std::vector<std::string> out;
    std::string word;
    auto end = [&] {
        if (!word.empty()) out.push_back(word);
        word.clear();
    };
    for (const std::string& line : r.lines) {
        long code = Has(line, "SOEmitChar") ? fonts_test::Field(line, "code") : 32;
        if (code > 32)
            word += static_cast<char>(code);
        else
            end();
    }
    end();
    return out;
}

kord::DriveResult Drive(const std::string& pdf, uint32_t extensions = kAnnotations) {
    kord::DriveOptions o;
    o.extensions = extensions;
    o.no_images = true;
    return kord::DriveBytes(pdf, o);
}

using Words_ = std::vector<std::string>;

TEST(Annotations, WhichAnnotationsShowTheirNormalAppearance) {
    AnnotDoc d;
    std::string refs;
    auto add = [&](const std::string& ref) { refs += ref + " "; };
    add(d.Annot("/F 4 /AP << /N " + d.Showing("printed") + " >>"));
    add(d.Annot("/F 0 /AP << /N " + d.Showing("unprinted") + " >>"));  // shown on screen
    add(d.Annot("/F 6 /AP << /N " + d.Showing("hidden") + " >>"));
    add(d.Annot("/F 36 /AP << /N " + d.Showing("noview") + " >>"));
    add(d.Object("<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] /AP << /N " +
                 d.Showing("popup") + " >> >>"));
    add(d.Annot("/AS /On /AP << /N << /Off " + d.Showing("off") + " /On " + d.Showing("on") +
                " >> /D << /On " + d.Showing("down") + " >> >>"));
    add(d.Annot("/AP << /N << /Only " + d.Showing("only") + " >> >>"));  // no AS, one state
    add(d.Annot("/AP << /N << /A " + d.Showing("twoa") + " /B " + d.Showing("twob") + " >> >>"));
    add(d.Annot("/AS /Gone /AP << /N << /On " + d.Showing("gone") + " >> >>"));
    add(d.Annot("/Contents (no appearance)"));
    add(d.Annot("/AP << /N 7 >>"));
    add("42");
    add(d.Object("<< /Type /Annot /Subtype /Square /AP << /N " + d.Showing("norect") + " >> >>"));
    add(d.Annot("/AP << /N " + d.Showing("last") + " >>"));
    d.Page("BT /F1 10 Tf 72 720 Td (page) Tj ET", "/Annots [" + refs + "]");
    const std::string pdf = d.Build();

    kord::DriveResult r = Drive(pdf);
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(r.fatal_count, 0);
    EXPECT_EQ(Words(r), (Words_{"page", "printed", "unprinted", "on", "only", "last"}));
    EXPECT_EQ(Words(Drive(pdf, 0)), Words_{"page"});
}

TEST(Annotations, DamagedAnnotationsEndCleanly) {
    AnnotDoc d;
    std::string refs;
    auto add = [&](const std::string& ref) { refs += ref + " "; };
    // An appearance that draws itself, and two forms that draw each other:
    // the nesting limit of forms ends both.
    const std::string self = std::to_string(d.Next()) + " 0 R";
    d.Stream(
        "/Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 3 0 R >> /XObject << "
        "/Me " +
            self + " >> >>",
        "BT /F1 10 Tf 2 5 Td (self) Tj ET /Me Do");
    add(d.Annot("/AP << /N " + self + " >>"));
    const std::string a = std::to_string(d.Next()) + " 0 R",
                      b = std::to_string(d.Next() + 1) + " 0 R";
    d.Stream("/Subtype /Form /Resources << /Font << /F1 3 0 R >> /XObject << /B " + b + " >> >>",
             "BT /F1 10 Tf (a) Tj ET /B Do");
    d.Stream("/Subtype /Form /Resources << /Font << /F1 3 0 R >> /XObject << /A " + a + " >> >>",
             "BT /F1 10 Tf (b) Tj ET /A Do");
    add(d.Annot("/AP << /N " +
                d.Stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject "
                         "<< /A " +
                             a + " >> >>",
                         "/A Do") +
                " >>"));
    // A failing command ends only its annotation; a stream that does not
    // decode shows nothing.
    add(d.Annot("/AP << /N " +
                d.Stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 3 0 R >> >>",
                         "BT /F1 10 Tf (fails) Tj ET Q BT (unread) Tj ET") +
                " >>"));
    add(d.Annot(
        "/AP << /N " +
        d.Stream("/Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode", "BT (undecoded) Tj ET") +
        " >>"));
    add(d.Annot("/AP << /N " + d.Showing("last") + " >>"));
    d.Page("", "/Annots [" + refs + "]", false);  // annotations on a page without Contents
    d.Page("BT /F1 10 Tf 72 720 Td (two) Tj ET", "/Annots << /A 1 >>");
    d.Page("BT /F1 10 Tf 72 720 Td (three) Tj ET", "/Annots 5");
    d.Page("BT /F1 10 Tf 72 720 Td (four) Tj ET", "/Annots [null 888 0 R 7]");
    kord::DriveResult r = Drive(d.Build());
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(r.fatal_count, 0);
    EXPECT_EQ(Words(r), (Words_{"self", "self", "self", "self", "a", "b", "a", "fails", "last",
                                "two", "three", "four"}));
}

// Annotations on one page in the test below. Under the sanitizers, whose
// allocator copies the Annots array at each step of its growth while it is
// parsed, a tenth of them.
#ifdef KORD_SANITIZED
constexpr int kManyAnnotations = 10000;
#else
constexpr int kManyAnnotations = 100000;
#endif

TEST(Annotations, ManyAnnotationsAreWalkedOnce) {
    // Links without appearances, as long documents have them, and four
    // notes: each annotation is looked at once, so the page reads in time
    // linear in their number (a walk that went back to the start of the
    // array for each would not end within the test's time).
    AnnotDoc d;
    const std::string note = d.Annot("/AP << /N " + d.Showing("note") + " >>");
    std::string refs;
    for (int i = 1; i <= kManyAnnotations; ++i)
        refs += i % (kManyAnnotations / 4) == 0
                    ? note + " "
                    : d.Object("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] >>") + " ";
    d.Page("BT /F1 10 Tf 72 720 Td (page) Tj ET", "/Annots " + d.Object("[" + refs + "]"));
    kord::DriveResult r = Drive(d.Build());
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(Words(r), (Words_{"page", "note", "note", "note", "note"}));
}

TEST(Annotations, AppearancesArePlacedOnTheirRect) {
    // Each appearance fills its BBox with the image, from its own XObject
    // resources; the BBox, under the Matrix, is scaled onto the Rect
    // [100 200 300 250]: the image lands there, 200 x 50 (the frame's y is
    // measured down from the page's top).
    struct Case {
        const char* bbox;
        const char* matrix;
        const char* fill;
    } cases[] = {
        {"[0 0 1 1]", "", "1 0 0 1 0 0"},
        {"[50 50 150 100]", "/Matrix [1 0 0 1 -50 -50]", "100 0 0 50 50 50"},
        {"[10 20 0 0]", "", "10 0 0 20 0 0"},  // corners in any order
    };
    for (const Case& c : cases) {
        AnnotDoc d;
        const std::string ap = d.Stream(std::string("/Subtype /Form /BBox ") + c.bbox + " " +
                                            c.matrix + " /Resources << /XObject << /Im 4 0 R >> >>",
                                        std::string("q ") + c.fill + " cm /Im Do Q");
        d.Page("q 3 0 0 3 0 0 cm",
               "/Annots [" +
                   d.Object("<< /Type /Annot /Subtype /Stamp /Rect [300 250 100 "
                            "200] /AP << /N " +
                            ap + " >> >>") +
                   "]");
        kord::DriveResult r = Drive(d.Build());
        std::vector<std::string> frames = fonts_test::Calls(r, "SOEmitFrame");
        ASSERT_EQ(frames.size(), 1u) << c.bbox;
        EXPECT_NE(frames[0].find(image_test::Frame(100, 542, 200, 50)), std::string::npos)
            << c.bbox << ": " << frames[0];
    }
}

TEST(Annotations, AppearanceFontsComeFirstAndLeaveWithIt) {
    // The page's F1 shows 'A' as B, the appearance's own F1 as C; an
    // appearance without fonts of its own, drawn after that one, takes the
    // page's again.
    AnnotDoc d;
    auto helvetica_showing = [&](const char* glyph) {
        return d.Object(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/Encoding << /Differences [65 /") +
                        glyph + "] >> >>");
    };
    d.page_fonts = "/F1 " + helvetica_showing("B");
    const std::string own =
        d.Annot("/AP << /N " +
                d.Stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " +
                             helvetica_showing("C") + " >> >>",
                         "BT /F1 10 Tf (A) Tj ET") +
                " >>");
    const std::string borrowed = d.Annot(
        "/AP << /N " + d.Stream("/Subtype /Form /BBox [0 0 1 1]", "BT /F1 10 Tf (A) Tj ET") + " >>",
        500);
    const std::string show = "BT /F1 10 Tf 72 700 Td (A) Tj ET";
    d.Page(show, "/Annots [" + own + " " + borrowed + "]");
    d.Page(show, "/Annots [" + own + "]");
    EXPECT_EQ(Words(Drive(d.Build())), (Words_{"B", "C", "B", "B", "C"}));
}

TEST(Annotations, RestoredPositionsInsideAppearancesReadOnAsBefore) {
    // The host yields at every object and restores the position saved after
    // read call K, for every K: inside appearances, between them, at the
    // page's end. The second pass must repeat the first from there.
    AnnotDoc d;
    const std::string own_font = d.Object(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [65 /Z] >> "
        ">>");
    const std::string busy =
        d.Annot("/AP << /N " +
                d.Stream("/Subtype /Form /BBox [0 0 50 20] /Resources << /Font << /F1 " + own_font +
                             " >> /XObject << /Im 4 0 R >> >>",
                         "0 0 m 50 0 l S BT /F1 8 Tf 2 2 Td (ABC) Tj ET q 0 0 10 10 re W n "
                         "q 10 0 0 10 0 0 cm /Im Do Q 0 0 1 rg 1 1 5 5 re f BT /F1 8 Tf (A) Tj ET"
                         " 1 0 0 RG 0 0 m 50 20 l S") +
                " >>");
    const std::string failing = d.Annot(
        "/AP << /N " + d.Stream("/Subtype /Form /BBox [0 0 1 1]", "0 0 m 1 1 l S Q 0 0 m 2 2 l S") +
            " >>",
        400);
    const std::string widget = d.Object(
        "<< /Type /Annot /Subtype /Widget /Rect [300 300 400 320] /AS /Yes /AP << /N << /Yes " +
        d.Showing("checked") + " >> >> >>");
    d.Page(
        "BT /F1 12 Tf 72 720 Td (first) Tj ET BT /F1 12 Tf 72 700 Td (A) Tj ET "
        "0 0 m 100 100 l S 0 0 200 200 re W n",
        "/Annots [" + busy + " " + failing + " " + widget + "]");
    d.Page("BT /F1 12 Tf 72 720 Td (second page) Tj ET", "/Annots [" + widget + " " + busy + "]");
    d.Page("", "/Annots [" + busy + "]", false);
    const std::string pdf = d.Build();

    kord::DriveOptions o;
    o.extensions = kAnnotations | VW_OPEN_EXT_FORM_FONTS;
    o.no_images = true;
    o.yield_at_objects = true;
    kord::DriveResult whole = kord::DriveBytes(pdf, o);
    ASSERT_TRUE(whole.reached_end);
    EXPECT_EQ(whole.fatal_count, 0);
    EXPECT_EQ(Words(whole), (Words_{"first", "A", "ZBC", "Z", "checked", "second", "page",
                                    "checked", "ZBC", "Z", "ZBC", "Z"}));
    ASSERT_GT(whole.read_calls, 20);
    for (int k = 1; k <= whole.read_calls; ++k) {
        o.replay = k;
        kord::DriveResult r = kord::DriveBytes(pdf, o);
        auto passes = kord::test::ReplayPasses(r.lines, k);
        ASSERT_TRUE(passes.has_value()) << k;
        EXPECT_EQ(passes->first, passes->second) << "restored after read call " << k;
    }
    o.replay = 0;

    // A host may also go back some objects on the same page, with the fonts
    // and resources of a later appearance (or none) in force.
    struct Snapshot {
        std::vector<uint8_t> doc, section;
        uint32_t brush, object;
        size_t marker;
        bool ended;
    };
    std::vector<std::string> lines;
    kord::TraceSink trace([&](std::string&& l) { lines.push_back(std::move(l)); });
    trace.read_images = false;
    auto drive = [&] {
        lines.clear();
        kord::DriveResult r = kord::DriveBytes(pdf, o, trace);
        r.lines = lines;
        return r;
    };
    std::vector<Snapshot> snaps;
    int restore_at = -1, restore_to = -1;
    size_t restored_marker = 0;
    o.between_calls = [&](kord::Document& doc) {
        PdfProc* proc = doc.proc();
        kord::OutputRoutines* rec = &doc.routines();
        if (lines.empty() || lines.back().rfind(R"({"entry": "VwStreamRead")", 0) != 0) return;
        int call = 0;
        for (const std::string& l : lines) call += l.rfind(R"({"entry": "VwStreamRead")", 0) == 0;
        if (restore_at < 0) {
            Snapshot s{std::vector<uint8_t>(PDF_DOC_DATA_SIZE),
                       std::vector<uint8_t>(PDF_SECTION_DATA_SIZE),
                       rec->next_brush,
                       rec->next_object_id,
                       lines.size(),
                       rec->end_break != 0};
            VwGetData(s.doc.data(), proc);
            VwGetSectionData(s.section.data(), proc);
            snaps.push_back(s);
        } else if (call == restore_at) {
            const Snapshot& s = snaps[restore_to - 1];
            VwSetData(const_cast<uint8_t*>(s.doc.data()), proc);
            VwSetSectionData(const_cast<uint8_t*>(s.section.data()), proc);
            rec->next_brush = s.brush;
            rec->next_object_id = s.object;
            restored_marker = lines.size();
        }
    };
    drive();
    ASSERT_EQ(snaps.size(), static_cast<size_t>(whole.read_calls));
    auto content = [](const std::vector<std::string>& lines, size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < lines.size(); ++i)
            if (!Has(lines[i], "SODeclareFont") && !Has(lines[i], "SODeclareFontWidths"))
                out.push_back(lines[i]);
        return out;
    };
    int checked = 0;
    for (int k = 1; k <= whole.read_calls; ++k) {
        for (int j = k + 1; j <= k + 6 && j <= whole.read_calls; ++j) {
            const Snapshot &at = snaps[j - 1], &to = snaps[k - 1];
            if (at.ended || snaps[j - 2].ended) break;  // the page ended on the way
            restore_at = j;
            restore_to = k;
            kord::DriveResult r = drive();
            EXPECT_EQ(content(r.lines, restored_marker), content(whole.lines, to.marker))
                << "at read call " << j << " back to " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

}  // namespace
