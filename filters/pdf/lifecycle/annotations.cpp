// Annotation appearances. Once a page's content streams end, the normal
// appearance stream of each of its annotations is read as one more content
// stream: from the graphics state the page started with, placed on the
// annotation's Rect, with its own resources and fonts before the page's. The
// position names the annotation by number and counts bytes in its stream,
// so a host may stop inside an appearance and resume there later.
#include <math.h>
#include <string.h>

#include <utility>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/sections.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Annotation flags that keep an appearance off the screen.
constexpr int32_t kFlagHidden = 1 << 1, kFlagNoView = 1 << 5;

bool IsName(PDFObj* obj, const char* text) {
    if (obj->type != PDF_NAME) return false;
    const char* t = PDFObjText(obj);
    bool same = t && strcmp(t, text) == 0;
    UnlockPDFObj(obj);
    return same;
}

// The first `want` elements of an array, when it has that many numbers.
bool ReadNumbers(PDFObj* array, double* out, uint32_t want) {
    if (array->type != PDF_ARRAY) return false;
    PDFObjList* list = PDFObjArray(array);
    bool ok = list && list->count >= want && LockList(list);
    if (ok) {
        const auto* items = static_cast<const PDFObj*>(list->data);
        for (uint32_t i = 0; i < want && ok; ++i) {
            if (items[i].type == PDF_INTEGER || items[i].type == PDF_REAL)
                out[i] = PDFObjNumber(&items[i]);
            else
                ok = false;
        }
        UnLockList(list);
    }
    UnlockPDFObj(array);
    return ok;
}

bool ReadBox(PDFObj* dict, const char* key, double box[4], PdfProc* proc) {
    PDFObj value{};
    bool ok = GetDictObj(dict, key, &value, proc) == PDF_OK && ReadNumbers(&value, box, 4);
    FreePDFObj(&value, proc);
    if (!ok) return false;
    if (box[0] > box[2]) std::swap(box[0], box[2]);
    if (box[1] > box[3]) std::swap(box[1], box[3]);
    return true;
}

// The state the annotation's /AS names, or the only state of its normal
// appearance when it has no AS; false when there is none to take.
bool StateName(PDFObj* annot, PDFObj* normal, char name[128], PdfProc* proc) {
    PDFObj state{};
    bool found = false;
    if (GetDictObj(annot, "AS", &state, proc) == PDF_OK) {
        const char* text = state.type == PDF_NAME ? PDFObjText(&state) : nullptr;
        found = text && strlen(text) < 128;
        if (found) strcpy(name, text);
        if (text) UnlockPDFObj(&state);
    } else if (PDFDictEntryList* states = PDFObjDict(normal)) {
        auto* only = static_cast<PDFDictEntry*>(states->block);
        const char* key = states->count == 1 && only ? PDFDictEntryKey(only) : nullptr;
        found = key && strlen(key) < 128;
        if (found) strcpy(name, key);
        UnlockPDFObj(normal);
    }
    FreePDFObj(&state, proc);
    return found;
}

// The normal appearance the annotation shows, in out: /AP /N itself, or the
// state /AS names among the states of /N (a dictionary of states without AS
// shows its only state, when it has just one). False for an annotation that
// shows nothing: a popup, a hidden one, one without an appearance stream.
bool FindAppearance(PDFObj* annot, PDFObj* out, PdfProc* proc) {
    if (annot->type != PDF_DICTIONARY) return false;
    PDFObj value{}, ap{}, normal{};
    bool shows = !(GetDictObj(annot, "Subtype", &value, proc) == PDF_OK && IsName(&value, "Popup"));
    FreePDFObj(&value, proc);
    memset(&value, 0, sizeof value);
    if (shows && GetDictObj(annot, "F", &value, proc) == PDF_OK && value.type == PDF_INTEGER &&
        (value.value.integer & (kFlagHidden | kFlagNoView)))
        shows = false;
    FreePDFObj(&value, proc);
    memset(&value, 0, sizeof value);
    shows = shows && GetDictObj(annot, "AP", &ap, proc) == PDF_OK &&
            GetDictObj(&ap, "N", &normal, proc) == PDF_OK;
    if (shows && normal.type == PDF_DICTIONARY) {
        char name[128];
        shows = StateName(annot, &normal, name, proc) &&
                GetDictObj(&normal, name, &value, proc) == PDF_OK;
        FreePDFObj(&normal, proc);
        MovePDFObj(&normal, &value, proc);
    }
    shows = shows && normal.type == PDF_STREAM;
    if (shows) MovePDFObj(out, &normal, proc);
    FreePDFObj(&normal, proc);
    FreePDFObj(&ap, proc);
    return shows;
}

// The CTM that draws the appearance on the annotation's Rect: the
// appearance's BBox, under its Matrix, scaled and moved onto the Rect. A
// BBox that is missing or flat in one direction is only moved there.
bool Placement(PDFObj* annot, PDFObj* appearance, Matrix* ctm, PdfProc* proc) {
    double rect[4];
    if (!ReadBox(annot, "Rect", rect, proc)) return false;
    double m[6] = {1, 0, 0, 1, 0, 0};
    PDFObj value{};
    if (GetDictObj(appearance, "Matrix", &value, proc) == PDF_OK && value.type == PDF_ARRAY)
        ReadNumbers(&value, m, 6);
    FreePDFObj(&value, proc);
    Matrix form = {m[0], m[1], m[2], m[3], m[4], m[5]};

    double bbox[4];
    double low[2] = {0, 0}, high[2] = {0, 0};
    if (ReadBox(appearance, "BBox", bbox, proc)) {
        for (int corner = 0; corner < 4; ++corner) {
            double x = bbox[(corner & 1) ? 2 : 0], y = bbox[(corner & 2) ? 3 : 1];
            double p[2] = {x * form.a + y * form.c + form.e, x * form.b + y * form.d + form.f};
            for (int k = 0; k < 2; ++k) {
                if (corner == 0 || p[k] < low[k]) low[k] = p[k];
                if (corner == 0 || p[k] > high[k]) high[k] = p[k];
            }
        }
    }
    double sx = high[0] - low[0] > 1e-9 ? (rect[2] - rect[0]) / (high[0] - low[0]) : 1.0;
    double sy = high[1] - low[1] > 1e-9 ? (rect[3] - rect[1]) / (high[1] - low[1]) : 1.0;
    Matrix onto = {sx, 0, 0, sy, rect[0] - low[0] * sx, rect[1] - low[1] * sy};
    ConcatenateMatrix(&form, &onto);
    *ctm = form;
    return isfinite(ctm->a) && isfinite(ctm->b) && isfinite(ctm->c) && isfinite(ctm->d) &&
           isfinite(ctm->e) && isfinite(ctm->f);
}

// Takes annotation `number` of the current page as the one being read: its
// appearance is kept and its fonts are added to the page font list. False
// when it shows nothing; then nothing is kept. *count is the number of the
// page's annotations.
bool LoadAnnotation(uint32_t number, Matrix* ctm, uint32_t* count, PdfProc* proc) {
    PdfAnnotState* state = &proc->res.annot;
    const uint32_t page = PdfCurrentSection(proc);
    ReleaseAnnotation(proc);
    PDFObj annot{}, appearance{};
    bool shows = GetPageAnnot(page, number - 1, &annot, count, proc) == PDF_OK &&
                 FindAppearance(&annot, &appearance, proc) &&
                 Placement(&annot, &appearance, ctm, proc);
    FreePDFObj(&annot, proc);
    if (!shows) {
        FreePDFObj(&appearance, proc);
        return false;
    }
    MovePDFObj(&state->appearance, &appearance, proc);
    state->serial = PdfNewOwnerSerial(proc);
    state->loaded = number;
    state->page = page;
    PDFObj resources{};
    if (GetDictObj(&state->appearance, "Resources", &resources, proc) == PDF_OK &&
        resources.type == PDF_DICTIONARY)
        state->fonts_added = AddFormFonts(&resources, &state->fonts_first, proc) == PDF_OK;
    FreePDFObj(&resources, proc);
    return true;
}

PdfStatus OpenAppearance(PdfProc* proc) {
    PdfResources* res = &proc->res;
    StreamProps props;
    PdfStatus status = GetStreamProp(&res->annot.appearance, &props, proc);
    if (status == PDF_OK) status = OpenStream(&props, &res->content, res->file, proc);
    if (status == PDF_OK) res->content_props = props;
    return status;
}

// Clip paths the page left in force would clip the appearances too.
void DropPageClips(Shape* shape, PdfProc* proc) {
    if (proc->res.options & VW_OPEN_TEXT_ONLY) return;
    uint16_t tags[PDF_CLIP_COLLECT];
    if (shape->saved.clip_tag_count > 0 || CollectClipTags(shape, proc, tags) > 0)
        ResetClipPath(proc, shape);
}

}  // namespace

bool ReadsAnnotations(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_ANNOTATIONS) != 0;
}

bool InAnnotation(const PdfProc* proc) {
    uint32_t n = proc->doc.f.annotation;
    return n != 0 && n != PDF_ANNOTS_DONE;
}

bool StartNextAnnotation(Shape* shape, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    PdfResources* res = &proc->res;
    CloseStream(&res->content, proc);
    res->content_valid = 0;
    EndShape(shape, proc);
    ReleaseAnnotation(proc);
    uint32_t count = 0;
    for (uint32_t number = doc->annotation + 1; doc->annotation != PDF_ANNOTS_DONE; ++number) {
        Matrix ctm;
        bool shows = LoadAnnotation(number, &ctm, &count, proc);
        if (number > count || number == PDF_ANNOTS_DONE) break;
        if (!shows) continue;
        if (OpenAppearance(proc) != PDF_OK) {
            ReleaseAnnotation(proc);
            continue;
        }
        DropPageClips(shape, proc);
        // The text goes on from the lines before it: its first line is
        // measured against the last one, for a line or paragraph break.
        LineRecord line = shape->work.line;
        ResetPageState(shape, proc);
        shape->work.line = line;
        shape->saved.ctm = ctm;
        res->cur_widths[0] = nullptr;
        res->cur_widths[1] = nullptr;
        doc->annotation = number;
        doc->stream_pos = 0;
        return true;
    }
    ReleaseAnnotation(proc);
    doc->annotation = PDF_ANNOTS_DONE;
    return false;
}

PdfStatus ReopenAnnotation(PdfProc* proc) {
    PdfAnnotState* state = &proc->res.annot;
    if (!InAnnotation(proc)) return PDF_ERR_NOT_FOUND;
    if (state->loaded != proc->doc.f.annotation || state->page != PdfCurrentSection(proc)) {
        Matrix unused;
        uint32_t count = 0;
        if (!LoadAnnotation(proc->doc.f.annotation, &unused, &count, proc))
            return PDF_ERR_NOT_FOUND;
    }
    return OpenAppearance(proc);
}

void ReleaseAnnotation(PdfProc* proc) {
    PdfResources* res = &proc->res;
    PdfAnnotState* state = &res->annot;
    if (state->fonts_added && state->fonts_first < res->page_fonts.count)
        SetListSize(&res->page_fonts, res->page_fonts.element_size,
                    state->fonts_first ? state->fonts_first : 1, proc);
    FreePDFObj(&state->appearance, proc);
    memset(state, 0, sizeof *state);
}
