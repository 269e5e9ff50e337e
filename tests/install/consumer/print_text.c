/* A small C host of the installed package: it loads the installed filter
 * module through the host library alone and prints the text of the PDF file
 * it is given, as `pdfimport text` does. */
#include <stdio.h>

#include "core/common/vw_host.h"
#include "host/capi/kord_host.h"

static int Print(const char* text, size_t length, void* user) {
    (void)user;
    return fwrite(text, 1, length, stdout) == length ? 0 : 1;
}

int main(int argc, char** argv) {
    char error[256];
    const KordFilter* filter;
    KordRunOptions options = {VW_OPEN_EXTENSIONS, 0, 0, 0, 0};
    KordRunResult result;
    int32_t status;
    if (argc != 2) {
        fprintf(stderr, "usage: print_text FILE.pdf\n");
        return 2;
    }
    /* The default module: the installed one, beside the library. */
    filter = KordLoadFilter(NULL, error, sizeof error);
    if (filter == NULL) {
        fprintf(stderr, "print_text: %s\n", error);
        return 2;
    }
    status = KordExtractText(filter, argv[1], &options, Print, NULL, &result);
    if (status != 0) {
        fprintf(stderr, "print_text: %s: status %d\n", argv[1], (int)status);
        return 1;
    }
    return 0;
}
