// The stand-in host's driver: the call order of a host, through the routine
// table the filter fills, with every output call and entry-point result kept
// as trace lines by the recorder.
#include "host/driver/driver.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/libkord_ut.h"
#include "filters/pdf/host_records.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/vs_pdf.h"
#include "host/io/host_io.h"

namespace kord {

namespace {

constexpr uint32_t kImageChunk = 32768;
// An image stream that decodes to more than this is cut off there.
constexpr uint64_t kImageLimit = uint64_t{512} << 20;

struct Table {
    VwStreamOpenFn open = nullptr;
    VwStreamSectionFn section = nullptr;
    VwStreamReadFn read = nullptr;
    VwGetInfoFn get_info = nullptr;
    VwGetDataFn get_data = nullptr;
    VwSetDataFn set_data = nullptr;
    VwLocalUpFn local_up = nullptr;
    VwAllocProcFn alloc_proc = nullptr;
    VwFreeProcFn free_proc = nullptr;
    VwSetUserFn set_user = nullptr;
    VwSetSoRtnFn set_so_rtn = nullptr;
    VwStreamCloseFn close = nullptr;
    VwGetSectionDataFn get_section_data = nullptr;
    VwSetSectionDataFn set_section_data = nullptr;
    VwDoSpecialFn do_special = nullptr;
};

template <typename Fn>
Fn Entry(VwRtn* rtns, int index) {
    return reinterpret_cast<Fn>(rtns[index]);
}

Table GetTable(int version) {
    VwRtn rtns[VW_RTNS_MAX] = {};
    VwGetRtns(rtns, version);
    Table t;
    t.open = Entry<VwStreamOpenFn>(rtns, VW_RTN_STREAM_OPEN);
    t.section = Entry<VwStreamSectionFn>(rtns, VW_RTN_STREAM_SECTION);
    t.read = Entry<VwStreamReadFn>(rtns, VW_RTN_STREAM_READ);
    t.get_info = Entry<VwGetInfoFn>(rtns, VW_RTN_GET_INFO);
    t.get_data = Entry<VwGetDataFn>(rtns, VW_RTN_GET_DATA);
    t.set_data = Entry<VwSetDataFn>(rtns, VW_RTN_SET_DATA);
    t.local_up = Entry<VwLocalUpFn>(rtns, VW_RTN_LOCAL_UP);
    t.alloc_proc = Entry<VwAllocProcFn>(rtns, VW_RTN_ALLOC_PROC);
    t.free_proc = Entry<VwFreeProcFn>(rtns, VW_RTN_FREE_PROC);
    t.set_user = Entry<VwSetUserFn>(rtns, VW_RTN_SET_USER);
    t.set_so_rtn = Entry<VwSetSoRtnFn>(rtns, VW_RTN_SET_SO_RTN);
    t.close = Entry<VwStreamCloseFn>(rtns, VW_RTN_STREAM_CLOSE);
    t.get_section_data = Entry<VwGetSectionDataFn>(rtns, VW_RTN_GET_SECTION_DATA);
    t.set_section_data = Entry<VwSetSectionDataFn>(rtns, VW_RTN_SET_SECTION_DATA);
    if (version >= 19) t.do_special = Entry<VwDoSpecialFn>(rtns, VW_RTN_DO_SPECIAL);
    return t;
}

// The size the filter reports for an information item (a big-endian u16).
uint32_t InfoSize(const Table& t, int32_t id, PdfProc* proc, uint32_t fallback) {
    uint8_t buf[16] = {};
    if (t.get_info == nullptr || t.get_info(buf, id, proc) != 1) return fallback;
    return (uint32_t{buf[0]} << 8) | buf[1];
}

class Run {
  public:
    Run(StreamWatch* watch, const DriveOptions& o)
        : watch_(watch), file_(watch->io()), o_(o), t_(GetTable(o.interface_version)) {}

    DriveResult Go() {
        result_.opened = true;
        if (!t_.alloc_proc || !t_.local_up || !t_.set_so_rtn || !t_.set_user || !t_.open ||
            !t_.section || !t_.read || !t_.close || !t_.free_proc) {
            result_.open_status = -1;
            return std::move(result_);
        }
        proc_ = t_.alloc_proc();
        if (proc_ == nullptr) {
            result_.open_status = PDF_ERR_MEMORY;
            return std::move(result_);
        }
        uint32_t slot = 0;
        t_.local_up(0, &slot, proc_);
        rec_.Install(proc_, t_.set_so_rtn, t_.set_user);
        if (o_.yield_at_objects) {
            rec_.on_break = [](uint32_t kind, uint32_t) -> int32_t {
                return kind == SO_BREAK_OBJECT_PATH || kind == SO_BREAK_OBJECT_TEXT ? 1 : 0;
            };
        }
        if (o_.on_install) o_.on_install(rec_);

        if (Open()) {
            if (o_.on_open) o_.on_open(proc_);
            // The reference host peeks at the open document for its page
            // count, so that a skipped last page ends the loop.
            result_.page_count = proc_->res.page_count;
            page_count_ = ReadablePages(proc_->res.page_count, o_.extensions);
            result_.readable_pages = page_count_;
            ReadDocument();
            if (saved_ && bail_out_ == 0) Replay();
        }
        watch_->NameObjects(proc_);
        watch_->SetPage(0);

        Call(
            "VwStreamClose",
            [&] {
                t_.close(file_, proc_);
                return 0;
            },
            false);
        t_.free_proc(proc_);

        result_.fatal_code = rec_.fatal_code;
        result_.fatal_count = rec_.fatal_count;
        result_.bail_out = bail_out_;
        result_.out_of_memory = out_of_memory_;
        result_.lines = rec_.TakeLines();
        result_.stream_failures = watch_->failures();
        return std::move(result_);
    }

  private:
    // Position of the read loop, saved with the filter's data for a replay.
    struct Position {
        int page = 0;  // 0-based section
        bool need_section = true;
        bool ended = false;
        uint32_t next_brush = 1;
        uint32_t next_object_id = 1;
    };

    // Calls an entry point, catching a bail-out and the host's running out
    // of memory in an output routine. Either code is printed as the entry's
    // status and stops the document.
    template <typename Fn>
    int32_t Call(const char* name, Fn fn, bool has_status = true) {
        int32_t status = 0;
        bool stopped = true;
        try {
            status = fn();
            stopped = false;
        } catch (const BailOut& b) {
            status = b.code;
            if (bail_out_ == 0) bail_out_ = b.code != 0 ? b.code : -1;
        } catch (const std::bad_alloc&) {
            status = PDF_ERR_MEMORY;
            OutOfMemory();
        }
        AddLine(stopped || has_status ? EntryLine(name, status) : EntryLine(name));
        return status;
    }

    void OutOfMemory() {
        out_of_memory_ = true;
        if (bail_out_ == 0) bail_out_ = PDF_ERR_MEMORY;
    }

    void AddLine(std::string line) {
        try {
            rec_.AddLine(std::move(line));
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
    }

    bool Open() {
        VwOpenRecord open{};
        open.word0 = (o_.text_only ? VW_OPEN_TEXT_ONLY : 0) | (o_.extensions & VW_OPEN_EXTENSIONS);
        int32_t status = 0;
        bool bailed = false;
        watch_->SetPage(0);
        try {
            status = t_.open(file_, VW_TYPE_PDF, 0, &open, proc_);
        } catch (const BailOut& b) {
            status = b.code;
            bail_out_ = b.code != 0 ? b.code : -1;
            bailed = true;
        } catch (const std::bad_alloc&) {
            status = PDF_ERR_MEMORY;
            OutOfMemory();
            bailed = true;
        }
        size_t n = 0;
        while (n < sizeof open.name && open.name[n] != 0) ++n;
        AddLine(
            "{\"entry\": \"VwStreamOpen\", \"status\": " + std::to_string(status) +
            ", \"open_record\": {\"word0\": " + std::to_string(static_cast<int32_t>(open.word0)) +
            ", \"word1\": " + std::to_string(static_cast<int32_t>(open.word1)) +
            ", \"name\": " + JsonQuote(std::string_view(open.name, n)) + "}}");
        result_.open_status = status;
        return status == 0 && !bailed;
    }

    bool Skipped(int page) const { return page + 1 < o_.first_page || page + 1 > o_.last_page; }

    // Reads from the current position to the end of the document, or until a
    // fatal error, a bail-out or a failing entry point stops it.
    void ReadDocument() {
        while (!pos_.ended) {
            if (pos_.need_section) {
                if (result_.sections >= o_.max_sections) return;
                rec_.end_break = 0;
                int fatals = rec_.fatal_count;
                watch_->SetPage(pos_.page + 1);
                int32_t status = Call("VwStreamSection", [&] { return t_.section(file_, proc_); });
                result_.sections++;
                TakeImages();
                if (bail_out_ != 0 || rec_.fatal_count != fatals || status == PDF_ERR_REPORTED) {
                    if (bail_out_ == 0 && rec_.fatal_count == fatals)
                        result_.unreported_status = status;
                    pos_.ended = true;
                    return;
                }
                pos_.need_section = false;
                if (Skipped(pos_.page)) {
                    if (static_cast<uint32_t>(pos_.page) + 1 >= page_count_) {
                        pos_.ended = true;
                        return;
                    }
                    pos_.page++;
                    pos_.need_section = true;
                    continue;
                }
            }
            if (result_.read_calls >= o_.max_read_calls) {
                result_.read_limit = true;
                pos_.ended = true;
                return;
            }
            rec_.end_break = 0;
            int fatals = rec_.fatal_count;
            watch_->SetPage(pos_.page + 1);
            int32_t status = Call("VwStreamRead", [&] { return t_.read(file_, proc_); });
            result_.read_calls++;
            TakeImages();
            bool stop = bail_out_ != 0 || rec_.fatal_count != fatals || status != 0;
            if (status != 0 && bail_out_ == 0 && rec_.fatal_count == fatals)
                result_.unreported_status = status;
            if (rec_.end_break == SO_BREAK_DOCUMENT) {
                result_.reached_end = true;
                stop = true;
            }
            if (stop) {
                pos_.ended = true;
            } else if (rec_.end_break == SO_BREAK_SECTION) {
                pos_.page++;
                pos_.need_section = true;
            }
            if (o_.replay > 0 && !saved_ && result_.read_calls == o_.replay) Save();
            if (stop) return;
        }
    }

    void Save() {
        if (!t_.get_data || !t_.get_section_data) return;
        doc_data_.assign(InfoSize(t_, 1, proc_, PDF_DOC_DATA_SIZE), 0);
        section_data_.assign(InfoSize(t_, 11, proc_, PDF_SECTION_DATA_SIZE), 0);
        t_.get_data(doc_data_.data(), proc_);
        t_.get_section_data(section_data_.data(), proc_);
        saved_pos_ = pos_;
        // The host's ids are part of the position too: objects announced
        // again after the restore get the ids they had.
        saved_pos_.next_brush = rec_.next_brush;
        saved_pos_.next_object_id = rec_.next_object_id;
        saved_ = true;
    }

    void Replay() {
        if (!t_.set_data || !t_.set_section_data) return;
        AddLine(EntryLine("restored"));
        t_.set_data(doc_data_.data(), proc_);
        t_.set_section_data(section_data_.data(), proc_);
        pos_ = saved_pos_;
        rec_.next_brush = saved_pos_.next_brush;
        rec_.next_object_id = saved_pos_.next_object_id;
        ReadDocument();
    }

    // Reads back the images announced for the embedded-object stream.
    void TakeImages() {
        std::vector<std::pair<int32_t, int32_t>> images;
        images.swap(rec_.pending_images);
        if (o_.on_images && bail_out_ == 0) {
            try {
                o_.on_images(proc_, t_.do_special);
            } catch (const BailOut& b) {
                bail_out_ = b.code != 0 ? b.code : -1;
            } catch (const std::bad_alloc&) {
                OutOfMemory();
            }
        }
        if (o_.no_images || t_.do_special == nullptr) return;
        for (const auto& [type, index] : images) {
            if (bail_out_ != 0) return;
            ReadImage(type, index);
        }
    }

    void ReadImage(int32_t type, int32_t index) {
        VwIo* stream = nullptr;
        Call("VwDoSpecial", [&] { return t_.do_special(0, type, &stream, index, 0, 0, proc_); });
        if (stream == nullptr || bail_out_ != 0) return;
        bool opened = false;
        try {
            // The stream object is its own handle: its open routine takes it
            // as first argument.
            opened = stream->open && stream->open(reinterpret_cast<VwIo**>(stream), VW_OPEN_SPECIAL,
                                                  nullptr, 1) == 0;
        } catch (const BailOut& b) {
            bail_out_ = b.code != 0 ? b.code : -1;
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
        if (opened) {
            std::vector<uint8_t> buf(kImageChunk);
            uint32_t word = PDF_SPECIAL_SELECT_RECORD;
            int32_t status = Call("PDFSpecialRead", [&] {
                return stream->read(stream, buf.data(), PDF_IMAGE_RECORD_SIZE, &word);
            });
            sha256_ctx sha;
            sha256_init(&sha);
            uint64_t total = 0;
            while (status == 0 && bail_out_ == 0 && total < kImageLimit) {
                word = PDF_SPECIAL_SELECT_DATA;
                status = Call("PDFSpecialRead",
                              [&] { return stream->read(stream, buf.data(), kImageChunk, &word); });
                uint32_t got = 0;
                if (bail_out_ == 0) {
                    if (status == 0)
                        got = kImageChunk;
                    else if (status == PDF_SPECIAL_SHORT_READ && word <= kImageChunk)
                        got = word;
                }
                sha256_update(&sha, got, buf.data());
                total += got;
            }
            uint8_t digest[SHA256_DIGEST_SIZE];
            sha256_digest(&sha, sizeof digest, digest);
            if (bail_out_ == 0) {
                AddLine("{\"entry\": \"image\", \"index\": " + std::to_string(index) +
                        ", \"bytes\": " + std::to_string(total) + ", \"sha256\": \"" +
                        HexBytes(digest, sizeof digest) + "\"}");
            }
        }
        try {
            if (stream->close) stream->close(stream);
        } catch (const BailOut& b) {
            if (bail_out_ == 0) bail_out_ = b.code != 0 ? b.code : -1;
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
    }

    StreamWatch* watch_;
    VwIo* file_;  // the watched file
    const DriveOptions& o_;
    Table t_;
    PdfProc* proc_ = nullptr;
    Recorder rec_;
    DriveResult result_;
    int32_t bail_out_ = 0;
    bool out_of_memory_ = false;
    uint32_t page_count_ = 0;
    Position pos_;
    Position saved_pos_;
    bool saved_ = false;
    std::vector<uint8_t> doc_data_;
    std::vector<uint8_t> section_data_;
};

DriveResult DriveIo(VwIo* io, const DriveOptions& options) {
    if (io == nullptr) return DriveResult{};
    ApplyHostOptions(options);
    DriveResult result;
    {
        StreamWatch watch(io);
        result = Run(&watch, options).Go();
    }
    KordClose(io);
    return result;
}

}  // namespace

uint32_t ReadablePages(uint32_t page_count, uint32_t extensions) {
    if (extensions & VW_OPEN_EXTENSIONS & VW_OPEN_EXT_MANY_PAGES) return page_count;
    return std::min<uint32_t>(page_count, UINT16_MAX);
}

void ApplyHostOptions(const DriveOptions& o) {
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, o.refuse_lzw ? 1 : 0);
    UTSetGlobalOption(UT_OPTION_REFUSE_DCT, 1, o.refuse_dct ? 1 : 0);
}

DriveResult DriveFile(const std::string& path, const DriveOptions& options) {
    VwIo* io = KordOpenFile(path.c_str());
    int why = io == nullptr ? errno : 0;
    DriveResult r = DriveIo(io, options);
    r.open_errno = why;
    return r;
}

DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options) {
    return DriveIo(KordOpenMemory(bytes.data(), bytes.size()), options);
}

}  // namespace kord
