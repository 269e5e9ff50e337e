// pdfimport stream: the decoded data of one stream object.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "core/common/libkord_ut.h"
#include "core/common/vw_records.h"
#include "host/driver/filter_module.h"
#include "host/driver/passwords.h"
#include "host/io/host_io.h"
#include "host/sink/output_routines.h"
#include "tools/pdfimport/commands.h"
#include "tools/pdfimport/status_text.h"

namespace pdfimport {

namespace {

// Writes the decoded data of the stream until its end; the exit status.
int WriteStream(const std::string& file, const std::string& object, VwIo* s) {
    std::vector<uint8_t> buf(32768);
    for (;;) {
        uint32_t got = 0;
        int32_t rs = s->read(s, buf.data(), static_cast<uint32_t>(buf.size()), &got);
        if (got > buf.size()) got = 0;
        if (got > 0 && std::fwrite(buf.data(), 1, got, stdout) != got)
            return Fail(file, "cannot write the output", kFatal);
        if (rs != 0) {
            const char* why = KordDecodeFailure(s);
            return Fail(file,
                        object + ": decoding failed (" +
                            (why ? std::string(why) : DescribeStatus(rs)) + ")",
                        kFatal);
        }
        // A layer answers a failure on the read after its last bytes, so
        // reading goes on until a read brings nothing.
        if (got == 0) return kOk;
    }
}

// The message for a stream object the filter could not open.
std::string NotOpened(const std::string& object, const VwObjectStream& s) {
    switch (s.result) {
        case VW_OBJECT_NOT_A_STREAM:
            return object + " is not a stream";
        case VW_OBJECT_BAD_DICTIONARY:
            return object + ": unusable stream dictionary (" + DescribeStatus(s.status) + ")";
        case VW_OBJECT_CANNOT_OPEN:
            return object + ": cannot open its data (" + DescribeStatus(s.status) + ")";
        default:
            return object + " not found (" + DescribeStatus(s.status) + ")";
    }
}

}  // namespace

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
    std::string why;
    const kord::Filter* filter = a.drive.filter ? a.drive.filter : kord::Filter::Default(&why);
    if (!filter) return Fail(file, "cannot load the filter: " + why, kCannotOpen);
    const kord::FilterRoutines t = filter->Routines(a.drive.interface_version);
    if (!t.alloc_proc || !t.local_up || !t.set_so_rtn || !t.set_user || !t.open || !t.close ||
        !t.free_proc || !t.get_info)
        return Fail(file, "the filter's routine table is incomplete", kCannotOpen);

    VwIo* io = KordOpenFile(file.c_str());
    if (io == nullptr) return Fail(file, CannotOpen(errno), kCannotOpen);
    PdfProc* proc = t.alloc_proc();
    if (proc == nullptr) {
        KordClose(io);
        return Fail(file, "out of memory", kCannotOpen);
    }
    uint32_t slot = 0;
    t.local_up(0, &slot, proc);
    // Output routines that do nothing: the open reports only its failure.
    kord::Sink quiet;
    kord::OutputRoutines routines(&quiet);
    routines.Install(proc, t.set_so_rtn, t.set_user);

    int exit = kOk;
    const std::string object =
        "object " + std::to_string(number) + " " + std::to_string(generation);
    VwObjectStream stream{};
    try {
        VwOpenRecordExt open =
            kord::MakeOpenRecord(a.drive.extensions & VW_OPEN_EXTENSIONS, a.drive.passwords);
        int32_t status = t.open(io, VW_TYPE_PDF, 0, &open, proc);
        if (status != 0) {
            exit = Fail(file, DescribeRefusal(status), kCannotOpen);
        } else {
            stream.size = sizeof stream;
            stream.number = static_cast<uint32_t>(number);
            stream.generation = static_cast<uint32_t>(generation);
            if (t.get_info(&stream, VW_INFO_OPEN_OBJECT, proc) != 1 || stream.io == nullptr)
                exit = Fail(file, NotOpened(object, stream), kCannotOpen);
            else
                exit = WriteStream(file, object, stream.io);
        }
    } catch (const kord::BailOut& b) {
        exit = Fail(
            file, object + ": the filter abandoned the call (code " + std::to_string(b.code) + ")",
            kFatal);
    } catch (const std::bad_alloc&) {
        exit = Fail(file, "out of memory", kFatal);
    }
    std::fflush(stdout);
    if (stream.io) stream.io->close(stream.io);
    t.close(io, proc);
    t.free_proc(proc);
    KordClose(io);
    return exit;
}

}  // namespace pdfimport
