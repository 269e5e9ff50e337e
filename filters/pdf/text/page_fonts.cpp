// Page font resources: the page font list (slot 0 the default font), the font
// cache keyed by font object, and the declaration of fonts to the host.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Slots are 16-bit indexes.
constexpr uint32_t kMaxSlots = 0xFFFF;

FontRecord* Slots(List* list) {
    return static_cast<FontRecord*>(list->block);
}

// Makes room for count records; new slots are zero.
bool SizeFontList(List* list, uint32_t count, PdfProc* proc) {
    if (count > kMaxSlots) count = kMaxSlots;
    uint32_t old_capacity = list->block ? list->capacity : 0;
    if (SetListSize(list, sizeof(FontRecord), count, proc) != PDF_OK || !list->block) return false;
    if (list->capacity > old_capacity)
        memset(Slots(list) + old_capacity, 0, (list->capacity - old_capacity) * sizeof(FontRecord));
    return true;
}

// ---- Indexes of the page font list and of the font cache -----------------
// Each covers the first elements of its list; a slot that is rewritten takes
// the index back to the slots before it, and a lookup first files the slots
// added since.

// Resource names are compared in their first 15 characters.
uint32_t NameHash(const char* name) {
    return PdfHashBytes(name, strnlen(name, 15));
}

void ForgetSlotsFrom(uint32_t slot, PdfProc* proc) {
    PdfHashIndex* index = &proc->res.page_font_index;
    while (index->count > slot) PdfHashIndexPop(index);
}

// The index over every slot of the list; false when memory ran out.
bool SlotIndexUpToDate(PdfProc* proc) {
    const List* list = &proc->res.page_fonts;
    PdfHashIndex* index = &proc->res.page_font_index;
    ForgetSlotsFrom(list->count, proc);
    const FontRecord* fonts = static_cast<const FontRecord*>(list->block);
    while (index->count < list->count) {
        if (!PdfHashIndexPush(index, NameHash(fonts[index->count].resource), proc)) {
            PdfHashIndexFree(index, proc);
            return false;
        }
    }
    return true;
}

void StoreFont(List* list, const FontRecord* record, uint16_t index, PdfProc* proc) {
    ForgetSlotsFrom(index, proc);
    if (index >= list->capacity && !SizeFontList(list, index + 1u, proc)) return;
    SetListElement(list, record, index, sizeof(FontRecord), proc);
    if (index >= list->count) list->count = index + 1u;
}

void PutDefaultFont(List* list, PdfProc* proc) {
    if (list->count != 0) return;
    FontRecord record;
    MakeDefaultFontRecord(&record);
    StoreFont(list, &record, 0, proc);
}

// The text state names a font whose widths must be current again.
void RestoreCurrentWidths(PdfProc* proc) {
    const Shape* shape = &proc->doc.f.shape;
    uint8_t mode = shape->work.path_mode;
    if (mode != 2 && mode != 3 && mode != 5 && mode != 8) return;
    List* list = &proc->res.page_fonts;
    uint16_t index = shape->saved.font.index;
    if (index >= list->count || !list->block) return;
    const FontRecord* record = Slots(list) + index;
    proc->res.cur_widths[0] = FontWidthsOf(record, proc);
    proc->res.cur_widths[1] =
        record->font_type == PDF_FONT_TYPE3 ? nullptr : proc->res.cur_widths[0];
}

// Loads the fonts of a Font dictionary into slots first, first + 1, ...
void AddFonts(PDFObj* fonts, uint32_t first, PdfProc* proc) {
    PDFDictEntryList* entries = PDFObjDict(fonts);
    if (!entries || !entries->block) return;
    auto* entry = static_cast<PDFDictEntry*>(entries->block);
    for (uint32_t i = 0; i < entries->count && first + i < kMaxSlots; ++i)
        if (AddFont(&entry[i], static_cast<uint16_t>(first + i), proc) != PDF_OK) break;
}

uint32_t EntryCount(PDFObj* dict) {
    PDFDictEntryList* entries = PDFObjDict(dict);
    return entries ? entries->count : 0;
}

struct FontType {
    const char* subtype;
    uint32_t type;
};
constexpr FontType kFontTypes[] = {
    {"Type1", PDF_FONT_TYPE1},       {"MMType1", PDF_FONT_MMTYPE1}, {"TrueType", PDF_FONT_TRUETYPE},
    {"Type3", PDF_FONT_TYPE3},       {"Type0", PDF_FONT_TYPE0},     {"CIDFontType0", PDF_FONT_CID0},
    {"CIDFontType2", PDF_FONT_CID2},
};

void Declare(FontRecord* record, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    if (doc->declared_font_count >= PDF_DECLARED_FONTS) return;
    if (!record->has_tounicode && record->encoding >= 7) record->family |= PDF_FAMILY_NO_UNICODE;
    HostDeclareFont(proc, PDF_FONT_ID_BASE + doc->declared_font_count, record->family, record);
    doc->declared_fonts[doc->declared_font_count] =
        FontKey{record->font_obj[0], record->font_obj[1]};
    ++doc->declared_font_count;
    record->declared = doc->declared_font_count;
}

// A cached font was declared once per document. Document data restored from
// a position saved before that declaration has an older declared-font table;
// the entry is put back, so the font is selected by its id as before.
void KeepDeclared(const FontRecord* record, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    uint16_t slot = record->declared;
    if (slot == 0 || slot > PDF_DECLARED_FONTS) return;
    doc->declared_fonts[slot - 1] = FontKey{record->font_obj[0], record->font_obj[1]};
    if (doc->declared_font_count < slot) doc->declared_font_count = slot;
}

// Sets up the record from its font dictionary; the BaseFont text is that of
// the name (empty when there is none).
void BuildRecord(PDFObj* font, FontRecord* record, const char* base_text, PdfProc* proc) {
    SetFontNameEffects(record, base_text);
    SetFontCharSet(font, record, proc);
    ReadFontDescriptor(font, record, proc);
    bool widths = SetFontWidths(font, record, proc) == PDF_OK;
    if (!widths) widths = SetFontWidthsAdapted(font, record, base_text, proc) == PDF_OK;
    SetFontCodeText(font, record, proc);
    if (record->charset == PDF_CHARSET_UTF16 && record->family == 7 &&
        strcmp(record->name, "Symbol") == 0)
        strcat(record->name, "Unicode");
    if (widths && !(proc->res.options & VW_OPEN_TEXT_ONLY)) DescribeFontWidths(record, proc);
    if (!widths && record->font_type != PDF_FONT_TYPE0 && record->font_type != PDF_FONT_CID0 &&
        record->font_type != PDF_FONT_CID2)
        record->widths.simple.block = 0;
}

}  // namespace

void MakeDefaultFontRecord(FontRecord* record) {
    memset(record, 0, sizeof *record);
    strcpy(record->name, "Arial");
    record->charset = PDF_CHARSET_WIN_ANSI;
    record->family = PDF_FAMILY_SANS_SERIF;
    record->encoding = PDF_ENC_WINANSI;
}

PdfStatus ReadPageFonts(void*, PdfProc* proc) {
    PDFObj fonts{};
    if (GetObjFromResources("Font", &fonts, proc) != PDF_OK || fonts.type != PDF_DICTIONARY) {
        FreePDFObj(&fonts, proc);
        return PDF_OK;
    }
    DestroyFontWidths(nullptr, proc);
    List* list = &proc->res.page_fonts;
    uint32_t n = EntryCount(&fonts);
    if (SizeFontList(list, n + 1, proc)) {
        if (list->count > n + 1) list->count = n + 1;
        PutDefaultFont(list, proc);
        AddFonts(&fonts, 1, proc);
        RestoreCurrentWidths(proc);
    }
    FreePDFObj(&fonts, proc);
    return PDF_OK;
}

PdfStatus AddFormFonts(PDFObj* resources, uint32_t* first, PdfProc* proc) {
    PDFObj fonts{};
    if (GetDictObj(resources, "Font", &fonts, proc) != PDF_OK || fonts.type != PDF_DICTIONARY) {
        FreePDFObj(&fonts, proc);
        *first = proc->res.page_fonts.count;
        return PDF_OK;
    }
    List* list = &proc->res.page_fonts;
    *first = list->count;
    uint32_t start = *first > 1 ? *first : 1;
    if (SizeFontList(list, start + EntryCount(&fonts), proc)) {
        // Slots of an earlier form's fonts, cut off when it ended, still hold
        // their records; a font this form skips must not be found there.
        if (FormFontsFirst(proc) && start < list->capacity) {
            ForgetSlotsFrom(start, proc);
            memset(Slots(list) + start, 0, (list->capacity - start) * sizeof(FontRecord));
        }
        PutDefaultFont(list, proc);
        AddFonts(&fonts, start, proc);
        RestoreCurrentWidths(proc);
    }
    FreePDFObj(&fonts, proc);
    return PDF_OK;
}

bool FormFontsFirst(const PdfProc* proc) {
    uint32_t annotation = proc->doc.f.annotation;
    return (proc->res.options & VW_OPEN_EXT_FORM_FONTS) != 0 ||
           (annotation != 0 && annotation != PDF_ANNOTS_DONE);
}

uint16_t FindFontSlot(const char* name, PdfProc* proc) {
    const List* list = &proc->res.page_fonts;
    if (!list->block) return 0;
    const FontRecord* fonts = static_cast<const FontRecord*>(list->block);
    // Resource names are kept cut to 15 characters; so is the operand.
    const bool indexed = SlotIndexUpToDate(proc);
    const uint32_t hash = NameHash(name);
    auto matches = [&](uint32_t i) {
        return fonts[i].resource[0] && strncmp(fonts[i].resource, name, 15) == 0;
    };
    auto find = [&](uint32_t from, uint32_t to) -> uint16_t {
        if (!indexed) {
            for (uint32_t i = from; i < to && i < list->count; ++i)
                if (matches(i)) return static_cast<uint16_t>(i);
            return 0;
        }
        uint32_t cursor = 0;
        for (uint32_t i; (i = PdfHashIndexNext(&proc->res.page_font_index, hash, &cursor)) <
                         (to < list->count ? to : list->count);)
            if (i >= from && matches(i)) return static_cast<uint16_t>(i);
        return 0;
    };
    if (!FormFontsFirst(proc)) return find(1, list->count);
    // The fonts of the page, of an annotation's appearance and of each
    // running form follow each other in the list, in that order: the
    // innermost's are searched first, then those around it.
    uint32_t starts[PDF_FORM_SLOTS + 2];
    uint32_t levels = 0;
    starts[levels++] = 1;
    const PdfAnnotState* annot = &proc->res.annot;
    if (annot->loaded && annot->fonts_added && annot->loaded == proc->doc.f.annotation)
        starts[levels++] = annot->fonts_first;
    for (int slot = 0; slot < PDF_FORM_SLOTS; ++slot)
        if (proc->res.form_slots[slot]) starts[levels++] = proc->res.form_fonts_first[slot];
    for (uint32_t k = levels; k-- > 0;) {
        uint32_t from = starts[k] > 1 ? starts[k] : 1;
        uint32_t to = k + 1 < levels ? starts[k + 1] : list->count;
        if (uint16_t slot = find(from, to)) return slot;
    }
    return 0;
}

PdfStatus AddFont(PDFDictEntry* entry, uint16_t index, PdfProc* proc) {
    List* list = &proc->res.page_fonts;
    char resource[16] = {};
    strncpy(resource, PDFDictEntryKey(entry), 15);
    PDFObj* value = &entry->value;
    bool by_ref = value->type == PDF_REFERENCE;

    FontRecord record;
    if (by_ref) {
        uint32_t key[2] = {value->value.ref.number, value->value.ref.generation};
        if (FindCachedFontByKey(&proc->res.font_cache, key, &record, proc) == PDF_OK) {
            memcpy(record.resource, resource, sizeof resource);
            record.index = index;
            KeepDeclared(&record, proc);
            StoreFont(list, &record, index, proc);
            return PDF_OK;
        }
    }

    PDFObj font{};
    if (by_ref || value->type == PDF_DICTIONARY) ResolveFontObj(value, &font, proc);
    if (font.type != PDF_DICTIONARY) {
        FreePDFObj(&font, proc);
        return PDF_OK;
    }
    PDFObj subtype{}, base{};
    PdfStatus status = PDF_OK;
    bool skip = false;
    uint32_t type = 0;
    if (GetDictObj(&font, "Subtype", &subtype, proc) != PDF_OK || !FontNameText(&subtype)) {
        skip = true;
    } else {
        const char* text = FontNameText(&subtype);
        for (const FontType& t : kFontTypes)
            if (strcmp(text, t.subtype) == 0) type = t.type;
        if (type == 0) status = -1;
    }
    memset(&record, 0, sizeof record);
    if (!skip && status == PDF_OK) {
        PdfStatus base_status = GetDictObj(&font, "BaseFont", &base, proc);
        if (type == PDF_FONT_TYPE3) {
            strcpy(record.name, "Type3");
            // Extension: shown as a simple font, through its ToUnicode CMap
            // or else its Differences map.
            if ((proc->res.options & VW_OPEN_EXT_TYPE3_TEXT) &&
                (Type3HasToUnicode(&font, proc) || Type3HasKnownGlyphs(&font, proc))) {
                type = PDF_FONT_TYPE1;
                record.ext |= PDF_FONT_EXT_TYPE3_TEXT;
            }
        } else if (base_status != PDF_OK && (type == PDF_FONT_TYPE1 || type == PDF_FONT_MMTYPE1 ||
                                             type == PDF_FONT_TRUETYPE)) {
            status = base_status;
        } else if (FontNameText(&base)) {
            BuildFontName(&base, type, record.name, proc);
            // Extension: a subset with its own program is not the standard font
            // whose name it carries.
            const bool own_subset = (proc->res.options & VW_OPEN_EXT_FONT_PROGRAM) &&
                                    IsSubsetName(FontNameText(&base)) &&
                                    FontHasProgram(&font, proc);
            if (FindBase14Index(FontNameText(&base)) >= 0 && !own_subset) type = PDF_FONT_BASE14;
        }
        if (record.name[0] == 0) skip = true;
    }
    if (!skip && status == PDF_OK) {
        memcpy(record.resource, resource, sizeof resource);
        record.font_type = type;
        if (by_ref) {
            record.font_obj[0] = value->value.ref.number;
            record.font_obj[1] = value->value.ref.generation;
        }
        record.index = index;
        if (type != PDF_FONT_TYPE3) {
            const char* base_text = FontNameText(&base);
            BuildRecord(&font, &record, base_text ? base_text : "", proc);
        }
        if (by_ref) Declare(&record, proc);
        StoreFont(list, &record, index, proc);
        AddElementToList(&proc->res.font_cache, &record, sizeof record, proc);
    }
    FreePDFObj(&base, proc);
    FreePDFObj(&subtype, proc);
    FreePDFObj(&font, proc);
    return status;
}

PdfStatus FindCachedFontByKey(List* cache, const uint32_t key[2], FontRecord* record,
                              PdfProc* proc) {
    memset(record, 0, sizeof *record);
    if (!cache->block) return PDF_ERR_NOT_CACHED;
    const FontRecord* fonts = Slots(cache);
    uint32_t at = PDF_HASH_END;
    if (cache == &proc->res.font_cache && PdfIndexKeyedList(&proc->res.font_cache_index, cache,
                                                            offsetof(FontRecord, font_obj), proc)) {
        at = PdfFindKeyedElement(&proc->res.font_cache_index, cache, offsetof(FontRecord, font_obj),
                                 key);
    } else {
        for (uint32_t i = 0; i < cache->count && at == PDF_HASH_END; ++i)
            if (fonts[i].font_obj[0] == key[0] && fonts[i].font_obj[1] == key[1]) at = i;
    }
    if (at == PDF_HASH_END) return PDF_ERR_NOT_CACHED;
    *record = fonts[at];
    return PDF_OK;
}

PdfStatus FindCachedValueByKey(List* list, const uint32_t key[2], uint32_t* value, PdfProc*) {
    *value = 0;
    if (!list->block) return PDF_OK;
    const auto* triples = static_cast<const uint32_t*>(list->block);
    uint32_t words = list->element_size / 4;
    for (uint32_t i = 0; words >= 3 && i < list->count; ++i) {
        const uint32_t* t = triples + i * words;
        if (t[0] == key[0] && t[1] == key[1]) {
            *value = t[2];
            break;
        }
    }
    return PDF_OK;
}

void DestroyPageFonts(List* fonts, PdfProc* proc) {
    DestroyFontWidths(nullptr, proc);
    DestroyList(fonts, proc);
    if (fonts == &proc->res.page_fonts) PdfHashIndexFree(&proc->res.page_font_index, proc);
}
