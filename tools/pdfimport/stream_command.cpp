// pdfimport stream: the decoded data of one stream object.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/libkord_ut.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"
#include "host/sink/output_routines.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/status_text.h"

namespace pdfimport {

// Writes the decoded data of one stream object through the filter's own
// stream layer: the object is resolved by reference and opened with its
// decoding layers exactly as the filter opens content streams.
int RunStreamCommand(const Args& a) {
    if (a.operands.size() < 2 || a.operands.size() > 3) {
        Usage();
        return kCannotOpen;
    }
    const std::string& file = a.operands[0];
    int number = 0, generation = 0;
    if (!ParseInt(a.operands[1], 0, INT_MAX, &number) ||
        (a.operands.size() == 3 && !ParseInt(a.operands[2], 0, 65535, &generation))) {
        Usage();
        return kCannotOpen;
    }
    kord::ApplyHostOptions(a.drive);

    VwIo* io = KordOpenFile(file.c_str());
    if (io == nullptr) return Fail(file, CannotOpen(errno), kCannotOpen);
    PdfProc* proc = VwAllocProc();
    if (proc == nullptr) {
        KordClose(io);
        return Fail(file, "out of memory", kCannotOpen);
    }
    uint32_t slot = 0;
    VwLocalUp(0, &slot, proc);
    // Output routines that do nothing: the open reports only its failure.
    kord::Sink quiet;
    kord::OutputRoutines routines(&quiet);
    routines.Install(proc, &VwSetSoRtn, &VwSetUser);

    int exit = kOk;
    std::string object = "object " + std::to_string(number) + " " + std::to_string(generation);
    PDFObj ref, obj;
    std::memset(&ref, 0, sizeof ref);
    std::memset(&obj, 0, sizeof obj);
    StreamRecord sr;
    std::memset(&sr, 0, sizeof sr);
    bool got_obj = false, opened_stream = false;
    try {
        VwOpenRecordExt open =
            kord::MakeOpenRecord(a.drive.extensions & VW_OPEN_EXTENSIONS, a.drive.passwords);
        int32_t status = VwStreamOpen(io, VW_TYPE_PDF, 0, &open, proc);
        if (status != 0) {
            exit = Fail(file, DescribeRefusal(status), kCannotOpen);
        } else {
            if (a.drive.refuse_lzw) proc->res.options |= VW_OPEN_REFUSE_LZW;
            if (a.drive.refuse_dct) proc->res.options |= VW_OPEN_REFUSE_DCT;
            ref.type = PDF_REFERENCE;
            ref.value.ref.number = static_cast<uint32_t>(number);
            ref.value.ref.generation = static_cast<uint32_t>(generation);
            status = GetObjByRef(&proc->res.xref, &ref, &obj, proc);
            got_obj = status == 0;
            StreamProps props;
            std::memset(&props, 0, sizeof props);
            if (status != 0) {
                exit =
                    Fail(file, object + " not found (" + DescribeStatus(status) + ")", kCannotOpen);
            } else if (obj.type != PDF_STREAM) {
                exit = Fail(file, object + " is not a stream", kCannotOpen);
            } else if ((status = GetStreamProp(&obj, &props, proc)) != 0) {
                exit = Fail(
                    file, object + ": unusable stream dictionary (" + DescribeStatus(status) + ")",
                    kCannotOpen);
            } else if ((status = OpenStream(&props, &sr, proc->res.file, proc)) != 0 ||
                       sr.top == nullptr) {
                exit =
                    Fail(file, object + ": cannot open its data (" + DescribeStatus(status) + ")",
                         kCannotOpen);
            } else {
                opened_stream = true;
                std::vector<uint8_t> buf(32768);
                for (;;) {
                    uint32_t got = 0;
                    int32_t rs = sr.top->read(sr.top, buf.data(), buf.size(), &got);
                    if (got > buf.size()) got = 0;
                    if (got > 0 && std::fwrite(buf.data(), 1, got, stdout) != got) {
                        exit = Fail(file, "cannot write the output", kFatal);
                        break;
                    }
                    if (rs != 0) {
                        const char* why = KordDecodeFailure(sr.top);
                        exit = Fail(file,
                                    object + ": decoding failed (" +
                                        (why ? std::string(why) : DescribeStatus(rs)) + ")",
                                    kFatal);
                        break;
                    }
                    // A layer answers a failure on the read after its last
                    // bytes, so reading goes on until a read brings nothing.
                    if (got == 0) break;
                }
            }
        }
    } catch (const kord::BailOut& b) {
        exit = Fail(
            file, object + ": the filter abandoned the call (code " + std::to_string(b.code) + ")",
            kFatal);
    } catch (const std::bad_alloc&) {
        exit = Fail(file, "out of memory", kFatal);
    }
    std::fflush(stdout);
    if (opened_stream) CloseStream(&sr, proc);
    if (got_obj) FreePDFObj(&obj, proc);
    VwStreamClose(io, proc);
    VwFreeProc(proc);
    KordClose(io);
    return exit;
}

}  // namespace pdfimport
