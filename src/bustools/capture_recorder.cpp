/*
 * Hands packets to a TCaptureFile, restoring an echo's type byte in a private copy so that the
 * caller's bytes stay untouched. Every file call goes through Check, which refreshes the stored
 * count and latches the first failure with its text. After that, Write and Flush return false
 * without touching the file, and Stop releases it.
 */
#include "bustools/capture_recorder.h"

#include "bustools/log_model.h"

namespace probar {

TCaptureRecorder::TCaptureRecorder(std::unique_ptr<TCaptureFile> file) : file_(std::move(file)) {
  if (!file_) {
    failed_ = true;
    error_ = "no file to record to";
  }
}

TCaptureRecorder::~TCaptureRecorder() {
  if (file_ && !failed_) file_->Flush();
}

bool TCaptureRecorder::Packet(const uint8_t* bytes, int count, uint64_t timestampUs) {
  return Write(bytes, count, timestampUs, false);
}

bool TCaptureRecorder::LinkErrors(const uint8_t* bytes, int count, uint64_t timestampUs) {
  return Write(bytes, count, timestampUs, true);
}

bool TCaptureRecorder::Write(const uint8_t* bytes, int count, uint64_t timestampUs, bool closedByEot) {
  if (failed_ || !file_) return false;
  if (!bytes || count < 0) count = 0;
  packet_.assign(bytes, bytes + count);
  TRecordedPacket packet;
  packet.timestampUs = timestampUs;
  packet.closedByEot = closedByEot;
  if (!closedByEot && count > 0) {
    // An EOT frame carries error counts, not a type byte, so only ordinary packets are tested for
    // an echo code.
    const int restored = EchoRestoredType(packet_[0]);
    if (restored >= 0) {
      packet_[0] = static_cast<uint8_t>(restored);
      packet.outbound = true;
    }
  }
  packet.bytes = packet_;
  if (!Check(file_->Write(packet))) return false;
  ++count_;
  return true;
}

bool TCaptureRecorder::Flush() {
  if (failed_ || !file_) return false;
  return Check(file_->Flush());
}

bool TCaptureRecorder::Stop() {
  const bool ok = Flush();
  file_.reset();
  return ok;
}

bool TCaptureRecorder::Check(bool ok) {
  // This is read on success too, so StoredCount follows the packets as they reach the file for
  // good.
  stored_ = file_->StoredCount();
  if (ok) return true;
  failed_ = true;
  error_ = file_->ErrorText();
  return false;
}

}  // namespace probar
