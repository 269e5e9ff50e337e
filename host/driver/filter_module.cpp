// Loading the filter module with dlopen and reading its routine table.
#include "host/driver/filter_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#ifndef KORD_INSTALLED_MODULE
#define KORD_INSTALLED_MODULE ""
#endif

namespace kord {

namespace {

// The cast is unchecked, so Fn must be the signature that belongs to index. A slot left at zero
// becomes a null pointer.
template <typename Fn>
Fn RoutineAt(const VwRtn* rtns, int index) {
    return reinterpret_cast<Fn>(rtns[index]);
}

// "/a/b.so" gives "/a", a bare name gives ".", and "/b.so" gives an empty string, which still
// works once "/vs_pdf.so" is appended.
std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ProgramPath() {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently and adds no zero, so a completely filled buffer counts as
    // failure. The empty result makes ModuleCandidates leave this place out.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
    path.resize(static_cast<size_t>(n));
    return path;
}

// The file this code was loaded from: the host library, or the program it
// is linked into.
std::string HostLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ProgramPath), &info) == 0 || !info.dli_fname) return "";
    return info.dli_fname;
}

std::mutex g_lock;
std::atomic<const Filter*> g_default{nullptr};

// Modules loaded so far, by path; kept loaded for the process.
std::map<std::string, std::unique_ptr<Filter>>& Loaded() {
    // Built on first use; Load touches it only while holding g_lock. The map owns the filters, and
    // the addresses handed out stay valid as it grows.
    static std::map<std::string, std::unique_ptr<Filter>> loaded;
    return loaded;
}

}  // namespace

FilterRoutines Filter::Routines(int32_t version) const {
    // Zeroed so that entries the module does not fill come out null; the driver checks those it
    // cannot do without before calling any.
    VwRtn rtns[VW_RTNS_MAX] = {};
    get_rtns_(rtns, version);
    FilterRoutines t;
    t.open = RoutineAt<VwStreamOpenFn>(rtns, VW_RTN_STREAM_OPEN);
    t.section = RoutineAt<VwStreamSectionFn>(rtns, VW_RTN_STREAM_SECTION);
    t.read = RoutineAt<VwStreamReadFn>(rtns, VW_RTN_STREAM_READ);
    t.get_info = RoutineAt<VwGetInfoFn>(rtns, VW_RTN_GET_INFO);
    t.get_data = RoutineAt<VwGetDataFn>(rtns, VW_RTN_GET_DATA);
    t.set_data = RoutineAt<VwSetDataFn>(rtns, VW_RTN_SET_DATA);
    t.local_up = RoutineAt<VwLocalUpFn>(rtns, VW_RTN_LOCAL_UP);
    t.alloc_proc = RoutineAt<VwAllocProcFn>(rtns, VW_RTN_ALLOC_PROC);
    t.free_proc = RoutineAt<VwFreeProcFn>(rtns, VW_RTN_FREE_PROC);
    t.set_user = RoutineAt<VwSetUserFn>(rtns, VW_RTN_SET_USER);
    t.set_so_rtn = RoutineAt<VwSetSoRtnFn>(rtns, VW_RTN_SET_SO_RTN);
    t.close = RoutineAt<VwStreamCloseFn>(rtns, VW_RTN_STREAM_CLOSE);
    t.get_section_data = RoutineAt<VwGetSectionDataFn>(rtns, VW_RTN_GET_SECTION_DATA);
    t.set_section_data = RoutineAt<VwSetSectionDataFn>(rtns, VW_RTN_SET_SECTION_DATA);
    if (version >= 19) t.do_special = RoutineAt<VwDoSpecialFn>(rtns, VW_RTN_DO_SPECIAL);
    return t;
}

// The lock is held through dlopen, so two threads asking for one path get the same Filter. Paths
// are compared as spelt, and a failure is not remembered: the next call tries again. Failures
// write through error, so it must not be null.
const Filter* Filter::Load(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto& loaded = Loaded();
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second.get();
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, instead of at a
    // later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto get_rtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
    if (!get_rtns) {
        *error = path + " has no VwGetRtns";
        dlclose(handle);
        return nullptr;
    }
    // The handle is let go without dlclose, because the stored function pointer needs the module
    // to stay mapped.
    return (loaded[path] = std::make_unique<Filter>(get_rtns)).get();
}

std::vector<std::string> Filter::ModuleCandidates() {
    std::vector<std::string> paths;
    const char* env = std::getenv("KORD_MODULE");
    if (env && *env) paths.push_back(env);
    const std::string program = ProgramPath();
    if (!program.empty()) paths.push_back(Directory(program) + "/vs_pdf.so");
    const std::string library = HostLibraryPath();
    if (!library.empty() && library != program)
        paths.push_back(Directory(library) + "/pdfimport/vs_pdf.so");
    if (*KORD_INSTALLED_MODULE) paths.push_back(KORD_INSTALLED_MODULE);
    return paths;
}

const Filter* Filter::Default(std::string* error) {
    if (const Filter* f = g_default.load()) return f;
    const Filter* found = nullptr;
    const char* named = std::getenv("KORD_MODULE");
    if (named && *named) {
        // The module named is the one to use.
        found = Load(named, error);
    } else {
        std::string looked;
        for (const std::string& path : ModuleCandidates()) {
            if (access(path.c_str(), F_OK) != 0) {
                looked += (looked.empty() ? "" : ", ") + path;
                continue;
            }
            // A module that is there but does not load is the answer.
            found = Load(path, error);
            // Forgets the places that were missing, so that the message below does not replace the
            // one from Load.
            looked.clear();
            break;
        }
        if (!looked.empty()) *error = "no filter module (looked for " + looked + ")";
    }
    if (!found) {
        if (error->empty()) *error = "no filter module";
        return nullptr;
    }
    const Filter* expected = nullptr;
    // If another thread has stored a default meanwhile, the exchange fails and that one is kept,
    // so both callers return the same filter.
    g_default.compare_exchange_strong(expected, found);
    return g_default.load();
}

// Takes the place of a default already found; null makes the next Default search again. The filter
// is not owned here and must outlive its use.
void Filter::SetDefault(const Filter* filter) {
    g_default.store(filter);
}

}  // namespace kord
