// The loadable module as a host sees it: loaded with dlopen, it exports the
// entry points, tables and handlers and nothing else, holds no writable data
// of its own, and reads a document through its routine table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "core/common/vw_host.h"
#include "host/io/host_io.h"
#include "host/trace/trace_sink.h"
#include "tests/support/commands.h"

namespace {

using kord::test::Capture;

// Names of the symbols `nm` lists with the given options, one per line.
std::set<std::string> Symbols(const std::string& options, const std::string& types) {
    std::set<std::string> names;
    std::istringstream in(Capture("nm " + options + " '" KORD_MODULE "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (types.find(type) != std::string::npos) names.insert(name);
    }
    return names;
}

// The operator handlers the operator table names.
std::set<std::string> HandlerNames() {
    std::set<std::string> names;
    std::istringstream in(Capture("sed -n 's/.*, \\(cmd[A-Za-z]*\\)},$/\\1/p' '" KORD_SOURCE_DIR
                                  "/filters/pdf/interpreter/operator_table.inc'"));
    std::string name;
    while (in >> name) names.insert(name);
    return names;
}

// Exactly the entry points, the exported data, SODummy, the embedded-object
// stream's routines and the operator handlers: nothing of the C++ runtime,
// of the filter's internals or of the host utility library it links.
TEST(Module, ExportsOnlyItsInterface) {
    const std::set<std::string> exported = Symbols("-D --defined-only", "TDRBVW");
    ASSERT_FALSE(exported.empty()) << "nm could not read " KORD_MODULE;
    std::set<std::string> expected = {"VwGetRtns",          "VwStreamOpen",      "VwStreamSection",
                                      "VwStreamRead",       "VwStreamTell",      "VwStreamSeek",
                                      "VwGetInfo",          "VwGetData",         "VwSetData",
                                      "VwLocalUp",          "VwLocalDown",       "VwAllocProc",
                                      "VwFreeProc",         "VwSetUser",         "VwSetSoRtn",
                                      "VwStreamClose",      "VwGetSectionData",  "VwSetSectionData",
                                      "VwStreamReadRecord", "VwDoSpecial",       "pdf_id_name",
                                      "_lib_version",       "PdfInit",           "SODummy",
                                      "PDFSpecialClose",    "PDFSpecialRead",    "PDFSpecialSeek",
                                      "PDFSpecialTell",     "PDFSpecialGetInfo", "PDFSpecialOpen"};
    const std::set<std::string> handlers = HandlerNames();
    ASSERT_GT(handlers.size(), 50u) << "the handler names of operator_table.inc";
    expected.insert(handlers.begin(), handlers.end());
    EXPECT_EQ(exported, expected);
}

TEST(Module, HoldsNoWritableDataOfItsOwn) {
#ifdef KORD_SANITIZED
    GTEST_SKIP() << "sanitizer instrumentation adds writable data of its own";
#endif
    // Writable data and zero-initialised data symbols, less what the C and
    // C++ runtimes put into every shared object.
    const std::set<std::string> runtime = {"completed.0", "__dso_handle", "__TMC_END__",
                                           "DW.ref.__gxx_personality_v0"};
    for (const std::string& name : Symbols("--defined-only", "bBdD")) {
        if (runtime.count(name) || name.rfind("_GLOBAL_OFFSET_TABLE_", 0) == 0 ||
            name == "_DYNAMIC" || name.find("array_entry") != std::string::npos)
            continue;
        // The static tables hold routine pointers, so they live in the
        // relocated read-only section rather than plain read-only data.
        std::string section =
            Capture("objdump -t '" KORD_MODULE "' | awk '$NF == \"" + name + "\" {print $(NF-2)}'");
        EXPECT_EQ(section, ".data.rel.ro\n") << name;
    }
}

TEST(Module, ReadsADocumentThroughItsRoutineTable) {
    void* module = dlopen(KORD_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto get_rtns = reinterpret_cast<void (*)(VwRtn*, int32_t)>(dlsym(module, "VwGetRtns"));
    ASSERT_NE(get_rtns, nullptr);
    VwRtn table[VW_RTNS_MAX] = {};
    get_rtns(table, 29);
    auto alloc = reinterpret_cast<VwAllocProcFn>(table[VW_RTN_ALLOC_PROC]);
    auto local_up = reinterpret_cast<VwLocalUpFn>(table[VW_RTN_LOCAL_UP]);
    auto set_so_rtn = reinterpret_cast<VwSetSoRtnFn>(table[VW_RTN_SET_SO_RTN]);
    auto set_user = reinterpret_cast<VwSetUserFn>(table[VW_RTN_SET_USER]);
    auto open = reinterpret_cast<VwStreamOpenFn>(table[VW_RTN_STREAM_OPEN]);
    auto section = reinterpret_cast<VwStreamSectionFn>(table[VW_RTN_STREAM_SECTION]);
    auto read = reinterpret_cast<VwStreamReadFn>(table[VW_RTN_STREAM_READ]);
    auto close = reinterpret_cast<VwStreamCloseFn>(table[VW_RTN_STREAM_CLOSE]);
    auto free_proc = reinterpret_cast<VwFreeProcFn>(table[VW_RTN_FREE_PROC]);

    VwIo* file = KordOpenFile(KORD_SOURCE_DIR "/tests/data/sample.pdf");
    ASSERT_NE(file, nullptr);
    PdfProc* proc = alloc();
    ASSERT_NE(proc, nullptr);
    uint32_t slot = 0;
    local_up(7, &slot, proc);
    EXPECT_EQ(slot, 7u);
    kord::Recorder recorder;
    recorder.Install(proc, set_so_rtn, set_user);
    VwOpenRecord record{};
    ASSERT_EQ(open(file, VW_TYPE_PDF, 0, &record, proc), 0);
    EXPECT_STREQ(record.name, "PDF");
    int sections = 0;
    bool ended = false;
    auto saw_break = [&](const char* kind) {
        const std::string& last = recorder.lines().back();
        return last.find("\"SOEmitBreak\"") != std::string::npos &&
               last.find(std::string("\"kind\": ") + kind + ",") != std::string::npos;
    };
    while (!ended && sections < 10) {
        ASSERT_EQ(section(file, proc), 0);
        ++sections;
        for (int reads = 0; reads < 100; ++reads) {
            ASSERT_EQ(read(file, proc), 0);
            if (saw_break("3")) break;
            if (saw_break("2")) {
                ended = true;
                break;
            }
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(sections, 2);
    close(file, proc);
    free_proc(proc);
    KordClose(file);
    dlclose(module);
}

}  // namespace
