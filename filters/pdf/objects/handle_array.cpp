// Growable arrays of words (pointers or integers), locked like lists.
#include <string.h>

#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/objects/objects_internal.h"

void InitHandleArray(HandleArray* array) {
    memset(array, 0, sizeof *array);
}

uint32_t AddElementToHandleArray(HandleArray* array, HandleWord word, PdfProc* proc) {
    if (array->capacity == 0 || array->count >= array->capacity) {
        uint32_t capacity = array->capacity == 0 ? 8 : array->capacity + 4;
        void* block = nullptr;
        if (array->capacity < UINT32_MAX - 4) {
            block = array->capacity == 0
                        ? PdfCalloc(proc, capacity * sizeof(HandleWord))
                        : PdfRealloc(proc, array->block, capacity * sizeof(HandleWord));
        }
        if (!block) {
            // The array keeps what it holds: its words are owned pointers the
            // owner still has to release.
            HostReportFatal(proc, PDF_ERR_LIST_MEMORY);
            return PDF_HANDLE_ADD_FAILED;
        }
        auto* words = static_cast<HandleWord*>(block);
        if (array->capacity == 0) {
            if (array->block) PdfFree(proc, array->block);
            array->count = 0;
        } else {
            memset(words + array->capacity, 0, (capacity - array->capacity) * sizeof(HandleWord));
        }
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
