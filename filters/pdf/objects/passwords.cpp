// The forms a password is tried in: PDFDocEncoding for the RC4 revisions,
// SASLprep for AES-256, each beside the bytes as the user gave them, since
// writers differ in whether they convert.
#include "filters/pdf/objects/passwords.h"

#include <string.h>

#include "core/common/libkord_ut.h"

namespace {

// PDFDocEncoding of the characters outside ASCII and Latin-1 it has, by code
// point.
struct DocCode {
    uint16_t unicode;
    uint8_t code;
};
constexpr DocCode kDocCodes[] = {
    {0x0131, 0x9A}, {0x0141, 0x95}, {0x0142, 0x9B}, {0x0152, 0x96}, {0x0153, 0x9C}, {0x0160, 0x97},
    {0x0161, 0x9D}, {0x0178, 0x98}, {0x017D, 0x99}, {0x017E, 0x9E}, {0x0192, 0x86}, {0x02C6, 0x1A},
    {0x02C7, 0x19}, {0x02D8, 0x18}, {0x02D9, 0x1B}, {0x02DA, 0x1E}, {0x02DB, 0x1D}, {0x02DC, 0x1F},
    {0x02DD, 0x1C}, {0x2013, 0x85}, {0x2014, 0x84}, {0x2018, 0x8F}, {0x2019, 0x90}, {0x201A, 0x91},
    {0x201C, 0x8D}, {0x201D, 0x8E}, {0x201E, 0x8C}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2022, 0x80},
    {0x2026, 0x83}, {0x2030, 0x8B}, {0x2039, 0x88}, {0x203A, 0x89}, {0x2044, 0x87}, {0x20AC, 0xA0},
    {0x2122, 0x92}, {0x2212, 0x8A}, {0xFB01, 0x93}, {0xFB02, 0x94},
};

// The PDFDocEncoding byte of a code point; false when it has none.
bool DocCodeOf(uint32_t cp, uint8_t* code) {
    if (cp < 0x80 || (cp >= 0xA1 && cp <= 0xFF && cp != 0xAD)) {
        *code = static_cast<uint8_t>(cp);
        return true;
    }
    for (const DocCode& d : kDocCodes) {
        if (d.unicode != cp) continue;
        *code = d.code;
        return true;
    }
    return false;
}

// Decodes one UTF-8 sequence at s[*at] (shortest forms only, no surrogates).
bool NextCodePoint(const uint8_t* s, uint32_t length, uint32_t* at, uint32_t* cp) {
    const uint8_t lead = s[*at];
    uint32_t extra, value, min;
    if (lead < 0x80) {
        *cp = lead;
        ++*at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (length - *at <= extra) return false;
    for (uint32_t i = 1; i <= extra; ++i) {
        const uint8_t b = s[*at + i];
        if ((b & 0xC0) != 0x80) return false;
        value = value << 6 | (b & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *at += extra + 1;
    *cp = value;
    return true;
}

// The PDFDocEncoding of UTF-8 bytes, up to kPdfRc4PasswordBytes of it; false
// when the bytes are not UTF-8, are all ASCII (the form would be the same)
// or hold a character PDFDocEncoding lacks.
bool ToDocEncoding(const uint8_t* s, uint32_t length, uint8_t* out, uint32_t* out_length) {
    uint32_t at = 0, n = 0;
    bool beyond_ascii = false;
    while (at < length && n < kPdfRc4PasswordBytes) {
        uint32_t cp = 0;
        if (!NextCodePoint(s, length, &at, &cp) || !DocCodeOf(cp, &out[n])) return false;
        beyond_ascii = beyond_ascii || cp >= 0x80;
        ++n;
    }
    *out_length = n;
    return beyond_ascii;
}

void AddForm(PdfPasswordForms* forms, const uint8_t* bytes, uint32_t length) {
    const uint32_t i = forms->count;
    if (i > 0 && forms->length[0] == length && memcmp(forms->bytes[0], bytes, length) == 0) return;
    memcpy(forms->bytes[i], bytes, length);
    forms->length[i] = length;
    forms->count = i + 1;
}

}  // namespace

void PdfWipe(void* data, size_t n) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    while (n-- > 0) *p++ = 0;
}

void PdfGetPasswordForms(const VwOpenPassword* password, bool aes256, PdfPasswordForms* forms) {
    forms->count = 0;
    if (!password || !password->bytes) return;
    const auto* given = reinterpret_cast<const uint8_t*>(password->bytes);
    const uint32_t length = password->length;
    const uint32_t limit = aes256 ? kPdfAesPasswordBytes : kPdfRc4PasswordBytes;
    const uint32_t cut = length < limit ? length : limit;
    uint8_t converted[kPdfAesPasswordBytes];
    uint32_t converted_length = 0;
    if (aes256) {
        const bool prepared =
            UTSASLprep(password->bytes, length, reinterpret_cast<char*>(converted),
                       kPdfAesPasswordBytes, &converted_length) == 0;
        if (prepared) {
            if (converted_length > kPdfAesPasswordBytes) converted_length = kPdfAesPasswordBytes;
            AddForm(forms, converted, converted_length);
        }
        AddForm(forms, given, cut);
    } else {
        AddForm(forms, given, cut);
        if (ToDocEncoding(given, length, converted, &converted_length))
            AddForm(forms, converted, converted_length);
    }
    PdfWipe(converted, sizeof converted);
}

bool PdfAnyPasswordGiven(const PdfProc* proc) {
    return proc->res.user_password.bytes != nullptr || proc->res.owner_password.bytes != nullptr;
}

PdfStatus PdfPasswordFailure(const PdfProc* proc) {
    if (!(proc->res.options & VW_OPEN_EXT_PASSWORD)) return PDF_ERR_NO_KEY;
    return PdfAnyPasswordGiven(proc) ? PDF_ERR_BAD_PASSWORD : PDF_ERR_NEEDS_PASSWORD;
}
