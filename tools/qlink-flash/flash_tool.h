#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bus_link.h"
#include "flash_options.h"
#include "image_file.h"
#include "common/interrupt_watch.h"
#include "scan_table.h"

namespace probar::flash {

class TFlashJob;

// The commands: opens the link, scans the bus and downloads, and says how it ended.
class TFlashTool {
 public:
  explicit TFlashTool(TFlashOptions options);
  // The exit code.
  int Run();

 private:
  enum class TWaitEnd { kDone, kTimeout, kLinkFailed, kInterrupted };
  // How one device's update ended.
  struct TResult {
    int code = 0;
    std::string reason;  // short, for the summary
    std::string detail;  // the whole message
  };

  // Runs the event loop until done() (never when it is empty), the time is over (timeoutMs < 0:
  // no limit), the link fails or a signal arrives.
  TWaitEnd WaitFor(const std::function<bool()>& done, int timeoutMs);
  int OpenLink();
  // 0 and the rows, or the exit code.
  int Scan(std::vector<TScanRow>& rows);
  int EndedWhileWaiting(TWaitEnd end, const std::string& during);

  int RunScan();
  int RunUpdate();
  int RunOutdated();

  TResult UpdateDevice(uint8_t slot, const std::string& file, const std::vector<TScanRow>& rows);
  TResult Download(uint8_t slot, const std::string& path, const TImageFile& image, const std::string& expected);
  std::string WhatWasWritten(const TFlashJob& job, const std::string& slotText) const;

  TFlashOptions options_;
  tools::TInterruptWatch interrupts_;
  TBusLink link_;
  TScanTable table_;
  TFlashJob* job_ = nullptr;  // the download that runs, if one does
};

}  // namespace probar::flash
