// Growable arrays of words (pointers or integers), locked like lists.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects_internal.h"

void InitHandleArray(HandleArray* array) {
    memset(array, 0, sizeof *array);
}

uint32_t AddElementToHandleArray(HandleArray* array, HandleWord word, PdfProc* proc) {
    if (array->capacity == 0 || array->count >= array->capacity) {
        const uint32_t capacity = PdfNextCapacity(array->capacity);
        void* block = capacity == 0
                          ? nullptr
                          : PdfGrowBlock(array->block, array->capacity * sizeof(HandleWord),
                                         capacity * sizeof(HandleWord), proc);
        if (!block) {
            // The array keeps what it holds: its words are owned pointers the
            // owner still has to release.
            HostReportFatal(proc, PDF_ERR_LIST_MEMORY);
            return PDF_HANDLE_ADD_FAILED;
        }
        auto* words = static_cast<HandleWord*>(block);
        if (array->capacity == 0) array->count = 0;
        array->block = words;
        array->data = words;
        array->capacity = capacity;
        array->lock = 1;
    }
    if (!array->lock) LockHandleArray(array);
    uint32_t index = array->count;
    array->block[index] = word;
    ++array->count;
    return index;
}

void SetHandleArrayElement(HandleArray* array, HandleWord word, uint32_t index) {
    // Outside the allocated words there is nothing to store into.
    if (index >= array->capacity || !array->block) return;
    if (!array->lock) LockHandleArray(array);
    array->block[index] = word;
}

int LockHandleArray(HandleArray* array) {
    return LockBlockContainer(array);
}

void UnLockHandleArray(HandleArray* array) {
    array->lock = 0;
}

void DestroyHandleArray(HandleArray* array, PdfProc* proc) {
    if (array->block) PdfFree(proc, array->block);
    memset(array, 0, sizeof *array);
}
