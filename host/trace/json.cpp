// JSON strings, hex digits and entry lines of the trace format.
#include "host/trace/json.h"

namespace kord {

namespace {

// Builds the text pieces that trace lines are made of: quoted strings, hex digits and entry lines.
// Both public quoting functions share Quote and differ just in how it treats bytes from 0x80.
constexpr char kHex[] = "0123456789abcdef";

}  // namespace

namespace {

std::string Quote(std::string_view bytes, bool escape_high) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 don't turn negative in the comparisons and in the index
    // into kHex.
    for (unsigned char c : bytes) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && escape_high)) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string JsonQuote(std::string_view bytes) {
    return Quote(bytes, true);
}
std::string JsonQuoteUtf8(std::string_view text) {
    return Quote(text, false);
}

std::string HexBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// The name is not escaped, so it must hold no quote or backslash.
std::string EntryLine(std::string_view name) {
    return "{\"entry\": \"" + std::string(name) + "\"}";
}

std::string EntryLine(std::string_view name, int32_t status) {
    return "{\"entry\": \"" + std::string(name) + "\", \"status\": " + std::to_string(status) + "}";
}

}  // namespace kord
