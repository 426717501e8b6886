#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "firmware/bootloader.h"

namespace probar::flash {

// One download through the boot loader engine, with the boot manager's timing: after every
// status report the engine gets a full retry interval before its request is repeated. Only
// the first request of a step goes out at once instead of an interval later, since nothing
// can have answered yet.
class TFlashJob {
 public:
  // Bytes acknowledged so far (the engine's current address) of the bytes to send.
  using ProgressCallback = std::function<void(int done, int total)>;

  TFlashJob(TBootLoader::SendCallback send, int retryMs);

  void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
  // Called when the download ends, in lsDone or lsError.
  void SetFinishedCallback(std::function<void()> callback) { finished_ = std::move(callback); }

  // The file must be readable (the caller has checked it); false when the engine could not
  // read it after all (message has the engine's text).
  bool Start(const std::string& path, uint8_t slot);
  void Receive(const uint8_t* bytes, int count);
  // Sends nothing more.
  void Stop();

  bool Finished() const { return finished_state_; }
  TBootLoader::TState State() const { return engine_.State(); }
  // The state the engine was in when it gave up.
  TBootLoader::TState FailedIn() const { return failedIn_; }
  const TBootLoader& Engine() const { return engine_; }
  const std::string& Message() const { return message_; }

  // Whether the device took the geometry request: from then on its flash is being rewritten.
  bool Writing() const { return programStartNs_ >= 0; }
  int ChunkWrites() const { return chunkWrites_; }
  // From the geometry reply to the last acknowledgement, and from Start to lsDone.
  double ProgrammingSeconds() const;
  double UpdateSeconds() const;

 private:
  void Status(TBootLoader::TState state, int percent);
  void Send(const uint8_t* bytes, int count);

  TBootLoader::SendCallback send_;
  TBootLoader engine_;
  QTimer tick_;
  int retryMs_;
  ProgressCallback progress_;
  std::function<void()> finished_;
  bool finished_state_ = false;
  bool stopped_ = false;
  TBootLoader::TState previous_ = TBootLoader::lsIdle;
  TBootLoader::TState failedIn_ = TBootLoader::lsIdle;
  std::string message_;
  QElapsedTimer clock_;
  int64_t programStartNs_ = -1;
  int64_t programEndNs_ = -1;
  int64_t doneNs_ = -1;
  int chunkWrites_ = 0;
};

}  // namespace probar::flash
