// A full 32 KiB download through the workbench's boot loader engine into the simulated device,
// paced at 57600 baud (10 bits per character).
//
// Programming phase: from the geometry reply to the last acknowledgement, against the pure
// line time of the frames that crossed the line in that phase (both directions). Whole
// download: from Start to DONE with the boot manager's 2000 ms ticks. Times are simulated;
// the wall-clock time only says how fast the simulation runs.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "download_rig.h"
#include "sim/sample_firmware.h"

using namespace probar;
using namespace probar::sim;

namespace {

struct TResult {
  bool done = false;
  int writes = 0;
  double phaseMs = 0;
  double lineMs = 0;
  double wholeMs = 0;
  double wallMs = 0;
};

TResult RunDownload(int64_t stepMs, bool queued) {
  TSimConfig config = DefaultSimConfig();
  config.paced = true;
  config.linkErrorIntervalMs = 0;
  config.streamRate = 0;
  config.roomSourceIntervalMs = 0;
  config.roomTableFirstMs = 0;

  const auto folder = std::filesystem::temp_directory_path() / ("probar-sim-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = (folder / "K31-A.a90").string();

  test::TDownloadRig rig(config);
  rig.stepMs = stepMs;
  rig.queued = queued;
  const int area = rig.sim.AreaSize();
  std::ofstream(path, std::ios::binary) << IntelHexText(BuildFullImage("K31+A 1.20 streamer", area, 42));

  const auto wallStart = std::chrono::steady_clock::now();
  rig.Start(path, 0x01);
  rig.Run(10 * 60 * 1000);
  TResult r;
  r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  std::filesystem::remove_all(folder);

  r.done = rig.loader.State() == TBootLoader::lsDone;
  r.writes = rig.SentCount(0x55, 0xC2);
  // A chunk write is 22 bytes and the check byte, its acknowledgement 6 and the check byte;
  // a frame is STX, "%02X " per byte, the check byte's two digits and ETX.
  auto frameChars = [](int bytesWithCheck) { return 1 + bytesWithCheck * 3 - 1 + 1; };
  const int64_t phaseChars = static_cast<int64_t>(r.writes) * (frameChars(23) + frameChars(7));
  r.lineMs = static_cast<double>(rig.sim.LineTimeUs(phaseChars)) / 1000.0;
  r.phaseMs = static_cast<double>(rig.lastAckAtUs - rig.geometryAtUs) / 1000.0;
  r.wholeMs = static_cast<double>(rig.doneMs - rig.startMs);
  return r;
}

void Print(const char* title, const TResult& r) {
  std::printf("%s\n", title);
  if (!r.done) {
    std::printf("  download did not finish\n");
    return;
  }
  std::printf("  chunk writes       %10d\n", r.writes);
  std::printf("  programming phase  %10.1f ms (simulated)\n", r.phaseMs);
  std::printf("  pure line time     %10.1f ms\n", r.lineMs);
  std::printf("  ratio              %10.4f\n", r.phaseMs / r.lineMs);
  std::printf("  whole download     %10.1f ms (simulated, 2000 ms ticks, Start to DONE)\n", r.wholeMs);
  std::printf("  simulation run     %10.1f ms (wall clock)\n", r.wallMs);
}

}  // namespace

int main() {
  const TResult line = RunDownload(1, false);
  Print("32 KiB download, 57600 baud, the workbench answering each frame as it arrives (target ratio <= 1.1):", line);
  const TResult polled = RunDownload(10, true);
  Print("the same with the devices' text collected every 10 ms, as the in-app link polls:", polled);
  return line.done && line.phaseMs / line.lineMs <= 1.1 ? 0 : 1;
}
