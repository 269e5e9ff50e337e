/*
 * Checks what q and Q save and restore, calling the handlers directly on a bare document block.
 * Page levels go to a fixed stack of five slots inside the document data, while levels opened
 * inside a form go to a separate stack on the heap. With the deep-state option, page levels past
 * the fifth are kept in reference-counted nodes, which saved positions can also hold. Tests mark
 * the state with a number before each q, change it, and see which number Q brings back.
 */
#include <cstring>
#include <vector>

#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace {

using interp_test::ProcTest;

class GStateTest : public ProcTest {
  protected:
    // Both handlers are called with no operand array and a count of zero, so only the graphics
    // state and the stacks matter.
    PdfStatus q() { return cmdq(nullptr, 0, shape(), proc); }
    PdfStatus Q() { return cmdQ(nullptr, 0, shape(), proc); }
    uint16_t depth() const { return proc->doc.f.gs_depth; }
    // Marks the state with a recognisable value in the saved and working parts.
    void Mark(double v) {
        // Sets two fields of the saved part and one of the working part, so a test can tell which
        // of them a Q brought back.
        shape()->saved.ctm = Matrix{v, 0, 0, v, 0, 0};
        shape()->saved.line_width = static_cast<int32_t>(v);
        shape()->work.text_matrix.a = v;
    }
    double ctm() { return shape()->saved.ctm.a; }
    // The flag alone decides which stack q and Q use; no form has to be open.
    void EnterForm() { shape()->work.state_flags |= PDF_STATE_IN_FORM; }
};

TEST_F(GStateTest, QRestoresTheSavedPartOnly) {
    Mark(1);
    ASSERT_EQ(q(), PDF_OK);
    Mark(2);
    // Cleared first, so that the 1 found below can only come from Q.
    shape()->saved.attrs_changed = 0;
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 1);
    EXPECT_EQ(shape()->saved.line_width, 1);
    EXPECT_EQ(shape()->work.text_matrix.a, 2) << "the working part is not saved";
    EXPECT_EQ(shape()->saved.attrs_changed, 1);
    EXPECT_EQ(depth(), 0);
}

// Five slots hold levels 1 to 5. The sixth q still succeeds and raises the depth, so the Q that
// matches it must lower the depth without copying anything; otherwise every later Q would be
// paired with the wrong level.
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
    // One Q more than there were q: it reports the empty stack, and the depth must stay 0 rather
    // than wrap below it.
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    EXPECT_EQ(ctm(), 9) << "state unchanged";
    EXPECT_EQ(depth(), 0);
}

TEST_F(GStateTest, PushShapeReportsAFullStack) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PushShape(shape(), proc), PDF_OK);
    // The sixth push reports a full stack but still counts the level, which keeps later pops
    // paired. At the same depth cmdq returns PDF_OK, as the test above expects.
    EXPECT_EQ(PushShape(shape(), proc), PDF_ERR_STACK_FULL);
    EXPECT_EQ(depth(), 6);
}

TEST_F(GStateTest, EmptyQLeavesStateAndFlagAndDropsWidths) {
    uint16_t widths[256] = {};
    proc->res.cur_widths[0] = widths;
    proc->res.cur_widths[1] = widths;
    shape()->saved.attrs_changed = 0;
    // Even a Q that restores nothing clears both current width pointers, while attrs_changed keeps
    // its value because no attribute was replaced.
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    EXPECT_EQ(shape()->saved.attrs_changed, 0);
    EXPECT_EQ(proc->res.cur_widths[0], nullptr);
    EXPECT_EQ(proc->res.cur_widths[1], nullptr);
}

TEST_F(GStateTest, QEmptiesTheClipListOfStoredLevelsOnly) {
    shape()->saved.clip_tags[0] = 1;
    shape()->saved.clip_tag_count = 1;
    ASSERT_EQ(q(), PDF_OK);
    // The saved copy now owns the tag, and the new level starts with an empty list to collect its
    // own clips.
    EXPECT_EQ(shape()->saved.clip_tag_count, 0);
    EXPECT_EQ(proc->doc.f.gs_stack[0].clip_tag_count, 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(q(), PDF_OK);
    shape()->saved.clip_tag_count = 3;
    ASSERT_EQ(q(), PDF_OK);  // sixth level: nothing stored, list kept
    EXPECT_EQ(shape()->saved.clip_tag_count, 3);
    // The first Q only undoes the count of the sixth level. The next five copy slots back, and the
    // last of them brings back the list of one tag saved by the first q.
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
    // Levels 2 to 12 were pushed inside the form, which makes 11 entries, well past the five fixed
    // slots.
    EXPECT_EQ(proc->res.form_stack.count, 11u);
    EXPECT_EQ(proc->res.heap.blocks > 0, true);
    for (int i = 12; i >= 2; --i) {
        Mark(99);
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), i);
    }
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY) << "an empty form stack, even with page levels";
    EXPECT_EQ(depth(), 1);
    // Leaving the form makes Q use the page stack again, where the level marked 1 is still
    // waiting.
    shape()->work.state_flags = 0;
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 1);
    // The array keeps its memory after the last pop, so it must be released before teardown checks
    // that no blocks are left.
    DestroyHandleArray(&proc->res.form_stack, proc);
}

TEST_F(GStateTest, FormQWithoutMemoryStoresNothing) {
    EnterForm();
    // An argument of 0 makes the very first allocation fail, and -1 turns the failures off again.
    PdfHeapFailAfter(proc, 0);
    EXPECT_EQ(q(), PDF_ERR_MEMORY);
    EXPECT_EQ(proc->res.form_stack.count, 0u);
    PdfHeapFailAfter(proc, -1);
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
    // The block is saved, then the stack's growth fails: nothing is kept.
    PdfHeapFailAfter(proc, 1);
    // One allocation succeeds and the next fails, so q has to give back the block it already made.
    // A block left behind would show up in the teardown check.
    EXPECT_EQ(q(), PDF_ERR_MEMORY);
    EXPECT_EQ(proc->res.form_stack.count, 0u);
    PdfHeapFailAfter(proc, -1);
    DestroyHandleArray(&proc->res.form_stack, proc);
}

// ---- Deep-state extension ----------------------------------------------

class DeepStateTest : public GStateTest {
  protected:
    void SetUp() override {
        GStateTest::SetUp();
        proc->res.options |= VW_OPEN_EXT_DEEP_STATE;
    }
    void TearDown() override {
        // Nodes and form stack must go before the base teardown, which frees the document block
        // and first checks that no allocation is left.
        DestroyList(&proc->res.deep.nodes, proc);
        DestroyHandleArray(&proc->res.form_stack, proc);
        GStateTest::TearDown();
    }
    uint32_t LiveNodes() {
        uint32_t live = 0;
        auto* nodes = static_cast<PdfDeepNode*>(proc->res.deep.nodes.block);
        // Released nodes stay in the list with a reference count of zero, so the list's own count
        // would be too high.
        for (uint32_t i = 0; i < proc->res.deep.nodes.count; ++i) live += nodes[i].refs != 0;
        return live;
    }
};

TEST_F(DeepStateTest, EveryLevelUpToTheBoundIsRestored) {
    // Twenty levels past the bound, so both the stored and the merely counted ones are exercised.
    const int levels = PDF_GS_DEEP_LEVELS + 20;
    for (int i = 1; i <= levels; ++i) {
        Mark(i);
        ASSERT_EQ(q(), PDF_OK) << i;
    }
    EXPECT_EQ(depth(), levels);
    // The first levels sit in the fixed slots; only those between the slots and the bound take a
    // node.
    EXPECT_EQ(LiveNodes(), uint32_t{PDF_GS_DEEP_LEVELS - PDF_GS_STACK_SLOTS});
    // Past the bound the designed rule holds: counted, not stored.
    for (int i = levels; i > PDF_GS_DEEP_LEVELS; --i) {
        Mark(-1);
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), -1) << i;
    }
    for (int i = PDF_GS_DEEP_LEVELS; i >= 1; --i) {
        Mark(-1);
        ASSERT_EQ(Q(), PDF_OK);
        ASSERT_EQ(ctm(), i) << "level " << i;
    }
    EXPECT_EQ(LiveNodes(), 0u);
    EXPECT_EQ(proc->doc.f.deep_top, 0u);
}

TEST_F(DeepStateTest, ClipsOfDeepLevelsAreReselected) {
    for (int i = 0; i < 8; ++i) {
        shape()->saved.clip_tags[0] = static_cast<uint16_t>(i + 1);
        shape()->saved.clip_tag_count = 1;
        ASSERT_EQ(q(), PDF_OK);
        EXPECT_EQ(shape()->saved.clip_tag_count, 0) << "each stored level keeps its own clips";
    }
    uint16_t tags[PDF_CLIP_COLLECT_DEEP];
    // The current list is empty after the last q, so all eight tags come from saved levels: five
    // from the fixed slots and three from nodes.
    ASSERT_EQ(CollectClipTags(shape(), proc, tags), 8);
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(tags[i], i + 1) << "lowest level first";
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(shape()->saved.clip_tag_count, 1);
    EXPECT_EQ(shape()->saved.clip_tags[0], 1);
}

TEST_F(DeepStateTest, AHundredThousandLevelsCostBoundedMemory) {
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(q(), PDF_OK);
    EXPECT_EQ(depth(), 65535) << "the count stops short of wrapping";
    EXPECT_LE(proc->res.deep.nodes.count, uint32_t{PDF_GS_DEEP_LEVELS});
    // The results are not checked because the depth stopped at 65535: the Q calls after that many
    // find an empty stack.
    for (int i = 0; i < 100000; ++i) Q();
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(LiveNodes(), 0u);
    EnterForm();
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(q(), PDF_OK);
    EXPECT_EQ(proc->res.form_stack.count, uint32_t{PDF_GS_DEEP_LEVELS});
    Mark(7);
    // Unlike the page depth, the form count does not stop at 65535. Exactly 100000 Q succeed,
    // those past the bound without restoring, and the next one reports an empty stack.
    for (int i = 0; i < 100000 - PDF_GS_DEEP_LEVELS; ++i) ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 7) << "levels past the bound restore nothing";
    for (int i = 0; i < PDF_GS_DEEP_LEVELS; ++i) ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(Q(), PDF_ERR_STACK_EMPTY);
}

// A position handed out by VwGetData keeps its deep levels, whatever the page
// did after; too many positions later, the oldest's levels are let go and a
// restore of it finds them unstored.
TEST_F(DeepStateTest, SavedPositionsKeepTheirLevels) {
    std::vector<uint8_t> saved(PDF_DOC_DATA_SIZE);
    for (int i = 1; i <= 9; ++i) {
        Mark(i);
        ASSERT_EQ(q(), PDF_OK);
    }
    // Nine levels mean four nodes, for levels 6 to 9, which this saved position now holds as well.
    VwGetData(saved.data(), proc);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(Q(), PDF_OK);
    // The same depths are filled again with 101 to 109. These must take other nodes, or the saved
    // levels would be overwritten.
    for (int i = 1; i <= 9; ++i) {
        Mark(100 + i);
        ASSERT_EQ(q(), PDF_OK);
    }
    VwSetData(saved.data(), proc);
    for (int i = 9; i >= 1; --i) {
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), i) << "level " << i << " of the saved position";
    }
    // Only the four held nodes are left, so the restore also let go of the nodes of the levels
    // marked above 100.
    EXPECT_EQ(LiveNodes(), 9u - 5u) << "still held for the saved position";

    // Evicted: the restored position's levels past the fifth are gone.
    std::vector<uint8_t> other(PDF_DOC_DATA_SIZE);
    // The sixth level needs a node, so each position taken next has a deep level to hold. After
    // PDF_DEEP_HELD of them the first saved position is the oldest and loses its nodes.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(q(), PDF_OK);
    for (int i = 0; i < PDF_DEEP_HELD; ++i) VwGetData(other.data(), proc);
    VwSetData(saved.data(), proc);
    Mark(-1);
    for (int i = 9; i > 5; --i) {
        ASSERT_EQ(Q(), PDF_OK);
        EXPECT_EQ(ctm(), -1) << "level " << i << " is not stored any more";
    }
    ASSERT_EQ(Q(), PDF_OK);
    EXPECT_EQ(ctm(), 5) << "the five fixed levels are in the saved data itself";
}

}  // namespace
