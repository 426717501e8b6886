/*
 * Drives a TBootLoader engine with a QTimer that calls its Tick. Each state the engine reports
 * sets when the next tick comes: at once, after retryMs, or not at all. Everything the engine
 * sends goes through Send, which counts chunk writes and drops all output after Stop. Status also
 * records when programming starts and ends and when the job is done, and calls the finished
 * callback once, on the first lsDone or lsError.
 */
#include "flash_job.h"

namespace probar::flash {

TFlashJob::TFlashJob(TBootLoader::SendCallback send, int retryMs)
    : send_(std::move(send)),
      engine_([this](TBootLoader::TState s, int p) { Status(s, p); },
              [this](const uint8_t* b, int n) { Send(b, n); },
              [this](const std::string& text) { message_ = text; }),
      retryMs_(retryMs) {
  QObject::connect(&tick_, &QTimer::timeout, [this] {
    // A tick started with 0 fires at once and then restarts the timer at the full retry interval,
    // so later ticks come retryMs apart.
    if (tick_.interval() != retryMs_) tick_.start(retryMs_);
    engine_.Tick();
  });
}

bool TFlashJob::Start(const std::string& path, uint8_t slot) {
  clock_.start();
  message_.clear();
  engine_.Start(path, slot);
  // The engine reports a failure through the message callback, so any text, or an engine that is
  // not running, means the start failed.
  return message_.empty() && engine_.IsRunning();
}

void TFlashJob::Receive(const uint8_t* bytes, int count) {
  if (!stopped_) engine_.Receive(bytes, count);
}

void TFlashJob::Stop() {
  stopped_ = true;
  tick_.stop();
}

void TFlashJob::Send(const uint8_t* bytes, int count) {
  if (stopped_) return;
  // Frames that begin with the bytes 0x55 0xC2 are counted in ChunkWrites.
  if (count > 1 && bytes[0] == 0x55 && bytes[1] == 0xC2) ++chunkWrites_;
  if (send_) send_(bytes, count);
}

void TFlashJob::Status(TBootLoader::TState state, int) {
  const int64_t now = clock_.nsecsElapsed();
  switch (state) {
    case TBootLoader::lsConnect:
    case TBootLoader::lsVerify:
      // The first request of this step goes out from the event loop, not from inside the
      // engine's report.
      tick_.start(0);
      break;
    case TBootLoader::lsProgram:
      tick_.start(retryMs_);
      break;
    default:
      tick_.stop();
      break;
  }
  // Only the step from lsConnect to lsProgram sets the start, so later lsProgram reports keep the
  // first start time.
  if (state == TBootLoader::lsProgram && previous_ == TBootLoader::lsConnect) programStartNs_ = now;
  if (state == TBootLoader::lsVerify) programEndNs_ = now;
  if (state == TBootLoader::lsProgram || state == TBootLoader::lsVerify) {
    if (progress_) progress_(engine_.CurrentAddress(), engine_.ImageEnd());
  }
  if (state == TBootLoader::lsDone) doneNs_ = now;
  // previous_ is not updated yet, so failedIn_ gets the state the engine was in before the error.
  if (state == TBootLoader::lsError) failedIn_ = previous_;
  previous_ = state;
  if ((state == TBootLoader::lsDone || state == TBootLoader::lsError) && !finished_state_) {
    finished_state_ = true;
    if (finished_) finished_();
  }
}

double TFlashJob::ProgrammingSeconds() const {
  // Gives 0 when the job never got from programming to verifying.
  if (programStartNs_ < 0 || programEndNs_ < 0) return 0;
  return static_cast<double>(programEndNs_ - programStartNs_) / 1e9;
}

// clock_ starts in Start, so doneNs_ is the time from Start to lsDone.
double TFlashJob::UpdateSeconds() const { return doneNs_ < 0 ? 0 : static_cast<double>(doneNs_) / 1e9; }

}  // namespace probar::flash
