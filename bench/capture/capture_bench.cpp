// The pcapng writer on a million packets of bus-like lengths, to a file: packets per second,
// and the resident memory along the way (it must stay flat: the writer keeps one buffer).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/pcapng_writer.h"

namespace {

// Reads the second field of /proc/self/statm, the resident page count, and converts it to KiB with
// the page size, so it gives the memory held now rather than the peak.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Gives the peak resident size over the whole process, including the packet table built before the
// run; on Linux ru_maxrss is already in KiB.
long MaxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  // The default name carries the process id, so two runs at once write different files; the file
  // is removed at the end either way.
  const std::filesystem::path path =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::temp_directory_path() / ("bench_capture_" + std::to_string(getpid()) + ".pcapng");
  constexpr int kPackets = 1000000;

  std::vector<std::vector<uint8_t>> packets;
  // Lengths run from 4 to 43 bytes, e.g. i = 6 gives 4 + 42 % 40 = 6; the 64 packets are reused in
  // turn, so the loop times the writer rather than building packets.
  for (int i = 0; i < 64; ++i) {
    std::vector<uint8_t> packet(4 + (i * 7) % 40);
    uint8_t check = 0;
    // Each byte is stored and folded into the XOR in one step; the last byte then holds the XOR of
    // all the others.
    for (size_t j = 0; j + 1 < packet.size(); ++j) check ^= packet[j] = static_cast<uint8_t>(i * 13 + j);
    packet.back() = check;
    packets.push_back(packet);
  }

  const long residentBefore = ResidentKiB();
  long residentAt100k = 0;
  bool ok = true;
  std::string error;
  uint64_t bytes = 0;
  const auto start = Clock::now();
  {
    // The sink and writer live in this block, so closing them is inside the timed span and is done
    // before residentAfter is read.
    probar::TFileSink sink(path);
    if (!sink.IsOpen()) {
      std::fprintf(stderr, "%s\n", sink.ErrorText().c_str());
      return 1;
    }
    probar::TPcapngWriter writer(sink);
    writer.AddInterface("ttyUSB0", "serial ttyUSB0 57600 8N1");
    uint64_t time = 1700000000000000;
    // The loop stops at the first failed write or flush, and ok carries that failure to the report
    // below.
    for (int i = 0; i < kPackets && ok; ++i) {
      probar::TCapturePacket packet;
      packet.timestampUs = time += 173;
      packet.direction = i % 3 ? probar::TCaptureDirection::Inbound : probar::TCaptureDirection::Outbound;
      packet.bytes = packets[i % packets.size()];
      // Every 1000th packet is marked as closed by EOT, and those same packets trigger the
      // periodic flush below.
      packet.closedByEot = i % 1000 == 999;
      ok = writer.WritePacket(packet);
      // The recorder flushes once a second; a saturated link brings about 1,000 packets in that time.
      if (ok && i % 1000 == 999) ok = writer.Flush();
      if (i == 100000) residentAt100k = ResidentKiB();
    }
    ok = ok && writer.Flush();
    // Error text and byte count are taken here, while the writer still exists.
    error = writer.ErrorText();
    bytes = writer.StoredBytes();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long residentAfter = ResidentKiB();
  // The file is removed before the error check, so a failed run leaves no file behind.
  std::filesystem::remove(path);
  if (!ok) {
    std::fprintf(stderr, "write error: %s\n", error.c_str());
    return 1;
  }

  std::printf("packets written: %d in %.3f s = %.0f packets/s (target >= 100000)\n", kPackets, seconds,
              kPackets / seconds);
  std::printf("file: %.1f MB = %.1f MB/s\n", bytes / 1e6, bytes / 1e6 / seconds);
  std::printf("resident memory: %ld KiB before, %ld KiB after 100,000 packets, %ld KiB after 1,000,000; max RSS %ld KiB\n",
              residentBefore, residentAt100k, residentAfter, MaxResidentKiB());
  return 0;
}
