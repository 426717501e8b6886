/*
 * Finds firmware image files in one or more folders, matching names without regard to ASCII letter
 * case, lists the ".a90" entries of those folders, and builds the about box's report line for one
 * image. The report line comes from loading the image with LoadHexFile and scanning it for version
 * texts. The multi-folder functions call the single-folder ones in folder order, and a name found
 * in an earlier folder hides the same name in later ones. File system errors are caught through
 * std::error_code, so an unreadable folder simply yields nothing.
 */
#include "firmware/firmware_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "firmware/hex_image.h"

namespace fs = std::filesystem;

namespace probar {
namespace {

// Only 'A' to 'Z' are folded; every other byte, including 8-bit letters, is compared unchanged.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && EqualIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The exact spelling is tried first, and the folder is listed only when that fails; an empty name
// finds nothing.
std::string FindImageFile(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  const std::string exact = Join(dir, name);
  if (IsRegularFile(exact)) return exact;
  std::error_code ec;
  std::vector<std::string> candidates;
  for (fs::directory_iterator it(fs::path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name) && IsRegularFile(it->path().string())) candidates.push_back(entry);
  }
  if (candidates.empty()) return {};
  // Several spellings of one name: take the same one every time.
  return Join(dir, *std::min_element(candidates.begin(), candidates.end()));
}

std::string FindImageFile(const std::vector<std::string>& dirs, const std::string& name) {
  for (const std::string& dir : dirs) {
    std::string found = FindImageFile(dir, name);
    if (!found.empty()) return found;
  }
  return {};
}

std::vector<std::string> FirmwareImageEntries(const std::vector<std::string>& dirs) {
  std::vector<std::string> entries;
  std::vector<std::string> names;
  for (const std::string& dir : dirs) {
    // Only names from earlier folders shadow an entry, so two spellings inside one folder both
    // stay. For example, if folder A holds "X.a90" and folder B holds "x.A90" and "y.a90", B's
    // "x.A90" is dropped and "y.a90" is kept.
    const size_t earlier = names.size();
    for (std::string& entry : FirmwareImageEntries(dir)) {
      const std::string name = FileNamePart(entry);
      const auto shadowed = [&](const std::string& n) { return EqualIgnoringCase(n, name); };
      if (std::any_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(earlier), shadowed)) continue;
      names.push_back(name);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::vector<std::string> FirmwareImageEntries(const std::string& dir) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EndsWithIgnoringCase(entry, ".a90")) entries.push_back(Join(dir, entry));
  }
  return entries;
}

std::string GetFirmwareVersions(const std::string& path, uint8_t* image) {
  if (!IsRegularFile(path)) return "File not found";
  int size = kImageCapacity;
  // The reader message is ignored; a failed load sets size to 0, so the loop never runs and the
  // result stays empty.
  LoadHexFile(path, image, size);
  std::string result;
  for (int p = 0; p + 7 < size; ++p) {
    if (!IsVersionTextAt(image, size, p)) continue;
    const std::string text = VersionTextAt(image, size, p);
    // A '*' at offset 3 marks a boot loader text, which is appended; an application text replaces
    // everything gathered before it, so boot texts found earlier in the image are dropped.
    if (image[p + 3] == '*')
      result += "  Boot: " + text;
    else
      result = "App: " + text;  // an application text starts the line anew
  }
  return result;
}

std::string FormatVersionText(int major, int minor, int release, int build) {
  char text[96];
  std::snprintf(text, sizeof text, "Version %d.%d.%d, Build %d", major, minor, release, build);
  return text;
}

}  // namespace probar
