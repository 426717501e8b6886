/*
 * Text helpers. ParseDecimal reads a number written with either decimal separator and reports how
 * many decimals it was written with. FormatFixed writes a value with a given number of decimals.
 * The other helpers split text into lines, trim blanks, describe an unreadable line, and find the
 * line of the first NUL byte.
 */
#include "equalizer/exchange_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace probar {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<TWrittenNumber> ParseDecimal(std::string_view text) {
  // [+-] digits [(.|,) digits] [(e|E) [+-] digits], at least one digit before the exponent.
  std::string plain;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus sign is dropped, because from_chars does not accept a leading '+'.
    if (text[i] == '-') plain.push_back('-');
    ++i;
  }
  int mantissaDigits = 0;
  int decimals = 0;
  while (i < text.size() && IsDigit(text[i])) {
    plain.push_back(text[i++]);
    ++mantissaDigits;
  }
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    // A comma is rewritten as '.', so "1,25" parses as 1.25.
    plain.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      plain.push_back(text[i++]);
      ++mantissaDigits;
      ++decimals;
    }
  }
  // Rejects text with no mantissa digits, such as "", "-", "." or "e5".
  if (mantissaDigits == 0) return std::nullopt;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain.push_back('e');
    ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) plain.push_back(text[i++]);
    // An 'e' must be followed by digits, so "2e" and "2e+" fail.
    if (i == digits) return std::nullopt;
    // An exponent beyond int (the value is then 0 or out of range) saturates; the count of
    // decimals below needs it only to a few thousand, where the difference cannot overflow.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    if (std::from_chars(first, text.data() + i, exponent).ec != std::errc()) exponent = text[start] == '-' ? -1000 : 1000;
    exponent = std::clamp(exponent, -1000, 1000);
  }
  // Any character left over, a blank included, rejects the whole text.
  if (i != text.size()) return std::nullopt;
  double value = 0.0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() || !std::isfinite(value))
    return std::nullopt;
  // The written decimals are the fraction digits minus the exponent, kept within 0..9: "1.250"
  // gives 3, "1.25e1" gives 1 and "125e2" gives 0.
  return TWrittenNumber{value, std::clamp(decimals - exponent, 0, 9)};
}

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  // Strips a fixed three-byte prefix when the text starts with it, so the first line begins with
  // its own text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each \n, \r or \r\n ends one line; two breaks in a row yield an empty entry.
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A final line without a break is kept, while a trailing break adds no empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string FormatFixed(double value, int decimals) {
  // Large enough for any finite double in fixed form with up to 9 decimals, about 320 characters
  // at most.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 9));
  std::string text(buffer, result.ptr);
  // A result that is all zeros after its sign, such as "-0.00" from -0.001, loses the minus sign.
  if (!text.empty() && text[0] == '-' &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return c == '0' || c == '.'; }))
    text.erase(0, 1);
  return text;
}

std::string UnreadableLine(int lineNumber, std::string_view line) {
  constexpr size_t kShown = 60;
  std::string shown;
  // Shows at most 60 characters of the trimmed line, with bytes below 0x20 as '?' and "..." added
  // when the line is cut.
  for (char c : TrimBlanks(line).substr(0, kShown)) shown.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  if (TrimBlanks(line).size() > kShown) shown += "...";
  return "Line " + std::to_string(lineNumber) + " could not be read: \"" + shown + "\".";
}

bool FindBinaryLine(std::string_view text, int& lineNumber) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return false;
  // The line number is 1 plus the count of \n before the first NUL, so a NUL on the third line
  // gives 3.
  lineNumber = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n'));
  return true;
}

}  // namespace probar
