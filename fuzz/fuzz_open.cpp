// Opens arbitrary bytes as a document through the entry points, reads every
// page's attributes, and closes; then reads the whole document section by
// section through the read loop as a host does, as designed and with every
// extension. Any crash, hang, leak or runaway allocation is a finding.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "fuzz/fuzz_pages.h"
#include "host/driver/driver.h"
#include "host/io/host_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzOpenAndReadPages(data, size, 0);

    kord::DriveOptions options;
    options.max_read_calls = 20000;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kord::DriveBytes(bytes, options);
    // Once more with every extension (annotation appearances, form fonts, ...),
    // and passwords, so that encrypted inputs meet the owner-password and
    // prepared-password paths too.
    options.extensions = VW_OPEN_EXTENSIONS;
    options.passwords.user = kord::Secret("user\xC2\xA0password");
    options.passwords.owner = kord::Secret("owner");
    kord::DriveBytes(bytes, options);
    return 0;
}
