// The text of pages, a page as SVG, and the structured text of a page.
#include <string>
#include <string_view>

#include "api/document.h"
#include "host/svg/svg_builder.h"
#include "host/text/structured_text.h"
#include "host/text/text_sink.h"

using pdfimport_api::Fail;
using pdfimport_api::Guard;

namespace {

// Reads the text of the pages first ... last into `output`, which answers
// true to stop.
template <typename Output>
pdfimport_status ReadText(pdfimport_document* doc, int first, int last, Output&& output) {
    // Lives in this frame because the sink's lambda sets it and ReadPages watches it by reference
    // until the read is over.
    bool stop = false;
    kord::TextSink text(
        [&](std::string_view page) {
            // `!stop` comes first, so once the output has asked to stop it gets no further page,
            // even if the drive still delivers one.
            if (!stop && output(page)) stop = true;
        },
        {}, doc->drive.extensions);
    return pdfimport_api::ReadPages(doc, first, last, text, stop, true);
}

// A page the document has, counted from 1.
pdfimport_status CheckPage(const pdfimport_document* document, int page) {
    // Page 0 is refused here, while the range calls take it as the open range's bound. The open
    // range itself is not consulted: page 8 of 10 is allowed in a document opened with 3-5.
    if (page < 1) return Fail(PDFIMPORT_ERR_ARGUMENT, document->name, "pages are counted from 1");
    if (page > document->info.page_count)
        return Fail(PDFIMPORT_ERR_RANGE, document->name,
                    "page " + std::to_string(page) + " is past the last page (" +
                        std::to_string(document->info.page_count) + ")");
    return PDFIMPORT_OK;
}

}  // namespace

extern "C" {

pdfimport_status pdfimport_text(pdfimport_document* document, int first_page, int last_page,
                                char* buffer, size_t size, size_t* length) {
    if (!document) return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_text", "a null document");
    return Guard(document->name, [&] {
        std::string all;
        const pdfimport_status s =
            ReadText(document, first_page, last_page, [&](std::string_view page) {
                // Gathers all pages before copying, since the total length must be known first. A
                // size query followed by the real call therefore reads the pages twice.
                all += page;
                return false;
            });
        // Any other failure returns before CopyOut, leaving the buffer and *length untouched.
        if (s != PDFIMPORT_OK && s != PDFIMPORT_ERR_DAMAGED) return s;
        // What a damaged document gave is handed out with its status.
        const pdfimport_status copied =
            pdfimport_api::CopyOut(document->name, all, buffer, size, length);
        // A too small buffer outranks the damage. If the copy succeeds, CopyOut leaves the message
        // alone, so the one Judge set for the damage still matches the status.
        return copied != PDFIMPORT_OK ? copied : s;
    });
}

pdfimport_status pdfimport_text_cb(pdfimport_document* document, int first_page, int last_page,
                                   pdfimport_text_fn callback, void* user) {
    if (!document || !callback)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_text_cb", "a null argument");
    return Guard(document->name, [&] {
        return ReadText(document, first_page, last_page, [&](std::string_view page) {
            // The view need not end in a zero, so the callback must go by the size.
            return callback(page.data(), page.size(), user) != 0;
        });
    });
}

pdfimport_status pdfimport_page_svg(pdfimport_document* document, int page, char* buffer,
                                    size_t size, size_t* length) {
    if (!document) return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_page_svg", "a null document");
    if (pdfimport_status s = CheckPage(document, page)) return s;
    return Guard(document->name, [&] {
        // The pages before it in the document's range are read too: images
        // are counted through the document, and the page links them by the
        // names pdfimport_images gives them.
        const int first = document->first_page < page ? document->first_page : page;
        std::string svg;
        kord::SvgBuilder builder([&](int at, std::string&& text) {
            // The builder delivers every page it reads; the earlier ones only move the image count
            // on and are thrown away.
            if (at == page) svg = std::move(text);
        });
        builder.SetExtensions(document->drive.extensions);
        // There is no callback to stop this read, but ReadPages needs a bool to refer to.
        const bool never = false;
        // Unlike pdfimport_text, a damaged read returns here and copies nothing.
        if (pdfimport_status s = pdfimport_api::ReadPages(document, first, page, builder, never))
            return s;
        return pdfimport_api::CopyOut(document->name, svg, buffer, size, length);
    });
}

pdfimport_status pdfimport_page_json(pdfimport_document* document, int page, char* buffer,
                                     size_t size, size_t* length) {
    if (!document) return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_page_json", "a null document");
    if (pdfimport_status s = CheckPage(document, page)) return s;
    return Guard(document->name, [&] {
        std::string json;
        kord::StructuredTextSink sink(
            [&](const kord::TextPage& text) {
                if (text.number == page) kord::WriteTextPageJson(text, &json);
            },
            {}, document->path);
        const bool never = false;
        // Only the one page is read, without the pages before it that pdfimport_page_svg needs for
        // its image names.
        if (pdfimport_status s = pdfimport_api::ReadPages(document, page, page, sink, never))
            return s;
        return pdfimport_api::CopyOut(document->name, json, buffer, size, length);
    });
}

}  // extern "C"
