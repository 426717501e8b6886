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

int main() {
  TSimConfig config = DefaultSimConfig();
  config.paced = true;
  config.linkErrorIntervalMs = 0;
  config.streamRate = 0;
  config.roomSourceIntervalMs = 0;
  config.roomTableIntervalMs = 0;

  const auto folder = std::filesystem::temp_directory_path() / ("probar-sim-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = (folder / "K31-A.a90").string();

  test::TDownloadRig rig(config);
  const int area = rig.sim.AreaSize();
  std::ofstream(path, std::ios::binary) << IntelHexText(BuildFullImage("K31+A 1.20 streamer", area, 42));

  // Characters of the programming phase: every chunk write and its acknowledgement.
  const auto wallStart = std::chrono::steady_clock::now();
  rig.Start(path, 0x01);
  rig.Run(10 * 60 * 1000);
  const double wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  std::filesystem::remove_all(folder);

  if (rig.loader.State() != TBootLoader::lsDone) {
    std::printf("download did not finish (state %d)\n", static_cast<int>(rig.loader.State()));
    return 1;
  }
  const int writes = rig.SentCount(0x55, 0xC2);
  // A chunk write is 22 bytes and the check byte, its acknowledgement 6 and the check byte:
  // STX, three characters per byte less the last blank, ETX.
  auto frameChars = [](int bytesWithCheck) { return 1 + bytesWithCheck * 3 - 1 + 1; };
  const int64_t phaseChars = static_cast<int64_t>(writes) * (frameChars(23) + frameChars(7));
  const double lineMs = static_cast<double>(rig.sim.LineTimeUs(phaseChars)) / 1000.0;
  const double phaseMs = static_cast<double>(rig.lastAckAtUs - rig.geometryAtUs) / 1000.0;

  std::printf("area %d bytes, %d chunk writes (%lld characters both ways)\n", area, writes,
              static_cast<long long>(phaseChars));
  std::printf("programming phase  %10.1f ms (simulated)\n", phaseMs);
  std::printf("pure line time     %10.1f ms\n", lineMs);
  std::printf("ratio              %10.4f (target <= 1.1)\n", phaseMs / lineMs);
  std::printf("whole download     %10.1f ms (simulated, 2000 ms ticks, Start to DONE)\n",
              static_cast<double>(rig.doneMs - rig.startMs));
  std::printf("simulation run     %10.1f ms (wall clock)\n", wallMs);
  return phaseMs / lineMs <= 1.1 ? 0 : 1;
}
