#pragma once

#include <QWidget>

class QToolButton;

namespace probar {

// A stepper with horizontal arrows: the left arrow steps the position down, the right arrow up,
// within its range. Every click of an arrow (also while it repeats) emits clicked(), even at an
// end of the range. SetPosition from code emits nothing.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Position() const { return position_; }
  // Held to the range.
  void SetPosition(int position);

  // As a click on an arrow does.
  void StepDown();
  void StepUp();

  QToolButton* DownButton() const { return down_; }
  QToolButton* UpButton() const { return up_; }

 signals:
  void clicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* down_;
  QToolButton* up_;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
};

}  // namespace probar
