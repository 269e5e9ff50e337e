// Stream properties and the stack of host decoding layers that delivers a
// stream's bytes decoded: a byte window on the file, then the decryption
// layer when the document is encrypted, then one layer per filter.
#include <string.h>

#include <algorithm>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects_internal.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

bool IntEntry(PDFObj* dict, const char* key, int32_t* value, bool* present, PdfProc* proc) {
    PDFObj v;
    memset(&v, 0, sizeof v);
    *present = GetDictObj(dict, key, &v, proc) == 0;
    bool ok = *present && v.type == PDF_INTEGER;
    if (ok) *value = v.value.integer;
    FreePDFObj(&v, proc);
    return ok;
}

bool BoolEntry(PDFObj* dict, const char* key, uint32_t* flag, PdfProc* proc) {
    PDFObj v;
    memset(&v, 0, sizeof v);
    bool ok = GetDictObj(dict, key, &v, proc) == 0 && v.type == PDF_BOOLEAN;
    if (ok) *flag = v.value.boolean ? 1 : 0;
    FreePDFObj(&v, proc);
    return ok;
}

// Slot of the first stream filter: slot 0 belongs to decryption when the
// stream has a decryption layer.
uint32_t FirstFilterSlot(const StreamProps* props) {
    return props->filter_count > 0 &&
                   (props->codes[0] == VW_FILTER_RC4 || props->codes[0] == VW_FILTER_AES)
               ? 1
               : 0;
}

// Whether the stream's data is encrypted: every stream of an encrypted
// document, except Metadata streams when the document leaves them plain.
bool StreamEncrypted(PDFObj* stream, PdfProc* proc) {
    if (proc->res.encrypted != 1) return false;
    if (!proc->res.metadata_plain) return true;
    PDFObj type;
    memset(&type, 0, sizeof type);
    const bool metadata = GetDictObj(stream, "Type", &type, proc) == 0 && type.type == PDF_NAME &&
                          strcmp(PDFObjText(&type), "Metadata") == 0;
    FreePDFObj(&type, proc);
    return !metadata;
}

void CloseLayers(StreamRecord* record) {
    for (int i = PDF_MAX_LAYERS - 1; i >= 0; --i) {
        if (record->layers[i]) record->layers[i]->close(record->layers[i]);
        record->layers[i] = nullptr;
    }
    record->layer_count = 0;
    record->top = nullptr;
}

}  // namespace

uint8_t GetFilterType(const char* name) {
    if (!name) return VW_FILTER_UNKNOWN;
    const size_t length = strlen(name);
    for (const PdfFilterEntry& e : PdfInit.filters)
        if (length < sizeof e.name && strncmp(e.name, name, sizeof e.name) == 0) return e.code;
    return VW_FILTER_UNKNOWN;
}

PdfStatus GetFilterArrayDirectly(PDFObj* value, StreamProps* props, PdfProc* proc) {
    (void)proc;
    if (value->type == PDF_NAME) {
        uint8_t code = GetFilterType(PDFObjText(value));
        if (code != VW_FILTER_UNKNOWN) {
            if (props->filter_count >= PDF_MAX_FILTERS) return PDF_ERR_STRUCTURE;
            props->codes[props->filter_count++] = code;
        }
        return 0;
    }
    if (value->type != PDF_ARRAY) return PDF_ERR_STRUCTURE;
    PDFObjList* list = PDFObjArray(value);
    if (!list) return PDF_ERR_MEMORY;
    const uint32_t start = props->filter_count;
    if (start + list->count > PDF_MAX_FILTERS) {
        props->filter_count = 0;
        UnlockPDFObj(value);
        return PDF_ERR_STRUCTURE;
    }
    PdfStatus st = 0;
    if (list->count > 0 && !LockList(list)) st = PDF_ERR_MEMORY;
    // Filters up to the first unrecognised name are applied. Unrecognised
    // names at the end are left to the reader of the bytes, as a single one
    // is; a known filter after an unknown one cannot be applied.
    uint32_t known = start;
    bool unknown_seen = false;
    for (uint32_t i = 0; st == 0 && i < list->count; ++i) {
        PDFObj* element = static_cast<PDFObj*>(list->data) + i;
        if (element->type != PDF_NAME) {
            st = PDF_ERR_STRUCTURE;
            break;
        }
        uint8_t code = GetFilterType(PDFObjText(element));
        if (code == VW_FILTER_UNKNOWN) {
            unknown_seen = true;
        } else if (unknown_seen) {
            st = PDF_ERR_STRUCTURE;
        } else {
            props->codes[known++] = code;
        }
    }
    if (list->count > 0) UnLockList(list);
    UnlockPDFObj(value);
    if (st != 0) {
        props->filter_count = 0;
        memset(props->codes, 0, sizeof props->codes);
        return st;
    }
    props->filter_count = static_cast<uint8_t>(known);
    return 0;
}

PdfStatus GetFilterArray(PDFObj* stream, StreamProps* props, PdfProc* proc) {
    props->filter_count = 0;
    memset(props->codes, 0, sizeof props->codes);
    memset(props->params, 0, sizeof props->params);
    // The decryption layer: RC4, AES, or none for Identity crypt filters.
    const uint8_t crypt = StreamEncrypted(stream, proc) ? PdfStreamCryptCode(proc) : 0;
    if (crypt != 0) {
        props->codes[0] = crypt;
        props->filter_count = 1;
        props->params[0][0] = stream->obj_number;
        props->params[0][1] = stream->obj_generation;
    }
    PDFObj filter;
    memset(&filter, 0, sizeof filter);
    PdfStatus st = GetDictObj(stream, "Filter", &filter, proc);
    if (st == PDF_ERR_NOT_FOUND || st == PDF_ERR_DICT_EMPTY) return 0;
    if (st == 0) st = GetFilterArrayDirectly(&filter, props, proc);
    FreePDFObj(&filter, proc);
    return st;
}

PdfStatus GetDecodeParms(PDFObj* dict, uint32_t block[3], uint8_t code, PdfProc* proc) {
    int32_t v = 0;
    bool present = false;
    switch (code) {
        case VW_FILTER_FLATE:
        case VW_FILTER_LZW: {
            bool is_int = IntEntry(dict, "Predictor", &v, &present, proc);
            if (present && (!is_int || v < 1)) return PDF_ERR_MALFORMED;
            const int32_t predictor = present ? v : 1;
            int32_t x = 0;
            uint32_t early = 1;
            const bool early_given = IntEntry(dict, "EarlyChange", &x, &present, proc) && x >= 0;
            if (early_given) early = x > 0 ? 1 : 0;
            // Without a predictor only EarlyChange matters: it is passed with
            // predictor 1 (none) so that an LZW layer still gets it.
            if (predictor == 1 && !early_given) return 0;
            uint32_t columns = 1, colors = 1, bits = 8;
            if (IntEntry(dict, "Columns", &x, &present, proc) && x > 0) columns = x;
            if (IntEntry(dict, "Colors", &x, &present, proc) && x > 0) colors = x;
            if (IntEntry(dict, "BitsPerComponent", &x, &present, proc) && x > 0) bits = x;
            block[0] = static_cast<uint32_t>(predictor);
            block[1] = columns;
            // Byte-wide fields saturate: a value that wrapped would name
            // another, usable layout.
            block[2] = (early << 16) | (std::min<uint32_t>(bits, 0xFF) << 8) |
                       std::min<uint32_t>(colors, 0xFF);
            return 0;
        }
        case VW_FILTER_DCT: {
            bool is_int = IntEntry(dict, "ColorTransform", &v, &present, proc);
            if (!present) return 0;
            if (!is_int || v < 0) return PDF_ERR_MALFORMED;
            // An explicit 0 is passed on too: it forbids the colour transform
            // the decoder would otherwise infer for three-component data.
            block[0] = 1;
            block[1] = static_cast<uint32_t>(v);
            return 0;
        }
        case VW_FILTER_CCITTFAX: {
            uint32_t w0 = 0, w2 = 1728;
            uint32_t black = 0, eob = 1, align = 0, eol = 0;
            // Values beyond a half word saturate rather than wrap: a K of
            // 65536 must stay mixed coding, a Rows of 70000 must not cut the
            // image at 4464 rows (no count: the data's end ends it).
            if (IntEntry(dict, "K", &v, &present, proc)) {
                w0 = static_cast<uint32_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)) & 0xFFFF;
                int32_t damaged = 0;
                if (v > 0 && IntEntry(dict, "DamagedRowsBeforeError", &damaged, &present, proc))
                    w0 |= static_cast<uint32_t>(std::clamp<int32_t>(damaged, 0, 0xFFFF)) << 16;
            }
            BoolEntry(dict, "EndOfLine", &eol, proc);
            BoolEntry(dict, "EncodedByteAlign", &align, proc);
            BoolEntry(dict, "EndOfBlock", &eob, proc);
            BoolEntry(dict, "BlackIs1", &black, proc);
            // Columns replaces the whole word; Rows, given with or without
            // Columns, then takes the high half.
            if (IntEntry(dict, "Columns", &v, &present, proc) && v > 0)
                w2 = static_cast<uint32_t>(std::min<int32_t>(v, 0xFFFF));
            if (IntEntry(dict, "Rows", &v, &present, proc))
                w2 = (w2 & 0xFFFF) | (v > 0 && v <= 0xFFFF ? static_cast<uint32_t>(v) << 16 : 0);
            block[0] = w0;
            block[1] = (black << 24) | (eob << 16) | (align << 8) | eol;
            block[2] = w2;
            return 0;
        }
        default:
            return 0;
    }
}

PdfStatus ReadDecodeParmsObj(PDFObj* value, StreamProps* props, PdfProc* proc) {
    const uint32_t base = FirstFilterSlot(props);
    if (value->type == PDF_DICTIONARY) {
        if (base >= props->filter_count) return 0;
        return GetDecodeParms(value, props->params[base], props->codes[base], proc);
    }
    if (value->type != PDF_ARRAY) return 0;
    PDFObjList* list = PDFObjArray(value);
    if (!list) return PDF_ERR_MEMORY;
    PdfStatus st = 0;
    if (list->count > 0 && LockList(list)) {
        for (uint32_t i = 0; i < list->count; ++i) {
            const uint32_t slot = base + i;
            if (slot >= props->filter_count || slot >= PDF_MAX_FILTERS) break;
            PDFObj* element = static_cast<PDFObj*>(list->data) + i;
            PDFObj resolved;
            memset(&resolved, 0, sizeof resolved);
            PDFObj* dict = element;
            if (element->type == PDF_REFERENCE &&
                GetObjByRef(&proc->res.xref, element, &resolved, proc) == 0)
                dict = &resolved;
            if (dict->type == PDF_DICTIONARY)
                st = GetDecodeParms(dict, props->params[slot], props->codes[slot], proc);
            FreePDFObj(&resolved, proc);
        }
        UnLockList(list);
    }
    UnlockPDFObj(value);
    return st;
}

PdfStatus GetStreamProp(PDFObj* stream, StreamProps* props, PdfProc* proc) {
    memset(props, 0, sizeof *props);
    if (stream->type != PDF_STREAM) return PDF_ERR_STRUCTURE;
    PDFStreamBlock* block = PDFObjStream(stream);
    if (!block) return PDF_ERR_MEMORY;
    props->data_offset = block->data_offset;
    UnlockPDFObj(stream);
    int32_t length = 0;
    PdfStatus st = GetStreamLength(stream, &length, proc);
    if (st != 0) return st;
    if (length < 0) return PDF_ERR_STRUCTURE;
    props->length = static_cast<uint32_t>(length);
    st = GetFilterArray(stream, props, proc);
    if (st != 0) return st;
    // Decode parameters: a content stream or form may use a predictor too.
    PDFObj parms;
    memset(&parms, 0, sizeof parms);
    if (GetDictObj(stream, "DecodeParms", &parms, proc) == 0)
        st = ReadDecodeParmsObj(&parms, props, proc);
    FreePDFObj(&parms, proc);
    return st;
}

PdfStatus OpenStream(const StreamProps* props, StreamRecord* record, VwIo* file, PdfProc* proc) {
    memset(record, 0, sizeof *record);
    // One layer for the byte window, one for each filter.
    static_assert(PDF_MAX_LAYERS == PDF_MAX_FILTERS + 1, "a layer per filter and the window");
    if (props->filter_count > PDF_MAX_FILTERS) return PDF_ERR_STRUCTURE;
    if (!file || !file->open) return PDF_ERR_STRUCTURE;

    VwIoRangeRecord range = {file, props->data_offset, props->data_offset + props->length - 1};
    VwIo* layer = nullptr;
    int32_t rc = file->open(&layer, VW_OPEN_RANGE, &range, 1);
    if (rc != 0) return rc;
    if (!layer) return PDF_ERR_STRUCTURE;
    record->layers[0] = layer;
    record->layer_count = 1;
    record->top = layer;

    for (uint32_t i = 0; i < props->filter_count; ++i) {
        const uint8_t code = props->codes[i];
        if ((code == VW_FILTER_LZW && (proc->res.options & VW_OPEN_REFUSE_LZW)) ||
            (code == VW_FILTER_DCT && (proc->res.options & VW_OPEN_REFUSE_DCT))) {
            // The layers are the host's; close them before the call is abandoned.
            CloseLayers(record);
            UTBailOut(PDF_ERR_REFUSED_DECODER);
        }
        uint8_t key[32];
        memset(key, 0, sizeof key);
        VwIoDecoderRecord dec = {record->top, 0, code, 0, 0, 0, nullptr};
        if (code == VW_FILTER_RC4) {
            dec.w0 = PdfObjKeyLength(proc);
            MakeObjKey(props->params[i][0], props->params[i][1], key, proc);
            dec.key = key;
        } else if (code == VW_FILTER_AES) {
            dec.w0 = PdfAesObjKey(props->params[i][0], props->params[i][1], key, proc);
            dec.key = key;
        } else {
            dec.w0 = props->params[i][0];
            dec.w1 = props->params[i][1];
            dec.w2 = props->params[i][2];
        }
        VwIo* next = nullptr;
        rc = record->top->open(&next, VW_OPEN_DECODER, &dec, 1);
        if (rc != 0 || !next) {
            CloseLayers(record);
            return rc != 0 ? rc : PDF_ERR_STRUCTURE;
        }
        record->layers[i + 1] = next;
        record->layer_count = static_cast<uint8_t>(i + 2);
        record->top = next;
    }
    return 0;
}

void CloseStream(StreamRecord* record, PdfProc* proc) {
    // The command parser's window over the content stream goes with it.
    if (proc && record == &proc->res.content) proc->res.content_window.file = nullptr;
    CloseLayers(record);
}

PdfStatus OpenPageStream(PDFObj* stream, StreamRecord* record, PdfProc* proc) {
    StreamProps props;
    PdfStatus st = GetStreamProp(stream, &props, proc);
    if (st != 0) return st;
    proc->res.content_props = props;
    return OpenStream(&props, record, proc->res.file, proc);
}

PdfStatus OpenPageStreamN(uint32_t page, uint16_t index, PdfProc* proc) {
    PdfResources* res = &proc->res;
    if (res->content_valid && res->content_page == page && res->content_index == index &&
        res->content.top)
        return 0;
    CloseStream(&res->content, proc);
    res->content_valid = 0;

    // The page and its Contents are looked at where the document's cache
    // holds them, so that stepping through a long Contents array does not
    // copy the array for every stream. Only the stream itself is copied: its
    // lookups below resolve references, which may evict cached objects.
    PDFObj page_owned, contents_owned, element;
    PDFObj* contents = nullptr;
    memset(&element, 0, sizeof element);
    PdfStatus st = BorrowPageEntry(page, "Contents", &page_owned, &contents_owned, &contents, proc);
    if (st == 0) {
        if (contents->type == PDF_STREAM) {
            st = CopyPDFObj(&element, contents, proc);
        } else if (contents->type == PDF_ARRAY) {
            PDFObjList* list = PDFObjArray(contents);
            PDFObj ref;
            memset(&ref, 0, sizeof ref);
            if (!list || index >= list->count || !LockList(list)) {
                st = PDF_ERR_NOT_FOUND;
            } else {
                // Only a reference is taken out of the array (it owns nothing).
                const PDFObj* at = static_cast<PDFObj*>(list->data) + index;
                if (at->type == PDF_REFERENCE) ref = *at;
                UnLockList(list);
            }
            UnlockPDFObj(contents);
            if (st == 0) st = GetObjByRef(&res->xref, &ref, &element, proc);
        }
        if (st == 0 && element.type != PDF_NONE) st = OpenPageStream(&element, &res->content, proc);
        if (st == 0) {
            res->content_valid = 1;
            res->content_page = page;
            res->content_index = index;
        }
    }
    FreePDFObj(&element, proc);
    FreePDFObj(&contents_owned, proc);
    FreePDFObj(&page_owned, proc);
    return st;
}
