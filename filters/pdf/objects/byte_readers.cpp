// Readers of little-endian values and zero-terminated strings straight from a
// host I/O object, and thin wrappers over the I/O object's operations.
#include <string.h>

#include "filters/pdf/objects/objects.h"

namespace {

// Reads an n-byte little-endian value; bytes not delivered count as 0.
template <int n>
uint64_t ReadLittleEndian(VwIo* file) {
    uint8_t bytes[n] = {};
    uint16_t got = 0;
    // The result is not passed on: a caller of the integer readers cannot tell a failed read from
    // a stored zero.
    VwBlockRead(file, bytes, n, &got);
    uint64_t value = 0;
    // Starts at the last byte, so bytes 34 12 build 0x12 and then 0x1234, whatever the byte order
    // of the machine.
    for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Reads one byte; false when the read fails or the data ends.
bool ReadOneByte(VwIo* file, uint8_t* byte) {
    uint16_t got = 0;
    return VwBlockRead(file, byte, 1, &got) == 0 && got == 1;
}

}  // namespace

uint8_t IOGetByte(VwIo* file) {
    return static_cast<uint8_t>(ReadLittleEndian<1>(file));
}

uint16_t IOGetInt(VwIo* file) {
    return static_cast<uint16_t>(ReadLittleEndian<2>(file));
}

// Takes the same 16 bits as signed: bytes FE FF read as 65534 and come back as -2.
int16_t IOGetShort(VwIo* file) {
    return static_cast<int16_t>(IOGetInt(file));
}

uint32_t IOGetDword(VwIo* file) {
    return static_cast<uint32_t>(ReadLittleEndian<4>(file));
}

int32_t IOGetLong(VwIo* file) {
    return static_cast<int32_t>(IOGetDword(file));
}

double IOGetDouble(VwIo* file) {
    uint64_t bits = ReadLittleEndian<8>(file);
    double value;
    // Copies the bit pattern instead of converting the number; a cast from bits would turn the
    // integer's value into a double.
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t GetWord(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Returns the length without the terminator, or -1 when max bytes pass without a zero; the buffer
// then holds unterminated text. With max 4, "abc" gives 3 and "abcd" gives -1.
int32_t IOGetCString(VwIo* file, char* buffer, int32_t max) {
    for (int32_t count = 0; count < max; ++count) {
        uint8_t byte = 0;
        if (!ReadOneByte(file, &byte)) return -1;
        buffer[count] = static_cast<char>(byte);
        if (byte == 0) return count;
    }
    return -1;
}

// Counts the terminator, unlike IOGetCString: "abc" gives 4 and an empty string 1, so the result
// can serve as a buffer size. A negative max sets no limit, and the file position is put back
// afterwards.
int32_t IOGetCStringLength(VwIo* file, int32_t max) {
    uint32_t start = 0;
    if (file->tell(file, &start) != 0) return -1;
    int32_t result = -1;
    for (int32_t count = 0; max < 0 || count < max; ++count) {
        uint8_t byte = 0;
        if (!ReadOneByte(file, &byte)) break;
        if (byte == 0) {
            result = count + 1;
            break;
        }
        // With no limit set, stops while count + 1 still fits in an int32_t.
        if (count == INT32_MAX - 1) break;
    }
    file->seek(file, VW_SEEK_SET, static_cast<int32_t>(start));
    return result;
}

int32_t VwBlockRead(VwIo* file, void* buffer, uint16_t count, uint16_t* got) {
    uint32_t got32 = 0;
    // A short read is not an error here: the return value is 0 and only got shows that fewer bytes
    // came.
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
    // The name as given did not open, so only its last component is tried next to file:
    // "C:\docs\a.pdf" becomes "a.pdf".
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    VwIoBesideRecord beside;
    // The zero fill also terminates beside.name, since the copy below leaves out the terminator.
    memset(&beside, 0, sizeof beside);
    // A base name that does not fit is not cut: that could open another file.
    if (strlen(base) >= sizeof beside.name) return VW_BLOCK_OPEN_FAILED;
    beside.parent = file;
    memcpy(beside.name, base, strlen(base));
    opened = nullptr;
    if (file->open(&opened, VW_OPEN_BESIDE, &beside, 1) == 0 && opened) return opened;
    return VW_BLOCK_OPEN_FAILED;
}
