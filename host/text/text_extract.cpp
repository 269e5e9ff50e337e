// The text host: the call order of a host, with the character, special
// character, break, character-set and fatal-report routines installed and
// every other slot left to the filter's dummy.
#include "host/text/text_extract.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/common/libkord_ut.h"
#include "filters/pdf/host_records.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "host/text/text_assembler.h"

namespace kord {

namespace {

// Drives one document through the filter's open, section, read and close entry points, in that
// order, and gathers its text. During these calls the filter calls back into the routines below,
// which find their Context through the user word and feed characters, breaks and character sets to
// the assembler. The Context also carries news back to the loop in ExtractText: end_break tells
// whether a read ended a page or the document, and fatal_count whether a fatal report came in.
// Guard turns exceptions thrown inside an entry point into a status and a remembered bail-out,
// which the loop checks after each call.
struct Context {
    TextAssembler* text;
    int in_property = 0;  // inside a document property's tags: not page text
    uint32_t end_break = 0;
    int32_t fatal_code = 0;
    int fatal_count = 0;
};

Context* Ctx(VwUser u) {
    return reinterpret_cast<Context*>(u);
}

int32_t EmitChar(uint32_t code, VwUser u, VwUser) {
    Context* c = Ctx(u);
    if (c->in_property == 0) c->text->Char(code);
    return 0;
}
int32_t BeginTag(uint32_t tag, int32_t, const void*, VwUser u, VwUser) {
    Context* c = Ctx(u);
    if (tag == PDF_TAG_PROPERTY) c->in_property++;
    return 0;
}
int32_t EndTag(uint32_t tag, int32_t, VwUser u, VwUser) {
    Context* c = Ctx(u);
    // An end tag without its begin tag is ignored; a count below zero would also differ from 0 and
    // keep later page text out.
    if (tag == PDF_TAG_PROPERTY && c->in_property > 0) c->in_property--;
    return 0;
}
int32_t EmitSpecialChar(uint32_t kind, VwUser u, VwUser) {
    Ctx(u)->text->SpecialChar(kind);
    return 0;
}
int32_t EmitBreak(uint32_t kind, uint32_t, VwUser u, VwUser) {
    Context* c = Ctx(u);
    // Other break kinds reach the assembler but leave end_break alone, so the loop goes on reading
    // the same section.
    if (kind == SO_BREAK_DOCUMENT || kind == SO_BREAK_SECTION) c->end_break = kind;
    c->text->Break(kind);
    return 0;
}
int32_t SelectCharSet(uint32_t charset, VwUser u, VwUser) {
    if (Ctx(u)->in_property == 0) Ctx(u)->text->SelectCharSet(charset);
    return 0;
}
int32_t ReportFatal(int32_t code, VwUser u, VwUser) {
    Context* c = Ctx(u);
    // The first code is kept and later ones are just counted: reports of 5 and then 9 leave
    // fatal_code 5 and fatal_count 2.
    if (c->fatal_count++ == 0) c->fatal_code = code;
    return 0;
}

template <typename Fn>
SORtn Routine(Fn fn) {
    // The slot type hides the real signature, so nothing checks here that a routine fits its slot;
    // a mismatch shows up only when it is called.
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

// Runs one entry point; a bail-out, or the host's running out of memory in
// an output routine, becomes its status and is remembered.
template <typename Fn>
int32_t Guard(int32_t* bail_out, bool* out_of_memory, Fn fn) {
    try {
        return fn();
    } catch (const BailOut& b) {
        // A bail-out with code 0 is remembered as -1 but still returned as 0, so callers have to
        // test bail_out as well as the status. The first bail-out wins over later ones.
        if (*bail_out == 0) *bail_out = b.code != 0 ? b.code : -1;
        return b.code;
    } catch (const std::bad_alloc&) {
        *out_of_memory = true;
        if (*bail_out == 0) *bail_out = PDF_ERR_MEMORY;
        return PDF_ERR_MEMORY;
    }
}

}  // namespace

DriveResult ExtractText(VwIo* file, const TextOptions& o, std::string* text) {
    DriveResult r;
    if (file == nullptr) return r;
    r.opened = true;
    StreamWatch watch(file);
    VwIo* io = watch.io();
    int32_t bail_out = 0;
    bool out_of_memory = false;
    auto guard = [&](auto fn) { return Guard(&bail_out, &out_of_memory, fn); };
    CharsetDecoder decoder(o.warn);
    TextAssembler assembler(&decoder);
    Context ctx{&assembler};

    PdfProc* proc = VwAllocProc();
    if (proc == nullptr) {
        r.open_status = PDF_ERR_MEMORY;
        return r;
    }
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    VwSetSoRtn(SO_EMIT_CHAR, Routine(&EmitChar), proc);
    VwSetSoRtn(SO_EMIT_SPECIAL_CHAR, Routine(&EmitSpecialChar), proc);
    VwSetSoRtn(SO_EMIT_BREAK, Routine(&EmitBreak), proc);
    VwSetSoRtn(SO_SELECT_CHAR_SET, Routine(&SelectCharSet), proc);
    VwSetSoRtn(SO_REPORT_FATAL, Routine(&ReportFatal), proc);
    VwSetSoRtn(SO_BEGIN_TAG, Routine(&BeginTag), proc);
    VwSetSoRtn(SO_END_TAG, Routine(&EndTag), proc);
    VwSetUser(reinterpret_cast<VwUser>(&ctx), 0, proc);

    VwOpenRecord open{};
    // The mask keeps bits outside VW_OPEN_EXTENSIONS from reaching the option word.
    open.word0 = VW_OPEN_TEXT_ONLY | (o.extensions & VW_OPEN_EXTENSIONS);
    r.open_status = guard([&] { return VwStreamOpen(io, VW_TYPE_PDF, 0, &open, proc); });
    if (r.open_status == 0 && bail_out == 0) {
        r.page_count = proc->res.page_count;
        const uint32_t pages = ReadablePages(proc->res.page_count, o.extensions);
        r.readable_pages = pages;
        // The range is cut to the readable pages: with 10 pages, 3..INT_MAX becomes 3..10 and
        // total is 8, while 12..INT_MAX gives 10 - 12 + 1 = -1, raised to 0.
        int first = std::max(o.first_page, 1);
        int last = static_cast<int>(
            std::min<uint32_t>(pages, static_cast<uint32_t>(std::max(o.last_page, 0))));
        int total = std::max(last - first + 1, 0);
        int page = 0;      // 0-based section
        int reported = 0;  // pages the progress report has shown
        bool need_section = true;
        for (;;) {
            // With no readable pages last is 0 too; the test for pages > 0 then lets the first
            // section start all the same.
            if (need_section) {
                // Pages past the range are not started at all.
                if (page + 1 > last && pages > 0) break;
                ctx.end_break = 0;
                int fatals = ctx.fatal_count;
                watch.SetPage(page + 1);
                int32_t status = guard([&] { return VwStreamSection(io, proc); });
                r.sections++;
                // Comparing with the count taken before the call ties a fatal report to this
                // section. A nonzero status other than PDF_ERR_REPORTED does not end the loop by
                // itself.
                if (bail_out != 0 || ctx.fatal_count != fatals || status == PDF_ERR_REPORTED) {
                    if (bail_out == 0 && ctx.fatal_count == fatals) r.unreported_status = status;
                    break;
                }
                need_section = false;
                // Pages before the range are started but not read: with first 3, sections 0 and 1
                // are started and passed over, and reading begins in section 2.
                if (page + 1 < first) {
                    if (static_cast<uint32_t>(page) + 1 >= pages) break;
                    page++;
                    need_section = true;
                    continue;
                }
            }
            // The count runs over the whole document, not per page, and stopping here keeps
            // reached_end false.
            if (r.read_calls >= o.max_read_calls) {
                r.read_limit = true;
                break;
            }
            ctx.end_break = 0;
            int fatals = ctx.fatal_count;
            watch.SetPage(page + 1);
            int32_t status = guard([&] { return VwStreamRead(io, proc); });
            r.read_calls++;
            if (status != 0 && bail_out == 0 && ctx.fatal_count == fatals)
                r.unreported_status = status;
            if (ctx.end_break == SO_BREAK_DOCUMENT) r.reached_end = true;
            if (bail_out != 0 || ctx.fatal_count != fatals || status != 0 ||
                ctx.end_break == SO_BREAK_DOCUMENT)
                break;
            if (ctx.end_break == SO_BREAK_SECTION) {
                page++;
                need_section = true;
                // page has already moved on: with first 3, ending page 3 makes page 3 (0-based),
                // so 3 + 1 - 3 = 1 page is done.
                if (o.progress) o.progress(reported = page + 1 - first, total);
            }
        }
        // A range that stops before the last page is read to its end too.
        if (!r.reached_end && bail_out == 0 && ctx.fatal_count == 0 && r.unreported_status == 0 &&
            !r.read_limit)
            r.reached_end = true;
        // The last page ends the document, not its section.
        if (r.reached_end && o.progress && total > 0 && reported != total) o.progress(total, total);
    }
    // Takes proc, so it has to come before VwFreeProc.
    watch.NameObjects(proc);
    watch.SetPage(0);
    // Close also runs after a failed open or a bail-out; the guard keeps the earlier bail-out if
    // there was one.
    guard([&] {
        VwStreamClose(io, proc);
        return 0;
    });
    VwFreeProc(proc);
    try {
        assembler.Finish();
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    r.fatal_code = ctx.fatal_code;
    r.fatal_count = ctx.fatal_count;
    r.bail_out = bail_out;
    r.out_of_memory = out_of_memory;
    r.stream_failures = watch.failures();
    *text = std::move(assembler.text());
    return r;
}

DriveResult ExtractTextFile(const std::string& path, const TextOptions& options,
                            std::string* text) {
    VwIo* io = KordOpenFile(path.c_str());
    // errno is saved at once, because later calls may overwrite it. A null io still goes to
    // ExtractText, which returns at its null check.
    int why = io == nullptr ? errno : 0;
    DriveResult r = ExtractText(io, options, text);
    if (io) KordClose(io);
    r.open_errno = why;
    return r;
}

}  // namespace kord
