// Reads a document's images back through the embedded-object stream the way
// an erratic host might: the first 16 bytes of the input choose a sequence of
// reads with every selector and count, seeks and reopenings; the rest is the
// document. Every image the list holds is opened, also indexes past its end.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "core/common/vw_records.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "host/driver/driver.h"

namespace {

constexpr size_t kOps = 16;

void Exercise(VwIo* s, const uint8_t* ops, std::vector<uint8_t>* buf) {
    for (size_t i = 0; i < kOps; ++i) {
        const uint8_t op = ops[i];
        const uint32_t count = (op & 0x1F) * 97u;
        uint32_t word = 0;
        switch (op >> 5) {
            case 0:
            case 1:
            case 2:
                word = PDF_SPECIAL_SELECT_DATA;
                break;
            case 3:
                word = PDF_SPECIAL_SELECT_MASK;
                break;
            case 4:
                word = PDF_SPECIAL_SELECT_RECORD;
                break;
            case 5:
                s->seek(s, PDF_SPECIAL_SEEK_DATA, static_cast<int32_t>(count));
                continue;
            case 6:
                s->open(reinterpret_cast<VwIo**>(s), VW_OPEN_SPECIAL, nullptr, 1);
                continue;
            default:
                word = op;
                break;
        }
        if (buf->size() < count) buf->resize(count);
        s->read(s, buf->data(), count, &word);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kOps) return 0;
    const uint8_t* ops = data;
    kord::DriveOptions options;
    options.no_images = true;
    options.max_read_calls = 2000;
    std::vector<uint8_t> buf;
    options.between_calls = [&](kord::Document& doc) {
        PdfProc* proc = doc.proc();
        VwDoSpecialFn special = doc.do_special();
        if (!special) return;
        const uint32_t count = proc->res.images.count;
        for (uint32_t index = 0; index <= count && index < 64; ++index) {
            for (int32_t type = 1; type <= 2; ++type) {
                VwIo* s = nullptr;
                special(0, type, &s, static_cast<int32_t>(index), 0, 0, proc);
                if (!s) continue;
                if (s->open(reinterpret_cast<VwIo**>(s), VW_OPEN_SPECIAL, nullptr, 1) == 0)
                    Exercise(s, ops, &buf);
                s->close(s);
            }
        }
    };
    kord::DriveBytes(std::string(reinterpret_cast<const char*>(data + kOps), size - kOps), options);
    return 0;
}
