// JSON pieces of the trace format, shared by the trace sink and pdfimport.
#ifndef HOST_TRACE_JSON_H
#define HOST_TRACE_JSON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kord {

// A JSON string: `"`, `\` and control characters escaped, bytes from 0x80
// as \u00XX (each byte stands for itself).
std::string JsonQuote(std::string_view bytes);
// A JSON string of UTF-8 text: only `"`, `\` and control characters escaped.
std::string JsonQuoteUtf8(std::string_view text);
// Lowercase hex digits of `size` bytes, without quotes.
std::string HexBytes(const void* data, size_t size);
// {"entry": NAME} and {"entry": NAME, "status": S}.
std::string EntryLine(std::string_view name);
std::string EntryLine(std::string_view name, int32_t status);

}  // namespace kord

#endif  // HOST_TRACE_JSON_H
