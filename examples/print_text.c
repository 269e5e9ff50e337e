/* Prints the text of a PDF file, UTF-8, a form feed after every page:
 *   print_text FILE.pdf [PASSWORD] */
#include <pdfimport/pdfimport.h>
#include <stdio.h>

static int print_page(const char* text, size_t length, void* user) {
    (void)user;
    /* A short write returns 1, while a length of 0 compares equal and counts as success. */
    return fwrite(text, 1, length, stdout) == length ? 0 : 1;
}

int main(int argc, char** argv) {
    pdfimport_options options = PDFIMPORT_OPTIONS_INIT;
    pdfimport_document* doc;
    pdfimport_status status;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: print_text FILE.pdf [PASSWORD]\n");
        return 2;
    }
    /* Without a third argument the password keeps the value PDFIMPORT_OPTIONS_INIT gave it. */
    if (argc == 3) options.password = argv[2];
    if (pdfimport_open(argv[1], &options, &doc) != PDFIMPORT_OK) {
        fprintf(stderr, "print_text: %s\n", pdfimport_last_error());
        return 2;
    }
    status = pdfimport_text_cb(doc, 0, 0, print_page, NULL);
    if (status != PDFIMPORT_OK) fprintf(stderr, "print_text: %s\n", pdfimport_last_error());
    pdfimport_close(doc);
    /* Exit code 1 means the file opened but its text failed; 2 is kept for wrong usage or a failed
       open. */
    return status == PDFIMPORT_OK ? 0 : 1;
}
