// The filter a host drives: the routine table of a vs_pdf.so loaded with
// dlopen, the way any host loads it, or of a filter linked into the program
// (tests and fuzz targets).
#ifndef HOST_DRIVER_FILTER_MODULE_H
#define HOST_DRIVER_FILTER_MODULE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/vw_host.h"

namespace kord {

// The entry points of the routine table one interface version gives; null
// where the table has none.
struct FilterRoutines {
    VwStreamOpenFn open = nullptr;
    VwStreamSectionFn section = nullptr;
    VwStreamReadFn read = nullptr;
    VwGetInfoFn get_info = nullptr;
    VwGetDataFn get_data = nullptr;
    VwSetDataFn set_data = nullptr;
    VwLocalUpFn local_up = nullptr;
    VwAllocProcFn alloc_proc = nullptr;
    VwFreeProcFn free_proc = nullptr;
    VwSetUserFn set_user = nullptr;
    VwSetSoRtnFn set_so_rtn = nullptr;
    VwStreamCloseFn close = nullptr;
    VwGetSectionDataFn get_section_data = nullptr;
    VwSetSectionDataFn set_section_data = nullptr;
    VwDoSpecialFn do_special = nullptr;  // from interface version 19
};

class Filter {
  public:
    explicit Filter(VwGetRtnsFn get_rtns) : get_rtns_(get_rtns) {}

    // Fills a routine table with VwGetRtns.
    FilterRoutines Routines(int32_t interface_version) const;

    // The module at `path`, loaded once per process and kept loaded; null
    // with *error saying why it could not be.
    static const Filter* Load(const std::string& path, std::string* error);
    // The filter documents are driven through when the options name none:
    // the one SetDefault gave, else the first module of ModuleCandidates
    // that loads; null with *error naming the places tried.
    static const Filter* Default(std::string* error);
    static void SetDefault(const Filter* filter);
    // Where the default module is looked for, in order: $KORD_MODULE,
    // vs_pdf.so beside the program (the build tree), pdfimport/vs_pdf.so
    // beside the host library (an installed package, wherever it was
    // installed), and the module directory it was built for.
    static std::vector<std::string> ModuleCandidates();

  private:
    VwGetRtnsFn get_rtns_;
};

}  // namespace kord

#endif  // HOST_DRIVER_FILTER_MODULE_H
