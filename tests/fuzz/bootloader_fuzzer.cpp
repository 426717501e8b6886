// The boot loader engine during a download of a small image: geometry replies, chunk
// acknowledgements and version replies from the bus, the retry timer, and a new start; what it
// sends is echoed back into it as on a serial link (the boot loader's own packets are not).
#include <cstdint>

#include "firmware/bootloader.h"
#include "fuzz_input.h"
#include "loopback_link.h"
#include "sample_image.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  TBootLoader* engine = nullptr;
  fuzz::TLoopbackLink link([&engine](uint8_t* bytes, int count) {
    if (engine) engine->Receive(bytes, count);
  });
  int reports = 0;
  TBootLoader loader([&reports](TBootLoader::TState, int) { ++reports; }, link.Sender(), [](const std::string&) {});
  engine = &loader;
  const std::string& image = fuzz::SampleImageFile("K12-4.a90");

  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  // Most inputs exercise a download that has started; code 2 also tries the idle engine.
  loader.Start(image, 0x21);
  loader.Tick();
  while (input.Next(record)) {
    if (!record.action) {
      link.Receive(record.Bytes(), record.Count());
      continue;
    }
    switch (record.code % 3) {
      case 0: loader.Tick(); break;
      case 1: loader.Start(image, input.Byte()); break;
      default: loader.Start(fuzz::ScratchFolder() + "/missing.a90", input.Byte()); break;
    }
  }
  return 0;
}
