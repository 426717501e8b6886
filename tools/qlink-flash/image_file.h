#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probar::flash {

// An image file read with the workbench's HEX reader, to check it before a download and to know
// the version text the device must report afterwards.
struct TImageFile {
  bool ok = false;
  std::string message;  // the reader's message ("CRC Error (3)", "File Not Found", ...)
  int line = 0;         // the line of the record the message names; 0 when it names none
  std::vector<uint8_t> image;
  int size = 0;

  // The image's version text for a firmware identifier ("K31+A"); empty when it holds none.
  std::string VersionText(const std::string& identifier) const;
};

TImageFile ReadImageFile(const std::string& path);

// The line (from 1) on which record number `record` (from 1, as the reader counts them: each
// begins at a colon) starts; 0 when the file has fewer records.
int LineOfRecord(const std::string& path, int record);

}  // namespace probar::flash
