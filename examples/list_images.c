/* Lists the images of a PDF file, one line each: page, size, colour space,
 * bits per component, filter and the name pdfimport images writes it as;
 * with a directory, writes their PNG or JPEG files there too:
 *   list_images FILE.pdf [DIR] */
#include <pdfimport/pdfimport.h>
#include <stdio.h>

static int show(const pdfimport_image* image, void* user) {
    const char* dir = user;
    printf("page %d: %ux%u %s %d bpc %s %s\n", image->page, (unsigned)image->width,
           (unsigned)image->height, image->has_record ? image->colorspace : "?", image->bpc,
           image->has_record ? image->filter : "?", image->name);
    if (dir && image->data) {
        char path[4096];
        FILE* f;
        int written;
        snprintf(path, sizeof path, "%s/%s", dir, image->name);
        f = fopen(path, "wb");
        written = f && fwrite(image->data, 1, image->size, f) == image->size;
        if (f && fclose(f) != 0) written = 0;
        if (!written) {
            perror(path);
            return 1; /* stops the listing */
        }
    } else if (dir) {
        fprintf(stderr, "list_images: %s: %s\n", image->name, image->error);
    }
    return 0;
}

int main(int argc, char** argv) {
    pdfimport_document* doc;
    pdfimport_status status;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: list_images FILE.pdf [DIR]\n");
        return 2;
    }
    if (pdfimport_open(argv[1], NULL, &doc) != PDFIMPORT_OK) {
        fprintf(stderr, "list_images: %s\n", pdfimport_last_error());
        return 2;
    }
    status = pdfimport_images(doc, 0, 0, argc == 3 ? PDFIMPORT_IMAGE_BYTES : 0, show,
                              argc == 3 ? argv[2] : NULL);
    if (status != PDFIMPORT_OK) fprintf(stderr, "list_images: %s\n", pdfimport_last_error());
    pdfimport_close(doc);
    return status == PDFIMPORT_OK ? 0 : 1;
}
