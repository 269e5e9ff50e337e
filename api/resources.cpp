// The fonts and the images of pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "api/document.h"
#include "host/fonts/font_list.h"
#include "host/images/images.h"
#include "host/svg/svg_builder.h"

using pdfimport_api::Fail;
using pdfimport_api::Guard;

namespace {

// Samples beyond this are not read or written, as pdfimport images does.
constexpr uint64_t kImageLimit = uint64_t{1} << 30;

// Looks the code up in a small table of string literals. An unknown type gives "?", so the
// callback never sees a null type, and the pointer stays valid for the whole run.
const char* FontTypeName(uint32_t type) {
    static const struct {
        uint32_t type;
        const char* name;
    } kNames[] = {{PDF_FONT_TYPE0, "Type0"},       {PDF_FONT_TYPE1, "Type1"},
                  {PDF_FONT_MMTYPE1, "MMType1"},   {PDF_FONT_TYPE3, "Type3"},
                  {PDF_FONT_TRUETYPE, "TrueType"}, {PDF_FONT_CID0, "CIDFontType0"},
                  {PDF_FONT_CID2, "CIDFontType2"}, {PDF_FONT_BASE14, "Standard14"}};
    for (const auto& n : kNames)
        if (n.type == type) return n.name;
    return "?";
}

// The PNG file pdfimport images writes for the image, made in an anonymous
// file and read back.
bool EncodePng(const kord::EmbeddedImage& e, std::vector<uint8_t>* bytes, std::string* why) {
    // The PNG writer takes a path, so it is given this descriptor's /proc/self/fd entry. The image
    // passes through memory and no named file has to be removed afterwards.
    const int fd = memfd_create("pdfimport-png", MFD_CLOEXEC);
    if (fd < 0) {
        *why = "cannot make the PNG in memory";
        return false;
    }
    bool ok = kord::WriteImagePng("/proc/self/fd/" + std::to_string(fd), e, why);
    // Seeking to the end gives the PNG's size, or -1 when the writing failed.
    const off_t end = ok ? lseek(fd, 0, SEEK_END) : -1;
    if (ok && end >= 0) {
        bytes->resize(static_cast<size_t>(end));
        // The seek left the position at the end, so the bytes are read with an explicit offset of
        // 0. A short read counts as a failure, since a cut PNG must not be handed out.
        ok = pread(fd, bytes->data(), bytes->size(), 0) == static_cast<ssize_t>(bytes->size());
        if (!ok) *why = "cannot read the PNG back";
    }
    close(fd);
    return ok && end >= 0;
}

// The error of an image that cannot be written, as pdfimport images says it.
std::string ImageError(const kord::EmbeddedImage& e) {
    // Asked only when e.status is not 0. Statuses without a text of their own are given by number.
    if (e.status == -1) return "image too large or of an unsupported format";
    if (e.status == PDF_ERR_MEMORY) return "out of memory for its samples";
    return "image could not be read (" + std::to_string(e.status) + ")";
}

}  // namespace

extern "C" {

pdfimport_status pdfimport_fonts(pdfimport_document* document, int first_page, int last_page,
                                 pdfimport_font_fn callback, void* user) {
    if (!document || !callback)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_fonts", "a null argument");
    return Guard(document->name, [&] {
        // Shared by reference with ReadPages: the callback's answer sets it, and the running drive
        // sees it through the sink's Stopped.
        bool stop = false;
        kord::FontListSink fonts([&](const kord::FontRow& row) {
            // Rows may still arrive between the callback's stop and the moment the drive notices
            // it. They are dropped, so the callback is not called again.
            if (stop) return;
            const FontRecord& r = row.record;
            // A fresh, zeroed struct for each row. It lives only for this call, so the callback
            // has to copy what it wants to keep.
            pdfimport_font f{};
            f.page = row.page;
            f.resource = r.resource;
            f.object[0] = r.font_obj[0];
            f.object[1] = r.font_obj[1];
            f.name = r.name;
            f.type = FontTypeName(r.font_type);
            f.charset = r.charset;
            f.encoding = r.encoding;
            f.two_byte = r.two_byte != 0;
            f.has_tounicode = r.has_tounicode != 0;
            f.embedded = row.embedded;
            f.font_id = row.font_id;
            f.widths_id = r.widths_id;
            if (callback(&f, user) != 0) stop = true;
        });
        return pdfimport_api::ReadPages(document, first_page, last_page, fonts, stop);
    });
}

pdfimport_status pdfimport_images(pdfimport_document* document, int first_page, int last_page,
                                  unsigned flags, pdfimport_image_fn callback, void* user) {
    if (!document || !callback)
        return Fail(PDFIMPORT_ERR_ARGUMENT, "pdfimport_images", "a null argument");
    // A bit this function does not know is refused, not ignored, so the caller learns that it has
    // no effect here.
    if (flags & ~PDFIMPORT_IMAGE_BYTES)
        return Fail(PDFIMPORT_ERR_ARGUMENT, document->name, "unknown image flags");
    const bool want_bytes = (flags & PDFIMPORT_IMAGE_BYTES) != 0;
    return Guard(document->name, [&] {
        bool stop = false;
        kord::ImageSink images([&](kord::Document& doc, const kord::AnnouncedImage& a) {
            if (stop) return;
            kord::EmbeddedImage e;
            // A limit of 0 is passed when no samples are needed: the caller wants only the facts,
            // or the image is direct and its JPEG bytes come from the file.
            kord::ReadEmbeddedImage(doc.do_special(), doc.proc(), a.object_type, a.index,
                                    want_bytes && !a.direct ? kImageLimit : 0, &e);
            // These strings are named locals because m keeps only their c_str pointers, which must
            // hold until the callback returns.
            const std::string name = kord::SvgBuilder::ImageName(a.page, a.index, a.direct);
            const std::string colorspace = e.has_record ? kord::ImageColorSpaceName(e.record) : "";
            const std::string filter = e.has_record ? kord::ImageFilterName(e.record) : "";
            pdfimport_image m{};
            m.page = a.page;
            m.index = a.index;
            m.has_record = e.has_record;
            // Without a record the size stays 0 and the names stay null, so the callback has to
            // look at has_record before using them.
            if (e.has_record) {
                m.width = e.record.width;
                m.height = e.record.height;
                m.colorspace = colorspace.c_str();
                m.bpc = e.record.bits;
                m.filter = filter.c_str();
            }
            m.direct = a.direct;
            m.name = name.c_str();
            // Declared outside the block below, since m.data and m.error point into them while the
            // callback runs.
            std::vector<uint8_t> bytes;
            std::string why;
            if (want_bytes) {
                bool ok;
                // Direct images are tested first, so e.status does not matter to them. For the
                // others a non-zero status means there are no samples to encode.
                if (a.direct) {
                    ok = kord::ReadDirectJpeg(document->path, a, &bytes, &why);
                } else if (e.status != 0) {
                    why = ImageError(e);
                    ok = false;
                } else {
                    ok = EncodePng(e, &bytes, &why);
                }
                // With bytes asked for, the callback gets either data or an error. A failed image
                // does not end the listing: it is reported in m.error and the next one follows.
                if (ok) {
                    m.format = a.direct ? "jpeg" : "png";
                    m.data = bytes.data();
                    m.size = bytes.size();
                } else {
                    m.error = why.c_str();
                }
            }
            if (callback(&m, user) != 0) stop = true;
        });
        return pdfimport_api::ReadPages(document, first_page, last_page, images, stop);
    });
}

}  // extern "C"
