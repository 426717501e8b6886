#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bustools/capture_recorder.h"
#include "capture/pcapng_writer.h"

namespace probar {

// A recording as a pcapng file with one interface: the link it was made on.
class TPcapngCaptureFile final : public TCaptureFile {
 public:
  // Creates (or empties) the file and writes its section header and interface; nullptr and the
  // reason in `error` when that fails. `linkDescription`: "serial ttyUSB0 57600 8N1",
  // "tcp 127.0.0.1:10001", "simulator" (the interface's name is its second word, or all of it).
  static std::unique_ptr<TPcapngCaptureFile> Create(const std::filesystem::path& path,
                                                    std::string_view linkDescription,
                                                    std::string& error);

  bool Write(const TRecordedPacket& packet) override;
  // Also fails when the file has been removed: what is written after that reaches no file.
  bool Flush() override;
  std::string ErrorText() const override;
  // None once the file has been removed.
  uint64_t StoredCount() const override { return removed_.empty() ? writer_.StoredPacketCount() : 0; }

 private:
  TPcapngCaptureFile(const std::filesystem::path& path, std::string_view linkDescription);

  std::filesystem::path path_;
  TFileSink sink_;
  TPcapngWriter writer_;
  uint32_t interface_ = 0;
  std::string removed_;  // set once the file was found gone
};

// The interface name a link description stands for: "ttyUSB0" for "serial ttyUSB0 57600 8N1".
std::string CaptureInterfaceName(std::string_view linkDescription);

}  // namespace probar
