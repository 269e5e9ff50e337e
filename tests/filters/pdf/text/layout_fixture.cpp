/*
 * Swaps a page state's host routines for recorders that append one text line per call to a vector
 * of strings, so tests can compare both the calls and their order. Install registers the recorders
 * and passes the vector's address as the first user value, from which Out recovers it inside a
 * recorder. The vector has to outlive the registration, because only its address is handed over.
 */
#include "tests/filters/pdf/text/layout_fixture.h"

#include <cstring>

#include "core/common/vw_records.h"

namespace layout_test {

namespace {

std::vector<std::string>* Out(VwUser u) {
    return reinterpret_cast<std::vector<std::string>*>(u);
}
int32_t Char(uint32_t code, VwUser u, VwUser) {
    Out(u)->push_back("char " + std::to_string(code));
    return 0;
}
int32_t Special(uint32_t kind, VwUser u, VwUser) {
    Out(u)->push_back("special " + std::to_string(kind));
    return 0;
}
int32_t Break(uint32_t kind, uint32_t, VwUser u, VwUser) {
    Out(u)->push_back("break " + std::to_string(kind));
    return 0;
}
int32_t Attr(uint32_t item, uint32_t size, const void* data, VwUser u, VwUser) {
    Out(u)->push_back("attr " + std::to_string(item) + " " + Words(data, size));
    return 0;
}
int32_t Object(uint32_t item, uint32_t size, const void* data, VwUser u, VwUser) {
    Out(u)->push_back("object " + std::to_string(item) + " " + Words(data, size));
    return 0;
}
// The fourth number is left out of the line, so a test comparing lines cannot notice a change in
// it.
int32_t Tagged(int32_t group, int32_t item, int32_t v1, int32_t, VwUser u, VwUser) {
    Out(u)->push_back("tagged " + std::to_string(group) + " " + std::to_string(item) + " " +
                      std::to_string(v1));
    return 0;
}
int32_t FontById(uint32_t font, VwUser u, VwUser) {
    Out(u)->push_back("font id " + std::to_string(font));
    return 0;
}
int32_t FontByRecord(uint32_t flags, const void*, VwUser u, VwUser) {
    Out(u)->push_back("font record " + std::to_string(flags));
    return 0;
}
int32_t CharSet(uint32_t charset, VwUser u, VwUser) {
    Out(u)->push_back("charset " + std::to_string(charset));
    return 0;
}
int32_t Color(uint32_t, uint32_t color, VwUser u, VwUser) {
    Out(u)->push_back("color " + std::to_string(color));
    return 0;
}

// The cast drops the signature, so the compiler cannot check a recorder's parameters; they have to
// match what the host call passes.
template <typename Fn>
SORtn R(Fn fn) {
    return reinterpret_cast<SORtn>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

// Formats whole 32-bit words in the machine's byte order. Null data gives "[]", and up to three
// leftover bytes are dropped: size 10 yields the words at offsets 0 and 4.
std::string Words(const void* data, uint32_t size) {
    std::string s = "[";
    for (uint32_t i = 0; data && i + 4 <= size; i += 4) {
        int32_t w;
        memcpy(&w, static_cast<const uint8_t*>(data) + i, 4);
        if (i) s += ", ";
        s += std::to_string(w);
    }
    return s + "]";
}

void Calls::Install(PdfProc* proc, std::vector<std::string>* out) {
    VwSetSoRtn(SO_EMIT_CHAR, R(&Char), proc);
    VwSetSoRtn(SO_EMIT_SPECIAL_CHAR, R(&Special), proc);
    VwSetSoRtn(SO_EMIT_BREAK, R(&Break), proc);
    VwSetSoRtn(SO_SET_GRAPHIC_ATTRIBUTE, R(&Attr), proc);
    VwSetSoRtn(SO_EMIT_GRAPHIC_OBJECT, R(&Object), proc);
    VwSetSoRtn(SO_SET_TAGGED_VALUE, R(&Tagged), proc);
    VwSetSoRtn(SO_SELECT_FONT_BY_ID, R(&FontById), proc);
    VwSetSoRtn(SO_SELECT_FONT_BY_RECORD, R(&FontByRecord), proc);
    VwSetSoRtn(SO_SELECT_CHAR_SET, R(&CharSet), proc);
    VwSetSoRtn(SO_SET_TEXT_COLOR, R(&Color), proc);
    VwSetUser(reinterpret_cast<VwUser>(out), 0, proc);
}

}  // namespace layout_test
