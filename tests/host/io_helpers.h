// Helpers for the host I/O tests: opening layers and reading objects whole.
#ifndef TESTS_HOST_IO_HELPERS_H
#define TESTS_HOST_IO_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/io/host_io.h"
#include "host/io/io_object.h"

namespace kord::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A decoding layer over src; null when the open fails (*status gets the code).
inline VwIo* OpenLayer(VwIo* src, uint32_t code, uint32_t w0 = 0, uint32_t w1 = 0, uint32_t w2 = 0,
                       const uint8_t* key = nullptr, int32_t* status = nullptr) {
    VwIoDecoderRecord record{src, 0, code, w0, w1, w2, key};
    VwIo* out = nullptr;
    int32_t st = src->open(&out, VW_OPEN_DECODER, &record, 1);
    if (status) *status = st;
    return st == 0 ? out : nullptr;
}

// Everything from the current position on, read in chunks of `chunk`.
inline Bytes ReadRest(VwIo* io, uint32_t chunk = 1024) {
    Bytes out;
    std::vector<uint8_t> buf(chunk);
    for (;;) {
        uint32_t got = 0;
        if (io->read(io, buf.data(), chunk, &got) != 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        if (got < chunk) break;
    }
    return out;
}

// The bytes at [pos, pos + n) after a seek from the start.
inline Bytes ReadAt(VwIo* io, int32_t pos, uint32_t n) {
    Bytes out(n);
    uint32_t got = 0;
    if (io->seek(io, VW_SEEK_SET, pos) != 0) return {};
    io->read(io, out.data(), n, &got);
    out.resize(got);
    return out;
}

// Decodes data through one layer of the given code and reads it whole.
inline Bytes DecodeAll(const Bytes& data, uint32_t code, uint32_t w0 = 0, uint32_t w1 = 0,
                       uint32_t w2 = 0, const uint8_t* key = nullptr) {
    VwIo* mem = KordOpenMemory(data.data(), data.size());
    VwIo* layer = OpenLayer(mem, code, w0, w1, w2, key);
    Bytes out;
    if (layer) {
        out = ReadRest(layer, 4096);
        KordClose(layer);
    }
    KordClose(mem);
    return out;
}

inline uint64_t Info(VwIo* io, int32_t id) {
    uint64_t value = 0;
    io->getinfo(io, id, &value);
    return value;
}

// w2 of Flate and LZW: bytes 0, EarlyChange, BitsPerComponent, Colors.
inline uint32_t PredictorWord(uint32_t early, uint32_t bits, uint32_t colors) {
    return early << 16 | bits << 8 | colors;
}

}  // namespace kord::test

#endif
