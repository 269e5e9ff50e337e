/* Checks an installed pdfimport from the outside: the public headers
 * compile, libkord_ut links and answers, the module loads with its entry
 * points. Prints "ok" and exits 0 when all holds. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "core/common/libkord_ut.h"
#include "core/common/vw_host.h"

int main(int argc, char** argv) {
    const char* module = argc > 1 ? argv[1] : MODULE_PATH;
    static const uint8_t kAbcMd5[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    VwOpenRecordExt open;
    uint8_t digest[16];
    char prepared[8];
    uint32_t prepared_length = 0;
    memset(&open, 0, sizeof open);
    open.base.word0 = VW_OPEN_EXTENSIONS;
    open.size = sizeof open;
    UTMD5("abc", 3, digest);
    if (memcmp(digest, kAbcMd5, sizeof digest) != 0) {
        fprintf(stderr, "consumer: UTMD5 gave a wrong digest\n");
        return 1;
    }
    /* U+00AD (soft hyphen) is mapped to nothing, U+00A0 to a space. */
    if (UTSASLprep("a\xC2\xAD\xC2\xA0"
                   "b",
                   6, prepared, sizeof prepared, &prepared_length) != 0 ||
        prepared_length != 3 || memcmp(prepared, "a b", 3) != 0) {
        fprintf(stderr, "consumer: UTSASLprep gave a wrong result\n");
        return 1;
    }
    void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        fprintf(stderr, "consumer: cannot load %s: %s\n", module, dlerror());
        return 1;
    }
    if (dlsym(handle, "VwGetRtns") == NULL || dlsym(handle, "VwStreamOpen") == NULL) {
        fprintf(stderr, "consumer: %s lacks its entry points\n", module);
        return 1;
    }
    dlclose(handle);
    (void)open;
    printf("ok\n");
    return 0;
}
