/*
 * Support for the capture tests: scratch folders, reading files back, running external programs
 * and walking pcapng block lengths. RunProgram makes its own scratch folder, forks, sends the
 * child's output to files in it and reads them after the child ends. BlockLengths accepts a block
 * only when its leading and trailing length words agree.
 */
#include "capture_test_support.h"
#include "support/bus_packet.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace capture_test {

TScratchFolder::TScratchFolder() {
  // The process id plus a per-process counter keep folder names distinct across test processes and
  // across folders within one process.
  static std::atomic<int> serial{0};
  path_ = std::filesystem::path(::testing::TempDir()) /
          ("probar_capture_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
  // Clears anything left under the same name by an earlier run.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TScratchFolder::~TScratchFolder() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  TScratchFolder folder;
  const std::filesystem::path outPath = folder / "out", errPath = folder / "err";
  TRunResult result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // Output goes to files rather than pipes, so the parent can simply wait for the child; 126
    // marks a failed redirection.
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv takes program as a path and does not search PATH; 127 marks a failed exec, and _exit
    // keeps the child from running destructors such as the folder's removal.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // exitCode stays -1 unless the child exits normally, for instance when a signal kills it.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Dropping a trailing CR makes CRLF output compare like LF output; a last line without a
    // newline is still kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) { return probar::test::WithCheck(std::move(bytes)); }

std::vector<uint32_t> BlockLengths(const std::vector<uint8_t>& image, bool* whole) {
  auto u32 = [&](size_t at) {
    return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
           uint32_t(image[at + 3]) << 24;
  };
  std::vector<uint32_t> lengths;
  size_t at = 0;
  // A block needs at least its type, length and trailing length: 12 bytes.
  while (at + 12 <= image.size()) {
    // The little-endian 32-bit length sits at offset 4 of each block.
    const uint32_t length = u32(at + 4);
    if (length < 12 || length % 4 != 0 || at + length > image.size() || u32(at + length - 4) != length) break;
    lengths.push_back(length);
    at += length;
  }
  if (whole) *whole = at == image.size();
  return lengths;
}

}  // namespace capture_test
