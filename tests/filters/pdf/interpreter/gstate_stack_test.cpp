#include <cstring>

#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace {

using interp_test::ProcTest;

class GStateTest : public ProcTest {
  protected:
    PdfStatus q() { return cmdq(nullptr, 0, shape(), proc); }
    PdfStatus Q() { return cmdQ(nullptr, 0, shape(), proc); }
    uint16_t depth() const { return proc->doc.f.gs_depth; }
    // Marks the state with a recognisable value in the saved and working parts.
    void Mark(double v) {
        shape()->saved.ctm = Matrix{v, 0, 0, v, 0, 0};
        shape()->saved.line_width = static_cast<int32_t>(v);
        shape()->work.text_matrix.a = v;
    }
    double ctm() { return shape()->saved.ctm.a; }
    void EnterForm() { shape()->work.state_flags |= PDF_STATE_IN_FORM; }
};

TEST_F(GStateTest, QRestoresTheSavedPartOnly) {
    Mark(1);
    ASSERT_EQ(q(), PDF_OK);
    Mark(2);
    shape()->saved.attrs_changed = 0;
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 1);
    EXPECT_EQ(shape()->saved.line_width, 1);
    EXPECT_EQ(shape()->work.text_matrix.a, 2) << "the working part is not saved";
    EXPECT_EQ(shape()->saved.attrs_changed, 1);
    EXPECT_EQ(depth(), 0);
}

TEST_F(GStateTest, SixLevelsDeepTheSixthIsCountedNotStored) {
    for (int i = 1; i <= 6; ++i) {
        Mark(i);
        ASSERT_EQ(q(), PDF_OK) << i;
    }
    EXPECT_EQ(depth(), 6);
    Mark(7);
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 7) << "the unstored level restores nothing";
    for (int i = 5; i >= 1; --i) {
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), i);
    }
    EXPECT_EQ(depth(), 0);
    Mark(9);
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    EXPECT_EQ(ctm(), 9) << "state unchanged";
    EXPECT_EQ(depth(), 0);
}

TEST_F(GStateTest, PushShapeReportsAFullStack) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PushShape(shape(), proc), PDF_OK);
    EXPECT_EQ(PushShape(shape(), proc), PDF_ERR_STACK_FULL);
    EXPECT_EQ(depth(), 6);
}

TEST_F(GStateTest, EmptyQLeavesStateAndFlagAndDropsWidths) {
    uint16_t widths[256] = {};
    proc->res.cur_widths[0] = widths;
    proc->res.cur_widths[1] = widths;
    shape()->saved.attrs_changed = 0;
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    EXPECT_EQ(shape()->saved.attrs_changed, 0);
    EXPECT_EQ(proc->res.cur_widths[0], nullptr);
    EXPECT_EQ(proc->res.cur_widths[1], nullptr);
}

TEST_F(GStateTest, QEmptiesTheClipListOfStoredLevelsOnly) {
    shape()->saved.clip_tags[0] = 1;
    shape()->saved.clip_tag_count = 1;
    ASSERT_EQ(q(), PDF_OK);
    EXPECT_EQ(shape()->saved.clip_tag_count, 0);
    EXPECT_EQ(proc->doc.f.gs_stack[0].clip_tag_count, 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(q(), PDF_OK);
    shape()->saved.clip_tag_count = 3;
    ASSERT_EQ(q(), PDF_OK);  // sixth level: nothing stored, list kept
    EXPECT_EQ(shape()->saved.clip_tag_count, 3);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(shape()->saved.clip_tag_count, 1);
}

TEST_F(GStateTest, FormStackIsSeparateAndUnbounded) {
    Mark(1);
    ASSERT_EQ(q(), PDF_OK);  // page level
    EnterForm();
    for (int i = 2; i <= 12; ++i) {
        Mark(i);
        ASSERT_EQ(q(), PDF_OK);
    }
    EXPECT_EQ(depth(), 1) << "the fixed stack is untouched inside a form";
    EXPECT_EQ(proc->res.form_stack.count, 11u);
    EXPECT_EQ(proc->res.heap.blocks > 0, true);
    for (int i = 12; i >= 2; --i) {
        Mark(99);
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), i);
    }
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY) << "an empty form stack, even with page levels";
    EXPECT_EQ(depth(), 1);
    shape()->work.state_flags = 0;
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 1);
    DestroyHandleArray(&proc->res.form_stack, proc);
}

TEST_F(GStateTest, FormQWithoutMemoryStoresNothing) {
    EnterForm();
    PdfHeapFailAfter(proc, 0);
    EXPECT_EQ(q(), PDF_ERR_MEMORY);
    EXPECT_EQ(proc->res.form_stack.count, 0u);
    PdfHeapFailAfter(proc, -1);
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    // The block is saved, then the stack's growth fails: nothing is kept.
    PdfHeapFailAfter(proc, 1);
    EXPECT_EQ(q(), PDF_ERR_MEMORY);
    EXPECT_EQ(proc->res.form_stack.count, 0u);
    PdfHeapFailAfter(proc, -1);
    DestroyHandleArray(&proc->res.form_stack, proc);
}

}  // namespace
