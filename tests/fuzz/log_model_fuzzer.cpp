// The log window's core: a line for every packet (echo codes restored in place), the link error
// counters of EOT frames, the time of day as the main window hands it over, and the texts and
// highlights the view reads back.
#include <cstdint>

#include "bustools/log_model.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  TLogCore core;
  double time = 0.5;
  int markEntry = 1;
  while (input.Next(record)) {
    if (!record.action) {
      core.Receive(record.Bytes(), record.Count(), time);
      continue;
    }
    switch (record.code % 6) {
      case 0: {
        uint8_t counts[3] = {input.Byte(), input.Byte(), input.Byte()};
        core.ReceiveLinkErrors(counts, input.Byte() % 4);
        break;
      }
      case 1: time = input.Double(); break;
      case 2: core.txEnabled = !core.txEnabled; break;
      case 3: core.rxEnabled = !core.rxEnabled; break;
      case 4: markEntry = input.Byte() % (kMarkEntryCount + 2) - 1; break;
      default: core.Clear(); break;
    }
  }
  (void)core.AllLinesText();
  const TLogLine& newest = core.Lines().Row(kLogRows - 1);
  for (int column = 0; column < kLogColumns; ++column) {
    (void)LogTextColor(newest.Marker(column), column);
    (void)LogCellHighlighted(newest, column, markEntry, true);
  }
  for (int panel = 0; panel < 4; ++panel) (void)core.Counters().PanelText(panel);
  return 0;
}
