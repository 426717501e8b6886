#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/pcapng_writer.h"

namespace capture_test {

// A fresh, empty folder for one test's files, removed with the object.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

struct TRunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (no shell involved in the quoting of the arguments) and collects
// what it printed.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// A packet with its check byte appended: the XOR of the bytes before it.
std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes);

// The lengths of the blocks in a pcapng image, walking the length fields from the start; stops
// at a length that is not a multiple of 4, below 12, past the end, or that disagrees with the
// copy at the block's end. `whole` tells whether the walk ended exactly at the end of the image.
std::vector<uint32_t> BlockLengths(const std::vector<uint8_t>& image, bool* whole);

}  // namespace capture_test
