// Helpers for the interpreter tests: a document block with its allocator, and
// builders for the objects a command holds.
#ifndef TESTS_FILTERS_PDF_INTERPRETER_INTERP_FIXTURE_H
#define TESTS_FILTERS_PDF_INTERPRETER_INTERP_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"

namespace interp_test {

// A PdfProc without a document: zeroed, allocator ready. Checks on teardown
// that every block the test made was freed.
class ProcTest : public ::testing::Test {
  protected:
    void SetUp() override { proc = VwAllocProc(); }
    void TearDown() override {
        EXPECT_EQ(proc->res.heap.blocks, 0u) << "blocks left";
        VwFreeProc(proc);
    }
    Shape* shape() { return &proc->doc.f.shape; }
    PdfProc* proc = nullptr;
};

inline void MakeText(PDFObj* obj, uint32_t type, const std::string& text) {
    memset(obj, 0, sizeof *obj);
    obj->type = type;
    obj->length = static_cast<uint16_t>(type == PDF_STRING ? text.size() : text.size() + 1);
    ASSERT_LT(text.size() + 1, sizeof obj->inline_storage) << "inline text only";
    memcpy(obj->inline_storage, text.c_str(), text.size() + 1);
}

inline void MakeInt(PDFObj* obj, int32_t v) {
    memset(obj, 0, sizeof *obj);
    obj->type = PDF_INTEGER;
    obj->value.integer = v;
}

inline void MakeReal(PDFObj* obj, double v) {
    memset(obj, 0, sizeof *obj);
    obj->type = PDF_REAL;
    obj->value.real = v;
}

// A command from a compact description: each operand is "i" (integer), "r"
// (real), "n" (name), "s" (string), "b" (boolean), "z" (null), "a" (empty
// array) or "d" (empty dictionary).
inline void MakeCmd(Cmd* cmd, const std::string& op, const std::string& operands, PdfProc* proc) {
    memset(cmd, 0, sizeof *cmd);
    MakeText(&cmd->op, PDF_KEYWORD, op);
    for (char c : operands) {
        PDFObj* o = &cmd->operands[cmd->count++];
        switch (c) {
            case 'i':
                MakeInt(o, 1);
                break;
            case 'r':
                MakeReal(o, 0.5);
                break;
            case 'n':
                MakeText(o, PDF_NAME, "N");
                break;
            case 's':
                MakeText(o, PDF_STRING, "abc");
                break;
            case 'b':
                memset(o, 0, sizeof *o);
                o->type = PDF_BOOLEAN;
                break;
            case 'z':
                memset(o, 0, sizeof *o);
                o->type = PDF_NULL;
                break;
            case 'a':
                ASSERT_EQ(InitPDFObj(o, PDF_ARRAY, proc), PDF_OK);
                break;
            case 'd':
                ASSERT_EQ(InitPDFObj(o, PDF_DICTIONARY, proc), PDF_OK);
                break;
        }
    }
}

}  // namespace interp_test

#endif
