// Readers of little-endian values and zero-terminated strings straight from a
// host I/O object, and thin wrappers over the I/O object's operations.
#include <string.h>

#include "filters/pdf/objects/objects.h"

namespace {

// Reads up to n bytes into a zeroed buffer; bytes not delivered stay 0.
void ReadLittleEndian(VwIo* file, uint8_t* bytes, uint16_t n) {
    memset(bytes, 0, n);
    uint16_t got = 0;
    VwBlockRead(file, bytes, n, &got);
}

uint64_t Assemble(const uint8_t* bytes, int n) {
    uint64_t value = 0;
    for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

uint8_t IOGetByte(VwIo* file) {
    uint8_t byte = 0;
    ReadLittleEndian(file, &byte, 1);
    return byte;
}

uint16_t IOGetInt(VwIo* file) {
    uint8_t bytes[2];
    ReadLittleEndian(file, bytes, 2);
    return static_cast<uint16_t>(Assemble(bytes, 2));
}

int16_t IOGetShort(VwIo* file) {
    return static_cast<int16_t>(IOGetInt(file));
}

uint32_t IOGetDword(VwIo* file) {
    uint8_t bytes[4];
    ReadLittleEndian(file, bytes, 4);
    return static_cast<uint32_t>(Assemble(bytes, 4));
}

int32_t IOGetLong(VwIo* file) {
    return static_cast<int32_t>(IOGetDword(file));
}

double IOGetDouble(VwIo* file) {
    uint8_t bytes[8];
    ReadLittleEndian(file, bytes, 8);
    uint64_t bits = Assemble(bytes, 8);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t GetWord(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

int32_t IOGetCString(VwIo* file, char* buffer, int32_t max) {
    for (int32_t count = 0; count < max; ++count) {
        uint8_t byte = 0;
        uint16_t got = 0;
        if (VwBlockRead(file, &byte, 1, &got) != 0 || got != 1) return -1;
        buffer[count] = static_cast<char>(byte);
        if (byte == 0) return count;
    }
    return -1;
}

int32_t IOGetCStringLength(VwIo* file, int32_t max) {
    uint32_t start = 0;
    if (file->tell(file, &start) != 0) return -1;
    int32_t result = -1;
    for (int32_t count = 0; max < 0 || count < max; ++count) {
        uint8_t byte = 0;
        uint16_t got = 0;
        if (VwBlockRead(file, &byte, 1, &got) != 0 || got != 1) break;
        if (byte == 0) {
            result = count + 1;
            break;
        }
        if (count == INT32_MAX - 1) break;
    }
    file->seek(file, VW_SEEK_SET, static_cast<int32_t>(start));
    return result;
}

int32_t VwBlockRead(VwIo* file, void* buffer, uint16_t count, uint16_t* got) {
    uint32_t got32 = 0;
    int32_t rc = file->read(file, buffer, count, &got32);
    *got = static_cast<uint16_t>(got32);
    return rc != 0 ? -1 : 0;
}

int32_t VwBlockSeek(VwIo* file, int32_t offset, uint16_t origin) {
    return file->seek(file, origin, offset) != 0 ? -1 : 0;
}

int32_t VwBlockTell(VwIo* file) {
    uint32_t position = 0;
    if (file->tell(file, &position) != 0) return -1;
    return static_cast<int32_t>(position);
}

int32_t VwBlockClose(VwIo* file) {
    file->close(file);
    return 0;
}

VwIo* VwBlockOpen(VwIo* file, const char* name, int32_t /*mode*/) {
    if (name == nullptr || name[0] == '\0') return VW_BLOCK_OPEN_FAILED;
    VwIo* opened = nullptr;
    if (file->open(&opened, VW_OPEN_FILE, const_cast<char*>(name), 1) == 0 && opened) return opened;
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    VwIoBesideRecord beside;
    memset(&beside, 0, sizeof beside);
    beside.parent = file;
    strncpy(beside.name, base, sizeof beside.name - 1);
    opened = nullptr;
    if (file->open(&opened, VW_OPEN_BESIDE, &beside, 1) == 0 && opened) return opened;
    return VW_BLOCK_OPEN_FAILED;
}
