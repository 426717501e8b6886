#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace probar {

// One packet as a recording keeps it.
struct TRecordedPacket {
  uint64_t timestampUs = 0;        // microseconds since 1970-01-01 00:00 UTC
  bool outbound = false;           // the local echo of a packet this program sent
  std::span<const uint8_t> bytes;  // as on the link, check byte last
  bool closedByEot = false;        // the frame ended with EOT: link error counts
};

// Where a recording goes: one file for one link. It may keep packets in a buffer until Flush().
class TCaptureFile {
 public:
  virtual ~TCaptureFile() = default;
  // False once the file takes nothing more (disk full, file removed); ErrorText() says why.
  virtual bool Write(const TRecordedPacket& packet) = 0;
  virtual bool Flush() = 0;
  virtual std::string ErrorText() const = 0;
  // The packets that are in the file for good: after a failure, what it still holds.
  virtual uint64_t StoredCount() const = 0;
};

// Records every packet a log window gets, whatever its filters show. The local echo of a sent
// packet (an echo code 00..06 in the type byte) is recorded as outbound with the type byte that
// went out on the link, so that its check byte holds; everything else is inbound. The first
// failure of the file ends the recording: later packets are dropped, what was written stays.
class TCaptureRecorder {
 public:
  explicit TCaptureRecorder(std::unique_ptr<TCaptureFile> file);
  // Flushes; a failure there goes unreported (Stop() reports it).
  ~TCaptureRecorder();
  TCaptureRecorder(const TCaptureRecorder&) = delete;
  TCaptureRecorder& operator=(const TCaptureRecorder&) = delete;

  // A packet as delivered, before any window restores an echo's type byte (the bytes are not
  // changed). False once the recording has failed.
  bool Packet(const uint8_t* bytes, int count, uint64_t timestampUs);
  // A frame closed by EOT, recorded with its link error counts.
  bool LinkErrors(const uint8_t* bytes, int count, uint64_t timestampUs);
  bool Flush();
  // Flushes and lets the file go; false when that flush failed or the recording had failed.
  bool Stop();

  // Takes packets: not stopped, no failure.
  bool Recording() const { return file_ && !failed_; }
  bool Failed() const { return failed_; }
  const std::string& ErrorText() const { return error_; }
  // Packets handed to the file.
  uint64_t Count() const { return count_; }
  // Packets in the file for good (all of them after a successful flush).
  uint64_t StoredCount() const { return stored_; }

 private:
  bool Write(const uint8_t* bytes, int count, uint64_t timestampUs, bool closedByEot);
  bool Check(bool ok);

  std::unique_ptr<TCaptureFile> file_;
  std::vector<uint8_t> packet_;
  uint64_t count_ = 0;
  uint64_t stored_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace probar
