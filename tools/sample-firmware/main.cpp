// Writes the sample firmware image files that match the bus simulator's devices.
#include <cstdio>
#include <exception>

#include "sim/sample_firmware.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: probar-sample-firmware FOLDER\n");
    return 2;
  }
  try {
    probar::sim::WriteSampleFirmware(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "probar-sample-firmware: %s\n", e.what());
    return 1;
  }
  return 0;
}
