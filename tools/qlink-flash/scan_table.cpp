/*
 * Wraps a TBootManager so its device table can be driven and read without a window. The caller
 * starts a scan, passes in every received packet, resolves the rows that still wait for a file
 * lookup, then reads the table through Rows or VersionOf. Only the send callback, the text
 * comparison and the list of firmware folders are supplied from outside.
 */
#include "scan_table.h"

#include "device_text.h"

namespace probar::flash {
// firmwareDirs_ is declared before manager_, so it is already filled when the hook capturing this
// is built.
TScanTable::TScanTable(TBootLoader::SendCallback send, std::vector<std::string> firmwareDirs)
    : firmwareDirs_(std::move(firmwareDirs)), manager_([&] {
        TBootManager::THooks hooks;
        hooks.send = std::move(send);
        hooks.compare = CompareDeviceTexts;
        // Each call returns a copy of the folder list held by this table.
        hooks.firmwareDirs = [this] { return firmwareDirs_; };
        return hooks;
      }()) {}

void TScanTable::StartScan() { manager_.ButtonScanClick(); }

void TScanTable::Receive(const uint8_t* bytes, int count) { manager_.Receive(bytes, count); }

void TScanTable::ResolveAll() {
  // Resolves one row per call until the manager returns a negative value.
  while (manager_.ResolveNextRow() >= 0) {
  }
}

std::vector<TScanRow> TScanTable::Rows() const {
  std::vector<TScanRow> rows;
  // Reading starts at row 1, so row 0 of the manager's table never appears in the result.
  for (int r = 1; r < manager_.RowCount(); ++r) {
    TScanRow row;
    row.slotText = manager_.Cell(r, TBootManager::kColSlot);
    row.slot = static_cast<uint8_t>(TBootManager::ParseSlot(row.slotText));
    row.version = manager_.Cell(r, TBootManager::kColVersion);
    row.file = manager_.Cell(r, TBootManager::kColFile);
    row.fileVersion = manager_.Cell(r, TBootManager::kColFileVersion);
    row.update = manager_.Cell(r, TBootManager::kColUpdate);
    row.path = manager_.Device(r).firmwarePath;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string TScanTable::VersionOf(uint8_t slot) const {
  const std::string slotText = TBootManager::SlotText(slot);
  for (int r = 1; r < manager_.RowCount(); ++r)
    if (manager_.Cell(r, TBootManager::kColSlot) == slotText) return manager_.Cell(r, TBootManager::kColVersion);
  return {};
}

}  // namespace probar::flash
