/*
 * Hands SIGINT and SIGTERM to the Qt event loop. The signal handler writes the signal's number as
 * one byte into a non-blocking pipe. A QSocketNotifier on the pipe's reading end then calls Drain
 * from the event loop, which keeps the first signal and calls the handler only for it.
 */
#include "common/interrupt_watch.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace probar::tools {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  // Only write is called here. errno is saved and restored so that the interrupted code sees its
  // own value, and on a full non-blocking pipe the byte is simply lost.
  const int saved = errno;
  const unsigned char c = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &c, 1);
  errno = saved;
}

}  // namespace

TInterruptWatch::TInterruptWatch() {
  // If the pipe cannot be made, no notifier and no handlers are installed, and both signals keep
  // their default action.
  if (pipe(g_pipe) != 0) return;
  for (const int fd : g_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { Drain(); });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // With SA_RESTART, system calls that the signal interrupts are restarted instead of failing with
  // EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

TInterruptWatch::~TInterruptWatch() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  delete notifier_;
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void TInterruptWatch::Drain() {
  unsigned char c = 0;
  bool first = false;
  // The pipe is read until it is empty, which a non-blocking read reports with -1. Bytes after the
  // first signal are drained but do not call the handler again.
  while (read(g_pipe[0], &c, 1) == 1)
    if (signal_ == 0) {
      signal_ = c;
      first = true;
    }
  if (first && handler_) handler_(signal_);
}

}  // namespace probar::tools
