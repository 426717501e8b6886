#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probar {

// Text helpers shared by the readers and writers of the files the equalizer exchanges with
// measurement tools (filter settings, measurements, responses).

// A number as it stood in the file, with the count of decimals it was written with.
struct TWrittenNumber {
  double value = 0.0;
  int decimals = 0;
};

// Reads a number with "." or "," as the decimal separator and an optional exponent ("2.5e+01");
// nullopt unless text is exactly one finite number. Independent of the C locale.
std::optional<TWrittenNumber> ParseDecimal(std::string_view text);

// The lines of a text: LF, CRLF or CR ends; a UTF-8 byte order mark at the start is dropped.
std::vector<std::string_view> SplitTextLines(std::string_view text);

// text without blanks, tabs and other white space at both ends.
std::string_view TrimBlanks(std::string_view text);

// value with a full stop and the given decimals (0 to 9); never "-0".
std::string FormatFixed(double value, int decimals);

// "Line N could not be read: "text"." with the text cut short and control characters shown as
// "?", for error messages that name a line of a file.
std::string UnreadableLine(int lineNumber, std::string_view line);

// Whether text holds a NUL byte: a binary file, not text. Sets lineNumber to its line.
bool FindBinaryLine(std::string_view text, int& lineNumber);

}  // namespace probar
