/*
 * Gives the fuzzers one private temporary folder per process, made with mkdtemp under $TMPDIR, or
 * under /tmp when that is unset or empty. The folder is removed with its contents when the process
 * exits normally. WriteScratchFile puts named files in it.
 */
#include "scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace probar::fuzz {

namespace {

struct TScratch {
  std::string path;
  TScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/probar-fuzz-XXXXXX";
    // On failure the process aborts, because every later path would point into a folder that does
    // not exist.
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~TScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& ScratchFolder() {
  // The folder is made on the first call only, and every later call returns the same path.
  static TScratch scratch;
  return scratch.path;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  // A new file each time: truncating the old one makes some file systems flush it first.
  std::remove(path.c_str());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The result of fclose is checked too, because buffered bytes are written out only at close.
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace probar::fuzz
