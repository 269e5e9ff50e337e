// Colour spaces named in the page's resources: the ColorSpace resource
// lookup, colour spaces given by name or array, and the re-reading of an
// Indexed space whose blocks a later page freed.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vsd_pdf.h"

namespace {

// The document file's position, kept across a lookup that moves it.
struct FilePosition {
    explicit FilePosition(PdfProc* proc) : file(proc->res.file) {
        // A tell that fails clears file, and the destructor then leaves the position alone.
        if (file && file->tell && file->tell(file, &position) != 0) file = nullptr;
    }
    ~FilePosition() {
        if (file && file->seek) file->seek(file, VW_SEEK_SET, static_cast<int32_t>(position));
    }
    // A copy would seek a second time when it is destroyed, so copying is ruled out.
    FilePosition(const FilePosition&) = delete;
    FilePosition& operator=(const FilePosition&) = delete;
    VwIo* file;
    uint32_t position = 0;
};

}  // namespace

// Writes cs only when an entry is found that is an array or a name. PDF_OK can therefore leave cs
// as the caller prepared it, and callers set its type beforehand and check it afterwards.
PdfStatus ReadPageColorSpace(const char* name, uint16_t /*section*/, ColorSpace* cs,
                             PdfProc* proc) {
    // The destructor puts the file position back on every return path.
    FilePosition kept(proc);
    PDFObj value;
    memset(&value, 0, sizeof value);
    PdfResourceCategory spaces;
    PdfStatus status = BorrowResourceCategory("ColorSpace", &spaces, proc);
    if (status != PDF_OK || spaces.dict->type == PDF_NONE) {
        ReleaseResourceCategory(&spaces, proc);
        return status;
    }
    status = GetResourceEntry(&spaces, name ? name : "", &value, proc);
    ReleaseResourceCategory(&spaces, proc);
    if (status == PDF_OK) {
        // A name is looked up among the family names only, not in the resources again, so entries
        // that name each other cannot cause a loop.
        if (value.type == PDF_ARRAY)
            status = ReadColorSpace(&value, cs, proc);
        else if (value.type == PDF_NAME)
            cs->type = GetColorType(&value, proc);
    }
    FreePDFObj(&value, proc);
    return status;
}

// The built-in names are tried first, then the abbreviations and last the page's resources, so a
// resource cannot replace a built-in name.
PdfStatus GetColorSpaceByName(const char* name, ColorSpace* cs, PdfProc* proc) {
    cs->type = PDF_CS_NONE;
    if (name) {
        for (const PdfColorName& entry : PdfInit.color.by_name)
            if (strcmp(entry.name, name) == 0) {
                cs->type = entry.type;
                return PDF_OK;
            }
        // Inline-image abbreviations.
        if (strcmp(name, "RGB") == 0) cs->type = PDF_CS_DEVICE_RGB;
        if (strcmp(name, "G") == 0) cs->type = PDF_CS_DEVICE_GRAY;
        if (strcmp(name, "CMYK") == 0) cs->type = PDF_CS_DEVICE_CMYK;
        if (cs->type != PDF_CS_NONE) return PDF_OK;
    }
    DestroyColor(cs, proc);
    return ReadPageColorSpace(name, proc->doc.f.section, cs, proc);
}

PdfStatus GetColorSpaceInfo(PDFObj* obj, ColorSpace* cs, PdfProc* proc) {
    if (obj->type == PDF_ARRAY) return ReadColorSpace(obj, cs, proc);
    if (obj->type != PDF_NAME) return PDF_OK;
    PdfStatus status = GetColorSpaceByName(PDFObjText(obj), cs, proc);
    // The text is released only after the lookup has used it.
    UnlockPDFObj(obj);
    // The resource lookup can return PDF_OK without finding a usable space; that case becomes an
    // error here.
    if (status == PDF_OK && (cs->type == PDF_CS_NONE || cs->type == 0)) status = PDF_ERR_MALFORMED;
    return status;
}

PdfStatus RereadCsIndexed(ColorSpace* cs, PdfProc* proc) {
    // Indexed records and tint records name their entry alike.
    uint16_t shared = 0, section = 0;
    const char* own_name = nullptr;
    if (cs->type == PDF_CS_INDEXED) {
        shared = cs->params.indexed.shared;
        section = cs->params.indexed.section;
        own_name = cs->params.indexed.name;
    } else if (cs->type == PDF_CS_SEPARATION || cs->type == PDF_CS_DEVICE_N) {
        shared = cs->params.tint.shared;
        section = cs->params.tint.section;
        own_name = cs->params.tint.name;
    }
    // A name has meaning only in its own page's resources, so a record of another section is
    // refused, as is one that was never shared or whose name was too long to keep.
    if (!own_name || !shared || own_name[0] == 0 || section != proc->doc.f.section)
        return PDF_ERR_NOT_FOUND;
    // The record may come from a restored position: its name is used only up
    // to its last byte.
    char name[PDF_CS_NAME_SIZE];
    memcpy(name, own_name, sizeof name);
    name[sizeof name - 1] = 0;
    // The space is read into a separate record, so a failed read leaves *cs untouched.
    ColorSpace fresh;
    memset(&fresh, 0, sizeof fresh);
    fresh.type = PDF_CS_RESOURCE;
    PdfStatus status = ReadPageColorSpace(name, proc->doc.f.section, &fresh, proc);
    if (status != PDF_OK || fresh.type != cs->type) {
        DestroyColor(&fresh, proc);
        return status != PDF_OK ? status : PDF_ERR_NOT_FOUND;
    }
    // Sharing comes before the copy, so the caller's record carries the shared mark and releasing
    // it does not free the table entry. After the copy, fresh must not be destroyed.
    ShareCsIndexed(&fresh, name, proc);
    *cs = fresh;
    return PDF_OK;
}
