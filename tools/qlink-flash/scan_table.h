#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/boot_manager.h"

namespace probar::flash {

// One device as the boot manager's table shows it after a scan.
struct TScanRow {
  uint8_t slot = 0;
  std::string slotText;     // "$02"
  std::string version;      // the device's version text
  std::string file;         // image file name, or "Unknown"
  std::string fileVersion;  // the file's version text, or the reader's message
  std::string update;       // "YES", "NO", "PROG", "NO ", or empty
  std::string path;         // the image file's full path; empty when there is none

  // The kind character of the device's version text: '+' application, '*' boot loader,
  // '-' second-kind application; 0 when the text is too short to have one.
  char Kind() const { return version.size() > 3 ? version[3] : 0; }
};

// The boot manager's device table without its window: the scan rules, the file lookup and the
// Update words all come from TBootManager. This is the one place that reads its rows.
class TScanTable {
 public:
  // firmwareDirs: the folders searched for image files, in this order.
  TScanTable(TBootLoader::SendCallback send, std::vector<std::string> firmwareDirs);

  // An empty table, then the version query.
  void StartScan();
  // Every received packet (version replies add or change rows).
  void Receive(const uint8_t* bytes, int count);
  // Looks up the image file and the Update word of every row still waiting for it.
  void ResolveAll();

  std::vector<TScanRow> Rows() const;
  // The latest version text the device on slot reported; empty when it never answered.
  std::string VersionOf(uint8_t slot) const;
  const std::vector<std::string>& FirmwareDirs() const { return firmwareDirs_; }

 private:
  std::vector<std::string> firmwareDirs_;
  TBootManager manager_;
};

}  // namespace probar::flash
