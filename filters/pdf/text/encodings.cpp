// Character sets and encodings of fonts, and the Differences map that turns a
// simple font's codes into MacRoman or WinAnsi codes.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Differences key of an Encoding dictionary inside the font dictionary.
constexpr uint32_t kInFontDict = 0x80000000u;

// Ties a CIDSystemInfo Ordering to its charsets; GB1 and Korea1 use one charset for both writing
// directions.
struct Collection {
    const char* ordering;
    uint32_t horizontal;
    uint32_t vertical;
};
constexpr Collection kCollections[] = {
    {"Japan1", PDF_CHARSET_JAPAN1, PDF_CHARSET_JAPAN1_V},
    {"GB1", PDF_CHARSET_GB1, PDF_CHARSET_GB1},
    {"Korea1", PDF_CHARSET_KOREA1, PDF_CHARSET_KOREA1},
    {"CNS1", PDF_CHARSET_CNS1, PDF_CHARSET_CNS1_V},
};

// Copies a name table row into the record; 1 when the name was found.
bool ApplyEncodingName(const char* name, FontRecord* record) {
    // On a miss the record is left untouched, so the defaults set by SetFontEncoding stand.
    const void* found = nullptr;
    if (FindTableEntry(PdfFontInit.encodings, name, sizeof(PdfEncodingName),
                       PDF_ENCODING_NAME_COUNT, &found) != PDF_OK)
        return false;
    const auto* row = static_cast<const PdfEncodingName*>(found);
    record->charset = row->charset;
    record->two_byte = row->two_byte;
    record->vertical = row->vertical;
    record->encoding = row->encoding;
    return true;
}

// Decides by the descendant's CIDSystemInfo; a status, 18 for an unusable
// DescendantFonts.
PdfStatus ApplyCollection(PDFObj* font, FontRecord* record, bool* decided, PdfProc* proc) {
    PDFObj descendants{};
    PdfStatus status = GetDictObj(font, "DescendantFonts", &descendants, proc);
    uint32_t count = 0;
    if (status == PDF_OK) FontArrayItems(&descendants, &count);
    FreePDFObj(&descendants, proc);
    // An array without exactly one element returns PDF_OK with nothing decided. A lone descendant
    // that cannot be opened goes on to GetDescendantFont, whose PDF_ERR_STRUCTURE makes
    // SetFontEncoding stop.
    if (status != PDF_OK || count != 1) return status;

    PDFObj descendant{}, info{}, ordering{};
    status = GetDescendantFont(font, &descendant, proc);
    if (status == PDF_OK && GetDictObj(&descendant, "CIDSystemInfo", &info, proc) == PDF_OK &&
        info.type == PDF_DICTIONARY && IsDictEntryPresent(&info, "Registry", proc) == PDF_OK &&
        GetDictObj(&info, "Ordering", &ordering, proc) == PDF_OK && ordering.type == PDF_STRING) {
        const char* text = PDFObjText(&ordering);
        for (const Collection& c : kCollections) {
            // The comparison covers the document's length only, so a shortened "Japan" matches
            // "Japan1" while "Japan12" is refused as too long. An empty Ordering is ruled out
            // first, since comparing zero bytes would match the first row.
            if (PDFObjLength(&ordering) == 0 || PDFObjLength(&ordering) > strlen(c.ordering) ||
                memcmp(text, c.ordering, PDFObjLength(&ordering)) != 0)
                continue;
            record->two_byte = 1;
            // The vertical flag comes from the encoding name, so ApplyEncodingName has to run
            // before this.
            record->charset = record->vertical ? c.vertical : c.horizontal;
            *decided = true;
            break;
        }
    }
    FreePDFObj(&ordering, proc);
    FreePDFObj(&info, proc);
    FreePDFObj(&descendant, proc);
    return status;
}

}  // namespace

// Steps before ToUnicode: the encoding by name, collection and font name.
// *stop is set when DescendantFonts is unusable (the status is then 18).
PdfStatus SetFontEncoding(PDFObj* font, FontRecord* record, bool* decided_out, bool* stop,
                          PdfProc* proc) {
    *stop = false;
    // Every field decided here starts from one-byte StandardEncoding. The record's name and
    // font_obj are read further down but not set, so the caller fills them first.
    record->charset = PDF_CHARSET_STANDARD;
    record->two_byte = 0;
    record->has_tounicode = 0;
    record->vertical = 0;
    record->differences[0] = record->differences[1] = 0;
    record->encoding = PDF_ENC_STANDARD;
    bool decided = false, identity = false;

    PDFObj encoding{}, dict{};
    // The entry is fetched unresolved, because the number and generation of a reference become the
    // key by which Differences are found later.
    PdfStatus status = GetDictEntry(font, "Encoding", &encoding, proc);
    PDFObj* name = &encoding;
    if (encoding.type == PDF_REFERENCE || encoding.type == PDF_DICTIONARY) {
        // An Encoding dictionary given directly is read like one given by
        // reference; its Differences are found again through the font object,
        // whose key with bit 31 of the generation set names them.
        if (encoding.type == PDF_REFERENCE) {
            record->differences[0] = encoding.value.ref.number;
            record->differences[1] = encoding.value.ref.generation;
        } else if (record->font_obj[0] != 0) {
            record->differences[0] = record->font_obj[0];
            record->differences[1] = record->font_obj[1] | kInFontDict;
        }
        status = ResolveFontObj(&encoding, &dict, proc);
        if (dict.type == PDF_DICTIONARY) {
            // A nonzero key tells later steps that the font has Differences, so it is cleared when
            // the dictionary has none.
            if (IsDictEntryPresent(&dict, "Differences", proc) != PDF_OK)
                record->differences[0] = record->differences[1] = 0;
            PDFObj base{};
            if (GetDictObj(&dict, "BaseEncoding", &base, proc) == PDF_OK) {
                // The name pointer refers to encoding, so moving BaseEncoding into it makes the
                // lookup below read the base name. The old value is released first because the
                // move replaces it.
                FreePDFObj(&encoding, proc);
                MovePDFObj(&encoding, &base, proc);
            }
        }
    }
    if (const char* text = FontNameText(name)) {
        // An Identity name still fills the record, including the vertical flag, but says nothing
        // about the characters, so the decision is left to the descendant's collection.
        identity = strncmp(text, "Identity", 8) == 0;
        if (ApplyEncodingName(text, record) && !identity) decided = true;
    }
    FreePDFObj(&dict, proc);
    FreePDFObj(&encoding, proc);

    if (!decided || identity) {
        PdfStatus collection = ApplyCollection(font, record, &decided, proc);
        // Only this status ends the search; others, such as that of a font without
        // DescendantFonts, let the font name be tried.
        if (collection == PDF_ERR_STRUCTURE) {
            *decided_out = decided;
            *stop = true;
            return collection;
        }
    }
    // The font name overrides the charset and encoding found so far. With Differences it does not
    // settle the matter: if nothing earlier decided, SetFontCharSet replaces these values with its
    // WinAnsi fallback.
    if (strcmp(record->name, "Symbol") == 0) {
        record->charset = PDF_CHARSET_SYMBOL;
        record->encoding = PDF_ENC_SYMBOL;
        if (!record->differences[0] && !record->differences[1]) decided = true;
    } else if (strcmp(record->name, "ZapfDingbats") == 0) {
        record->charset = PDF_CHARSET_DINGBATS;
        record->encoding = PDF_ENC_DINGBATS;
        if (!record->differences[0] && !record->differences[1]) decided = true;
    }
    *decided_out = decided;
    // This is the status of reading Encoding, so it can be an error although the record is filled;
    // whether an encoding was found is told by *decided_out.
    return status;
}

PdfStatus SetFontCharSet(PDFObj* font, FontRecord* record, PdfProc* proc) {
    bool decided = false, stop = false;
    PdfStatus status = SetFontEncoding(font, record, &decided, &stop, proc);
    if (stop) return status;
    PDFObj tounicode{};
    status = GetDictObj(font, "ToUnicode", &tounicode, proc);
    if (status == PDF_OK && tounicode.type == PDF_STREAM &&
        GetStreamProp(&tounicode, &record->tounicode, proc) == PDF_OK) {
        // A ToUnicode stream outranks everything SetFontEncoding found. The Differences key is
        // cleared because codes now go through the CMap and must not be remapped first.
        record->has_tounicode = 1;
        record->charset = PDF_CHARSET_UTF16;
        record->two_byte = 1;
        record->encoding = PDF_ENC_TOUNICODE;
        record->differences[0] = record->differences[1] = 0;
        decided = true;
    }
    FreePDFObj(&tounicode, proc);
    if (!decided) {
        record->encoding = PDF_ENC_WINANSI;
        record->charset = PDF_CHARSET_FALLBACK;
    }
    // The status is that of the ToUnicode lookup, so it can be an error for a font whose record is
    // complete.
    return status;
}

// On success out holds a dictionary that the caller must free. On failure it is freed and zeroed,
// so freeing it again, as ApplyCollection does, finds an empty object. Any failure is reported as
// PDF_ERR_STRUCTURE, whatever the cause.
PdfStatus GetDescendantFont(PDFObj* font, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    PDFObj descendants{};
    PdfStatus status = GetDictObj(font, "DescendantFonts", &descendants, proc);
    uint32_t count = 0;
    PDFObj* items = status == PDF_OK ? FontArrayItems(&descendants, &count) : nullptr;
    status = PDF_ERR_STRUCTURE;
    if (items && count == 1 && items[0].type == PDF_REFERENCE &&
        ResolveFontObj(&items[0], out, proc) == PDF_OK && out->type == PDF_DICTIONARY)
        status = PDF_OK;
    FreePDFObj(&descendants, proc);
    if (status != PDF_OK) {
        FreePDFObj(out, proc);
        memset(out, 0, sizeof *out);
    }
    return status;
}

PdfStatus LoadDifferences(uint32_t number, uint32_t generation, uint32_t base, FontTables* tables,
                          PdfProc* proc) {
    KeptFilePosition kept(proc->res.file);
    PDFObj ref{}, dict{}, differences{};
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = number;
    ref.value.ref.generation = generation & ~kInFontDict;
    // The key is stored before anything is read, with bit 31 still in the generation, so the
    // tables name the request they answer even when reading fails.
    tables->diff_key[0] = number;
    tables->diff_key[1] = generation;
    tables->diff_base = base;
    tables->diff_read = PDF_DIFF_ABSENT;
    // The flag is split off so that base can be compared with plain encoding values, and is joined
    // again for GetFontDifferencesArray.
    const uint32_t flags = base & PDF_ENC_DROP_UNKNOWN;
    base &= ~static_cast<uint32_t>(PDF_ENC_DROP_UNKNOWN);
    PdfStatus status = ResolveFontObj(&ref, &dict, proc);
    if (generation & kInFontDict) {
        // With bit 31 set, the object just resolved is the font, not its Encoding. The plain copy
        // hands it over to font, and dict is zeroed so that the same object is not freed twice.
        PDFObj font = dict;
        memset(&dict, 0, sizeof dict);
        if (status == PDF_OK) status = GetDictObj(&font, "Encoding", &dict, proc);
        FreePDFObj(&font, proc);
    }
    // Encodings from PDF_ENC_SYMBOL up have no column in the glyph name table, so their
    // Differences are not turned into a map.
    if (dict.type != PDF_DICTIONARY || base >= PDF_ENC_SYMBOL) {
        tables->diff_read = PDF_DIFF_NOT_USED;
    } else {
        status = GetDictObj(&dict, "Differences", &differences, proc);
        if (status == PDF_OK && differences.type == PDF_ARRAY) {
            // An odd element ends the walk; the entries made before it are
            // the font's map.
            status = GetFontDifferencesArray(&differences, base | flags, tables->diff_map,
                                             &tables->diff_macroman, proc);
            tables->diff_read = PDF_DIFF_MAP;
        }
    }
    tables->diff_status = status;
    FreePDFObj(&differences, proc);
    FreePDFObj(&dict, proc);
    return status;
}

// Builds the code-to-code map: [65 /B /C] puts the code of B in map[65] and that of C in map[66].
// When a code is named twice, the later name that yields a code wins. An element that is neither
// integer nor name gives PDF_ERR_STRUCTURE, with the entries so far kept.
PdfStatus GetFontDifferencesArray(PDFObj* array, uint32_t base, uint8_t map[256],
                                  uint16_t* macroman_used, PdfProc* proc) {
    const bool drop_unknown = base & PDF_ENC_DROP_UNKNOWN;
    base &= ~static_cast<uint32_t>(PDF_ENC_DROP_UNKNOWN);
    // Codes that Differences leave alone need a value too. A Standard base is converted to
    // MacRoman, since FindDifferencesCode answers in MacRoman for it; other bases keep their
    // codes, and dropping unknowns starts from 0.
    for (int c = 0; c < 256; ++c)
        map[c] = drop_unknown               ? 0
                 : base == PDF_ENC_STANDARD ? TranslateStdToMacEnc(static_cast<uint8_t>(c))
                                            : static_cast<uint8_t>(c);
    *macroman_used = 0;
    uint32_t count = 0;
    PDFObj* items = FontArrayItems(array, &count);
    int64_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PDFObj* item = &items[i];
        if (item->type == PDF_INTEGER) {
            k = item->value.integer;
        } else if (item->type == PDF_NAME) {
            if (k >= 0 && k < 256) {
                uint16_t mac = 0;
                // The flag goes to a local first, so *macroman_used is raised only for a code that
                // is really stored. A name answered with 32 normally leaves the starting value in
                // place.
                uint8_t code = FindDifferencesCode(PDFObjText(item), base, &mac, proc);
                // 32 stands for an unknown name too; with word geometry a
                // glyph named space is the space it says.
                if (code != 32 || ((proc->res.options & VW_OPEN_EXT_WORD_GEOMETRY) &&
                                   strcmp(PDFObjText(item), "space") == 0)) {
                    map[k] = code;
                    if (mac) *macroman_used = 1;
                }
            }
            ++k;
        } else {
            return PDF_ERR_STRUCTURE;
        }
    }
    return PDF_OK;
}

const PdfGlyphName* FindGlyphName(const char* name) {
    // Binary search between exclusive bounds; the glyph table must be sorted in strcmp order,
    // where capitals come before small letters, or names are missed.
    int32_t low = -1, high = PDF_GLYPH_NAME_COUNT;
    while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        int d = strcmp(PdfFontInit.glyphs[mid].name, name);
        if (d < 0)
            low = mid;
        else if (d > 0)
            high = mid;
        else
            return &PdfFontInit.glyphs[mid];
    }
    return nullptr;
}

// Tries the column of the base encoding, then the other of WinAnsi and MacRoman, then Standard.
// The result is 32 for a name not in the table and 0 for a symbolic base or a glyph without a
// code. *macroman_used is only ever raised, so the caller clears it first.
uint8_t FindDifferencesCode(const char* name, uint32_t base, uint16_t* macroman_used, PdfProc*) {
    if (base >= PDF_ENC_SYMBOL) return 0;
    const PdfGlyphName* glyph = FindGlyphName(name);
    if (!glyph) return 32;
    int column = base == PDF_ENC_WINANSI ? PDF_GLYPH_WIN : PDF_GLYPH_MAC;
    uint8_t code = glyph->codes[column];
    if (code == 0 && column != PDF_GLYPH_MAC) {
        code = glyph->codes[PDF_GLYPH_MAC];
        *macroman_used = 1;
    }
    if (code == 0 && column != PDF_GLYPH_WIN) code = glyph->codes[PDF_GLYPH_WIN];
    if (code == 0) code = glyph->codes[PDF_GLYPH_STD];
    return code;
}

uint32_t DifferencesBase(const FontRecord* record) {
    const uint32_t drop = PDF_ENC_DROP_UNKNOWN;
    // The flag travels in the same word as the encoding; LoadDifferences and
    // GetFontDifferencesArray mask it out before comparing the encoding.
    return record->encoding | ((record->ext & PDF_FONT_EXT_TYPE3_TEXT) ? drop : 0u);
}

// The names point into the differences object, so it must stay alive while they are used. Codes
// without a name are null.
void DifferencesNames(PDFObj* differences, const char* names[256]) {
    memset(names, 0, 256 * sizeof names[0]);
    uint32_t count = 0;
    PDFObj* items = FontArrayItems(differences, &count);
    int64_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i].type == PDF_INTEGER) {
            k = items[i].value.integer;
        } else if (items[i].type == PDF_NAME) {
            if (k >= 0 && k < 256) names[k] = PDFObjText(&items[i]);
            ++k;
        } else {
            break;
        }
    }
}

bool Type3HasKnownGlyphs(PDFObj* font, PdfProc* proc) {
    PDFObj tounicode{}, encoding{}, differences{}, base{};
    bool known = false;
    // A ToUnicode entry of whatever type ends the test with false; the glyph names matter only for
    // fonts without one.
    if (GetDictObj(font, "ToUnicode", &tounicode, proc) != PDF_OK &&
        GetDictObj(font, "Encoding", &encoding, proc) == PDF_OK &&
        encoding.type == PDF_DICTIONARY &&
        GetDictObj(&encoding, "Differences", &differences, proc) == PDF_OK) {
        const char* names[256];
        DifferencesNames(&differences, names);
        // Extension: names the glyph-name rules read, those of the font's
        // numeric scheme too, and codes a Latin base encoding names.
        const bool rules = proc->res.options & VW_OPEN_EXT_FONT_PROGRAM;
        const uint32_t scheme = rules ? NumericNameScheme(names) : 0;
        for (uint32_t c = 0; c < 256 && !known; ++c) {
            if (!names[c]) continue;
            uint16_t mac = 0, text[PDF_CODE_TEXT_MAX];
            // Without the extension a glyph named space does not count as known, because its code
            // 32 is also the answer for an unknown name.
            known = rules ? GlyphNameText(names[c], scheme, text, PDF_CODE_TEXT_MAX) > 0
                          : FindDifferencesCode(names[c], PDF_ENC_WINANSI, &mac, proc) != 32;
        }
        if (!known && rules && GetDictObj(&encoding, "BaseEncoding", &base, proc) == PDF_OK) {
            const char* name = FontNameText(&base);
            known = name && (strcmp(name, "WinAnsiEncoding") == 0 ||
                             strcmp(name, "MacRomanEncoding") == 0 ||
                             strcmp(name, "StandardEncoding") == 0);
        }
    }
    // The names array points into differences, so nothing is freed before the last name has been
    // read.
    FreePDFObj(&base, proc);
    FreePDFObj(&differences, proc);
    FreePDFObj(&encoding, proc);
    FreePDFObj(&tounicode, proc);
    return known;
}

// Stricter than the test in Type3HasKnownGlyphs: the entry must be a stream, so for a font whose
// ToUnicode is of another type both functions return false.
bool Type3HasToUnicode(PDFObj* font, PdfProc* proc) {
    PDFObj tounicode{};
    bool stream =
        GetDictObj(font, "ToUnicode", &tounicode, proc) == PDF_OK && tounicode.type == PDF_STREAM;
    FreePDFObj(&tounicode, proc);
    return stream;
}

uint8_t TranslateStdToMacEnc(uint8_t code) {
    // Binary search over rows sorted by their Standard code. A code without a row is returned
    // unchanged, so the table needs rows only where the two encodings differ.
    int32_t low = -1, high = PDF_STD_TO_MAC_COUNT;
    while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        uint8_t std = PdfFontInit.std_to_mac[mid].std;
        if (std < code)
            low = mid;
        else if (std > code)
            high = mid;
        else
            return PdfFontInit.std_to_mac[mid].mac;
    }
    return code;
}
