// Makes the filter linked into the program the one documents are driven
// through by default. Tests, fuzz targets and benchmarks link the filter's
// code in to look into its state; every other host loads the module.
#include "filters/pdf/vs_pdf.h"
#include "host/driver/filter_module.h"

namespace kord {

namespace {

const Filter kLinked(&VwGetRtns);
const bool kInstalled = (Filter::SetDefault(&kLinked), true);

}  // namespace

}  // namespace kord
