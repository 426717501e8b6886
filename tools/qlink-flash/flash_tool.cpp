/*
 * Runs one command over a bus link. Run opens the link, then scan, update and update --outdated
 * each start with a timed version scan whose rows drive what follows. All waiting goes through
 * WaitFor, which spins the Qt event loop while the link's packet handler feeds every packet to the
 * scan table and, during a download, to the running flash job. UpdateDevice checks a device and
 * its image before Download runs the boot-loader job and checks the version reported afterwards.
 * Each path ends in an exit code, with its message written to stderr.
 */
#include "flash_tool.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "device_text.h"
#include "exit_codes.h"
#include "firmware/hex_image.h"
#include "flash_job.h"
#include "link/io/serial_transport.h"
#include "link/io/tcp_transport.h"
#include "platform/app_paths.h"
#include "progress_line.h"
#include "scan_report.h"
#include "sim/io/simulator_transport.h"

namespace probar::flash {
namespace {

constexpr int kOpenTimeoutMs = 5000;

// Flushes stdout first so an error appears after the table or progress already printed, not ahead
// of it on a shared terminal.
void Error(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "qlink-flash: %s\n", text.c_str());
  std::fflush(stderr);
}

// The folders a scan looks in for image files.
std::vector<std::string> FirmwareFolders(const std::string& chosen) {
  // An empty --firmware means the default folders from FirmwareDirNames; a chosen folder is the
  // only one searched.
  return chosen.empty() ? FirmwareDirNames() : std::vector<std::string>{chosen};
}

std::string FolderList(const std::vector<std::string>& dirs) {
  std::string text;
  // {"A", "B"} gives "A or B"; an empty list gives "".
  for (const std::string& dir : dirs) text += (text.empty() ? "" : " or ") + dir;
  return text;
}

// A device's 8-bit text in double quotes, for the terminal.
std::string Quoted(const std::string& text) { return "\"" + DeviceText(text).toLocal8Bit().toStdString() + "\""; }

// The identifier of a device's image: the version text's first five characters, a boot
// loader's "*" looked up as its application's "+".
std::string ApplicationIdentifier(const std::string& version) {
  // A boot loader's "K31*A..." gives "K31+A", the identifier of its application image. Texts
  // shorter than five characters give "", which callers treat as no identifier.
  if (version.size() < 5) return {};
  std::string identifier = version.substr(0, 5);
  if (identifier[3] == '*') identifier[3] = '+';
  return identifier;
}

// Two clauses of one message; a status text brings its own full stop.
std::string Join(const std::string& first, const std::string& second) {
  // "Link closed." joined with "x" gives "Link closed. x"; "timeout" joined with "x" gives
  // "timeout; x".
  return first + (!first.empty() && first.back() == '.' ? " " : "; ") + second;
}

const TScanRow* FindRow(const std::vector<TScanRow>& rows, uint8_t slot) {
  for (const auto& row : rows)
    if (row.slot == slot) return &row;
  return nullptr;
}

}  // namespace

// By declaration order, table_ is built after options_ and link_, so it reads the moved firmware
// folder and its send callback reaches a constructed link_.
TFlashTool::TFlashTool(TFlashOptions options)
    : options_(std::move(options)),
      table_([this](const uint8_t* b, int n) { link_.Send(b, n); },
             FirmwareFolders(options_.firmwareDir)) {
  // Every packet reaches the scan table, so versions stay current during a download, which
  // Download's final check relies on. The job sees packets only while job_ points at one.
  link_.SetPacketHandler([this](const uint8_t* b, int n) {
    table_.Receive(b, n);
    if (job_) job_->Receive(b, n);
  });
}

TFlashTool::TWaitEnd TFlashTool::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  // The timer itself says when the time is over: a coarse timer may fire a little early, and
  // a clock compared after it would then wait for an event that never comes.
  bool expired = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
  // A negative timeout never starts the timer, so only done, the link or a signal can end the
  // wait.
  if (timeoutMs >= 0) deadline.start(timeoutMs);
  for (;;) {
    // Order of checks: a signal wins, then a link failure, then success, then the deadline. A job
    // that finishes in the same pass as the deadline therefore counts as done.
    if (interrupts_.Signal() != 0) return TWaitEnd::kInterrupted;
    if (link_.Failed()) return TWaitEnd::kLinkFailed;
    if (done && done()) return TWaitEnd::kDone;
    if (expired) return TWaitEnd::kTimeout;
    // Blocks until an event arrives (a packet, the timer or the signal notifier), so the loop does
    // not spin.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

int TFlashTool::EndedWhileWaiting(TWaitEnd end, const std::string& during) {
  if (end == TWaitEnd::kInterrupted) {
    Error("stopped " + during + "; nothing was written");
    // The signal number is added: SIGINT (2) gives 130 and SIGTERM (15) gives 143, as the usage
    // text lists.
    return kExitInterrupted + interrupts_.Signal();
  }
  if (end == TWaitEnd::kLinkFailed) {
    // WasOpened tells a link that never opened from one lost afterwards.
    Error((link_.WasOpened() ? "the link was lost " + during + ": " : "the link could not be opened: ") +
          link_.FailureText());
    return kExitLinkFailed;
  }
  // kDone and kTimeout count as success here; OpenLink reports its own timeout before calling
  // this.
  return kExitOk;
}

int TFlashTool::OpenLink() {
  std::unique_ptr<TTransport> transport;
  switch (options_.link) {
    case TLinkKind::kSerial:
      transport = std::make_unique<TSerialTransport>(QString::fromLocal8Bit(options_.port), 0);
      break;
    case TLinkKind::kTcp:
      transport = std::make_unique<TTcpTransport>(QString::fromStdString(options_.host), options_.tcpPort);
      break;
    case TLinkKind::kSimulator:
      transport = std::make_unique<TSimulatorTransport>();
      break;
    case TLinkKind::kNone:
      return kExitBadArguments;
  }
  link_.Open(std::move(transport));
  const TWaitEnd end = WaitFor([this] { return link_.IsOpen(); }, kOpenTimeoutMs);
  // Handled here because EndedWhileWaiting would return success for a timeout; 5000 ms shows as "5
  // s".
  if (end == TWaitEnd::kTimeout) {
    Error("the link could not be opened: no connection within " + std::to_string(kOpenTimeoutMs / 1000) +
          " s (" + link_.Description() + ")");
    return kExitLinkFailed;
  }
  return EndedWhileWaiting(end, "while opening the link");
}

int TFlashTool::Scan(std::vector<TScanRow>& rows) {
  table_.StartScan();
  // An empty done makes the wait last the whole scanMs, so every device gets the full time to
  // answer. A normal scan therefore ends with kTimeout, and anything else is a failure.
  const TWaitEnd end = WaitFor({}, options_.scanMs);
  if (end != TWaitEnd::kTimeout) return EndedWhileWaiting(end, "during the scan");
  table_.ResolveAll();
  rows = table_.Rows();
  return kExitOk;
}

int TFlashTool::Run() {
  if (const int code = OpenLink(); code != kExitOk) return code;
  switch (options_.command) {
    case TCommand::kScan: return RunScan();
    case TCommand::kUpdate: return RunUpdate();
    case TCommand::kUpdateOutdated: return RunOutdated();
    case TCommand::kNone: break;
  }
  return kExitBadArguments;
}

int TFlashTool::RunScan() {
  std::vector<TScanRow> rows;
  if (const int code = Scan(rows); code != kExitOk) return code;
  if (options_.json)
    PrintScanJson(stdout, rows);
  else
    PrintScanTable(stdout, rows);
  // An empty bus still exits 0; the note goes to stderr so the JSON or table on stdout stays
  // intact.
  if (rows.empty()) Error("no device answered the version query");
  return kExitOk;
}

int TFlashTool::RunUpdate() {
  std::vector<TScanRow> rows;
  if (const int code = Scan(rows); code != kExitOk) return code;
  // An empty options_.file makes UpdateDevice take the image file the scan picked.
  const TResult result = UpdateDevice(options_.slot, options_.file, rows);
  if (result.code != kExitOk) Error(result.detail);
  return result.code;
}

int TFlashTool::RunOutdated() {
  std::vector<TScanRow> rows;
  if (const int code = Scan(rows); code != kExitOk) return code;
  PrintScanTable(stdout, rows);
  std::vector<TScanRow> targets;
  for (const auto& row : rows)
    if (row.update == "YES") targets.push_back(row);
  if (targets.empty()) {
    std::printf("\nNothing to update: no device is marked YES.\n");
    return kExitOk;
  }
  std::printf("\n");

  int exitCode = kExitOk;
  bool stopped = false;
  std::vector<QStringList> summary = {{"Slot", "Version Before", "Firmware File", "Result", "Version Now / Reason"}};
  for (const auto& target : targets) {
    QString result = QStringLiteral("not started");
    QString after;
    if (!stopped) {
      const TResult r = UpdateDevice(target.slot, {}, rows);
      if (r.code != kExitOk) Error(r.detail);
      // Keeps the first failing device's code, as the usage text promises, while later devices are
      // still tried.
      if (exitCode == kExitOk) exitCode = r.code;
      // A lost link or a stop ends the run: nothing after it can be written.
      stopped = r.code == kExitLinkFailed || r.code >= kExitInterrupted;
      // The next device's check sees this one as it is now.
      for (auto& row : rows)
        if (row.slot == target.slot) row.version = table_.VersionOf(target.slot);
      // Targets skipped after a stop keep "not started" and an empty last column.
      result = r.code == kExitOk ? QStringLiteral("DONE") : QStringLiteral("ERROR");
      after = r.code == kExitOk ? DeviceText(table_.VersionOf(target.slot)) : QString::fromStdString(r.reason);
    }
    summary.push_back({QString::fromStdString(target.slotText), DeviceText(target.version),
                       QFile::decodeName(target.file.c_str()), result, after});
  }
  std::printf("\n");
  PrintTable(stdout, summary);
  return exitCode;
}

TFlashTool::TResult TFlashTool::UpdateDevice(uint8_t slot, const std::string& file, const std::vector<TScanRow>& rows) {
  const std::string slotText = TBootManager::SlotText(slot);
  const TScanRow* row = FindRow(rows, slot);
  // Checked before any image is read: a device of this kind is never downloaded here, and the
  // result is exit 2.
  if (row && row->Kind() == '-')
    return {kExitBadArguments, "second-kind device",
            slotText + " runs a second-kind application (" + Quoted(row->version) +
                "): it is updated with the VELTRA Q-Series Programmer, not through a boot loader"};

  std::string path = file;
  // Without a FILE, the image comes from the scan row, so a slot that did not answer the scan
  // needs an explicit FILE. With a FILE, a silent slot is still attempted.
  if (path.empty()) {
    if (!row)
      return {kExitImageUnreadable, "no answer, no image",
              "no device answered the version query on " + slotText +
                  ", so there is no image file to pick for it: name the FILE to download it anyway"};
    if (row->path.empty()) {
      const std::string identifier = ApplicationIdentifier(row->version);
      return {kExitImageUnreadable, "no image file",
              "no image file for " + slotText + " (" + Quoted(row->version) + ") in " + FolderList(table_.FirmwareDirs()) +
                  (identifier.empty() ? std::string() : ": looked for " + ImageFileName(identifier))};
    }
    path = row->path;
  }

  const TImageFile image = ReadImageFile(path);
  if (!image.ok) {
    std::string detail = "cannot read the image " + path + ": ";
    if (image.message == path)
      detail += "it holds no data";
    else
      detail += image.message + (image.line > 0 ? ", line " + std::to_string(image.line) : std::string());
    return {kExitImageUnreadable, "image unreadable: " + (image.message == path ? "no data" : image.message), detail};
  }

  // Boot packets carry no slot: whichever device waits in its boot loader takes them.
  if (row && row->Kind() != '*') {
    // Runs only when the target answered as an application. Any other row in its boot loader ('*')
    // refuses the update with exit 4, while a slot that did not answer skips this check.
    for (const auto& other : rows) {
      if (other.slot == slot || other.Kind() != '*') continue;
      return {kExitNoBootLoader, "not in its boot loader",
              "no boot loader on " + slotText + ": it runs its application (" + Quoted(row->version) + ") while " +
                  other.slotText + " waits in its boot loader, which would take the image (boot packets carry no "
                  "slot). Put " + slotText + " into its boot loader first"};
    }
  }

  // The expected text only appears in the start line and stays empty without a scan row; the
  // binding check follows the download in Download.
  const std::string expected = row ? image.VersionText(ApplicationIdentifier(row->version)) : std::string();
  return Download(slot, path, image, expected);
}

std::string TFlashTool::WhatWasWritten(const TFlashJob& job, const std::string& slotText) const {
  // Writing() false means the job never began writing, so the device is untouched.
  if (!job.Writing()) return "nothing was written to " + slotText;
  if (job.State() == TBootLoader::lsVerify || job.State() == TBootLoader::lsDone)
    return slotText + " was written completely, but it did not confirm its new version";
  // The byte figures come from the engine, e.g. "(4096 of 65536 bytes)" from CurrentAddress and
  // ImageEnd.
  return slotText + " was left half written (" + std::to_string(job.Engine().CurrentAddress()) + " of " +
         std::to_string(job.Engine().ImageEnd()) + " bytes): update it again";
}

TFlashTool::TResult TFlashTool::Download(uint8_t slot, const std::string& path, const TImageFile& image,
                                         const std::string& expected) {
  const std::string slotText = TBootManager::SlotText(slot);
  std::printf("%s: writing %s%s through the boot loader over %s\n", slotText.c_str(), path.c_str(),
              expected.empty() ? "" : (" (" + Quoted(expected) + ")").c_str(), link_.Description().c_str());
  std::fflush(stdout);

  TFlashJob job([this](const uint8_t* b, int n) { link_.Send(b, n); }, options_.retryMs);
  // isatty picks the redrawn bar for a terminal and plain 10 % lines for a pipe or file.
  TProgressLine progress(stdout, isatty(fileno(stdout)) != 0, slotText);
  job.SetProgressCallback([&progress](int done, int total) { progress.Update(done, total); });
  // Set before Start so that packets reach the job. TDetach clears it on every return path,
  // because the job is a local the packet handler must not reach once it is destroyed.
  job_ = &job;
  struct TDetach {
    TFlashTool* tool;
    ~TDetach() { tool->job_ = nullptr; }
  } detach{this};

  if (!job.Start(path, slot)) {
    job.Stop();
    return {kExitImageUnreadable, "image unreadable", "cannot read the image: " + job.Message()};
  }
  // No time limit: only the job finishing, a link failure or a signal ends this wait.
  const TWaitEnd end = WaitFor([&job] { return job.Finished(); }, -1);
  job.Stop();
  // Closes the progress line before any result or error text, so that text starts on its own line.
  progress.Finish();

  if (end == TWaitEnd::kInterrupted)
    return {kExitInterrupted + interrupts_.Signal(), "stopped", "stopped: " + WhatWasWritten(job, slotText)};
  if (end == TWaitEnd::kLinkFailed)
    return {kExitLinkFailed, "link lost",
            Join("the link was lost: " + link_.FailureText(), WhatWasWritten(job, slotText))};

  if (job.State() == TBootLoader::lsDone) {
    // The engine accepts any application on the slot; the text must also be the image's.
    const std::string reported = table_.VersionOf(slot);
    // Looks up the image's text for the identifier the device reports: "K31+A..." looks up
    // "K31+A". An empty report yields an empty imageText and fails the check.
    const std::string imageText = image.VersionText(reported.substr(0, 5));
    if (reported.empty() || imageText != reported)
      return {kExitVerifyFailed, "version check failed",
              "final version check failed: " + slotText + " reports " + Quoted(reported) + ", but the image holds " +
                  (imageText.empty() ? "no version text for it" : Quoted(imageText))};
    char figures[160];
    std::snprintf(figures, sizeof figures, "%d bytes, %d chunk writes, programming %.3f s, update %.3f s",
                  job.Engine().ImageEnd(), job.ChunkWrites(), job.ProgrammingSeconds(), job.UpdateSeconds());
    std::printf("%s: DONE, runs %s (%s)\n", slotText.c_str(), Quoted(reported).c_str(), figures);
    std::fflush(stdout);
    return {kExitOk, "DONE", ""};
  }

  // Maps the phase the job failed in to an exit code: connect 4, program 7, verify 6, anything
  // else 5.
  switch (job.FailedIn()) {
    case TBootLoader::lsConnect:
      return {kExitNoBootLoader, "no boot loader answered",
              "no answer from a boot loader on " + slotText + ": is the device in its boot loader?"};
    case TBootLoader::lsProgram:
      return {kExitNotAcknowledged, "not acknowledged",
              "the boot loader stopped acknowledging: " + WhatWasWritten(job, slotText)};
    case TBootLoader::lsVerify:
      return {kExitVerifyFailed, "version check failed",
              "final version check failed: " + slotText +
                  " was written, but never reported a running application on its slot"};
    default:
      return {kExitImageUnreadable, "image unreadable", "cannot read the image: " + job.Message()};
  }
}

}  // namespace probar::flash
