#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace probar {

// Most bytes one data string may give: the terminal's packet buffer.
constexpr int kMaxDataStringBytes = 256;

// The bytes of a terminal data string (hex bytes, (decimal) bytes, "text");
// std::nullopt when it is malformed ("Error in data string.") or would give more than 256 bytes.
// An empty text and a text of blanks both give an empty vector: the caller tells them apart
// (an empty data string sends nothing; blanks send a packet of zero bytes).
std::optional<std::vector<uint8_t>> ParseDataString(std::string_view text);

}  // namespace probar
