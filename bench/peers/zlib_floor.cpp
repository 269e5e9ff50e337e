// The floor of text extraction for the peer comparison (compare.py): inflate
// every content stream of a document and nothing else. The input is a file
// that compare.py prepares once per document with qpdf: the streams' raw
// (still compressed) bytes, each after its length as four bytes, least
// significant first. Prints the number of bytes inflated.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zlib_floor STREAMS-FILE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);

    unsigned char out[1 << 16];
    uint64_t total = 0;
    for (size_t at = 0; at + 4 <= data.size();) {
        const uint32_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                static_cast<uint32_t>(data[at + 3]) << 24;
        at += 4;
        if (length > data.size() - at) break;
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return 1;
        z.next_in = data.data() + at;
        z.avail_in = length;
        int status = Z_OK;
        while (status == Z_OK) {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = inflate(&z, Z_NO_FLUSH);
            total += sizeof out - z.avail_out;
            if (status == Z_BUF_ERROR && z.avail_in == 0) break;
        }
        inflateEnd(&z);
        at += length;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
