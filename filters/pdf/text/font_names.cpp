// Font names and descriptors: the host's name of a font, style from the name
// and the FontDescriptor, the standard-14 names.
#include <ctype.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/text/font_objects.h"
#include "filters/pdf/text/text.h"

namespace {

// Copies at most size - 1 characters and ends the copy with a null, so size must be at least 1.
// The copy keeps the positions of the original, which CutStyleSuffix relies on.
void LowerCopy(const char* text, char* out, size_t size) {
    size_t i = 0;
    for (; text[i] && i + 1 < size; ++i)
        out[i] = static_cast<char>(tolower((unsigned char)text[i]));
    out[i] = 0;
}

void CutAt(char* name, const char* what) {
    if (char* p = strstr(name, what)) *p = 0;
}

// Drops a "-Bold", "-Italic", ... suffix of a Type 1 name.
void CutStyleSuffix(char* name) {
    static constexpr const char* kWords[] = {"bold",  "heavy",  "black",   "demi",  "demibold",
                                             "ultra", "italic", "oblique", "light", "medium"};
    char lower[256];
    LowerCopy(name, lower, sizeof lower);
    // The first word of the list that occurs in the name decides, and the search ends there. An
    // offset into lower is valid in name too: in "Helvetica-Bold" the word starts at 10, so the
    // hyphen at 9 becomes the end.
    for (const char* word : kWords) {
        const char* p = strstr(lower, word);
        if (!p) continue;
        size_t at = static_cast<size_t>(p - lower);
        if (at > 0 && name[at - 1] == '-') name[at - 1] = 0;
        return;
    }
    // Reached when no style word occurs: a hyphen left at the end goes too.
    size_t length = strlen(name);
    if (length > 0 && name[length - 1] == '-') name[length - 1] = 0;
}

}  // namespace

// Works on a 256-byte copy: drops the subset prefix, cuts the style by font type, then maps
// standard Type 1 names to host names. "ABCDEF+Helvetica-Bold" as Type 1 becomes "Helvetica-Bold",
// "Helvetica" and at last "Arial". A base_font that is no name gives an empty out.
PdfStatus BuildFontName(PDFObj* base_font, uint32_t type, char out[32], PdfProc*) {
    const char* text = FontNameText(base_font);
    char name[256] = {};
    if (text) strncpy(name, text, sizeof name - 1);
    // Length 8 is the least that leaves a character after the six-letter tag and its plus. The
    // ranges overlap, hence memmove, and the + 1 moves the final null along.
    if (strlen(name) >= 8 && name[6] == '+') memmove(name, name + 7, strlen(name + 7) + 1);
    switch (type) {
        case PDF_FONT_TRUETYPE:
        case PDF_FONT_CID2:
            // TrueType names carry the style after a comma: "Arial,Bold" becomes "Arial".
            CutAt(name, ",");
            break;
        case PDF_FONT_TYPE1:
        case PDF_FONT_CID0:
            CutStyleSuffix(name);
            // Must follow the suffix cut, so that "Times-Italic" arrives here as "Times". "Roman"
            // is no style word, so "Times-Roman" arrives whole and is compared as such.
            if (strcmp(name, "Times-Roman") == 0 || strcmp(name, "Times") == 0)
                strcpy(name, "TimesNewRoman");
            else if (strcmp(name, "Courier") == 0)
                strcpy(name, "CourierNew");
            else if (strcmp(name, "Helvetica") == 0)
                strcpy(name, "Arial");
            break;
        case PDF_FONT_MMTYPE1:
            CutAt(name, "MM");
            break;
        default:
            break;
    }
    // Keeps at most 31 characters; the zero fill supplies the final null and clears the rest of
    // the field.
    memset(out, 0, 32);
    memcpy(out, name, strnlen(name, 31));
    return PDF_OK;
}

// Only adds style bits, so it combines with those ReadFontDescriptor sets, in either order.
// BuildFontName cuts style words off, so its result may no longer show them.
void SetFontNameEffects(FontRecord* record, const char* text) {
    char lower[256];
    LowerCopy(text, lower, sizeof lower);
    static constexpr const char* kBoldWords[] = {"bold", "heavy",    "black",
                                                 "demi", "demibold", "ultra"};
    for (const char* word : kBoldWords)
        if (strstr(lower, word)) record->style |= PDF_STYLE_BOLD;
    if (strstr(lower, "italic") || strstr(lower, "oblique")) record->style |= PDF_STYLE_ITALIC;
}

PdfStatus ReadFontDescriptor(PDFObj* font, FontRecord* record, PdfProc* proc) {
    // Stays in place when no descriptor is found, when it is no dictionary, or when it has no
    // integer Flags.
    record->family = PDF_FAMILY_NO_DESCRIPTOR;
    PDFObj descriptor{};
    PdfStatus status = GetDictObj(font, "FontDescriptor", &descriptor, proc);
    // A composite font keeps its descriptor in the descendant font. If there is no descendant
    // either, the first lookup's status is returned.
    if (status != PDF_OK) {
        PDFObj descendant{};
        if (GetDescendantFont(font, &descendant, proc) == PDF_OK)
            status = GetDictObj(&descendant, "FontDescriptor", &descriptor, proc);
        FreePDFObj(&descendant, proc);
    }
    if (status == PDF_OK && descriptor.type == PDF_DICTIONARY) {
        int32_t flags = 0;
        if (GetFontInt(&descriptor, "Flags", &flags, proc) == PDF_OK) {
            // Several bits may be set, so the order of the tests decides: Flags 35 has both the
            // fixed pitch bit (1) and the serif bit (2) and counts as serif.
            if (flags & 2)
                record->family = PDF_FAMILY_SERIF;
            else if (flags & 1)
                record->family = PDF_FAMILY_FIXED_PITCH;
            else if (flags & 8)
                record->family = PDF_FAMILY_SCRIPT;
            else if (flags & 4)
                record->family = PDF_FAMILY_SYMBOLIC;
            else
                record->family = PDF_FAMILY_SANS_SERIF;
            // Style bits are independent of the family: Flags 98 (64 + 32 + 2) gives a serif
            // family and italic.
            if (flags & 0x40000) record->style |= PDF_STYLE_BOLD;
            if (flags & 0x40) record->style |= PDF_STYLE_ITALIC;
            if (flags & 0x10000) record->style |= PDF_STYLE_ALL_CAPS;
            if (flags & 0x20000) record->style |= PDF_STYLE_SMALL_CAPS;
        }
        int32_t missing = 0;
        if (GetFontInt(&descriptor, "MissingWidth", &missing, proc) == PDF_OK)
            record->widths.simple.missing_width = static_cast<uint16_t>(missing);
    }
    FreePDFObj(&descriptor, proc);
    return status;
}

int FindBase14Index(const char* name) {
    if (const char* plus = strchr(name, '+')) name = plus + 1;
    const void* entry = nullptr;
    if (FindTableEntry(PdfFontInit.base14, name, sizeof(PdfBase14Entry), PDF_BASE14_COUNT,
                       &entry) != PDF_OK)
        return -1;
    // The entry found lies inside the base14 table, so the pointer difference is its index.
    return static_cast<int>(static_cast<const PdfBase14Entry*>(entry) - PdfFontInit.base14);
}

// Binary search. Each entry must begin with its null-terminated name, stored in place, and the
// table must be sorted in strcmp order. When the key is absent, *entry is left as it was.
PdfStatus FindTableEntry(const void* table, const char* key, uint32_t entry_size, uint16_t count,
                         const void** entry) {
    const auto* bytes = static_cast<const unsigned char*>(table);
    // Entries up to low sort before the key, those from high on after it. Both start just outside
    // the table and are not read themselves; with 14 entries the first probe is 6, and a count of
    // 0 skips the loop.
    int32_t low = -1, high = count;
    while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        const char* candidate = reinterpret_cast<const char*>(bytes + mid * entry_size);
        int d = strcmp(candidate, key);
        if (d < 0) {
            low = mid;
        } else if (d > 0) {
            high = mid;
        } else {
            *entry = candidate;
            return PDF_OK;
        }
    }
    return PDF_ERR_DICT_EMPTY;
}

// Undoes the host naming of BuildFontName: "Arial" with bold and italic gives member 3 and so
// "Helvetica-BoldOblique". That longest result needs 22 bytes in out. A name of another family
// leaves out untouched.
void ConstructTTAdaptedFontName(const FontRecord* record, char* out) {
    static constexpr const char* kNames[3][5] = {
        {"Arial", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"TimesNewRoman", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
        {"CourierNew", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
    };
    int member =
        (record->style & PDF_STYLE_BOLD ? 1 : 0) + (record->style & PDF_STYLE_ITALIC ? 2 : 0);
    for (const auto& family : kNames) {
        if (strncmp(record->name, family[0], strlen(family[0])) != 0) continue;
        strcpy(out, family[1 + member]);
        return;
    }
}
