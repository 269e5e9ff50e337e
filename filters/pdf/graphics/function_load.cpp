// Loading PDF functions: a function dictionary or stream read into its
// compiled record (sampled data decoded, calculator text compiled), parts of
// stitching functions and arrays loaded with a bound on their nesting, and
// the document's cache of functions given by reference.
#include <math.h>
#include <string.h>

#include "filters/pdf/graphics/functions_internal.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

// Turns a PDF function object into one reference-counted PdfFunction. LoadFunction starts a Loader
// and calls Load, which sends references through the cache, arrays to LoadParts, and plain
// dictionaries or streams to Compile; Compile checks Domain and Range and hands over by type.
// Stitching and arrays call Load again for their parts, so the depth and load counts travel in the
// shared Loader. Records start zeroed and are filled in place, which lets FreeFunction clean up
// after a failure at any step. The cache lives in proc->res and holds a reference of its own to
// each function it keeps.
constexpr uint32_t kMaxNesting = 8;         // stitching inside stitching
constexpr uint32_t kMaxParts = 1024;        // parts of one stitching function or array
constexpr uint64_t kMaxSamples = 1u << 20;  // sample values (all outputs) of a sampled function
constexpr uint32_t kMaxProgram = 1u << 22;  // bytes of a calculator program
// Counted per call of Load, cache hits included. With up to 1024 parts at each level, the depth
// bound alone would still allow an enormous tree.
constexpr uint32_t kMaxLoads = 4096;        // functions compiled for one LoadFunction

// One Loader serves a whole LoadFunction call: `depth` falls again as Load returns, `loads` only
// rises.
struct Loader {
    PdfProc* proc;
    uint32_t depth;
    uint32_t loads;
};

PdfFunction* Load(PDFObj* obj, uint16_t inputs, Loader* loader);

// Array elements as doubles (references resolved); false when the entry is
// missing, not an array, longer than `max`, or holds a non-number.
bool ReadNumbers(PDFObj* dict, const char* key, double* out, uint32_t max, uint32_t* count,
                 PdfProc* proc) {
    PDFObj array;
    *count = 0;
    if (GetDictObj(dict, key, &array, proc) != PDF_OK) return false;
    bool ok = array.type == PDF_ARRAY;
    PDFObjList* list = ok ? PDFObjArray(&array) : nullptr;
    const uint32_t n = list ? list->count : 0;
    if (!list || n > max) ok = false;
    for (uint32_t i = 0; ok && i < n; ++i) {
        PDFObj* e = static_cast<PDFObj*>(list->block) + i;
        PDFObj resolved;
        // Zeroed so that FreePDFObj below gets a defined object when the element was not a
        // reference.
        memset(&resolved, 0, sizeof resolved);
        const PDFObj* v = e;
        if (e->type == PDF_REFERENCE) {
            if (GetObjByRef(&proc->res.xref, e, &resolved, proc) != PDF_OK) ok = false;
            v = &resolved;
        }
        if (ok && (v->type == PDF_INTEGER || v->type == PDF_REAL))
            out[i] = PDFObjNumber(v);
        else
            ok = false;
        // `!ok` comes first because out[i] has not been written for a rejected element. Infinities
        // pass here; Ordered turns them away for Domain and Range.
        if (!ok || isnan(out[i])) ok = false;
        FreePDFObj(&resolved, proc);
    }
    // Only a fully valid array sets the count. After a failure it stays 0, although `out` may
    // already hold the leading elements.
    if (ok) *count = n;
    FreePDFObj(&array, proc);
    return ok;
}

// Bounds of Domain and Range: pairs in order, finite.
bool Ordered(const double* pairs, uint32_t count) {
    // Equal ends are accepted, so [1 1] is a valid pair.
    for (uint32_t i = 0; i + 1 < count; i += 2)
        if (!isfinite(pairs[i]) || !isfinite(pairs[i + 1]) || pairs[i] > pairs[i + 1]) return false;
    return true;
}

// The decoded bytes of a stream, at most `max`; false when it cannot be read.
bool ReadStreamBytes(PDFObj* stream, uint8_t* dest, uint32_t max, uint32_t* got, PdfProc* proc) {
    StreamProps props;
    StreamRecord record;
    *got = 0;
    if (GetStreamProp(stream, &props, proc) != PDF_OK ||
        OpenStream(&props, &record, proc->res.file, proc) != PDF_OK)
        return false;
    while (*got < max) {
        uint32_t n = 0;
        const int32_t rc = record.top->read(record.top, dest + *got, max - *got, &n);
        *got += n <= max - *got ? n : max - *got;
        // A read error ends the loop just like the end of the data, and the result is still true;
        // `got` tells how much arrived.
        if (rc != 0 || n == 0) break;
    }
    CloseStream(&record, proc);
    return true;
}

// All decoded bytes of a stream in a heap block, when there are fewer than
// `max`; null otherwise.
char* ReadWholeStream(PDFObj* stream, uint32_t max, uint32_t* length, PdfProc* proc) {
    StreamProps props;
    StreamRecord record;
    *length = 0;
    if (GetStreamProp(stream, &props, proc) != PDF_OK ||
        OpenStream(&props, &record, proc->res.file, proc) != PDF_OK)
        return nullptr;
    uint32_t capacity = 4096;
    auto* text = static_cast<char*>(PdfAlloc(proc, capacity));
    while (text) {
        // Grows only when full: 5000 bytes fill the first 4096, the block doubles to 8192, 904
        // more arrive and the next read finds the end.
        if (*length == capacity) {
            // A full block at `max` fails even if the stream ends exactly there, since only one
            // more read could tell.
            if (capacity >= max) {
                PdfFree(proc, text);
                text = nullptr;
                break;
            }
            capacity = capacity * 2 < max ? capacity * 2 : max;
            auto* grown = static_cast<char*>(PdfRealloc(proc, text, capacity));
            // The old block is freed here because `text` is about to be overwritten with null.
            if (!grown) PdfFree(proc, text);
            text = grown;
            if (!text) break;
        }
        uint32_t n = 0;
        const int32_t rc = record.top->read(record.top, text + *length, capacity - *length, &n);
        *length += n <= capacity - *length ? n : capacity - *length;
        if (rc != 0 || n == 0) break;
    }
    CloseStream(&record, proc);
    return text;
}

// Unset pointers must be null, which the zeroed allocation of the record ensures. Parts are
// released rather than freed, so one that the cache or another function also holds lives on.
void FreeFunction(PdfFunction* fn, PdfProc* proc) {
    if (fn->samples) PdfFree(proc, fn->samples);
    if (fn->parts) {
        for (uint32_t i = 0; i < fn->part_count; ++i)
            if (fn->parts[i]) ReleaseFunction(fn->parts[i], proc);
        PdfFree(proc, fn->parts);
    }
    if (fn->bounds) PdfFree(proc, fn->bounds);
    if (fn->part_encode) PdfFree(proc, fn->part_encode);
    if (fn->program) PdfFree(proc, fn->program);
    PdfFree(proc, fn);
}

bool LoadSampled(PDFObj* obj, PdfFunction* fn, PdfProc* proc) {
    // Range is required because it alone gives the number of outputs, and with it the number of
    // values per sample.
    if (obj->type != PDF_STREAM || !fn->has_range) return false;
    uint32_t count = 0;
    double size[PDF_FUNCTION_MAX_INPUTS];
    if (!ReadNumbers(obj, "Size", size, fn->m, &count, proc) || count != fn->m) return false;
    uint64_t samples = fn->n;
    for (uint16_t i = 0; i < fn->m; ++i) {
        // Each size is bounded before the cast and the product after every factor, so neither can
        // overflow: the product is at most 2^40 when tested. With three outputs, Size [256 256]
        // gives 196608 values and passes; [1024 1024] gives 3145728 and fails.
        if (size[i] < 1 || size[i] != floor(size[i]) || size[i] > kMaxSamples) return false;
        fn->size[i] = static_cast<uint32_t>(size[i]);
        samples *= fn->size[i];
        if (samples > kMaxSamples) return false;
    }
    double bps = 0;
    if (!GetDictNumber(obj, "BitsPerSample", &bps, proc)) return false;
    const int bits = static_cast<int>(bps);
    if (bps != bits || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12 ||
                         bits == 16 || bits == 24 || bits == 32))
        return false;
    // The default Encode maps each input onto its whole sample grid, 0 to 255 for a size of 256.
    // It is set first so that a missing entry leaves it standing.
    for (uint16_t i = 0; i < fn->m; ++i) {
        fn->encode[2 * i] = 0;
        fn->encode[2 * i + 1] = fn->size[i] - 1.0;
    }
    if (ReadNumbers(obj, "Encode", fn->encode, 2 * fn->m, &count, proc) && count != 2u * fn->m)
        return false;
    // Decode defaults to Range, in the same way.
    memcpy(fn->decode, fn->range, sizeof(double) * 2 * fn->n);
    if (ReadNumbers(obj, "Decode", fn->decode, 2 * fn->n, &count, proc) && count != 2u * fn->n)
        return false;
    // Samples are packed without padding and only the total is rounded up: five 12-bit samples are
    // 60 bits, so 8 bytes. The limits above keep this within 4 MiB. The block is zeroed because
    // ReadStreamBytes may deliver less.
    const uint64_t bytes = (samples * bits + 7) / 8;
    auto* raw = static_cast<uint8_t*>(PdfCalloc(proc, static_cast<size_t>(bytes)));
    fn->samples = static_cast<float*>(PdfAlloc(proc, static_cast<size_t>(samples) * sizeof(float)));
    uint32_t got = 0;
    bool ok =
        raw && fn->samples && ReadStreamBytes(obj, raw, static_cast<uint32_t>(bytes), &got, proc);
    // Samples the data does not reach stay 0.
    if (ok) {
        // The largest sample value maps to 1.0, so an 8-bit 255 becomes 1 and 51 becomes 0.2.
        const double scale = 1.0 / (bits == 32 ? 4294967295.0 : double((1ull << bits) - 1));
        uint64_t bit = 0;
        for (uint64_t s = 0; s < samples; ++s, bit += bits) {
            uint64_t v = 0;
            for (int b = 0; b < bits;) {
                const uint64_t at = (bit + b) >> 3;
                const int offset = static_cast<int>((bit + b) & 7);
                // Takes a whole byte when aligned and at least 8 bits are wanted, otherwise one
                // bit, highest first. For the bytes AB CD EF at 12 bits, sample 0 is AB plus four
                // single bits, ABC; sample 1 takes four single bits, then EF, giving DEF.
                if (offset == 0 && bits - b >= 8) {
                    v = (v << 8) | raw[at];
                    b += 8;
                } else {
                    v = (v << 1) | ((raw[at] >> (7 - offset)) & 1u);
                    ++b;
                }
            }
            fn->samples[s] = static_cast<float>(v * scale);
        }
        fn->bytes += static_cast<size_t>(samples) * sizeof(float);
    }
    if (raw) PdfFree(proc, raw);
    return ok;
}

bool LoadExponential(PDFObj* obj, PdfFunction* fn, PdfProc* proc) {
    if (fn->m != 1) return false;
    uint32_t n0 = 1, n1 = 1;
    fn->c0[0] = 0.0;
    fn->c1[0] = 1.0;
    // A missing C0 counts as the single value 0 and a missing C1 as the single value 1. The
    // lengths must still agree, so a three-value C1 without C0 is refused.
    if (!ReadNumbers(obj, "C0", fn->c0, PDF_FUNCTION_MAX_OUTPUTS, &n0, proc)) n0 = 1;
    if (!ReadNumbers(obj, "C1", fn->c1, PDF_FUNCTION_MAX_OUTPUTS, &n1, proc)) n1 = 1;
    if (n0 != n1 || n0 == 0) return false;
    // Range is optional here, but when present it must describe as many outputs as C0 and C1.
    if (fn->has_range && fn->n != n0) return false;
    fn->n = static_cast<uint16_t>(n0);
    return GetDictNumber(obj, "N", &fn->exponent, proc);
}

bool LoadParts(PDFObj* array, PdfFunction* fn, uint16_t inputs, Loader* loader) {
    PDFObjList* list = array->type == PDF_ARRAY ? PDFObjArray(array) : nullptr;
    if (!list || list->count == 0 || list->count > kMaxParts) return false;
    PdfProc* proc = loader->proc;
    // Set before the parts are loaded: the array starts as nulls, so if part 3 fails, FreeFunction
    // releases the earlier ones and skips the rest.
    fn->part_count = list->count;
    fn->parts = static_cast<PdfFunction**>(PdfCalloc(proc, sizeof(PdfFunction*) * list->count));
    if (!fn->parts) return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        PDFObj* e = static_cast<PDFObj*>(list->block) + i;
        fn->parts[i] = Load(e, inputs, loader);
        if (!fn->parts[i]) return false;
    }
    return true;
}

bool LoadStitching(PDFObj* obj, PdfFunction* fn, Loader* loader) {
    PdfProc* proc = loader->proc;
    if (fn->m != 1) return false;
    PDFObj parts;
    if (GetDictObj(obj, "Functions", &parts, proc) != PDF_OK) return false;
    bool ok = LoadParts(&parts, fn, 1, loader);
    FreePDFObj(&parts, proc);
    if (!ok) return false;
    const uint32_t k = fn->part_count;
    const uint16_t n = fn->parts[0]->n;
    // Whichever part is chosen for an input, the caller gets the same number of outputs.
    for (uint32_t i = 0; i < k; ++i)
        if (fn->parts[i]->n != n || fn->parts[i]->m != 1) return false;
    if (fn->has_range && fn->n != n) return false;
    fn->n = n;
    // One slot more than the k - 1 bounds needed, so the block is not empty when there is a single
    // part.
    fn->bounds = static_cast<double*>(PdfCalloc(proc, sizeof(double) * k));
    fn->part_encode = static_cast<double*>(PdfCalloc(proc, sizeof(double) * 2 * k));
    if (!fn->bounds || !fn->part_encode) return false;
    uint32_t count = 0;
    if (!ReadNumbers(obj, "Bounds", fn->bounds, k, &count, proc) || count != k - 1) return false;
    if (!ReadNumbers(obj, "Encode", fn->part_encode, 2 * k, &count, proc) || count != 2 * k)
        return false;
    // Bounds must not fall and must stay inside Domain. For Domain [0 1] and three parts, [0.25
    // 0.5] passes and [0.5 0.25] fails; equal neighbours are allowed.
    double last = fn->domain[0];
    for (uint32_t i = 0; i + 1 < k; ++i) {
        if (fn->bounds[i] < last || fn->bounds[i] > fn->domain[1]) return false;
        last = fn->bounds[i];
    }
    // Counts k bounds, 2k encode values and k pointers; the parts carry their own byte counts.
    fn->bytes += sizeof(double) * 3 * k + sizeof(PdfFunction*) * k;
    return true;
}

bool LoadCalculator(PDFObj* obj, PdfFunction* fn, PdfProc* proc) {
    if (obj->type != PDF_STREAM || !fn->has_range) return false;
    uint32_t length = 0;
    char* text = ReadWholeStream(obj, kMaxProgram, &length, proc);
    // The length goes along because the text has no terminating zero.
    const bool ok = text && CompileCalculator(text, length, fn, proc);
    if (text) PdfFree(proc, text);
    return ok;
}

// A function dictionary or stream (not a reference).
PdfFunction* Compile(PDFObj* obj, uint16_t inputs, Loader* loader) {
    PdfProc* proc = loader->proc;
    if (obj->type != PDF_DICTIONARY && obj->type != PDF_STREAM) return nullptr;
    double type = -1;
    if (!GetDictNumber(obj, "FunctionType", &type, proc)) return nullptr;
    auto* fn = static_cast<PdfFunction*>(PdfCalloc(proc, sizeof(PdfFunction)));
    if (!fn) return nullptr;
    fn->refs = 1;
    fn->type = static_cast<uint32_t>(type);
    fn->bytes = sizeof(PdfFunction);
    uint32_t count = 0;
    bool ok = type == floor(type) && inputs >= 1 && inputs <= PDF_FUNCTION_MAX_INPUTS &&
              ReadNumbers(obj, "Domain", fn->domain, 2 * PDF_FUNCTION_MAX_INPUTS, &count, proc) &&
              count == 2u * inputs && Ordered(fn->domain, count);
    fn->m = inputs;
    if (ok && ReadNumbers(obj, "Range", fn->range, 2 * PDF_FUNCTION_MAX_OUTPUTS, &count, proc)) {
        // Range must hold whole pairs, at least one; six numbers mean three outputs.
        ok = count >= 2 && count % 2 == 0 && Ordered(fn->range, count);
        fn->has_range = true;
        fn->n = static_cast<uint16_t>(count / 2);
    }
    if (ok) {
        switch (fn->type) {
            case PDF_FN_SAMPLED:
                ok = LoadSampled(obj, fn, proc);
                break;
            case PDF_FN_EXPONENTIAL:
                ok = LoadExponential(obj, fn, proc);
                break;
            case PDF_FN_STITCHING:
                ok = LoadStitching(obj, fn, loader);
                break;
            case PDF_FN_CALCULATOR:
                ok = LoadCalculator(obj, fn, proc);
                break;
            default:
                ok = false;
                break;
        }
    }
    // The single exit for failures past the allocation: whatever the loaders above have attached
    // to the record goes with it.
    if (!ok || fn->n == 0) {
        FreeFunction(fn, proc);
        return nullptr;
    }
    return fn;
}

PdfFunctionCacheEntry* CacheEntries(PdfProc* proc) {
    return static_cast<PdfFunctionCacheEntry*>(proc->res.functions.block);
}

// The result is borrowed: Load adds the caller's reference. A hit also renews the entry's age for
// CacheAdd.
PdfFunction* CacheFind(uint32_t number, uint32_t generation, PdfProc* proc) {
    List& cache = proc->res.functions;
    for (uint32_t i = 0; i < cache.count; ++i) {
        PdfFunctionCacheEntry& e = CacheEntries(proc)[i];
        if (e.function && e.number == number && e.generation == generation) {
            e.last_use = ++proc->res.function_clock;
            return e.function;
        }
    }
    return nullptr;
}

// Keeps `fn` in the cache (one more reference), in place of the least
// recently used entry when the cache is full.
void CacheAdd(uint32_t number, uint32_t generation, PdfFunction* fn, PdfProc* proc) {
    List& cache = proc->res.functions;
    PdfFunctionCacheEntry entry{number, generation, fn, ++proc->res.function_clock};
    if (cache.count < PDF_FUNCTION_CACHE) {
        // If the list cannot grow, the function is simply not cached and the caller's reference
        // stays valid.
        if (AddElementToList(&cache, &entry, sizeof entry, proc) == PDF_OK) ++fn->refs;
        return;
    }
    PdfFunctionCacheEntry* oldest = CacheEntries(proc);
    for (uint32_t i = 1; i < cache.count; ++i)
        if (CacheEntries(proc)[i].last_use < oldest->last_use) oldest = CacheEntries(proc) + i;
    // Drops only the cache's reference, so an evicted function still in use elsewhere survives.
    if (oldest->function) ReleaseFunction(oldest->function, proc);
    *oldest = entry;
    ++fn->refs;
}

PdfFunction* Load(PDFObj* obj, uint16_t inputs, Loader* loader) {
    PdfProc* proc = loader->proc;
    // A reference uses two levels, one for itself and one for its target, so stitching functions
    // linked by references reach the limit of 8 after four of them. This also ends a function that
    // contains itself, as it is not cached until its load completes.
    if (loader->depth >= kMaxNesting || loader->loads >= kMaxLoads) return nullptr;
    ++loader->depth;
    ++loader->loads;
    PdfFunction* fn = nullptr;
    if (obj->type == PDF_REFERENCE) {
        const uint32_t number = obj->value.ref.number, generation = obj->value.ref.generation;
        fn = CacheFind(number, generation, proc);
        if (fn) {
            // The cache key has no input count, so a cached function with another count is
            // refused, not compiled again.
            if (fn->m == inputs) {
                ++fn->refs;
            } else {
                fn = nullptr;
            }
        } else {
            PDFObj target;
            if (GetObjByRef(&proc->res.xref, obj, &target, proc) == PDF_OK) {
                // Only one step of indirection is followed; a reference to a reference fails.
                if (target.type != PDF_REFERENCE) fn = Load(&target, inputs, loader);
                FreePDFObj(&target, proc);
            }
            if (fn) CacheAdd(number, generation, fn, proc);
        }
    } else if (obj->type == PDF_ARRAY) {
        fn = static_cast<PdfFunction*>(PdfCalloc(proc, sizeof(PdfFunction)));
        if (fn) {
            fn->refs = 1;
            fn->type = PDF_FN_ARRAY;
            fn->m = inputs;
            fn->bytes = sizeof(PdfFunction);
            uint32_t outputs = 0;
            bool ok = LoadParts(obj, fn, inputs, loader);
            // The sum cannot overflow, with at most 1024 parts of at most 32 outputs each, and is
            // checked before it is narrowed to 16 bits.
            for (uint32_t i = 0; ok && i < fn->part_count; ++i) outputs += fn->parts[i]->n;
            if (!ok || outputs > PDF_FUNCTION_MAX_OUTPUTS) {
                FreeFunction(fn, proc);
                fn = nullptr;
            } else {
                fn->n = static_cast<uint16_t>(outputs);
            }
        }
    } else {
        fn = Compile(obj, inputs, loader);
    }
    // Every path past the limit check must come through here, or later sibling parts would start
    // too deep.
    --loader->depth;
    return fn;
}

}  // namespace

// The limits start afresh for each call, and the input count is checked here because arrays do not
// pass through Compile's check.
PdfFunction* LoadFunction(PDFObj* obj, uint16_t inputs, PdfProc* proc) {
    if (!obj || inputs == 0 || inputs > PDF_FUNCTION_MAX_INPUTS) return nullptr;
    Loader loader{proc, 0, 0};
    return Load(obj, inputs, &loader);
}

void RetainFunction(PdfFunction* fn) {
    if (fn) ++fn->refs;
}

void ReleaseFunction(PdfFunction* fn, PdfProc* proc) {
    if (fn && --fn->refs == 0) FreeFunction(fn, proc);
}

// Gives back the cache's references; a function that someone else still holds is freed at its last
// release.
void DestroyFunctionCache(PdfProc* proc) {
    List& cache = proc->res.functions;
    for (uint32_t i = 0; i < cache.count && cache.block; ++i)
        if (CacheEntries(proc)[i].function) ReleaseFunction(CacheEntries(proc)[i].function, proc);
    DestroyList(&cache, proc);
}
