// The boot manager's device table: version replies from the bus resolved against a firmware
// folder, the user's clicks on rows and buttons, downloads through the engine with its reports
// landing in the rows, and every cell drawn.
#include <cstdint>

#include "firmware/boot_manager.h"
#include "fuzz_input.h"
#include "loopback_link.h"
#include "null_canvas.h"
#include "sample_image.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  // Image files for "K12+4" and for an identifier starting with a digit ("3AB+C").
  fuzz::SampleImageFile("K12-4.a90");
  fuzz::SampleImageFile("m3AB-C.a90");

  TBootManager* table = nullptr;
  fuzz::TLoopbackLink link([&table](uint8_t* bytes, int count) {
    if (table) table->Receive(bytes, count);
  });
  int launched = 0;
  TBootManager::THooks hooks;
  hooks.send = link.Sender();
  hooks.firmwareDirs = [] { return std::vector<std::string>{fuzz::ScratchFolder()}; };
  hooks.message = [](const std::string&) {};
  hooks.launchProgrammer = [&launched](const std::string&) { ++launched; };
  TBootManager manager(hooks);
  table = &manager;
  manager.FormShow();

  fuzz::TFuzzInput input(data, size);
  fuzz::RunRecords(input, link, [&](uint8_t code) {
    auto row = [&input] { return input.Byte() % 12 - 1; };
    switch (code % 10) {
      case 0: manager.Tick(); break;
      case 1: manager.ResolveNextRow(); break;
      case 2: manager.SelectRow(row()); break;
      case 3: manager.StringGridDblClick(row()); break;
      case 4: manager.ToggleUpdate(row()); break;
      case 5: manager.ButtonProgrammClick(); break;
      case 6: manager.ButtonScanClick(); break;
      case 7: manager.UpdateRow(row()); break;
      case 8: manager.ClearTable(); break;
      default: {
        fuzz::TNullCanvas canvas;
        for (int r = 0; r < manager.RowCount() && r < 16; ++r)
          for (int c = 0; c < TBootManager::kColumns; ++c)
            manager.DrawCell(canvas, c, r, {0, r * 16, 120, r * 16 + 16});
        break;
      }
    }
  });
  (void)manager.RowColor(manager.RowCount() - 1);
  return 0;
}
