#include "base/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace probar {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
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
    if (result > 0xFFFFFFFFLL) return false;
  }
  if (base == 10) {
    if (negative ? result > 2147483648LL : result > 2147483647LL) return false;
    value = static_cast<int>(negative ? -result : result);
  } else {
    // Hexadecimal numbers name the 32-bit pattern.
    value = static_cast<int>(static_cast<uint32_t>(result));
    if (negative) value = -value;
  }
  return true;
}

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromText(text.str());
}

void TIniFile::LoadFromText(std::string_view text) {
  sections_.clear();
  // Editors on Windows may put a UTF-8 byte order mark in front of the first section.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      const std::string_view name =
          Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      current = &SectionFor(name);
      continue;
    }
    if (!current) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    // The value is kept as written: leading and trailing blanks belong to it.
    const std::string_view value = line.substr(eq + 1);
    bool found = false;
    for (auto& e : current->entries) {
      if (SameText(e.key, key)) {
        found = true;
        break;
      }
    }
    if (!found) current->entries.push_back({std::string(key), std::string(value)});
  }
}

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

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

TIniFile::Section& TIniFile::SectionFor(std::string_view name) {
  for (auto& s : sections_)
    if (SameText(s.name, name)) return s;
  sections_.push_back({std::string(name), {}});
  return sections_.back();
}

const TIniFile::Entry* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const auto& e : s->entries)
    if (SameText(e.key, key)) return &e;
  return nullptr;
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
  if (e && ParseIniInteger(e->value, value)) return value;
  return defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = SectionFor(section);
  for (auto& e : s.entries) {
    if (SameText(e.key, key)) {
      e.value = std::string(value);
      return;
    }
  }
  s.entries.push_back({std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (SameText(it->name, section)) {
      sections_.erase(it);
      return;
    }
  }
}

void TIniFile::Clear() { sections_.clear(); }

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

void TIniFile::UpdateFile() const { SaveToFile(path_); }

void TIniFile::SaveToFile(const std::string& path) const {
  const std::string failure = "Cannot create file \"" + path + "\".";
  if (path.empty()) throw std::runtime_error(failure);
  const std::string temp = path + ".tmp";
  const std::string text = ToText();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) throw std::runtime_error(failure + " " + std::generic_category().message(errno));
  int err = 0;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0 ||
      ::fsync(fileno(f)) != 0)
    err = errno ? errno : EIO;
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno ? errno : EIO;
  if (err != 0) {
    // The previous file is left as it was.
    std::remove(temp.c_str());
    throw std::runtime_error(failure + " " + std::generic_category().message(err));
  }
}

}  // namespace probar
