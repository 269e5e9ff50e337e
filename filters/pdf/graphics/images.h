// Images and form XObjects: image records for XObjects and inline images, the
// document's image list, forms run in place, and the announcement of an image
// to the host as an embedded object with its frame.
#ifndef FILTERS_PDF_GRAPHICS_IMAGES_H
#define FILTERS_PDF_GRAPHICS_IMAGES_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

// ---- Image XObjects (images.cpp) ------------------------------------------
// Builds the record of an image XObject and appends it to the image list.
PdfStatus GetXObjImgDictInfo(PDFObj* image, PdfProc* proc);
// Data offset, Length and Filter of a stream object.
PdfStatus GetXObjImgStreamProp(PDFObj* stream, StreamProps* props, PdfProc* proc);
// Fills the mask fields of a record from a mask or soft-mask stream.
PdfStatus GetXObjImgMaskDictInfo(PDFObj* mask, ImageRecord* record, PdfProc* proc);
// Appends a copy of the record; 0.
PdfStatus AddImgDictToList(const ImageRecord* record, PdfProc* proc);
// Frees the colour spaces the records own, then the list.
void DestroyImages(List* images, PdfProc* proc);
// Image masks: an Indexed space of the fill colour and white, 1 bit; 13 when
// its blocks cannot be allocated.
PdfStatus SetImageMaskColorSpace(ImageRecord* record, const Shape* shape, PdfProc* proc);
// The colour key packed from the pairs of a Mask array's first six numbers.
uint32_t ColorKeyFromArray(PDFObj* array, uint16_t components);
// 1 when the CTM mirrors the image other than left to right alone.
uint16_t ImageFlipFlag(const Matrix* ctm);
// The image list's record `index` copied out; false when there is none.
bool GetImageRecord(uint32_t index, ImageRecord* record, PdfProc* proc);

// ---- Inline images (inline_images.cpp) ---------------------------------
// Parses an inline image's dictionary up to ID into a new record of the list.
PdfStatus GetInlineImgDictInfo(Shape* shape, PdfProc* proc);

// ---- Forms (forms.cpp) ----------------------------------------------------
// Runs a form XObject's content with its Matrix and Resources; the state
// before it is restored afterwards.
PdfStatus DoForm(PDFObj* form, Shape* shape, PdfProc* proc);

// ---- Embedded objects and frames (embedded_objects.cpp, frames.cpp) -------
// Announces image `index` of object type 1 (XObject) or 2 (inline) to the host.
int32_t PutEmbeddedObj(Shape* shape, int32_t object_type, uint32_t index, PdfProc* proc);
void SetEmbeddedObj(EmbeddedObjectRecord* record, uint32_t object_id, const Shape* shape,
                    bool direct, PdfProc* proc);
// The frame of the image drawn under the CTM, in page coordinates of the
// displayed page; sends the transform reset first.
void SetFrameObj(FrameRecord* frame, Shape* shape, PdfProc* proc);
// Exact-geometry extension: the image's full placement after its frame.
void SendImageTransform(const Shape* shape, int32_t index, PdfProc* proc);
// True when the host may read the image's bytes straight from the file as a
// JPEG.
bool IsDirectJpeg(const ImageRecord* record, PdfProc* proc);

#endif  // FILTERS_PDF_GRAPHICS_IMAGES_H
