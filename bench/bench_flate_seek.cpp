// Reading a 50 MB Flate stream through an InputStream: straight through, and
// with the readers' backward seeks. The decoding layer keeps recent output,
// so the seeking reads should cost well under twice the straight one.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "filters/pdf/objects/objects.h"
#include "host/io/host_io.h"

namespace {

constexpr size_t kPlainBytes = 50u * 1024 * 1024;

struct Fixture {
    std::vector<uint8_t> compressed;
    size_t plain = 0;
};

// Content-stream-like text, deflated once for all benchmarks.
const Fixture& Data() {
    static const Fixture fixture = [] {
        std::mt19937 rng(7);
        std::string s;
        s.reserve(kPlainBytes + 256);
        while (s.size() < kPlainBytes) {
            s += std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) + " m " +
                 std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) + " l S\n";
            if (rng() % 4 == 0)
                s += "BT /F1 12 Tf (word" + std::to_string(rng() % 97) + ") Tj ET\n";
        }
        s.resize(kPlainBytes);
        Fixture f;
        f.plain = s.size();
        uLongf size = compressBound(s.size());
        f.compressed.resize(size);
        compress2(f.compressed.data(), &size, reinterpret_cast<const Bytef*>(s.data()), s.size(),
                  6);
        f.compressed.resize(size);
        return f;
    }();
    return fixture;
}

struct Stack {
    VwIo* file;
    VwIo* flate;
    Stack() {
        const Fixture& f = Data();
        file = KordOpenMemory(f.compressed.data(), f.compressed.size());
        VwIoDecoderRecord record{file, 0, VW_FILTER_FLATE, 0, 0, 0, nullptr};
        flate = nullptr;
        file->open(&flate, VW_OPEN_DECODER, &record, 1);
    }
    ~Stack() {
        KordClose(flate);
        KordClose(file);
    }
};

// Consumes n bytes; false at the end of the data.
bool Consume(InputStream* stream, int n, uint64_t* sum) {
    uint8_t byte;
    for (int i = 0; i < n; ++i) {
        if (IOGetChar(stream, &byte) != 0) return false;
        *sum += byte;
    }
    return true;
}

// Times `read` over a freshly opened decoding stack per iteration; `read`
// takes the stream and the checksum it adds every byte to.
template <typename Read>
void TimeReads(benchmark::State& state, Read read) {
    Data();  // built outside the timing
    for (auto _ : state) {
        Stack stack;
        InputStream stream{};
        stream.file = stack.flate;
        uint64_t sum = 0;
        read(&stream, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * Data().plain);
}

void BM_StraightRead(benchmark::State& state) {
    TimeReads(state, [](InputStream* stream, uint64_t* sum) {
        IOSetInputStreamPos(stream, 0);
        while (Consume(stream, 200, sum)) {
        }
    });
}

// The command parser's pattern: every command repositions the stream where
// the previous one stopped. Its window read 1024 bytes ahead, so the layer
// seeks back 824 bytes before every 200 bytes read.
void BM_RepositionEvery200(benchmark::State& state) {
    TimeReads(state, [](InputStream* stream, uint64_t* sum) {
        for (int32_t pos = 0;; pos += 200) {
            IOSetInputStreamPos(stream, pos);
            if (!Consume(stream, 200, sum)) break;
        }
    });
}

// A backward seek of a full 1 KB before every 200 bytes: look one window
// back, then continue where the reader was.
void BM_SeekBack1KEvery200(benchmark::State& state) {
    TimeReads(state, [](InputStream* stream, uint64_t* sum) {
        for (int32_t pos = 0;; pos += 200) {
            IOSetInputStreamPos(stream, pos >= 1024 ? pos - 1024 : 0);
            Consume(stream, 1, sum);
            IOSetInputStreamPos(stream, pos);
            if (!Consume(stream, 200, sum)) break;
        }
    });
}

BENCHMARK(BM_StraightRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepositionEvery200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekBack1KEvery200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
