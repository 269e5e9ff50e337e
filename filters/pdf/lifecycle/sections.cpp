// Sections and the read loop. One section is one page: the section call
// describes the page, each read call interprets its content streams command
// by command until the page or the document ends, an error ends it, or the
// host asks to stop at an object boundary. Everything needed to continue is
// in the document data, so a restored position reads on from where it was.
#include <string.h>

#include "core/common/libkord_ut.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/lifecycle/sections.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"
#include "filters/pdf/vs_pdf.h"

namespace {

uint16_t EndKind(const PdfProc* proc) {
    return OnLastSection(proc) ? PDF_ELEMENT_END_DOCUMENT : PDF_ELEMENT_END_SECTION;
}

void CloseContentStream(PdfProc* proc) {
    CloseStream(&proc->res.content, proc);
    proc->res.content_valid = 0;
}

void QueryRefusal(int32_t option, uint32_t bit, PdfProc* proc) {
    uint32_t value = 0;
    uint32_t size = sizeof value;
    if (UTGetGlobalOption(option, &value, &size) == 0 && value != 0) proc->res.options |= bit;
}

}  // namespace

void QueryRefusedDecoders(PdfProc* proc) {
    QueryRefusal(UT_OPTION_REFUSE_LZW, VW_OPEN_REFUSE_LZW, proc);
    QueryRefusal(UT_OPTION_REFUSE_DCT, VW_OPEN_REFUSE_DCT, proc);
}

namespace {

// The page's state before the section's page box is known.
void ClearShape(Shape* shape, PdfProc* proc) {
    proc->doc.f.gs_depth = 0;
    ResetDeepLevels(proc);
    memset(shape, 0, sizeof *shape);
    DestroyPathList(proc);  // a read call abandoned by the host may have left one
    shape->saved.ctm = Matrix{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    shape->saved.line_width = 1;
    shape->work.text_scale = 1.0;
    InitShapeExtensions(shape, proc);
}

// Text starts at the page box's top left.
void SetTextStart(Shape* shape, PdfProc* proc) {
    const PdfSectionData* page = &proc->section.f;
    shape->work.advance = 0.0;
    shape->work.word_separator = 1;
    shape->work.line_start[0] = page->page_box[0];
    shape->work.line_start[1] = page->page_box[3];
    shape->work.prev_line_end[0] = shape->work.line_start[0];
    shape->work.prev_line_end[1] = shape->work.line_start[1];
    shape->work.rotation_offsets[0] = 0;
    shape->work.rotation_offsets[1] = 0;
    shape->saved.attrs_changed = 1;
}

// Where the page's content ends, or fails, its annotations follow; one that
// ends or fails is followed by the next.
void ContinueWithAnnotations(Shape* shape, uint16_t* kind, PdfProc* proc) {
    if (!ReadsAnnotations(proc) || (shape->work.state_flags & PDF_STATE_IN_FORM)) return;
    if (StartNextAnnotation(shape, proc))
        *kind = PDF_ELEMENT_NONE;
    else
        *kind = EndKind(proc);
}

}  // namespace

void ResetPageState(Shape* shape, PdfProc* proc) {
    ClearShape(shape, proc);
    SetTextStart(shape, proc);
}

PdfStatus EndSection(Shape* shape, PdfProc* proc) {
    EndShape(shape, proc);
    HostEmitBreak(proc, SO_BREAK_SECTION, 0);
    return PDF_OK;
}

PdfStatus GetNextSectionElement(Shape* shape, uint16_t* kind, PdfProc* proc) {
    Cmd cmd;
    memset(&cmd, 0, sizeof cmd);
    PdfStatus status = ParseNextCmd(&cmd, kind, proc);
    bool content_ended = status == PDF_OK && *kind != PDF_ELEMENT_NONE;
    if (*kind == PDF_ELEMENT_NONE) {
        if (status == PDF_ERR_END_OF_DATA) {
            *kind = EndKind(proc);
            status = PDF_OK;
            content_ended = true;
        } else if (status != PDF_OK) {
            // A damaged content stream ends its section, or on the last page
            // the document, so no host asks for a section past the end.
            *kind = EndKind(proc);
            status = PDF_OK;
            content_ended = true;
        } else if (ExecCmd(&cmd, shape, proc) != PDF_OK &&
                   !(proc->res.options & VW_OPEN_EXT_TOLERANT)) {
            // Tolerant reading skips the failed command, as an unknown operator.
            *kind = PDF_ELEMENT_END_DOCUMENT;
            // A failure inside an annotation ends only the annotation, as one
            // inside a form ends only the form.
            content_ended = InAnnotation(proc);
        }
    }
    FreeCmd(&cmd, proc);
    if (content_ended) ContinueWithAnnotations(shape, kind, proc);
    return status;
}

int32_t VwStreamSection(VwFile, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    HostDeclareSectionType(proc, PDF_SECTION_TYPE, 0, 0);
    HostSetSectionCharSet(proc, PDF_CHARSET_WIN_ANSI, 0, 0);

    doc->stream_pos = 0;
    doc->stream_index = 0;
    doc->annotation = 0;
    ReleaseAnnotation(proc);
    doc->command_count = 0;
    ResetHostExtensionState(proc);
    Shape* shape = &doc->shape;
    ClearShape(shape, proc);

    if (proc->res.props_reported) {
        if (proc->res.options & VW_OPEN_EXT_MANY_PAGES) {
            // The full number counts on; the 16-bit field keeps its low bits.
            if (doc->section_wide < proc->res.page_count) ++doc->section_wide;
            doc->section = static_cast<uint16_t>(doc->section_wide);
        } else if (doc->section < UINT16_MAX) {
            ++doc->section;
        }
    } else {
        QueryRefusedDecoders(proc);
        doc->section = 0;
        doc->section_wide = 0;
        PdfStatus status = ProcessDocProperties(proc);
        if (status != PDF_OK) {
            HostReportFatal(proc, status);
            return PDF_ERR_REPORTED;
        }
        proc->res.props_reported = 1;
    }

    const uint32_t section = PdfCurrentSection(proc);
    if (section >= ReadableSectionCount(proc)) return PDF_OK;

    PdfStatus status = GetPageInfo(section, proc);
    if (status != PDF_OK) {
        HostReportFatal(proc, status);
        return PDF_ERR_REPORTED;
    }

    PdfStatus fonts = ReadPageFonts(nullptr, proc);
    proc->res.loaded_fonts_page = section;

    const PdfSectionData* page = &proc->section.f;
    SetTextStart(shape, proc);

    PageGeometryRecord geometry{};
    geometry.size = sizeof geometry;
    memcpy(geometry.page_box, page->page_box, sizeof geometry.page_box);
    geometry.value72[0] = 72;
    geometry.value72[1] = 72;
    geometry.value2 = 2;
    geometry.value_ffffff1 = 0xFFFFFF;
    geometry.value_ffffff2 = 0xFFFFFF;
    HostDeclarePageGeometry(proc, &geometry);
    HostSetTaggedValue(proc, PDF_GROUP_SECTION, PDF_SECTION_VALUE, 0, 0);
    return fonts;
}

int32_t VwStreamRead(VwFile, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    const PdfSectionData* page = &proc->section.f;
    uint32_t pages = proc->res.page_count;

    if (pages == 0) {
        HostReportFatal(proc, PDF_ERR_NO_PAGES);
        HostEmitBreak(proc, SO_BREAK_DOCUMENT, 0);
        return PDF_OK;
    }
    // A read in a section past the last page finds the document ended.
    const uint32_t section = PdfCurrentSection(proc);
    if (section >= ReadableSectionCount(proc)) {
        HostEmitBreak(proc, SO_BREAK_DOCUMENT, 0);
        return PDF_OK;
    }
    // Annotations follow the page's content, also on a page without any.
    const bool page_streams = page->stream_count > 0 && doc->stream_index < page->stream_count;
    const bool annotations = ReadsAnnotations(proc) && (doc->annotation != 0 || !page_streams);
    if (!page_streams && !annotations) {
        HostEmitBreak(proc, OnLastSection(proc) ? SO_BREAK_DOCUMENT : SO_BREAK_SECTION, 0);
        return PDF_OK;
    }

    proc->res.cur_widths[0] = nullptr;
    proc->res.cur_widths[1] = nullptr;
    // A restored position may be elsewhere than the annotation whose fonts
    // were added to the page's.
    if (proc->res.annot.loaded != 0 &&
        (proc->res.annot.loaded != doc->annotation || proc->res.annot.page != section))
        ReleaseAnnotation(proc);
    if (proc->res.loaded_fonts_page != section) {
        ReadPageFonts(nullptr, proc);
        proc->res.loaded_fonts_page = section;
    }

    Shape* shape = &doc->shape;
    bool opened = false;
    if (!annotations)
        opened = doc->stream_index >= 0 &&
                 OpenPageStreamN(section, static_cast<uint16_t>(doc->stream_index), proc) == PDF_OK;
    // A content stream that cannot be opened ends the page's content.
    if (!opened && ReadsAnnotations(proc))
        opened = doc->annotation == 0 ? StartNextAnnotation(shape, proc)
                                      : ReopenAnnotation(proc) == PDF_OK;
    if (!opened) {
        HostEmitBreak(proc, OnLastSection(proc) ? SO_BREAK_DOCUMENT : SO_BREAK_SECTION, 0);
        return PDF_OK;
    }

    int32_t result = PDF_OK;
    uint16_t kind = PDF_ELEMENT_NONE;
    for (;;) {
        PdfStatus status = GetNextSectionElement(shape, &kind, proc);
        if (status != PDF_OK) {
            HostReportFatal(proc, status);
            result = PDF_ERR_REPORTED;
            break;
        }
        if (kind == PDF_ELEMENT_END_DOCUMENT) {
            // A label still open on the last page is closed as a section end
            // would close it.
            EndShape(shape, proc);
            HostEmitBreak(proc, SO_BREAK_DOCUMENT, 0);
            break;
        }
        if (kind == PDF_ELEMENT_END_SECTION) {
            EndSection(shape, proc);
            break;
        }
        if (shape->work.path_mode != PDF_PATH_ENDED) continue;
        // One boundary per finished object: the flag of the object that
        // ended is cleared with its break, so the commands that follow while
        // the state stays idle send nothing.
        uint32_t boundary = 0;
        if (shape->work.state_flags & PDF_STATE_TRANSFORM_SENT) {
            shape->work.state_flags &= ~PDF_STATE_TRANSFORM_SENT;
            boundary = SO_BREAK_OBJECT_PATH;
        } else if (shape->work.state_flags & PDF_STATE_TEXT_BEGUN) {
            shape->work.state_flags &= ~PDF_STATE_TEXT_BEGUN;
            boundary = SO_BREAK_OBJECT_TEXT;
        }
        if (boundary != 0 && (HostEmitBreak(proc, boundary, 0) & 0xFFFF) != 0) break;
    }

    // A path does not continue across read calls: the host may restore
    // another position before the next one.
    DestroyPathList(proc);
    CloseContentStream(proc);
    return result;
}
