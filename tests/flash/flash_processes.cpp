/*
 * Starts the qlink-flash and qlink-sim executables as child processes and turns their runs into
 * values a test can check. TFlashProcess appends stdout and stderr to its own strings at every
 * poll, so WaitForOutput and Finish judge all output printed so far. Finish kills a run that
 * outlasts the bound; otherwise it records the exit status and code. TSimProcess learns the
 * simulator's TCP and pseudo-terminal names from its first output lines, Link turns them into
 * qlink-flash options, and FlashAtEnd reads back the flash file the simulator writes as it ends.
 * TFirmwareFolder fills a scratch folder with the sample firmware.
 */
#include "flash_processes.h"

#include <QFile>
#include <signal.h>

#include "sim/sample_firmware.h"
#include "support/test_support.h"

namespace probar::test {
namespace {

// Generous: the longest run (a retried download) ends within seconds.
constexpr int kBoundMs = 120000;

}  // namespace

TFlashProcess::TFlashProcess(const QStringList& args, const QProcessEnvironment& environment) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setProcessEnvironment(environment);
  process_.start(QStringLiteral(QLINK_FLASH_PATH), args);
}

TFlashProcess::~TFlashProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

void TFlashProcess::Collect() {
  out_ += QString::fromUtf8(process_.readAllStandardOutput());
  err_ += QString::fromUtf8(process_.readAllStandardError());
}

// Collect runs inside the wait, so the predicate sees the growing output. The wait also ends when
// the process exits, and the final pred(out_) decides the result: a process that exits without
// printing the text gives false.
bool TFlashProcess::WaitForOutput(const std::function<bool(const QString&)>& pred) {
  return WaitUntil(
      [&] {
        Collect();
        return pred(out_) || process_.state() == QProcess::NotRunning;
      },
      kBoundMs) &&
         pred(out_);
}

void TFlashProcess::Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

// When the bound runs out, the process is killed and run keeps finished false and code -1, so a
// test's ASSERT on finished fails instead of hanging. The Collect after the kill still picks up
// what was printed.
TFlashRun TFlashProcess::Finish(const std::function<void()>& poll) {
  WaitUntil(
      [&] {
        if (poll) poll();
        return process_.state() == QProcess::NotRunning;
      },
      kBoundMs);
  TFlashRun run;
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  } else {
    run.finished = process_.exitStatus() == QProcess::NormalExit;
    run.code = process_.exitCode();
  }
  Collect();
  run.out = out_;
  run.err = err_;
  return run;
}

TFlashRun RunFlash(const QStringList& args, const std::function<void()>& poll,
                   const QProcessEnvironment& environment) {
  TFlashProcess process(args, environment);
  return process.Finish(poll);
}

TSimProcess::TSimProcess(const QStringList& extraArgs) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setStandardErrorFile(QProcess::nullDevice());
  process_.start(QStringLiteral(QLINK_SIM_PATH),
                 QStringList{"--tcp", "0", "--pty", "--quiet-bus", "--flash-out", dir_.filePath("flash.bin")} +
                     extraArgs);
  // The simulator prints lines starting with "tcp " and "pty " that name its endpoints. Reading
  // stops once both are known or the process has exited, so Started() tells whether both arrived.
  WaitUntil([&] {
    while (process_.canReadLine()) {
      const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
      if (line.startsWith("tcp ")) tcp_ = line.mid(4);
      if (line.startsWith("pty ")) pty_ = line.mid(4);
    }
    return Started() || process_.state() == QProcess::NotRunning;
  });
}

TSimProcess::~TSimProcess() { Kill(); }

QStringList TSimProcess::Link(TLinkType type) const {
  return type == TLinkType::kPty ? QStringList{"--port", pty_} : QStringList{"--tcp", tcp_};
}

std::vector<uint8_t> TSimProcess::FlashAtEnd() {
  // Ends the simulator with SIGTERM rather than kill, so it can write flash.bin as it ends. A file
  // that cannot be opened gives an empty vector.
  process_.terminate();
  WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, kBoundMs);
  QFile file(dir_.filePath("flash.bin"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return {bytes.begin(), bytes.end()};
}

void TSimProcess::Kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(10000);
}

TFirmwareFolder::TFirmwareFolder() { sim::WriteSampleFirmware(dir_.path().toStdString()); }

}  // namespace probar::test
