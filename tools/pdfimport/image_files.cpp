/*
 * Writes the images of one document to disk and makes sure a repeated image is written once. Save
 * works out an identity key for the announced image and returns the remembered result if the key
 * is known; otherwise Write picks JPEG bytes or PNG samples and makes the file. The map of results
 * is shared by the calls on one object and keeps failures too, so a keyed image that failed is not
 * tried again.
 */
#include "tools/pdfimport/image_files.h"

#include <cstdio>
#include <functional>

#include "host/svg/svg_builder.h"
#include "tools/pdfimport/cli.h"

namespace pdfimport {

namespace {

// 64-bit FNV-1a, for images whose data has no place in the file.
uint64_t Fnv(const std::vector<uint8_t>& bytes, uint64_t h) {
    // The hash so far comes in as h, so one call can carry on from another.
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

std::string ContentIdentity(const kord::EmbeddedImage& e) {
    const ImageRecord& r = e.record;
    uint64_t h = Fnv(e.data, 0xcbf29ce484222325ull);
    // The mask continues the data's hash. Both sizes go into the key as well, since the same bytes
    // split differently between data and mask would hash alike.
    h = Fnv(e.mask, h);
    char key[160];
    std::snprintf(key, sizeof key, "h%llx/%zu/%zu/%u/%u/%u/%u/%u/%u/%u",
                  static_cast<unsigned long long>(h), e.data.size(), e.mask.size(), r.kind,
                  r.cs.type, r.bits, r.components, r.width, r.height, r.image_mask);
    return key;
}

}  // namespace

std::string ImageReadFailure(int32_t status) {
    return status == -1               ? "image too large or of an unsupported format"
           : status == PDF_ERR_MEMORY ? "out of memory for its samples"
                                      : "image could not be read (" + std::to_string(status) + ")";
}

ImageFile ImageFiles::Save(kord::Document& doc, const kord::AnnouncedImage& a,
                           kord::EmbeddedImage* record) {
    kord::EmbeddedImage e;
    std::string key;
    bool stored_jpeg = false;
    // A direct image is identified from its announcement alone. Its record is read only if the
    // caller wants it, with a limit of 0 because no samples are needed.
    if (a.direct) {
        key = kord::DirectImageIdentity(a);
        if (record)
            kord::ReadEmbeddedImage(doc.do_special(), doc.proc(), a.object_type, a.index, 0, &e);
    } else {
        // The record tells whether the image was written already, or is a
        // stored JPEG: then its samples are not decoded.
        kord::ReadEmbeddedImage(doc.do_special(), doc.proc(), a.object_type, a.index, limit_, &e,
                                [&](const ImageRecord& r) {
                                    key = kord::ImageIdentity(a, r);
                                    stored_jpeg = kord::StoredJpegViewable(a, r);
                                    return !stored_jpeg && written_.count(key) == 0;
                                });
    }
    if (record) {
        record->record = e.record;
        record->has_record = e.has_record;
        record->status = e.status;
    }
    // No place in the file: the same samples make the same image.
    if (key.empty() && !a.direct && e.status == 0) key = ContentIdentity(e);
    // An image still without a key, such as one whose samples failed to read, is neither looked up
    // nor remembered.
    if (!key.empty()) {
        auto found = written_.find(key);
        if (found != written_.end()) {
            ImageFile f = found->second;
            // Set on the copy only; the stored entry stays as the first use left it.
            f.repeat = true;
            return f;
        }
    }
    ImageFile f = Write(a, e, stored_jpeg, doc);
    if (!key.empty()) written_.emplace(key, f);
    return f;
}

ImageFile ImageFiles::Write(const kord::AnnouncedImage& a, const kord::EmbeddedImage& e,
                            bool stored_jpeg, kord::Document& doc) {
    ImageFile f;
    std::vector<uint8_t> bytes;
    if (stored_jpeg) {
        // A CMYK JPEG without the Adobe marker has inks a viewer reads
        // otherwise: its samples are decoded after all.
        if (!kord::ReadStoredJpeg(pdf_, e.record, &bytes, &f.why)) return f;
        // The call below passes stored_jpeg as false, so it goes one level deep at most and ends
        // in a PNG.
        if (e.record.components == 4 && !kord::JpegHasAdobeMarker(bytes)) {
            kord::EmbeddedImage decoded;
            kord::ReadEmbeddedImage(doc.do_special(), doc.proc(), a.object_type, a.index, limit_,
                                    &decoded);
            return Write(a, decoded, false, doc);
        }
    }
    const bool jpeg = a.direct || stored_jpeg;
    f.name = kord::SvgBuilder::ImageName(a.page, a.index, jpeg);
    const std::string path = dir_ + "/" + f.name;
    if (a.direct && !kord::ReadDirectJpeg(pdf_, a, &bytes, &f.why)) {
        f.name.clear();
        return f;
    }
    if (jpeg) {
        if (!WriteOutputFile(path, bytes.data(), bytes.size(), &f.why)) {
            f.write_failed = true;
            f.name.clear();
            return f;
        }
    } else if (e.status != 0) {
        f.why = ImageReadFailure(e.status);
        f.name.clear();
        return f;
    } else if (!kord::WriteImagePng(path, e, &f.why, &f.write_failed, png_level_)) {
        f.name.clear();
        return f;
    }
    // Set last, so a non-empty path means the file was written.
    f.path = path;
    return f;
}

}  // namespace pdfimport
