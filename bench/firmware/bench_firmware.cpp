// Firmware benchmarks: reading a full 256 KiB image file, side by side with binutils objcopy
// converting the same file, and the engine's cost per acknowledged chunk.
//
//   bench_firmware            run everything and print the figures
//   bench_firmware --load F   read F once and exit (timed from outside as a process)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The current environment, handed to posix_spawnp so spawned programs see the same variables.
extern char** environ;

#include "firmware/bootloader.h"
#include "firmware/hex_image.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using probar::kImageCapacity;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Returns the times sorted, which Print relies on for its median at size / 2 and its minimum at
// front.
template <class F>
std::vector<double> Repeat(int times, F f) {
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    f();
    ms.push_back(Ms(Clock::now() - start));
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Print(const char* what, const std::vector<double>& ms) {
  std::printf("  %-44s median %8.3f ms   min %8.3f ms   (%zu runs)\n", what, ms[ms.size() / 2], ms.front(), ms.size());
}

// Goes through the shell; a result of 0 means the command succeeded.
int Run(const std::string& command) { return std::system(command.c_str()); }

// Runs a program directly (no shell) and waits for it; the time of a whole process.
double SpawnMs(std::vector<std::string> args) {
  // args is taken by value, so the char pointers stay valid until the spawn; argv[0] is looked up
  // on PATH, and the time includes waiting for the child to exit, or is -1 if the spawn fails.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return Ms(Clock::now() - start);
}

void PrintSorted(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Print(what, ms);
}

// Writes Intel HEX of the binary, 16 bytes a record, as objcopy would when it is missing.
void WriteHex(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path);
  char line[64];
  for (size_t address = 0; address < data.size(); address += 16) {
    // Every 64 KiB a type 02 extended segment record gives address >> 4; its checksum is the two's
    // complement of 2 + 2 + both segment bytes, e.g. at 0x10000 seg 0x1000 sums to 0x14 and the
    // checksum is 0xEC.
    if (address % 0x10000 == 0) {
      const int seg = static_cast<int>(address >> 4);
      const int sum = 2 + 2 + (seg >> 8) + (seg & 0xFF);
      std::snprintf(line, sizeof line, ":02000002%04X%02X\n", seg, (-sum) & 0xFF);
      out << line;
    }
    // Data records always hold 16 bytes, so the data size must be a multiple of 16; the sum starts
    // with the count and both address bytes, and type 00 adds nothing.
    int sum = 16 + ((address >> 8) & 0xFF) + (address & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(address & 0xFFFF));
    out << line;
    for (int i = 0; i < 16; ++i) {
      std::snprintf(line, sizeof line, "%02X", data[address + i]);
      out << line;
      sum += data[address + i];
    }
    std::snprintf(line, sizeof line, "%02X\n", (-sum) & 0xFF);
    out << line;
  }
  // End-of-file record.
  out << ":00000001FF\n";
}

// size goes in as the buffer's capacity and is compared afterwards; the exit status is 0 only when
// a full image was read.
int LoadOnce(const char* path) {
  std::vector<uint8_t> image(kImageCapacity);
  int size = kImageCapacity;
  probar::LoadHexFile(path, image.data(), size);
  return size == kImageCapacity ? 0 : 1;
}

void BenchReader(const fs::path& dir) {
  std::vector<uint8_t> binary(kImageCapacity);
  // Fixed seed, so each run converts the same data.
  std::mt19937 random(7);
  for (auto& b : binary) b = static_cast<uint8_t>(random());
  const std::string bin = (dir / "image.bin").string();
  const std::string hex = (dir / "image.a90").string();
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(binary.data()), kImageCapacity);
  const bool haveObjcopy = Run("objcopy --version > /dev/null 2>&1") == 0;
  if (haveObjcopy)
    Run("objcopy -I binary -O ihex '" + bin + "' '" + hex + "'");
  else
    WriteHex(hex, binary);

  std::printf("Reading a full 256 KiB image file (%ju bytes of HEX text%s)\n",
              static_cast<uintmax_t>(fs::file_size(hex)), haveObjcopy ? ", written by objcopy" : "");
  std::vector<uint8_t> image(kImageCapacity);
  int size = 0;
  // size is reset before each call because the call leaves its result in it; the check below looks
  // at the last run.
  Print("LoadHexFile, in process", Repeat(50, [&] {
          size = kImageCapacity;
          probar::LoadHexFile(hex, image.data(), size);
        }));
  if (size != kImageCapacity || std::memcmp(image.data(), binary.data(), kImageCapacity) != 0)
    std::printf("  !! the image read differs from the binary\n");

  // Process to process, taken in turns so that both see the same load on the machine.
  char self[4096] = {};
  // readlink does not add a terminator; the zeroed buffer and the size less one leave one in
  // place.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0 && haveObjcopy) {
    const std::string out = (dir / "out.bin").string();
    std::vector<double> ours, theirs;
    // 40 runs of each program, alternating one with the other.
    for (int i = 0; i < 40; ++i) {
      ours.push_back(SpawnMs({self, "--load", hex}));
      theirs.push_back(SpawnMs({"objcopy", "-I", "ihex", "-O", "binary", hex, out}));
    }
    PrintSorted("process: bench_firmware --load (LoadHexFile)", ours);
    PrintSorted("process: objcopy -I ihex -O binary", theirs);
  } else if (!haveObjcopy) {
    std::printf("  objcopy is not installed: no comparison\n");
  }
}

void BenchEngine(const fs::path& dir) {
  // An image that fills the largest area (255 blocks of 256 bytes) with data in every chunk, so
  // that nothing is skipped.
  std::vector<uint8_t> data(65280);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  const std::string hex = (dir / "engine.a90").string();
  WriteHex(hex, data);

  long chunks = 0;
  long sends = 0;
  probar::TBootLoader engine([](probar::TBootLoader::TState, int) {},
                             [&](const uint8_t* b, int) { sends += b[1] == 0xC2; });
  // Builds a 0xC3 reply that echoes the given address, high byte first.
  auto acknowledge = [&](int address) {
    const uint8_t ack[] = {0x55, 0xC3, 0x00, 0x02, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0};
    engine.Receive(ack, sizeof ack);
  };
  double totalMs = 0;
  const int downloads = 20;
  for (int d = 0; d < downloads; ++d) {
    engine.Start(hex, 1);
    // The area reply follows Start in every download, and the clock starts only after it, so only
    // the chunk loop is timed.
    const uint8_t full[] = {0x55, 0xC1, 0x00, 0x02, 0xFF, 0x00, 0};  // 255 x 256 = 65,280
    engine.Receive(full, sizeof full);
    const auto start = Clock::now();
    // Each pass acknowledges the engine's current address and counts one chunk, until the engine
    // leaves lsProgram.
    while (engine.State() == probar::TBootLoader::lsProgram) {
      acknowledge(engine.CurrentAddress());
      ++chunks;
    }
    totalMs += Ms(Clock::now() - start);
  }
  std::printf("Boot loader engine, %d downloads of a 65,280-byte area (%ld acknowledged chunks, %ld chunk writes)\n",
              downloads, chunks, sends);
  // totalMs * 1e6 / chunks turns milliseconds into nanoseconds per chunk.
  std::printf("  per acknowledged chunk                       %8.1f ns\n", totalMs * 1e6 / static_cast<double>(chunks));
  // 22 bytes give 22 * 3 + 2 = 68 characters; at 10 bits each and 57.6 bits per millisecond that
  // is about 11.81 ms.
  std::printf("  for comparison, one chunk frame at 57600 baud: 22 bytes -> %d characters -> %.2f ms on the wire\n",
              22 * 3 + 2, (22 * 3 + 2) * 10 / 57.6);
}

}  // namespace

int main(int argc, char** argv) {
  // The mode SpawnMs starts on this same program to time LoadHexFile as a whole process.
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return LoadOnce(argv[2]);
  // A directory named by process id, removed with all its files at the end.
  const fs::path dir = fs::temp_directory_path() / ("probar-bench-fw-" + std::to_string(getpid()));
  fs::create_directories(dir);
  BenchReader(dir);
  BenchEngine(dir);
  fs::remove_all(dir);
  return 0;
}
