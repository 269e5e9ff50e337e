/*
 * Checks the path of a command from its name to its handler. FindTableEntry looks the name up in
 * the operator table, ExecCmd compares the operands with the entry's count and type codes,
 * CheckArgumentType judges a single operand, and the handler's status is returned. The first tests
 * examine the table and the lookup without a document; the later ones build whole commands from
 * short descriptions and run them.
 */
#include <cstring>
#include <string>

#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vsd_pdf.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace {

using interp_test::MakeCmd;
using interp_test::ProcTest;

// Turns a failed lookup into a null pointer. Tests that use the result at once rely on the name
// being in the table, since a null would crash them.
const PdfOperator* Find(const char* name) {
    const void* entry = nullptr;
    if (FindTableEntry(PdfInit.operators, name, sizeof(PdfOperator), PDF_OPERATOR_COUNT, &entry) !=
        PDF_OK)
        return nullptr;
    return static_cast<const PdfOperator*>(entry);
}

TEST(OperatorTable, SortedAndEveryEntryFindsItself) {
    for (int i = 0; i < PDF_OPERATOR_COUNT; ++i) {
        const PdfOperator& op = PdfInit.operators[i];
        if (i > 0) {
            // Strictly less, so the test rejects duplicate names as well as wrong order.
            EXPECT_LT(strcmp(PdfInit.operators[i - 1].name, op.name), 0) << op.name;
        }
        // Compares addresses, not names: the lookup must return this very entry of the table.
        EXPECT_EQ(Find(op.name), &op) << op.name;
        EXPECT_NE(op.handler, nullptr) << op.name;
        // Types are given for exactly the operands the count allows.
        int n = op.count < 0 ? -op.count : op.count;
        // A negative count is used by its size: -5 needs a type code in the first five places and
        // zero in the last three. Code 0 accepts no object type, so a missing code would reject
        // each operand in that place.
        for (int t = 0; t < 8; ++t) EXPECT_EQ(op.types[t] != 0, t < n) << op.name << " " << t;
    }
}

TEST(OperatorTable, HandlersOfSharedAndRenamedOperators) {
    EXPECT_EQ(Find("TJ")->handler, &cmdTj);
    EXPECT_EQ(Find("Tj")->handler, &cmdTj);
    EXPECT_EQ(Find("\"")->handler, &cmdDoubleQuote);
    EXPECT_EQ(Find("'")->handler, &cmdQuote);
    EXPECT_EQ(Find("B*")->handler, &cmdBStar);
    EXPECT_EQ(Find("T*")->handler, &cmdTStar);
    EXPECT_EQ(Find("q")->handler, &cmdq);
    EXPECT_EQ(Find("Q")->handler, &cmdQ);
    // These names share one handler, yet each has its own entry, so their operand counts and types
    // are still checked.
    for (const char* name :
         {"BDC", "BMC", "BX", "DP", "EI", "EMC", "EX", "ID", "MP", "Tz", "d0", "d1", "i", "ri"})
        EXPECT_EQ(Find(name)->handler, &cmdGeneric) << name;
    // Accepted and ignored as designed; the pens and opacity extensions read
    // them.
    EXPECT_EQ(Find("M")->handler, &cmdM);
    EXPECT_EQ(Find("gs")->handler, &cmdgs);
}

TEST(OperatorTable, KeysNotInTheTable) {
    // The list mixes the start of a table name (BD), a table name with more after it (BDCX), wrong
    // case (TZ) and bytes at both ends of the character range. A lookup that compared only a
    // prefix would accept some of them.
    for (const char* name : {"", "A", "BD", "BDCX", "Qq", "zz", "\x01", "\xff", "scnx", "TZ"})
        EXPECT_EQ(Find(name), nullptr) << name;
    // Pointing the variable at itself gives it a known value that is not null, so the last check
    // can tell whether the failed lookup wrote to it.
    const void* entry = &entry;
    EXPECT_EQ(FindTableEntry(PdfInit.operators, "q", sizeof(PdfOperator), 0, &entry),
              PDF_ERR_DICT_EMPTY);
    EXPECT_EQ(entry, &entry);  // untouched
}

// The lookup steps through the table by the entry size it is given and expects the name at the
// start of each entry. With five entries, each position is found once, including the first and the
// last.
TEST(OperatorTable, GenericTableOfOtherEntrySize) {
    struct Entry {
        char key[8];
        int value;
    } table[] = {{"alpha", 1}, {"beta", 2}, {"delta", 3}, {"gamma", 4}, {"omega", 5}};
    for (const Entry& e : table) {
        const void* found = nullptr;
        ASSERT_EQ(FindTableEntry(table, e.key, sizeof(Entry), 5, &found), PDF_OK);
        EXPECT_EQ(static_cast<const Entry*>(found)->value, e.value);
    }
    const void* found = nullptr;
    // This name would sort between delta and gamma, so the search ends inside the table and not at
    // one of its ends.
    EXPECT_EQ(FindTableEntry(table, "epsilon", sizeof(Entry), 5, &found), PDF_ERR_DICT_EMPTY);
}

TEST(OperatorTable, CheckArgumentTypeMatrix) {
    // Rows: codes 0..9; columns: object types 0..12.
    const char* accepts[] = {
        "0000000000000",  // 0
        "0100000000000",  // 1 boolean
        "0010000000000",  // 2 integer
        "0011000000000",  // 3 number
        "0000100000000",  // 4 string
        "0000010000000",  // 5 name
        "0000000100000",  // 6 array
        "0000010010000",  // 7 dictionary or name
        "0011010000000",  // 8 number or name
        "0000000000000",  // 9
    };
    // Subtracting '0' turns the character into 0 or 1. For code 3 the row has ones in columns 2
    // and 3, so integers and reals pass and the rest fail. Codes 0 and 9 accept nothing.
    for (uint32_t code = 0; code < 10; ++code)
        for (uint32_t type = 0; type <= 12; ++type)
            EXPECT_EQ(CheckArgumentType(type, code), accepts[code][type] - '0')
                << "code " << code << " type " << type;
}

class ExecCmdTest : public ProcTest {
  protected:
    // Runs one command and frees it, as the read loop does.
    PdfStatus Run(const std::string& op, const std::string& operands) {
        Cmd cmd;
        MakeCmd(&cmd, op, operands, proc);
        PdfStatus status = ExecCmd(&cmd, shape(), proc);
        // Arrays and dictionaries are set up through the document's allocator, so the command is
        // freed whatever the status was; blocks left over would fail the teardown check.
        FreeCmd(&cmd, proc);
        return status;
    }
    uint16_t depth() const { return proc->doc.f.gs_depth; }
};

// Two kinds of mismatch end differently. A fixed count that is not met skips the command with
// PDF_OK, as for cm with five numbers, while a wrong type or more operands than a variable count
// allows, such as six for scn, is a syntax error.
TEST_F(ExecCmdTest, OperandCountsAndTypes) {
    struct Case {
        const char* op;
        const char* operands;
        PdfStatus status;
    } cases[] = {
        {"cm", "iiiiri", PDF_OK},  // six numbers
        {"cm", "iiiii", PDF_OK},   // five: skipped
        {"g", "r", PDF_OK},
        {"g", "s", PDF_ERR_SYNTAX},
        {"g", "", PDF_OK},  // fixed count not met: skipped
        {"scn", "n", PDF_OK},
        {"scn", "iiin", PDF_OK},
        {"scn", "", PDF_OK},
        {"scn", "iiiiii", PDF_ERR_SYNTAX},
        {"SCN", "iiiiin", PDF_ERR_SYNTAX},
        {"sc", "iiii", PDF_OK},
        {"sc", "iin", PDF_ERR_SYNTAX},
        {"TJ", "a", PDF_OK},
        {"TJ", "s", PDF_ERR_SYNTAX},
        {"Tj", "s", PDF_OK},
        {"BDC", "nd", PDF_OK},
        {"BDC", "nn", PDF_OK},
        {"BDC", "ni", PDF_ERR_SYNTAX},
        {"d", "ai", PDF_OK},
        {"J", "r", PDF_ERR_SYNTAX},  // integer only
        {"Tf", "nr", PDF_OK},
        {"Tf", "rn", PDF_ERR_SYNTAX},
        {"re", "iizi", PDF_ERR_SYNTAX},
        {"xyz", "ii", PDF_OK},   // not in the table: skipped
        {"BDCX", "ni", PDF_OK},  // a table name with more after it
        {"T", "s", PDF_OK},      // the start of one
        {"]", "", PDF_OK},
    };
    // The commands run one after another on the same document, so state set by one is still there
    // for the next. PDF_OK alone does not show that a handler ran.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.op, c.operands), c.status) << c.op << " " << c.operands;
}

TEST_F(ExecCmdTest, SkippedCommandsDoNotReachTheHandler) {
    EXPECT_EQ(Run("q", "i"), PDF_OK);  // q takes no operands
    // The status is the same for a skipped and an executed q, so the depth is what tells them
    // apart.
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(Run("q", ""), PDF_OK);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(Run("Q", ""), PDF_OK);
    // A handler's status comes back unchanged: Q with nothing to restore.
    EXPECT_EQ(Run("Q", ""), PDF_ERR_STACK_EMPTY);
}

TEST_F(ExecCmdTest, EmptyCommandIsFreedAndIgnored) {
    Cmd cmd;
    memset(&cmd, 0, sizeof cmd);
    // A zeroed command has no keyword and no operands, and it must succeed without a table lookup
    // error.
    EXPECT_EQ(ExecCmd(&cmd, shape(), proc), PDF_OK);
    Cmd zero;
    memset(&zero, 0, sizeof zero);
    // Both structs were cleared with memset, so padding bytes match too and the whole block can be
    // compared.
    EXPECT_EQ(memcmp(&cmd, &zero, sizeof cmd), 0);
}

}  // namespace
