#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <string>

namespace probar::flash {

// The progress of one download: on a terminal one line that redraws itself (bar, percent,
// bytes, rate, time left); otherwise a plain line at every further 10 %.
class TProgressLine {
 public:
  TProgressLine(std::FILE* out, bool terminal, std::string label);

  void Update(int done, int total);
  // Ends the redrawn line, so that what follows starts on a line of its own.
  void Finish();

 private:
  std::string Figures(int done, int total, int percent) const;

  std::FILE* out_;
  bool terminal_;
  std::string label_;
  QElapsedTimer clock_;
  int printedTenth_ = -1;
  bool open_ = false;
  int64_t lastDrawMs_ = -1;
};

}  // namespace probar::flash
