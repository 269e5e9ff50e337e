// Operator lookup and dispatch: the sorted table in PdfInit, operand checks,
// the call to the handler.
#include <string.h>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vsd_pdf.h"

PdfStatus FindTableEntry(const void* table, const char* key, size_t entry_size, uint16_t count,
                         const void** entry) {
    const auto* base = static_cast<const uint8_t*>(table);
    int32_t low = -1;
    int32_t high = count;
    while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        const uint8_t* e = base + static_cast<size_t>(mid) * entry_size;
        int c = strcmp(reinterpret_cast<const char*>(e), key);
        if (c < 0) {
            low = mid;
        } else if (c > 0) {
            high = mid;
        } else {
            *entry = e;
            return PDF_OK;
        }
    }
    return PDF_ERR_DICT_EMPTY;
}

namespace {

// A name of up to three characters as one word, first character highest:
// words order as the names do byte by byte. 0 for a longer name, which no
// operator has.
uint32_t NameWord(const char* name) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<uint8_t>(name[i]);
        if (c == 0) return word;
        if (i == 3) return 0;
        word |= static_cast<uint32_t>(c) << (24 - 8 * i);
    }
    return word;
}

// The operator table searched by halving, as FindTableEntry does, with one
// word comparison at each step.
const PdfOperator* FindOperator(const char* name) {
    const uint32_t key = NameWord(name);
    if (key == 0) return nullptr;
    int32_t low = -1;
    int32_t high = PDF_OPERATOR_COUNT;
    while (high - low > 1) {
        const int32_t mid = (low + high) / 2;
        const uint32_t word = NameWord(PdfInit.operators[mid].name);
        if (word < key) {
            low = mid;
        } else if (word > key) {
            high = mid;
        } else {
            return &PdfInit.operators[mid];
        }
    }
    return nullptr;
}

}  // namespace

int CheckArgumentType(uint32_t type, uint32_t code) {
    switch (code) {
        case 1:
            return type == PDF_BOOLEAN;
        case 2:
            return type == PDF_INTEGER;
        case 3:
            return type == PDF_INTEGER || type == PDF_REAL;
        case 4:
            return type == PDF_STRING;
        case 5:
            return type == PDF_NAME;
        case 6:
            return type == PDF_ARRAY;
        case 7:
            return type == PDF_DICTIONARY || type == PDF_NAME;
        case 8:
            return type == PDF_INTEGER || type == PDF_REAL || type == PDF_NAME;
        default:
            return 0;
    }
}

PdfStatus ExecCmd(Cmd* cmd, Shape* shape, PdfProc* proc) {
    // Every command counts, so that a position on the page can be told again
    // after a restore.
    ++proc->doc.f.command_count;
    if (!LockCmd(cmd, proc)) return PDF_ERR_MEMORY;

    const char* name = cmd->op.type == PDF_KEYWORD ? PDFObjText(&cmd->op) : nullptr;
    if (name == nullptr || name[0] == '\0') {
        UnlockCmd(cmd);
        FreeCmd(cmd, proc);
        return PDF_OK;
    }

    const PdfOperator* op = FindOperator(name);
    if (!op) {
        UnlockCmd(cmd);
        return PDF_OK;
    }

    if (op->count >= 0 && cmd->count != op->count) {
        UnlockCmd(cmd);
        return PDF_OK;
    }
    if (op->count < 0 && cmd->count > -op->count) {
        UnlockCmd(cmd);
        return PDF_ERR_SYNTAX;
    }
    for (uint8_t i = 0; i < cmd->count; ++i) {
        if (!CheckArgumentType(cmd->operands[i].type, op->types[i])) {
            UnlockCmd(cmd);
            return PDF_ERR_SYNTAX;
        }
    }

    UnlockCmd(cmd);
    return op->handler(cmd->operands, cmd->count, shape, proc);
}
