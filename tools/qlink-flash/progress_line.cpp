/*
 * Shows one download's progress: a throttled, redrawn bar on a terminal, or one plain line per new
 * tenth elsewhere. The clock starts at the first Update, and Finish ends a redrawn line.
 */
#include "progress_line.h"

#include <algorithm>

namespace probar::flash {

TProgressLine::TProgressLine(std::FILE* out, bool terminal, std::string label)
    : out_(out), terminal_(terminal), label_(std::move(label)) {}

std::string TProgressLine::Figures(int done, int total, int percent) const {
  const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
  // Below 0.05 s there is no rate, so speed and time left are omitted.
  const double rate = seconds > 0.05 ? done / seconds : 0;
  char text[160];
  int n = std::snprintf(text, sizeof text, "%3d%%  %6d/%d bytes", percent, done, total);
  if (rate > 0) {
    // 30000 of 60000 bytes after 10 s gives 3000 bytes/s, shown as 2.9 KiB/s and "0:10 left".
    const int left = static_cast<int>((total - done) / rate + 0.5);
    n += std::snprintf(text + n, sizeof text - n, "  %5.1f KiB/s  %d:%02d left", rate / 1024.0, left / 60, left % 60);
  }
  return text;
}

void TProgressLine::Update(int done, int total) {
  if (total <= 0) return;
  if (!clock_.isValid()) clock_.start();
  done = std::clamp(done, 0, total);
  // The 64-bit product keeps done * 100 from overflowing int.
  const int percent = static_cast<int>(int64_t{done} * 100 / total);
  if (terminal_) {
    // A redraw per acknowledgement would be thousands of writes; 20 a second are plenty.
    const int64_t now = clock_.elapsed();
    // The final state (done == total) is always drawn, despite the 50 ms limit.
    if (done < total && lastDrawMs_ >= 0 && now - lastDrawMs_ < 50) return;
    lastDrawMs_ = now;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::fprintf(out_, "\r%s [%s%s] %s\x1b[K", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), Figures(done, total, percent).c_str());
    open_ = true;
  } else {
    const int tenth = percent / 10;
    // Prints at most once per tenth; a jump from 15 % to 42 % prints only 40 %.
    if (tenth <= printedTenth_) return;
    printedTenth_ = tenth;
    std::fprintf(out_, "%s %s\n", label_.c_str(), Figures(done, total, percent).c_str());
  }
  std::fflush(out_);
}

void TProgressLine::Finish() {
  if (!open_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  open_ = false;
}

}  // namespace probar::flash
