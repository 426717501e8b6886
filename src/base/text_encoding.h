#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace probar {

// The program keeps 8-bit texts as Latin-1 bytes (workspace and equalizer files, packets);
// the widgets work in Unicode. These convert between Latin-1 and UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);
// nullopt when the text is not valid UTF-8 or holds a character beyond Latin-1.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

// A user's text as a file stores it: Latin-1 like the rest of the file, unless it holds a
// character that Latin-1 cannot, in which case it is stored as UTF-8 so that it comes back
// as typed instead of with "?" in its place.
std::string StoredText(std::string_view utf8);
// The UTF-8 of a stored text: UTF-8 only where it holds a character beyond Latin-1 (nothing
// else was stored that way), otherwise Latin-1.
std::string TextFromStored(std::string_view stored);

}  // namespace probar
