// Private to the object layer: the passwords the standard security handler
// tries (from the open record's extension area), the forms each is tried in,
// and the wiping of every copy the filter makes.
#ifndef FILTERS_PDF_OBJECTS_PASSWORDS_H
#define FILTERS_PDF_OBJECTS_PASSWORDS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

// Bytes of a password the handlers use: the RC4 revisions pad or cut it to
// 32, the AES-256 ones cut it to 127.
constexpr uint32_t kPdfRc4PasswordBytes = 32;
constexpr uint32_t kPdfAesPasswordBytes = 127;

// Overwrites n bytes with zeros; the stores are never optimised away.
void PdfWipe(void* data, size_t n);

// The forms of one password, each already cut to the handler's length.
// Wiped when it goes.
struct PdfPasswordForms {
    uint8_t bytes[2][kPdfAesPasswordBytes];
    uint32_t length[2];
    uint32_t count;
    PdfPasswordForms() : bytes{}, length{}, count(0) {}
    ~PdfPasswordForms() { PdfWipe(this, sizeof *this); }
    PdfPasswordForms(const PdfPasswordForms&) = delete;
    PdfPasswordForms& operator=(const PdfPasswordForms&) = delete;
};

// Fills forms with what a given password is tried as, nothing when it is not
// given. RC4 revisions (aes256 false): the bytes as given, then, when they
// are UTF-8 with characters beyond ASCII that PDFDocEncoding has, their
// PDFDocEncoding. AES-256 revisions: the SASLprep form (the host's service),
// then the bytes as given when they differ or cannot be prepared.
void PdfGetPasswordForms(const VwOpenPassword* password, bool aes256, PdfPasswordForms* forms);

// True when the open record's extension gave a password.
bool PdfAnyPasswordGiven(const PdfProc* proc);

// The status of a document whose handler is usable but that no password
// tried opens: -4 without the password extension; with it -5 when no
// password was given, else -6.
PdfStatus PdfPasswordFailure(const PdfProc* proc);

#endif  // FILTERS_PDF_OBJECTS_PASSWORDS_H
