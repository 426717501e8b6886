// Reading workspace INI files of growing size: the time should grow with the file's length,
// not with its square.
//   bench_ini [--max-mb N]   (default 100: the largest file read is about 100 MB)
// Each file holds log window sections as a workspace does ("[n]" with TYPE, bounds and a
// dozen keys). Reported per size: reading the text, looking every key up again the way a
// workspace load does, reading the same file from disk, and the process's peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "base/ini_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr const char* kKeys[] = {"TYPE", "LEFT", "WIDTH", "TOP", "HEIGHT", "MARK", "FILTER", "HEX",
                                 "TEXT", "TIME", "ERRORS", "AUTOSCROLL", "COLUMNS", "FONT"};

std::string Workspace(int sections) {
  std::string text = "[MAIN]\nSTATE=0\nLEFT=100\nWIDTH=800\nTOP=80\nHEIGHT=600\nSNAP=1\n";
  for (int n = 0; n < sections; ++n) {
    text += "\n[" + std::to_string(n) + "]\n";
    for (const char* key : kKeys) {
      text += key;
      text += '=';
      text += std::strcmp(key, "TYPE") == 0 ? "TLoggerForm" : std::to_string(n % 997);
      text += '\n';
    }
  }
  return text;
}

long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  double maxMb = 100;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--max-mb") && i + 1 < argc) maxMb = std::atof(argv[++i]);

  const std::string sample = Workspace(1000);
  const double bytesPerSection = sample.size() / 1000.0;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bench-ini-" + std::to_string(::getpid()) + ".ini");

  std::printf("%10s %9s %10s %10s %10s %8s %9s\n", "sections", "MB", "parse s", "lookup s", "file s", "us/KB",
              "peak MB");
  for (int sections = 16000;; sections *= 2) {
    if (sections * bytesPerSection > maxMb * 1e6) sections = static_cast<int>(maxMb * 1e6 / bytesPerSection);
    const std::string text = Workspace(sections);

    auto t = Clock::now();
    probar::TIniFile ini;
    ini.LoadFromText(text);
    const double parse = Seconds(t);

    t = Clock::now();
    long sum = 0;
    for (int n = 0;; ++n) {
      const std::string section = std::to_string(n);
      if (!ini.SectionExists(section)) break;
      for (const char* key : kKeys) sum += ini.ReadInteger(section, key, 0);
    }
    const double lookup = Seconds(t);

    { std::ofstream(file, std::ios::binary) << text; }
    t = Clock::now();
    const probar::TIniFile fromDisk(file.string());
    const double disk = Seconds(t);
    std::filesystem::remove(file);

    std::printf("%10d %9.1f %10.3f %10.3f %10.3f %8.2f %9ld%s\n", sections, text.size() / 1e6, parse, lookup, disk,
                parse * 1e6 / (text.size() / 1024.0), PeakRssMb(), sum == 42 ? "!" : "");
    if (fromDisk.SectionNames().size() != ini.SectionNames().size()) std::printf("  file and text differ\n");
    if (sections * bytesPerSection * 2 > maxMb * 1e6 && sections * bytesPerSection >= maxMb * 1e6 * 0.99) break;
  }
  return 0;
}
