#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/name_index.h"

namespace probar {

// An INI text file held in memory: workspace and equalizer files. Sections and keys are
// compared without regard to letter case and kept in the order they were first written;
// values are kept as text exactly as written (Latin-1 bytes). Reads files with LF or CRLF line
// ends; writes LF. Finding a section or a key takes the same time however many there are, so
// reading a file takes time in proportion to its length.
class TIniFile {
 public:
  TIniFile() = default;
  // Reads the file at path; a missing file reads as empty. A file that exists but cannot be
  // read (no permission, a folder, a read error) throws std::runtime_error with a message for
  // the user. Remembers the path for UpdateFile.
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  void LoadFromText(std::string_view text);
  std::string ToText() const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // A value that is not a whole number (decimal, or hexadecimal after "$" or "0x") reads as
  // the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Any whole number other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // Written "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void EraseSection(std::string_view section);
  void Clear();

  std::vector<std::string> SectionNames() const;

  // Writes the whole file to the path it was opened with. The previous file stays intact when
  // writing fails: the text goes to a temporary file that then replaces it. Throws
  // std::runtime_error with a message for the user on failure.
  void UpdateFile() const;
  void SaveToFile(const std::string& path) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    TNameIndex keys;
    Entry* Find(std::string_view key);
    const Entry* Find(std::string_view key) const;
    // The entry of key, added with an empty value when there is none.
    Entry& EntryFor(std::string_view key, bool& added);
  };
  const Section* FindSection(std::string_view name) const;
  Section& SectionFor(std::string_view name);
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Section> sections_;
  TNameIndex sectionIndex_;
};

// Parses a whole number the way the workspace files write them; false when it is not one.
bool ParseIniInteger(std::string_view text, int& value);

}  // namespace probar
