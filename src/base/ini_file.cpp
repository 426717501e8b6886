/*
 * Reads, queries, edits and writes INI text kept in memory as ordered sections of ordered entries.
 * Sections, and the entries inside each section, are found through name indexes that hold
 * positions into their vectors and read the names back through lambdas. Those indexes must
 * therefore be extended or rebuilt whenever the vectors change. A repeated section header
 * continues the earlier section. Saving writes a temporary file and renames it over the target.
 * Integers may be decimal, or hexadecimal with a $ or 0x prefix.
 */
#include "base/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace probar {
namespace {

// Strips spaces and tabs from both ends, but carriage returns only from the end.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void ThrowReadError(const std::string& path, int err) {
  throw std::runtime_error("Cannot open file \"" + path + "\". " + std::generic_category().message(err));
}

// The whole file as bytes; false when there is no file at path.
bool ReadWholeFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a missing folder on the path, counts as no file, so the caller starts out
    // empty; any other open failure throws.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    ThrowReadError(path, errno);
  }
  struct stat st {};
  // The size only reserves space: reading still runs to end of file, so a file whose size changes
  // in the meantime is read as it then is.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
  // A folder opens but fails its first read (EISDIR), as does a file on a failing disk (EIO).
  int err = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  ::close(fd);
  if (err != 0) ThrowReadError(path, err);
  return true;
}

}  // namespace

bool ParseIniInteger(std::string_view text, int& value) {
  text = Trim(text);
  if (text.empty()) return false;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The prefix comes after the sign. "0x" needs at least one digit after it: "0x" alone stays
  // decimal and then fails on the 'x'.
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  long long result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * base + digit;
    // This check after every digit caps the result at 0xFFFFFFFF in both bases, so result * 16 +
    // 15 can never overflow the long long.
    if (result > 0xFFFFFFFFLL) return false;
  }
  if (base == 10) {
    // Decimal keeps to the int range: "-2147483648" passes with result 2147483648, while
    // "2147483648" is rejected.
    if (negative ? result > 2147483648LL : result > 2147483647LL) return false;
    value = static_cast<int>(negative ? -result : result);
  } else {
    // Hexadecimal numbers name the 32-bit pattern, and a minus sign negates that pattern as a
    // 32-bit integer: "-$80000000" stays -2147483648, "-$FFFFFFFF" is 1.
    uint32_t bits = static_cast<uint32_t>(result);
    if (negative) bits = 0u - bits;
    value = static_cast<int>(bits);
  }
  return true;
}

// With no file the object stays empty but keeps path_ for UpdateFile; other read errors throw from
// the constructor.
TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::string text;
  if (ReadWholeFile(path_, text)) LoadFromText(text);
}

void TIniFile::LoadFromText(std::string_view text) {
  Clear();
  // Editors on Windows may put a UTF-8 byte order mark in front of the first section.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  size_t pos = 0;
  // Using <= also reads the text after the last newline as a line; when the text ends in a newline
  // this yields one empty line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // The CR must go here because key and value are cut from line, not from trimmed, and the value
    // is not trimmed.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      // Without a closing bracket the rest of the line is the name, so "[abc" names section "abc";
      // anything after ']' is ignored.
      const std::string_view name =
          Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      current = &SectionFor(name);
      continue;
    }
    // Entries that come before the first section header are dropped.
    if (!current) continue;
    // The key ends at the first '=', so a value may itself contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    // The value is kept as written: leading and trailing blanks belong to it. Of a key written
    // twice, the first value counts.
    bool added = false;
    Entry& entry = current->EntryFor(key, added);
    if (added) entry.value.assign(line.substr(eq + 1));
  }
}

// Sections and entries go out in stored order, with a blank line between sections; comments and
// blank lines of the loaded text are not kept, and values are written with their blanks.
std::string TIniFile::ToText() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) out += '\n';
    out += '[';
    out += sections_[i].name;
    out += "]\n";
    for (const auto& e : sections_[i].entries) {
      out += e.key;
      out += '=';
      out += e.value;
      out += '\n';
    }
  }
  return out;
}

TIniFile::Entry* TIniFile::Section::Find(std::string_view key) {
  const size_t i = keys.Find(key, [this](size_t n) { return std::string_view(entries[n].key); });
  return i == TNameIndex::kNotFound ? nullptr : &entries[i];
}

const TIniFile::Entry* TIniFile::Section::Find(std::string_view key) const {
  return const_cast<Section*>(this)->Find(key);
}

TIniFile::Entry& TIniFile::Section::EntryFor(std::string_view key, bool& added) {
  added = false;
  if (Entry* e = Find(key)) return *e;
  added = true;
  entries.push_back({std::string(key), std::string()});
  // The index learns the new position only after push_back, so it never refers to an entry that is
  // not yet there.
  keys.Add(entries.size() - 1, [this](size_t n) { return std::string_view(entries[n].key); });
  return entries.back();
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  const size_t i = sectionIndex_.Find(name, [this](size_t n) { return std::string_view(sections_[n].name); });
  return i == TNameIndex::kNotFound ? nullptr : &sections_[i];
}

TIniFile::Section& TIniFile::SectionFor(std::string_view name) {
  // The const_cast is sound because sections_ belongs to this non-const object.
  if (const Section* s = FindSection(name)) return const_cast<Section&>(*s);
  sections_.push_back({std::string(name), {}, {}});
  sectionIndex_.Add(sections_.size() - 1, [this](size_t n) { return std::string_view(sections_[n].name); });
  return sections_.back();
}

const TIniFile::Entry* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  return s ? s->Find(key) : nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const Entry* e = FindEntry(section, key);
  return std::string(e ? std::string_view(e->value) : defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const Entry* e = FindEntry(section, key);
  int value = 0;
  // A missing key gives the default, and so does a value that does not parse, such as "12abc".
  if (e && ParseIniInteger(e->value, value)) return value;
  return defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any nonzero integer counts as true; text such as "true" does not parse and yields the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  bool added = false;
  // Unlike loading, writing to an existing key overwrites its value; a new section or key is
  // appended at the end.
  SectionFor(section).EntryFor(key, added).value.assign(value);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
  const Section* s = FindSection(section);
  if (!s) return;
  // Erasing shifts the positions of all later sections, so the whole index is rebuilt from the
  // vector.
  sections_.erase(sections_.begin() + (s - sections_.data()));
  sectionIndex_.Rebuild(sections_.size(), [this](size_t n) { return std::string_view(sections_[n].name); });
}

void TIniFile::Clear() {
  sections_.clear();
  sectionIndex_.Clear();
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

void TIniFile::UpdateFile() const { SaveToFile(path_); }

void TIniFile::SaveToFile(const std::string& path) const {
  const std::string failure = "Cannot create file \"" + path + "\".";
  if (path.empty()) throw std::runtime_error(failure);
  // The text goes to path.tmp, is flushed and synced, and is then renamed over path, so path holds
  // either the old content or the complete new content.
  const std::string temp = path + ".tmp";
  const std::string text = ToText();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) throw std::runtime_error(failure + " " + std::generic_category().message(errno));
  int err = 0;
  // errno is cleared first; a failure that leaves errno at 0 is reported as EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0 ||
      ::fsync(fileno(f)) != 0)
    err = errno ? errno : EIO;
  // The file is closed even after a write error, but a close failure is recorded only when nothing
  // failed before it.
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  // The rename is skipped after any earlier failure.
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno ? errno : EIO;
  if (err != 0) {
    // The previous file is left as it was.
    std::remove(temp.c_str());
    throw std::runtime_error(failure + " " + std::generic_category().message(err));
  }
}

}  // namespace probar
