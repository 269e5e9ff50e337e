/* The C interface, from C: every call on the documents make_fixtures wrote,
 * against what the pdfimport commands print and write for them; documents on
 * eight threads at once; open/close cycles with flat memory; bad input and
 * callbacks that stop the reading.
 *   api_tests FIXTURE_DIR TEST (text, info, fonts, images, svg, threads,
 *   cycles, bad_input) */
#include <pdfimport/pdfimport.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Every failed check raises this count and main turns it into the exit status. It is atomic
   because the CHECKs in describe and thread_main run on eight threads at once. */
static _Atomic int failures;
/* The fixture directory, set once by main before a test runs. The threads only read it, so it
   needs no lock. */
static const char* dir;

/* Counts a failure and goes on, so code that cannot continue without the condition has to test it
   again itself. The condition is evaluated exactly once and may have side effects, such as pclose
   or pthread_create, so it must not be compiled out. The do/while form keeps it one statement,
   usable as the body of an unbraced loop. */
#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

/* Evaluates the call once and keeps its status in got_. On a mismatch the library's message is
   printed at once, before another call can replace it. The wanted status is evaluated again for
   that print, so pass a plain constant. */
#define CHECK_STATUS(expr, want)                                                           \
    do {                                                                                   \
        pdfimport_status got_ = (expr);                                                    \
        if (got_ != (want)) {                                                              \
            fprintf(stderr, "%s:%d: %s gave %d (%s), not %d\n", __FILE__, __LINE__, #expr, \
                    (int)got_, pdfimport_last_error(), (int)(want));                       \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)

/* A growing byte buffer. */
typedef struct Bytes {
    /* Owned by whoever holds the struct and released with free. It is null until the first append,
       and from then on append keeps a zero byte after the contents. */
    char* data;
    /* The count of bytes without the closing zero. */
    size_t size;
} Bytes;

/* Reserves n + 1 bytes so that the contents can also be read as a C string. Appending "" with
   length 0 is how the callers turn a null buffer into an allocated empty string, which strcmp,
   strstr and free can all take. The source must not lie inside b, since realloc may move the block
   before the copy. */
static void append(Bytes* b, const void* data, size_t n) {
    b->data = realloc(b->data, b->size + n + 1);
    if (!b->data) abort();
    memcpy(b->data + b->size, data, n);
    b->size += n;
    b->data[b->size] = 0;
}

/* Compares by length and bytes, so a zero byte inside the data does not end the comparison early.
   The test for size 0 keeps null pointers out of memcmp. */
static int same(const Bytes* a, const Bytes* b) {
    return a->size == b->size && (a->size == 0 || memcmp(a->data, b->data, a->size) == 0);
}

/* The path of a fixture, in one of a few buffers of the thread's own. */
static char* path_of(const char* name) {
    /* A result stays valid for the next seven calls on the same thread; the eighth overwrites it.
       test_images keeps its output directory across the later calls and stays within that number,
       so count again before adding calls there. */
    static _Thread_local char paths[8][1024];
    static _Thread_local int next;
    char* p = paths[next++ % 8];
    /* The size is taken from the array row, because sizeof p would be that of a pointer. */
    snprintf(p, sizeof paths[0], "%s/%s", dir, name);
    return p;
}

/* A file that cannot be opened counts as a failure and gives an empty, allocated string, so
   callers can compare and free the result without a test of their own. */
static Bytes read_file(const char* path) {
    Bytes b = {NULL, 0};
    char chunk[65536];
    size_t n;
    FILE* f = fopen(path, "rb");
    /* Done before the test for a failed open, so that the early return also hands back a non-null
       buffer. */
    append(&b, "", 0);
    if (!f) {
        fprintf(stderr, "cannot read %s\n", path);
        ++failures;
        return b;
    }
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) append(&b, chunk, n);
    fclose(f);
    return b;
}

/* Standard output of `pdfimport ARGS`. */
static Bytes pdfimport_prints(const char* args) {
    Bytes b = {NULL, 0};
    char command[4096], chunk[65536];
    size_t n;
    FILE* p;
    snprintf(command, sizeof command, "'%s' %s", KORD_PDFIMPORT, args);
    append(&b, "", 0);
    p = popen(command, "r");
    if (!p) abort();
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) append(&b, chunk, n);
    /* The pipe has been read to its end by now, so the command cannot be stuck writing to it. The
       value is 0 only if the command exited with status 0. */
    CHECK(pclose(p) == 0);
    return b;
}

/* The second name may be null to ask about one file only. */
static int files_exist(const char* a, const char* b) {
    return access(path_of(a), R_OK) == 0 && (!b || access(path_of(b), R_OK) == 0);
}

/* A failed open is counted here and leaves the caller a null document, so the callers test for
   null only to skip what follows. */
static pdfimport_document* open_path(const char* name, const pdfimport_options* options) {
    pdfimport_document* doc = NULL;
    CHECK_STATUS(pdfimport_open(path_of(name), options, &doc), PDFIMPORT_OK);
    return doc;
}

static pdfimport_document* open_memory(const char* name, const pdfimport_options* options) {
    pdfimport_document* doc = NULL;
    Bytes file = read_file(path_of(name));
    CHECK_STATUS(pdfimport_open_memory(file.data, file.size, options, &doc), PDFIMPORT_OK);
    /* The bytes are freed while the document is still open, so every later call on it also tests
       that the library does not depend on the caller's buffer. */
    free(file.data);
    return doc;
}

/* The text of pages first ... last, through the size query and a buffer of
 * that size. */
static Bytes text_of(pdfimport_document* doc, int first, int last) {
    Bytes b = {NULL, 0};
    size_t length = 0, again = 0;
    /* A null buffer of size 0 asks for the length alone and counts as success, not as a buffer
       that is too small. */
    CHECK_STATUS(pdfimport_text(doc, first, last, NULL, 0, &length), PDFIMPORT_OK);
    /* The length leaves out the closing zero, so the buffer and the size passed with it are one
       byte larger. */
    b.data = malloc(length + 1);
    CHECK_STATUS(pdfimport_text(doc, first, last, b.data, length + 1, &again), PDFIMPORT_OK);
    CHECK(again == length);
    b.size = length;
    return b;
}

/* The text may come in several pieces, which are joined in order by their lengths. Returning 0
   asks for more. */
static int collect_text(const char* text, size_t length, void* user) {
    append(user, text, length);
    return 0;
}

/* ---- Text, info and the open options -------------------------------- */

/* The document's text is what `pdfimport text ARGS text.pdf` prints; closes
 * the document. */
static void check_text_as(pdfimport_document* doc, const char* args) {
    char command[2048];
    Bytes want, got;
    /* The helper that opened the document has already counted the failure. */
    if (!doc) return;
    snprintf(command, sizeof command, "text %s '%s'", args, path_of("text.pdf"));
    want = pdfimport_prints(command);
    /* The range 0, 0 leaves the choice to the open options, so a document opened for page 2 has to
       give the text of `--pages 2` here. */
    got = text_of(doc, 0, 0);
    CHECK(same(&want, &got));
    free(want.data);
    free(got.data);
    pdfimport_close(doc);
}

/* Reads each range in three ways, from a path, from memory and through the callback, and holds all
   of them against the command's output. */
static void test_text(void) {
    static const struct {
        /* A 0 leaves that end of the range open: 3, 0 reads from page 3 to the last page, like
           `--pages 3-`, and 0, 0 reads the whole document. */
        int first, last;
        const char* args;
    } ranges[] = {{0, 0, ""}, {2, 3, "--pages 2-3"}, {3, 0, "--pages 3-"}, {1, 1, "--pages 1"}};
    pdfimport_document* doc = open_path("text.pdf", NULL);
    pdfimport_document* mem = open_memory("text.pdf", NULL);
    size_t i;
    char args[2048];
    if (!doc || !mem) return;
    for (i = 0; i < sizeof ranges / sizeof ranges[0]; ++i) {
        Bytes want, got, from_memory, through_callback = {NULL, 0};
        snprintf(args, sizeof args, "text %s '%s'", ranges[i].args, path_of("text.pdf"));
        want = pdfimport_prints(args);
        got = text_of(doc, ranges[i].first, ranges[i].last);
        from_memory = text_of(mem, ranges[i].first, ranges[i].last);
        append(&through_callback, "", 0);
        CHECK_STATUS(pdfimport_text_cb(doc, ranges[i].first, ranges[i].last, collect_text,
                                       &through_callback),
                     PDFIMPORT_OK);
        /* CHECK prints only its expression, so the text that differs is shown here first. */
        if (!same(&want, &got)) fprintf(stderr, "pages %s: got \"%s\"\n", ranges[i].args, got.data);
        CHECK(same(&want, &got));
        CHECK(same(&want, &from_memory));
        CHECK(same(&want, &through_callback));
        /* A call that succeeds leaves an empty message. */
        CHECK(strlen(pdfimport_last_error()) == 0);
        free(want.data);
        free(got.data);
        free(from_memory.data);
        free(through_callback.data);
    }
    {
        /* A buffer one byte short: the size, an empty string, a message. */
        size_t length = 0, short_length = 0;
        char* buffer;
        CHECK_STATUS(pdfimport_text(doc, 0, 0, NULL, 0, &length), PDFIMPORT_OK);
        /* The text needs length + 1 bytes with its closing zero, so this buffer is exactly one
           byte short. */
        buffer = malloc(length);
        /* Filled with a visible character, so that a zero in buffer[0] can only have been written
           by the library. */
        memset(buffer, 'x', length);
        CHECK_STATUS(pdfimport_text(doc, 0, 0, buffer, length, &short_length),
                     PDFIMPORT_ERR_BUFFER_TOO_SMALL);
        CHECK(short_length == length && buffer[0] == 0);
        CHECK(strstr(pdfimport_last_error(), "text.pdf: ") &&
              strstr(pdfimport_last_error(), "bytes are needed, "));
        free(buffer);
    }
    /* Page ranges past the document, backwards or negative. */
    CHECK_STATUS(pdfimport_text(doc, 4, 0, NULL, 0, NULL), PDFIMPORT_ERR_RANGE);
    CHECK(strstr(pdfimport_last_error(), "text.pdf: page 4 is past the last page (3)") != NULL);
    CHECK_STATUS(pdfimport_text(doc, 3, 2, NULL, 0, NULL), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_text(doc, -1, 0, NULL, 0, NULL), PDFIMPORT_ERR_ARGUMENT);
    pdfimport_close(doc);
    pdfimport_close(mem);

    {
        /* The open options: a page range as the default of every call, and
         * the strict mode. */
        pdfimport_options o = PDFIMPORT_OPTIONS_INIT;
        o.first_page = 2;
        o.last_page = 2;
        check_text_as(open_path("text.pdf", &o), "--pages 2");
        /* Both ends go back to 0 so that the strict mode is compared on the whole document. */
        o.first_page = 0;
        o.last_page = 0;
        o.strict = 1;
        check_text_as(open_memory("text.pdf", &o), "--strict");

        o.strict = 0;
        o.first_page = 4;
        /* A non-null value that is never followed. It shows that a failed open sets the result to
           null itself and does not just leave it alone. */
        doc = (pdfimport_document*)&o;
        CHECK_STATUS(pdfimport_open(path_of("text.pdf"), &o, &doc), PDFIMPORT_ERR_RANGE);
        CHECK(doc == NULL);
        CHECK(strstr(pdfimport_last_error(),
                     "the page range starts at page 4, after the last page (3)"));
        /* Page 3 exists, but the range 3 to 2 runs backwards, so this is an argument error and not
           a range error. */
        o.first_page = 3;
        o.last_page = 2;
        CHECK_STATUS(pdfimport_open(path_of("text.pdf"), &o, &doc), PDFIMPORT_ERR_ARGUMENT);
    }
}

/* Opens the same file from its path and from memory and expects the same facts both times. */
static void test_info(void) {
    static const struct {
        const char* name;
        int memory;
    } opens[] = {{"text.pdf", 0}, {"text.pdf", 1}};
    size_t i;
    for (i = 0; i < sizeof opens / sizeof opens[0]; ++i) {
        pdfimport_info info;
        const char *key, *value;
        pdfimport_document* doc =
            opens[i].memory ? open_memory(opens[i].name, NULL) : open_path(opens[i].name, NULL);
        if (!doc) continue;
        CHECK_STATUS(pdfimport_get_info(doc, &info), PDFIMPORT_OK);
        CHECK(info.page_count == 3);
        CHECK(strcmp(info.version, "1.4") == 0);
        CHECK(!info.encrypted && !info.repaired);
        CHECK(info.property_count == 2);
        CHECK_STATUS(pdfimport_property(doc, 0, &key, &value), PDFIMPORT_OK);
        CHECK(strcmp(key, "Title") == 0 && strcmp(value, "Fixture") == 0);
        CHECK_STATUS(pdfimport_property(doc, 1, &key, &value), PDFIMPORT_OK);
        CHECK(strcmp(key, "Author") == 0 && strcmp(value, "Kord") == 0);
        /* Indexes start at 0, so with two properties 2 is the first one past the end. A negative
           index is a range error here, unlike a negative page number, which is an argument error. */
        CHECK_STATUS(pdfimport_property(doc, 2, &key, &value), PDFIMPORT_ERR_RANGE);
        CHECK_STATUS(pdfimport_property(doc, -1, &key, &value), PDFIMPORT_ERR_RANGE);
        pdfimport_close(doc);
    }
    /* This fixture may be absent, and then only this part is left out; the test as a whole does
       not count as skipped. */
    if (files_exist("r6.pdf", NULL)) {
        pdfimport_options o = PDFIMPORT_OPTIONS_INIT;
        pdfimport_info info;
        pdfimport_document* doc;
        o.password = "usr";
        doc = open_path("r6.pdf", &o);
        if (doc) {
            CHECK_STATUS(pdfimport_get_info(doc, &info), PDFIMPORT_OK);
            CHECK(info.encrypted && info.page_count == 3);
            CHECK(strcmp(info.version, "1.7") == 0);
            pdfimport_close(doc);
        }
    }
}

/* ---- Fonts ---------------------------------------------------------- */

typedef struct FontList {
    Bytes rows;
    int count;
    int stop_after; /* 0: never */
} FontList;

/* Writes one line per font, in the field order that the expected rows in test_fonts use: "1 F1 100
   0 Arial Standard14 0 0 0" is page 1, resource F1, the object pair 100 0, the name, the type and
   three flags. */
static int collect_font(const pdfimport_font* f, void* user) {
    FontList* list = user;
    char row[512];
    snprintf(row, sizeof row, "%d %s %u %u %s %s %d %d %d\n", f->page, f->resource,
             (unsigned)f->object[0], (unsigned)f->object[1], f->name, f->type, f->two_byte,
             f->has_tounicode, f->embedded);
    /* The length is measured from the row and not taken from snprintf, whose result counts the
       characters wanted and could exceed the buffer if a long name was cut. */
    append(&list->rows, row, strlen(row));
    /* The count is raised before the comparison, so a stop_after of 1 stops at the first font, and
       0 never matches. A non-zero result makes the library end the call with
       PDFIMPORT_ERR_CALLBACK. */
    return ++list->count == list->stop_after;
}

static void test_fonts(void) {
    /* Every font with the page it was first used on: the pages share their
     * resources, which the filter reads on the first page, whatever the
     * range (as pdfimport fonts --pages lists them). */
    static const char rows[] =
        "1 F1 100 0 Arial Standard14 0 0 0\n"
        "1 F2 101 0 TimesNewRoman Standard14 0 0 0\n";
    static const struct {
        int first, last;
        const char* rows;
    } cases[] = {{0, 0, rows}, {2, 3, rows}};
    pdfimport_document* doc = open_path("text.pdf", NULL);
    size_t i;
    if (!doc) return;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        FontList list = {{NULL, 0}, 0, 0};
        /* If no font is reported the callback never runs, and strcmp below would otherwise get a
           null pointer. */
        append(&list.rows, "", 0);
        CHECK_STATUS(pdfimport_fonts(doc, cases[i].first, cases[i].last, collect_font, &list),
                     PDFIMPORT_OK);
        if (strcmp(list.rows.data, cases[i].rows) != 0)
            fprintf(stderr, "fonts of pages %d-%d:\n%s", cases[i].first, cases[i].last,
                    list.rows.data);
        CHECK(strcmp(list.rows.data, cases[i].rows) == 0);
        free(list.rows.data);
    }
    pdfimport_close(doc);
}

/* ---- Images and SVG pages ------------------------------------------- */

typedef struct ImageList {
    Bytes rows;
    const char* written; /* the directory pdfimport images wrote, or null */
    int count;
    int stop_after;
} ImageList;

/* Serves both kinds of call. With a directory in written, each image must carry its bytes, and
   they are compared with the file of the same name there; without one, the image must carry none. */
static int collect_image(const pdfimport_image* m, void* user) {
    ImageList* list = user;
    char row[512];
    /* A null colorspace or filter becomes "-", since %s must not be given a null pointer. */
    snprintf(row, sizeof row, "%d %d %ux%u %s %d %s %d %s\n", m->page, m->has_record,
             (unsigned)m->width, (unsigned)m->height, m->colorspace ? m->colorspace : "-", m->bpc,
             m->filter ? m->filter : "-", m->direct, m->name);
    append(&list->rows, row, strlen(row));
    if (list->written) {
        /* The bytes are those of the file pdfimport images wrote. */
        char path[2048];
        Bytes file;
        snprintf(path, sizeof path, "%s/%s", list->written, m->name);
        file = read_file(path);
        CHECK(m->data != NULL && m->error == NULL);
        CHECK(strcmp(m->format, m->direct ? "jpeg" : "png") == 0);
        /* Tests data again because the CHECK above does not stop the function, and memcmp must not
           get a null pointer. */
        CHECK(m->size == file.size && m->data && memcmp(m->data, file.data, m->size) == 0);
        free(file.data);
    } else {
        /* The caller did not ask for bytes, so the fields that describe them have to be empty too. */
        CHECK(m->data == NULL && m->format == NULL && m->size == 0);
    }
    return ++list->count == list->stop_after;
}

static void test_images(void) {
    /* The first row reads: page 1, has a record, 4 by 3 pixels, gray, 8 bits, filter "image", not
       direct, file p1-0.png. The number after the dash runs on across pages, so the image on page
       2 is p2-1.jpg. */
    const char* want = "1 1 4x3 gray 8 image 0 p1-0.png\n2 1 16x8 rgb 8 jpeg 1 p2-1.jpg\n";
    char args[2048];
    const char* out = path_of("images-out");
    int memory;
    Bytes listed;
    snprintf(args, sizeof args, "images -o '%s' '%s' >/dev/null", out, path_of("images.pdf"));
    /* Run for the files it writes, which collect_image reads later, and for the check of its exit
       status. Its output is sent to /dev/null, so the result is empty and only has to be freed. */
    listed = pdfimport_prints(args);
    free(listed.data);
    for (memory = 0; memory < 2; ++memory) {
        pdfimport_document* doc =
            memory ? open_memory("images.pdf", NULL) : open_path("images.pdf", NULL);
        unsigned bytes;
        if (!doc) continue;
        /* With 0 the rows alone are checked. Otherwise the list also gets the output directory,
           which makes collect_image compare the bytes. Both passes use the same open document. */
        for (bytes = 0; bytes <= PDFIMPORT_IMAGE_BYTES; ++bytes) {
            ImageList list = {{NULL, 0}, bytes ? out : NULL, 0, 0};
            append(&list.rows, "", 0);
            CHECK_STATUS(pdfimport_images(doc, 0, 0, bytes, collect_image, &list), PDFIMPORT_OK);
            if (strcmp(list.rows.data, want) != 0) fprintf(stderr, "images:\n%s", list.rows.data);
            CHECK(strcmp(list.rows.data, want) == 0);
            free(list.rows.data);
        }
        {
            /* Reading starts at page 2 here, so its image is the first one counted and is named
               p2-0.jpg instead of p2-1.jpg. */
            ImageList list = {{NULL, 0}, NULL, 0, 0};
            append(&list.rows, "", 0);
            /* Images are counted through the pages read, as pdfimport
             * images --pages counts them. */
            CHECK_STATUS(pdfimport_images(doc, 2, 0, 0, collect_image, &list), PDFIMPORT_OK);
            CHECK(strcmp(list.rows.data, "2 1 16x8 rgb 8 jpeg 1 p2-0.jpg\n") == 0);
            free(list.rows.data);
        }
        /* A flag value the interface does not know is refused, and the null user pointer does no
           harm as long as the callback is not run. */
        CHECK_STATUS(pdfimport_images(doc, 0, 0, 2, collect_image, NULL), PDFIMPORT_ERR_ARGUMENT);
        pdfimport_close(doc);
    }
}

/* The command writes one SVG file per page, and the library has to give the same bytes for each
   page of the same document opened from memory. */
static void test_svg(void) {
    char args[2048];
    const char* out = path_of("svg-out");
    pdfimport_document* doc = open_memory("images.pdf", NULL);
    pdfimport_info info;
    int page;
    Bytes listed;
    if (!doc) return;
    snprintf(args, sizeof args, "svg -o '%s' '%s' >/dev/null", out, path_of("images.pdf"));
    listed = pdfimport_prints(args);
    free(listed.data);
    CHECK_STATUS(pdfimport_get_info(doc, &info), PDFIMPORT_OK);
    for (page = 1; page <= info.page_count; ++page) {
        char path[2048];
        size_t length = 0;
        Bytes want, got;
        /* The files are numbered from 1, like the pages. */
        snprintf(path, sizeof path, "%s/p%d.svg", out, page);
        want = read_file(path);
        CHECK_STATUS(pdfimport_page_svg(doc, page, NULL, 0, &length), PDFIMPORT_OK);
        got.data = malloc(length + 1);
        got.size = length;
        /* The length was obtained by the first call, and this one shows that the pointer for it
           may be null. */
        CHECK_STATUS(pdfimport_page_svg(doc, page, got.data, length + 1, NULL), PDFIMPORT_OK);
        CHECK(same(&want, &got));
        free(want.data);
        free(got.data);
    }
    /* Page 0 means the whole document in the range calls, but here one page is asked for, so it is
       an argument error. */
    CHECK_STATUS(pdfimport_page_svg(doc, 0, NULL, 0, NULL), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_page_svg(doc, info.page_count + 1, NULL, 0, NULL), PDFIMPORT_ERR_RANGE);
    {
        /* The structured text of page 1: one JSON object of that page. */
        char buffer[65536];
        size_t length = 0;
        CHECK_STATUS(pdfimport_page_json(doc, 1, buffer, sizeof buffer, &length), PDFIMPORT_OK);
        /* Equal lengths show both that the text is closed with a zero and that it holds no other
           zero byte. */
        CHECK(length > 0 && length == strlen(buffer));
        /* 18 is the number of characters in the expected beginning, so the width itself is not
           compared. */
        CHECK(strncmp(buffer, "{\"page\":1,\"width\":", 18) == 0);
        CHECK(strstr(buffer, "\"blocks\":[") != NULL);
        CHECK_STATUS(pdfimport_page_json(doc, 0, NULL, 0, NULL), PDFIMPORT_ERR_ARGUMENT);
        CHECK_STATUS(pdfimport_page_json(doc, info.page_count + 1, NULL, 0, NULL),
                     PDFIMPORT_ERR_RANGE);
    }
    pdfimport_close(doc);
}

/* ---- Threads -------------------------------------------------------- */

enum { kThreads = 8, kRounds = 4 };

/* Everything the interface says of a document, as one string. */
static Bytes describe(const char* name, int memory) {
    Bytes all = {NULL, 0}, text;
    FontList fonts = {{NULL, 0}, 0, 0};
    ImageList images = {{NULL, 0}, NULL, 0, 0};
    pdfimport_info info;
    size_t length = 0;
    char* svg;
    pdfimport_document* doc = memory ? open_memory(name, NULL) : open_path(name, NULL);
    append(&all, "", 0);
    if (!doc) return all;
    CHECK_STATUS(pdfimport_get_info(doc, &info), PDFIMPORT_OK);
    /* The struct goes in as raw bytes. The comparison therefore needs every byte, padding
       included, to be equal for two opens of one file, whether from a path or from memory. */
    append(&all, &info, sizeof info);
    text = text_of(doc, 0, 0);
    append(&all, text.data, text.size);
    append(&fonts.rows, "", 0);
    CHECK_STATUS(pdfimport_fonts(doc, 0, 0, collect_font, &fonts), PDFIMPORT_OK);
    append(&all, fonts.rows.data, fonts.rows.size);
    append(&images.rows, "", 0);
    CHECK_STATUS(pdfimport_images(doc, 0, 0, 0, collect_image, &images), PDFIMPORT_OK);
    append(&all, images.rows.data, images.rows.size);
    /* The last page is used, so its number comes from the info read above. */
    CHECK_STATUS(pdfimport_page_svg(doc, info.page_count, NULL, 0, &length), PDFIMPORT_OK);
    svg = malloc(length + 1);
    CHECK_STATUS(pdfimport_page_svg(doc, info.page_count, svg, length + 1, NULL), PDFIMPORT_OK);
    append(&all, svg, length);
    free(svg);
    free(text.data);
    free(fonts.rows.data);
    free(images.rows.data);
    pdfimport_close(doc);
    return all;
}

/* Filled by test_threads before the first thread starts and only read while they run, so the
   threads share it without a lock. Freed after the last join. */
static Bytes sequential[kThreads];
static char names[kThreads][16];

static void* thread_main(void* arg) {
    /* The index travels in the pointer value itself. The address of the loop variable would not
       do, as it changes while the threads start. */
    const int i = (int)(size_t)arg;
    int round;
    for (round = 0; round < kRounds; ++round) {
        /* Neighbouring threads alternate in opposite steps: thread 0 opens by path, memory, path,
           memory and thread 1 the other way round. Each round thus has four threads on each kind
           of open. */
        Bytes got = describe(names[i], (i + round) % 2);
        if (!same(&sequential[i], &got)) {
            size_t at = 0;
            /* Finds the first byte that differs. If one string is the beginning of the other, this
               stops at the shorter length, where the closing zero makes the print below an empty
               string. */
            while (at < got.size && at < sequential[i].size &&
                   got.data[at] == sequential[i].data[at])
                ++at;
            fprintf(stderr, "%s (%s) differs at byte %u: %.60s\n", names[i],
                    (i + round) % 2 ? "memory" : "path", (unsigned)at, got.data + at);
        }
        CHECK(same(&sequential[i], &got));
        free(got.data);
    }
    return NULL;
}

static void test_threads(void) {
    pthread_t threads[kThreads];
    int i;
    for (i = 0; i < kThreads; ++i) {
        snprintf(names[i], sizeof names[i], "doc%d.pdf", i);
        /* The reference comes from a path and a single thread, so the threads' opens from memory
           also have to match the opens from a path. */
        sequential[i] = describe(names[i], 0);
        /* The info alone fills sizeof(pdfimport_info) bytes, so something must follow it. Without
           this, a document that never opens would give empty strings that all match. */
        CHECK(sequential[i].size > sizeof(pdfimport_info));
    }
    for (i = 0; i < kThreads; ++i)
        CHECK(pthread_create(&threads[i], NULL, thread_main, (void*)(size_t)i) == 0);
    /* All threads have to end before the references are freed and before main reads the count of
       failures. */
    for (i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
    for (i = 0; i < kThreads; ++i) free(sequential[i].data);
}

/* ---- Open/close cycles ---------------------------------------------- */

static long resident_pages(void) {
    long size = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f || fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    if (f) fclose(f);
    return resident;
}

static void test_cycles(void) {
    /* The first 1000 cycles let the allocator and one-time setup settle, and growth is measured
       over the 9000 that follow. The limit of 256 KiB comes to about 29 bytes per cycle. */
    enum { kCycles = 10000, kWarmUp = 1000 };
    /* Turns pages into KiB: a page of 4096 bytes gives 4, and the limit of 256 KiB is then 64
       pages. */
    const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    /* Read once before the loop and kept to the end, so that it does not show up as growth. */
    Bytes file = read_file(path_of("doc1.pdf"));
    long warm = 0, end;
    int i;
    for (i = 1; i <= kCycles; ++i) {
        pdfimport_document* doc = NULL;
        /* Odd cycles open by path and even ones from memory, so a leak in either way of opening
           shows up. */
        pdfimport_status s = i % 2 ? pdfimport_open(path_of("doc1.pdf"), NULL, &doc)
                                   : pdfimport_open_memory(file.data, file.size, NULL, &doc);
        if (s != PDFIMPORT_OK) {
            CHECK_STATUS(s, PDFIMPORT_OK);
            /* If this happens before the warm-up ends, warm is still 0 and the memory check fails
               as well. */
            break;
        }
        pdfimport_close(doc);
        if (i == kWarmUp) warm = resident_pages();
    }
    end = resident_pages();
    /* Printed in every build, while the limit itself is checked only where KORD_SANITIZED is not
       defined. */
    fprintf(stderr, "resident after %d cycles: %ld KiB, after %d: %ld KiB\n", kWarmUp,
            warm * page_kb, kCycles, end * page_kb);
#ifndef KORD_SANITIZED
    /* Even 64 bytes kept per cycle would show as 560 KiB. */
    CHECK(warm > 0 && (end - warm) * page_kb < 256);
#endif
    free(file.data);
}

/* ---- Bad input ------------------------------------------------------ */

static int stop_text(const char* text, size_t length, void* user) {
    (void)text;
    (void)length;
    /* Lets the first piece of text through and stops at the second. The result is negative to show
       that any non-zero value stops the reading, not just 1. */
    return ++*(int*)user == 2 ? -1 : 0;
}

static void test_passwords(void) {
    /* Both buffers hold 10000 characters and a closing zero. The table below stores only their
       addresses, so they can be filled after it is set up, but before the loop reads them. */
    char* long_password = malloc(10001);
    char* long_right = malloc(10001);
    const struct {
        const char* file;
        /* Null means that no password was given, which asks for one; an empty string is a password
           that was tried and is wrong. */
        const char* password;
        int strict;
        pdfimport_status want;
        /* Looked for anywhere in the library's message. An empty string is found in every message,
           so the rows that succeed do not check it. */
        const char* message;
    } cases[] = {
        {"r6.pdf", NULL, 0, PDFIMPORT_ERR_NEEDS_PASSWORD, "r6.pdf: needs a password"},
        {"r6.pdf", "", 0, PDFIMPORT_ERR_BAD_PASSWORD, "r6.pdf: incorrect password"},
        {"r6.pdf", "usr", 0, PDFIMPORT_OK, ""},
        {"r6.pdf", "own", 0, PDFIMPORT_OK, ""},
        /* The strict mode passes no password to the filter. */
        {"r6.pdf", "usr", 1, PDFIMPORT_ERR_NOT_PDF, "unsupported encryption"},
        {"r6.pdf", long_password + 10000 - 127, 0, PDFIMPORT_ERR_BAD_PASSWORD,
         "incorrect password"},
        {"r6.pdf", long_password, 0, PDFIMPORT_ERR_BAD_PASSWORD, "incorrect password"},
        {"r6.pdf", "\xff\xfe\x80usr", 0, PDFIMPORT_ERR_BAD_PASSWORD, "incorrect password"},
        {"r6.pdf", "us\xc3", 0, PDFIMPORT_ERR_BAD_PASSWORD, "incorrect password"},
        {"r3.pdf", NULL, 0, PDFIMPORT_ERR_NEEDS_PASSWORD, "r3.pdf: needs a password"},
        {"r3.pdf", "usr", 0, PDFIMPORT_OK, ""},
        {"r3.pdf", "own", 0, PDFIMPORT_OK, ""},
        {"r3.pdf", long_password, 0, PDFIMPORT_ERR_BAD_PASSWORD, "incorrect password"},
        {"r3.pdf", "\xff\xfe\x80", 0, PDFIMPORT_ERR_BAD_PASSWORD, "incorrect password"},
        /* R6 takes the first 127 bytes of a password. */
        {"r6-long.pdf", long_right + 10000 - 127, 0, PDFIMPORT_OK, ""},
        {"r6-long.pdf", long_right, 0, PDFIMPORT_OK, ""},
    };
    size_t i;
    /* A pointer to long_password + 10000 - 127 leaves exactly the last 127 characters before the
       zero. Both lengths of the right password open r6-long.pdf, because their first 127 bytes are
       the same. */
    memset(long_password, 'a', 10000);
    long_password[10000] = 0;
    memset(long_right, 'p', 10000);
    long_right[10000] = 0;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        pdfimport_options o = PDFIMPORT_OPTIONS_INIT;
        pdfimport_document* doc = NULL;
        pdfimport_status s;
        o.password = cases[i].password;
        o.strict = cases[i].strict;
        s = pdfimport_open(path_of(cases[i].file), &o, &doc);
        if (s != cases[i].want || !strstr(pdfimport_last_error(), cases[i].message)) {
            fprintf(stderr, "password case %u (%s): status %d, \"%s\"\n", (unsigned)i,
                    cases[i].file, (int)s, pdfimport_last_error());
            ++failures;
        }
        /* A document must come back exactly when the status is success. */
        CHECK((s == PDFIMPORT_OK) == (doc != NULL));
        if (doc) {
            /* Opening shows only that the password was accepted; reading a known text shows that
               the contents are decrypted too. */
            Bytes text = text_of(doc, 1, 1);
            CHECK(strstr(text.data, "Fixture page 1") != NULL);
            free(text.data);
        }
        /* In the cases that fail this is null, which pdfimport_close accepts. */
        pdfimport_close(doc);
    }
    free(long_password);
    free(long_right);
}

static void test_bad_input(void) {
    pdfimport_document* doc = NULL;
    pdfimport_options named = PDFIMPORT_OPTIONS_INIT, unsized = PDFIMPORT_OPTIONS_INIT;
    Bytes file = read_file(path_of("text.pdf"));
    int calls = 0;
    /* Takes the place of "memory document" at the start of the messages. */
    named.name = "upload.pdf";
    /* Makes the struct look as if it had not been set up with PDFIMPORT_OPTIONS_INIT, which the
       library has to refuse. */
    unsized.size = 0;

    /* Documents that are none. */
    CHECK_STATUS(pdfimport_open_memory("", 0, NULL, &doc), PDFIMPORT_ERR_NOT_PDF);
    CHECK(doc == NULL &&
          strcmp(pdfimport_last_error(), "memory document: no bytes: not a PDF file") == 0);
    CHECK_STATUS(pdfimport_open_memory(NULL, 0, &named, &doc), PDFIMPORT_ERR_NOT_PDF);
    CHECK(strncmp(pdfimport_last_error(), "upload.pdf: ", 12) == 0);
    /* 13 is the length of the text without its closing zero. */
    CHECK_STATUS(pdfimport_open_memory("hello, world\n", 13, &named, &doc), PDFIMPORT_ERR_NOT_PDF);
    CHECK(strncmp(pdfimport_last_error(), "upload.pdf: ", 12) == 0);
    CHECK_STATUS(pdfimport_open(path_of("missing.pdf"), NULL, &doc), PDFIMPORT_ERR_OPEN);
    CHECK(strstr(pdfimport_last_error(), "missing.pdf: cannot open: No such file or directory") !=
          NULL);
    /* A directory is not a file that can be read, so this has to fail as an open and not as a bad
       PDF. */
    CHECK_STATUS(pdfimport_open(dir, NULL, &doc), PDFIMPORT_ERR_OPEN);
    CHECK(doc == NULL);
    {
        /* Every cut of a document: a status and a message, or a document
         * that reads to its end. */
        size_t cut;
        /* Tries the lengths 1, 38, 75 and so on, always below the full size. The step of 37 keeps
           the number of opens small while the cuts fall at varied places. */
        for (cut = 1; cut < file.size; cut += 37) {
            pdfimport_status s = pdfimport_open_memory(file.data, cut, NULL, &doc);
            if (s == PDFIMPORT_OK) {
                size_t length;
                s = pdfimport_text(doc, 0, 0, NULL, 0, &length);
                /* A cut document that still opens may turn out damaged when it is read, but no
                   other error is accepted. */
                CHECK(s == PDFIMPORT_OK || s == PDFIMPORT_ERR_DAMAGED);
                pdfimport_close(doc);
            } else {
                /* Running out of memory does not count as an answer here: a cut file has to be
                   refused for what it contains. */
                CHECK(doc == NULL && s != PDFIMPORT_ERR_MEMORY &&
                      strlen(pdfimport_last_error()) > 0);
            }
        }
    }

    {
        /* Pages past 65535 are read, except in the strict mode, which says
         * so instead of ending with success. */
        pdfimport_options o = PDFIMPORT_OPTIONS_INIT;
        size_t length;
        /* Starts just below the limit, so the reading crosses it without going through the 65534
           pages before. */
        o.first_page = 65535;
        CHECK_STATUS(pdfimport_open(path_of("many-pages.pdf"), &o, &doc), PDFIMPORT_OK);
        CHECK_STATUS(pdfimport_text(doc, 0, 0, NULL, 0, &length), PDFIMPORT_OK);
        pdfimport_close(doc);
        o.strict = 1;
        CHECK_STATUS(pdfimport_open(path_of("many-pages.pdf"), &o, &doc), PDFIMPORT_OK);
        /* The open still succeeds in the strict mode. Only the reading reports the pages left out,
           from 65536 on. */
        CHECK_STATUS(pdfimport_text(doc, 0, 0, NULL, 0, &length), PDFIMPORT_ERR_DAMAGED);
        CHECK(strstr(pdfimport_last_error(), "pages 65536 to 70000 of 70000 were not read") !=
              NULL);
        pdfimport_close(doc);
    }

    /* Arguments. */
    CHECK_STATUS(pdfimport_open(NULL, NULL, &doc), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_open(path_of("text.pdf"), NULL, NULL), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_open(path_of("text.pdf"), &unsized, &doc), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_text(NULL, 0, 0, NULL, 0, NULL), PDFIMPORT_ERR_ARGUMENT);
    CHECK_STATUS(pdfimport_get_info(NULL, NULL), PDFIMPORT_ERR_ARGUMENT);
    pdfimport_close(NULL);
    CHECK(strcmp(pdfimport_status_text(PDFIMPORT_ERR_BAD_PASSWORD), "incorrect password") == 0);
    /* A number outside the enum must still give a text, since callers print whatever status they
       have. */
    CHECK(strcmp(pdfimport_status_text((pdfimport_status)99), "unknown status") == 0);

    /* Callbacks that stop: at the second page's text, the first font, the
     * first image; the document stays usable. */
    doc = open_memory("text.pdf", NULL);
    if (doc) {
        /* Stops at the first of the two fonts in the document. */
        FontList fonts = {{NULL, 0}, 0, 1};
        Bytes text;
        CHECK_STATUS(pdfimport_text_cb(doc, 0, 0, stop_text, &calls), PDFIMPORT_ERR_CALLBACK);
        /* Exactly 2 shows that the callback is not called again after it has asked to stop. */
        CHECK(calls == 2);
        CHECK(strstr(pdfimport_last_error(), "the callback stopped the reading") != NULL);
        CHECK_STATUS(pdfimport_text_cb(doc, 0, 0, NULL, NULL), PDFIMPORT_ERR_ARGUMENT);
        append(&fonts.rows, "", 0);
        CHECK_STATUS(pdfimport_fonts(doc, 0, 0, collect_font, &fonts), PDFIMPORT_ERR_CALLBACK);
        CHECK(fonts.count == 1);
        free(fonts.rows.data);
        /* Page 3 lies after the point where the callback stopped, so finding its text shows that a
           new call starts over and reads to the end. */
        text = text_of(doc, 0, 0);
        CHECK(strstr(text.data, "Fixture page 3") != NULL);
        /* The message left by the stopped call must be gone after a call that succeeds. */
        CHECK(strlen(pdfimport_last_error()) == 0);
        free(text.data);
        pdfimport_close(doc);
    }
    /* This test is run even where images.pdf was not made, so it looks for the file itself and
       leaves this part out without it. */
    doc = files_exist("images.pdf", NULL) ? open_path("images.pdf", NULL) : NULL;
    if (doc) {
        ImageList images = {{NULL, 0}, NULL, 0, 1};
        append(&images.rows, "", 0);
        CHECK_STATUS(pdfimport_images(doc, 0, 0, 0, collect_image, &images),
                     PDFIMPORT_ERR_CALLBACK);
        CHECK(images.count == 1);
        free(images.rows.data);
        pdfimport_close(doc);
    }
    free(file.data);
}

/* Runs the one test named on the command line, so each test has a process of its own, which the
   memory figures of test_cycles depend on. */
int main(int argc, char** argv) {
    static const struct {
        const char* name;
        void (*run)(void);
        const char* needs; /* a fixture that may be missing */
    } tests[] = {{"text", test_text, NULL},
                 {"info", test_info, NULL},
                 {"fonts", test_fonts, NULL},
                 {"images", test_images, "images.pdf"},
                 {"svg", test_svg, "images.pdf"},
                 {"threads", test_threads, NULL},
                 {"cycles", test_cycles, NULL},
                 {"bad_input", test_bad_input, NULL},
                 {"passwords", test_passwords, "r6.pdf"}};
    size_t i;
    if (argc != 3) {
        fprintf(stderr, "usage: api_tests FIXTURE_DIR TEST\n");
        return 2;
    }
    dir = argv[1];
    for (i = 0; i < sizeof tests / sizeof tests[0]; ++i) {
        if (strcmp(argv[2], tests[i].name) != 0) continue;
        if (tests[i].needs && !files_exist(tests[i].needs, NULL)) {
            /* A missing fixture is a failure where CI is "true", so that tests cannot drop out
               there unnoticed. Elsewhere the exit status is 77, the usual code for a skipped test. */
            const char* ci = getenv("CI");
            fprintf(stderr, "%s: %s was not made (are qpdf and pdftoppm installed?)\n", argv[2],
                    tests[i].needs);
            return ci && strcmp(ci, "true") == 0 ? 1 : 77;
        }
        tests[i].run();
        fprintf(stderr, "%s: %d failures\n", argv[2], failures);
        /* The count is not returned itself, because an exit status keeps only its low 8 bits and
           256 failures would look like success. */
        return failures == 0 ? 0 : 1;
    }
    /* An unknown name is an error of its own, so a misspelt test cannot pass for one that ran. */
    fprintf(stderr, "api_tests: no test %s\n", argv[2]);
    return 2;
}
