/*
 * Two auto-repeating arrow buttons side by side move an integer position one step at a time within
 * a range; every click goes through StepDown or StepUp, which clamp the position and then emit
 * clicked.
 */
#include "equalizer/ui/up_down.h"

#include <QToolButton>
#include <algorithm>

namespace probar {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), down_(new QToolButton(this)), up_(new QToolButton(this)) {
  for (QToolButton* b : {down_, up_}) {
    b->setAutoRepeat(true);
    // A held arrow starts repeating after 400 ms and then clicks every 100 ms, each repeat
    // counting as a separate click.
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(100);
    b->setFocusPolicy(Qt::NoFocus);
  }
  down_->setArrowType(Qt::LeftArrow);
  up_->setArrowType(Qt::RightArrow);
  connect(down_, &QToolButton::clicked, this, &TUpDown::StepDown);
  connect(up_, &QToolButton::clicked, this, &TUpDown::StepUp);
}

void TUpDown::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum collapses the range, for example SetRange(5, 2) gives 5..5, and
  // the current position is clamped into the new range.
  maximum_ = std::max(minimum, maximum);
  position_ = std::clamp(position_, minimum_, maximum_);
}

void TUpDown::SetPosition(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void TUpDown::StepDown() {
  SetPosition(position_ - 1);
  emit clicked();
}

void TUpDown::StepUp() {
  SetPosition(position_ + 1);
  emit clicked();
}

void TUpDown::resizeEvent(QResizeEvent*) {
  // With an odd width the extra pixel goes to the right arrow.
  const int half = width() / 2;
  down_->setGeometry(0, 0, half, height());
  up_->setGeometry(half, 0, width() - half, height());
}

}  // namespace probar
