// The stand-in host's driver: the call order of a host, through the routine
// table the filter fills, with every output call handed to the sink.
#include "host/driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/libkord_ut.h"
#include "core/common/vw_records.h"
#include "host/io/host_io.h"
#include "host/trace/trace_sink.h"

namespace kord {

namespace {

// The size the filter reports for an information item (a big-endian u16).
uint32_t InfoSize(const FilterRoutines& t, int32_t id, PdfProc* proc, uint32_t fallback) {
    uint8_t buf[16] = {};
    if (t.get_info == nullptr || t.get_info(buf, id, proc) != 1) return fallback;
    return (uint32_t{buf[0]} << 8) | buf[1];
}

class Run : public Document {
  public:
    Run(StreamWatch* watch, const DriveOptions& o, const Filter& filter, Sink& sink)
        : watch_(watch),
          file_(watch->io()),
          o_(o),
          t_(filter.Routines(o.interface_version)),
          sink_(sink),
          routines_(&sink) {}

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
        routines_.yield_at_objects = o_.yield_at_objects;
        routines_.Install(proc_, t_.set_so_rtn, t_.set_user);

        if (Open()) {
            if (o_.on_open) o_.on_open(proc_);
            // The page count, so that a skipped last page ends the loop. The
            // section number is 16 bits wide: without the many-pages
            // extension no more than 65535 sections are read.
            VwDocumentInfo info{};
            if (Guarded([&] { return Inspect(VW_INFO_DOCUMENT, &info); }))
                result_.page_count = info.page_count;
            page_count_ = ReadablePages(result_.page_count, o_.extensions);
            result_.readable_pages = page_count_;
            CountUnreadPages();
            ReadDocument();
            if (saved_ && bail_out_ == 0) Replay();
        }
        watch_->NameObjects([&](void* buffer, int32_t id) {
            bool stopped = false;
            return Guard([&] { return t_.get_info(buffer, id, proc_); }, &stopped);
        });
        watch_->SetPage(0);
        page_ = 0;

        EntryCall(
            Entry::kClose,
            [&] {
                t_.close(file_, proc_);
                return 0;
            },
            false);
        Notify([&] { sink_.Closed(); });
        t_.free_proc(proc_);
        proc_ = nullptr;

        result_.fatal_code = routines_.fatal_code;
        result_.fatal_count = routines_.fatal_count;
        result_.bail_out = bail_out_;
        result_.out_of_memory = out_of_memory_;
        result_.stream_failures = watch_->failures();
        return std::move(result_);
    }

    // ---- Document ----------------------------------------------------------
    PdfProc* proc() override { return proc_; }
    VwDoSpecialFn do_special() override { return t_.do_special; }
    OutputRoutines& routines() override { return routines_; }
    int page() const override { return page_; }
    uint32_t page_count() const override { return result_.page_count; }
    bool stopped() const override { return bail_out_ != 0; }
    int32_t GetInfo(void* buffer, int32_t id) override {
        return t_.get_info ? t_.get_info(buffer, id, proc_) : 0;
    }

    int32_t Call(const std::function<int32_t()>& fn) override {
        bool stopped = false;
        return Guard(fn, &stopped);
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

    // Runs a call into the filter, catching a bail-out and the host's running
    // out of memory in an output routine; either stops the document and its
    // code becomes the call's status.
    template <typename Fn>
    int32_t Guard(Fn&& fn, bool* stopped) {
        *stopped = true;
        try {
            int32_t status = fn();
            *stopped = false;
            return status;
        } catch (const BailOut& b) {
            if (bail_out_ == 0) bail_out_ = b.code != 0 ? b.code : -1;
            return b.code;
        } catch (const std::bad_alloc&) {
            OutOfMemory();
            return PDF_ERR_MEMORY;
        }
    }

    // Runs fn guarded; false when it failed or was abandoned.
    template <typename Fn>
    bool Guarded(Fn&& fn) {
        bool stopped = false;
        int32_t ok = Guard([&] { return fn() ? 1 : 0; }, &stopped);
        return !stopped && ok == 1;
    }

    // Calls an entry point and tells the sink its status; a bail-out shows
    // as the status of an entry that has none.
    template <typename Fn>
    int32_t EntryCall(Entry entry, Fn fn, bool has_status = true) {
        bool stopped = false;
        int32_t status = Guard(fn, &stopped);
        Notify([&] { sink_.EntryDone(entry, status, stopped || has_status); });
        return status;
    }

    // A call of the sink outside the filter: running out of memory there
    // stops the document too.
    template <typename Fn>
    void Notify(Fn fn) {
        try {
            fn();
        } catch (const BailOut& b) {
            if (bail_out_ == 0) bail_out_ = b.code != 0 ? b.code : -1;
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
    }

    void OutOfMemory() {
        out_of_memory_ = true;
        if (bail_out_ == 0) bail_out_ = PDF_ERR_MEMORY;
    }

    bool Open() {
        VwOpenRecordExt record = MakeOpenRecord(
            (o_.text_only ? VW_OPEN_TEXT_ONLY : 0) | (o_.extensions & VW_OPEN_EXTENSIONS),
            o_.passwords);
        VwOpenRecord& open = record.base;
        watch_->SetPage(0);
        bool bailed = false;
        int32_t status =
            Guard([&] { return t_.open(file_, VW_TYPE_PDF, 0, &record, proc_); }, &bailed);
        result_.open_status = status;
        Notify([&] { sink_.Opened(*this, status, open); });
        return status == 0 && !bailed;
    }

    void CountUnreadPages() {
        const uint64_t first = std::max<uint64_t>(std::max(o_.first_page, 1), page_count_ + 1ull);
        const uint64_t last = std::min<uint64_t>(result_.page_count,
                                                 static_cast<uint64_t>(std::max(o_.last_page, 0)));
        if (last < first) return;
        result_.first_unread_page = static_cast<uint32_t>(first);
        result_.unread_pages = static_cast<uint32_t>(last - first + 1);
    }

    bool Skipped(int page) const { return page + 1 < o_.first_page || page + 1 > o_.last_page; }

    // The last page of the range that the document has.
    int RangeEnd() const {
        return static_cast<int>(
            std::min<uint32_t>(page_count_, static_cast<uint32_t>(std::max(o_.last_page, 0))));
    }

    // After the sections and read calls: the sinks (and the test hook) may
    // read the images announced in it.
    // The sinks are told even after a bail-out, so that they drop what was
    // announced; Document::stopped says the document is gone.
    void BetweenCalls() {
        if (o_.between_calls && bail_out_ == 0) Notify([&] { o_.between_calls(*this); });
        Notify([&] { sink_.BetweenCalls(*this); });
    }

    void Progress(int done) {
        if (!o_.progress) return;
        reported_ = done;
        o_.progress(done, std::max(RangeEnd() - std::max(o_.first_page, 1) + 1, 0));
    }

    // Reads from the current position to the end of the document, or until a
    // fatal error, a bail-out, a failing entry point or a sink stops it.
    void ReadDocument() {
        ReadLoop();
        if (o_.start_pages_after_range) return;
        // A range that stops before the last page is read to its end too.
        if (!result_.reached_end && bail_out_ == 0 && routines_.fatal_count == 0 &&
            result_.unreported_status == 0 && !result_.read_limit && !result_.stopped)
            result_.reached_end = true;
        // The last page ends the document, not its section.
        const int total = std::max(RangeEnd() - std::max(o_.first_page, 1) + 1, 0);
        if (result_.reached_end && o_.progress && total > 0 && reported_ != total) Progress(total);
    }

    void ReadLoop() {
        while (!pos_.ended) {
            if (sink_.Stopped()) {
                result_.stopped = true;
                pos_.ended = true;
                return;
            }
            if (pos_.need_section) {
                // Pages past the range are not started at all, unless the
                // options say so.
                if (!o_.start_pages_after_range && pos_.page + 1 > RangeEnd() && page_count_ > 0) {
                    pos_.ended = true;
                    return;
                }
                if (result_.sections >= o_.max_sections) return;
                routines_.end_break = 0;
                int fatals = routines_.fatal_count;
                page_ = pos_.page + 1;
                watch_->SetPage(page_);
                int32_t status =
                    EntryCall(Entry::kSection, [&] { return t_.section(file_, proc_); });
                result_.sections++;
                BetweenCalls();
                if (bail_out_ != 0 || routines_.fatal_count != fatals ||
                    status == PDF_ERR_REPORTED) {
                    if (bail_out_ == 0 && routines_.fatal_count == fatals)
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
            routines_.end_break = 0;
            int fatals = routines_.fatal_count;
            page_ = pos_.page + 1;
            watch_->SetPage(page_);
            int32_t status = EntryCall(Entry::kRead, [&] { return t_.read(file_, proc_); });
            result_.read_calls++;
            BetweenCalls();
            bool stop = bail_out_ != 0 || routines_.fatal_count != fatals || status != 0;
            if (status != 0 && bail_out_ == 0 && routines_.fatal_count == fatals)
                result_.unreported_status = status;
            if (routines_.end_break == SO_BREAK_DOCUMENT) {
                result_.reached_end = true;
                stop = true;
            }
            if (stop) {
                pos_.ended = true;
            } else if (routines_.end_break == SO_BREAK_SECTION) {
                pos_.page++;
                pos_.need_section = true;
                Progress(pos_.page + 1 - std::max(o_.first_page, 1));
            }
            if (o_.replay > 0 && !saved_ && result_.read_calls == o_.replay) Save();
            if (stop) return;
        }
    }

    void Save() {
        if (!t_.get_data || !t_.get_section_data) return;
        doc_data_.assign(InfoSize(t_, VW_INFO_DOC_DATA_SIZE, proc_, PDF_DOC_DATA_SIZE), 0);
        section_data_.assign(InfoSize(t_, VW_INFO_SECTION_DATA_SIZE, proc_, PDF_SECTION_DATA_SIZE),
                             0);
        t_.get_data(doc_data_.data(), proc_);
        t_.get_section_data(section_data_.data(), proc_);
        saved_pos_ = pos_;
        // The host's ids are part of the position too: objects announced
        // again after the restore get the ids they had.
        saved_pos_.next_brush = routines_.next_brush;
        saved_pos_.next_object_id = routines_.next_object_id;
        saved_ = true;
    }

    void Replay() {
        if (!t_.set_data || !t_.set_section_data) return;
        Notify([&] { sink_.EntryDone(Entry::kRestored, 0, false); });
        t_.set_data(doc_data_.data(), proc_);
        t_.set_section_data(section_data_.data(), proc_);
        pos_ = saved_pos_;
        routines_.next_brush = saved_pos_.next_brush;
        routines_.next_object_id = saved_pos_.next_object_id;
        ReadDocument();
    }

    StreamWatch* watch_;
    VwIo* file_;  // the watched file
    const DriveOptions& o_;
    FilterRoutines t_;
    Sink& sink_;
    OutputRoutines routines_;
    PdfProc* proc_ = nullptr;
    DriveResult result_;
    int32_t bail_out_ = 0;
    bool out_of_memory_ = false;
    uint32_t page_count_ = 0;
    int page_ = 0;
    int reported_ = 0;  // pages the progress report has shown
    Position pos_;
    Position saved_pos_;
    bool saved_ = false;
    std::vector<uint8_t> doc_data_;
    std::vector<uint8_t> section_data_;
};

}  // namespace

uint32_t ReadablePages(uint32_t page_count, uint32_t extensions) {
    if (extensions & VW_OPEN_EXTENSIONS & VW_OPEN_EXT_MANY_PAGES) return page_count;
    return std::min<uint32_t>(page_count, UINT16_MAX);
}

void ApplyHostOptions(const DriveOptions& o) {
    UTSetGlobalOption(UT_OPTION_REFUSE_LZW, 1, o.refuse_lzw ? 1 : 0);
    UTSetGlobalOption(UT_OPTION_REFUSE_DCT, 1, o.refuse_dct ? 1 : 0);
}

DriveResult Drive(VwIo* file, const DriveOptions& options, Sink& sink) {
    DriveResult r;
    const Filter* filter = options.filter ? options.filter : Filter::Default(&r.filter_error);
    if (file == nullptr || filter == nullptr) return r;
    ApplyHostOptions(options);
    KordSetDecodeBudget(file, (options.extensions & VW_OPEN_EXT_BUDGET) ? options.max_decoded : 0);
    StreamWatch watch(file);
    return Run(&watch, options, *filter, sink).Go();
}

DriveResult DriveFile(const std::string& path, const DriveOptions& options, Sink& sink) {
    VwIo* io = KordOpenFile(path.c_str());
    int why = io == nullptr ? errno : 0;
    DriveResult r = Drive(io, options, sink);
    if (io) KordClose(io);
    r.open_errno = why;
    return r;
}

DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options, Sink& sink) {
    VwIo* io = KordOpenMemory(bytes.data(), bytes.size());
    DriveResult r = Drive(io, options, sink);
    if (io) KordClose(io);
    return r;
}

namespace {

// Keeps the whole trace in the result.
template <typename Source>
DriveResult Traced(const Source& source, const DriveOptions& options) {
    std::vector<std::string> lines;
    TraceSink trace([&](std::string&& line) { lines.push_back(std::move(line)); });
    trace.read_images = !options.no_images;
    DriveResult r = source(trace);
    r.lines = std::move(lines);
    return r;
}

}  // namespace

DriveResult DriveFile(const std::string& path, const DriveOptions& options) {
    return Traced([&](Sink& s) { return DriveFile(path, options, s); }, options);
}

DriveResult DriveBytes(const std::string& bytes, const DriveOptions& options) {
    return Traced([&](Sink& s) { return DriveBytes(bytes, options, s); }, options);
}

}  // namespace kord
