// The text of a document as a sink: characters in the selected character set
// become UTF-8 (TextAssembler), document properties stay out of it, and the
// text goes to an output page by page, so that nothing of a page is kept once
// it ended.
#ifndef HOST_TEXT_TEXT_SINK_H
#define HOST_TEXT_TEXT_SINK_H

#include <functional>
#include <string>
#include <string_view>

#include "host/driver/driver.h"
#include "host/sink/sink.h"
#include "host/text/charset_decoder.h"
#include "host/text/text_assembler.h"

namespace kord {

class TextSink : public Sink {
  public:
    using Output = std::function<void(std::string_view text)>;
    // `warn` receives the message about a missing table; `extensions` are
    // the VW_OPEN_EXT_* bits the document is read with.
    explicit TextSink(Output output, std::function<void(const std::string&)> warn = {},
                      uint32_t extensions = 0);

    // Only the text routines are installed: every other slot stays the
    // filter's dummy.
    bool Wants(int32_t id) const override;

    void Char(uint32_t code) override;
    void SpecialChar(uint32_t kind) override;
    void Break(uint32_t kind, uint32_t arg) override;
    void SelectCharSet(uint32_t charset) override;
    void BeginTag(uint32_t tag, int32_t index, const void* record) override;
    void EndTag(uint32_t tag, int32_t index) override;
    // With the right-to-left extension: where a text run begins.
    void TextAtPoint(const TextAtPointRecord& point) override;
    // Ends the text of a document that stopped before its last page ended
    // with a newline, and hands out the rest.
    void Closed() override;

  private:
    void Flush();

    Output output_;
    uint32_t extensions_;
    CharsetDecoder decoder_;
    TextAssembler assembler_;
    int in_property_ = 0;  // inside a document property's tags: not page text
};

// The options a text run takes from `base`: its filter, extensions,
// passwords, refused decoders, page range, read limit and progress; the
// open is text-only and the pages past the range are not started.
DriveOptions TextOptions(const DriveOptions& base);

// The text of the document `file` (which stays the caller's), read with
// TextOptions(options), into *text.
DriveResult ExtractText(VwIo* file, const DriveOptions& options, std::string* text);
// The same for the document at `path`.
DriveResult ExtractTextFile(const std::string& path, const DriveOptions& options,
                            std::string* text);

}  // namespace kord

#endif  // HOST_TEXT_TEXT_SINK_H
