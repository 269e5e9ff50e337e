// The document information dictionary, reported once before the first
// section as tagged property values.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

void EmitBytes(PdfProc* proc, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) HostEmitChar(proc, bytes[i]);
}

// A string value: UTF-16BE after a byte-order mark, else single bytes.
void EmitValue(PdfProc* proc, const uint8_t* bytes, size_t length) {
    // The length test comes first, so a null text, passed with length 0, is never read. The bytes
    // FE FF 00 41 emit the one unit 0x0041; an odd last byte is dropped, because i + 1 must stay
    // below length.
    if (length > 1 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        HostSelectCharSet(proc, PDF_CHARSET_UTF16);
        for (size_t i = 2; i + 1 < length; i += 2)
            HostEmitChar(proc, static_cast<uint32_t>(bytes[i]) << 8 | bytes[i + 1]);
    } else {
        HostSelectCharSet(proc, PDF_CHARSET_WIN_ANSI);
        EmitBytes(proc, bytes, length);
    }
}

// Walks the dictionary's entries in place, so the list stays locked until the loop ends and both
// exits unlock info. Entries that cannot be reported are skipped, and the result is PDF_OK in
// either case.
PdfStatus EmitProperties(PDFObj* info, PdfProc* proc) {
    PDFDictEntryList* entries = PDFObjDict(info);
    if (!entries || !LockList(entries)) {
        UnlockPDFObj(info);
        return PDF_OK;
    }
    uint32_t others = 0;
    auto* base = static_cast<uint8_t*>(entries->data);
    for (uint32_t i = 0; i < entries->count; ++i) {
        auto* entry =
            reinterpret_cast<PDFDictEntry*>(base + static_cast<size_t>(i) * entries->element_size);
        PDFObj* value = &entry->value;
        // Values stored as indirect strings are reported like direct ones.
        PDFObj resolved{};
        // A reference that fails to resolve leaves value on the reference itself, so the string
        // test below skips it.
        if (value->type == PDF_REFERENCE &&
            GetObjByRef(&proc->res.xref, value, &resolved, proc) == PDF_OK)
            value = &resolved;
        if (value->type != PDF_STRING) {
            FreePDFObj(&resolved, proc);
            continue;
        }
        const char* key = PDFDictEntryKey(entry);
        uint32_t id = GetPropertyType(key ? key : "");
        // Numbers the unlisted keys upward from 62: the first gets 62, the second 63. This is why
        // the key-name test below uses >= and not ==.
        if (id == PDF_PROPERTY_OTHER) id += others++;
        // The position counts skipped entries too, so the indexes sent to the host can have gaps.
        const auto index = static_cast<int32_t>(i);
        HostBeginTag(proc, PDF_TAG_PROPERTY, index, &id);
        if (id >= PDF_PROPERTY_OTHER) {
            HostBeginTag(proc, PDF_TAG_KEY_NAME, index, &id);
            HostSelectCharSet(proc, PDF_CHARSET_WIN_ANSI);
            if (key) EmitBytes(proc, reinterpret_cast<const uint8_t*>(key), strlen(key));
            HostEndTag(proc, PDF_TAG_KEY_NAME, index);
        }
        const auto* text = reinterpret_cast<const uint8_t*>(PDFObjText(value));
        EmitValue(proc, text, text ? PDFObjLength(value) : 0);
        // value may point at resolved, so it is unlocked before resolved is freed.
        UnlockPDFObj(value);
        FreePDFObj(&resolved, proc);
        HostEndTag(proc, PDF_TAG_PROPERTY, -1);
    }
    UnLockList(entries);
    UnlockPDFObj(info);
    return PDF_OK;
}

}  // namespace

uint32_t GetPropertyType(const char* key) {
    for (const PdfPropertyEntry& entry : PdfInit.properties) {
        // The comparison stops at the size of the name field; the length test then turns away a
        // key that long or longer, which could match on its leading characters alone.
        if (strncmp(key, entry.name, sizeof entry.name) == 0 && strlen(key) < sizeof entry.name)
            return entry.id;
    }
    return PDF_PROPERTY_OTHER;
}

// Fails only when the trailer cannot be read; VwStreamSection then leaves props_reported at 0, so
// its next call tries again.
PdfStatus ProcessDocProperties(PdfProc* proc) {
    PDFObj trailer{};
    uint32_t offset = 0;
    if (ReadTrailerDict(proc->res.file, &trailer, &offset, proc) != PDF_OK) {
        FreePDFObj(&trailer, proc);
        return PDF_ERR_NO_TRAILER;
    }
    PDFObj info{};
    PdfStatus status = GetDictObj(&trailer, "Info", &info, proc);
    // No Info, or one that is not a dictionary: the document has no properties.
    if (status == PDF_OK && info.type == PDF_DICTIONARY) EmitProperties(&info, proc);
    FreePDFObj(&info, proc);
    FreePDFObj(&trailer, proc);
    return PDF_OK;
}
