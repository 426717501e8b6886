/*
 * Reads a HEX image into a full-capacity buffer, to check it before a download and to look up
 * version texts, and maps a CRC error's record number back to a file line.
 */
#include "image_file.h"

#include <fstream>
#include <iterator>

#include "firmware/hex_image.h"

namespace probar::flash {

std::string TImageFile::VersionText(const std::string& identifier) const {
  if (!ok || identifier.size() != 5) return {};
  return FindVersionText(image.data(), size, identifier).value_or(std::string());
}

TImageFile ReadImageFile(const std::string& path) {
  TImageFile file;
  file.image.assign(kImageCapacity, 0xFF);
  file.size = kImageCapacity;
  // size goes in as the capacity and comes back as the loaded size; 0 marks failure.
  file.message = LoadHexFile(path, file.image.data(), file.size);
  file.ok = file.size > 0;
  const std::string crcError = "CRC Error (";
  if (!file.ok && file.message.rfind(crcError, 0) == 0) {
    try {
      file.line = LineOfRecord(path, std::stoi(file.message.substr(crcError.size())));
    } catch (const std::exception&) {
      file.line = 0;
    }
  }
  return file;
}

int LineOfRecord(const std::string& path, int record) {
  std::ifstream in(path, std::ios::binary);
  int line = 1;
  int colons = 0;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    if (*it == '\n') {
      ++line;
    } else if (*it == ':' && ++colons == record) {
      return line;
    }
  }
  return 0;
}

}  // namespace probar::flash
