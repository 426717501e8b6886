/*
 * A widget that paints an image held for its owner at its top-left corner and calls the owner's
 * handler on every resize, so the owner can rebuild the image and redraw it.
 */
#include "equalizer/ui/paper_image.h"

#include <QPainter>

namespace probar {

TPaperImage::TPaperImage(QWidget* parent) : QWidget(parent) {
  // The paint event covers every pixel, from the bitmap or in black, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaperImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!bitmap_.isNull()) painter.drawImage(0, 0, bitmap_);
  // Whatever the bitmap does not cover yet stays the plot's background.
  if (bitmap_.width() < width()) painter.fillRect(bitmap_.width(), 0, width() - bitmap_.width(), height(), Qt::black);
  if (bitmap_.height() < height())
    painter.fillRect(0, bitmap_.height(), width(), height() - bitmap_.height(), Qt::black);
}

void TPaperImage::resizeEvent(QResizeEvent*) {
  if (resizeHandler_) resizeHandler_();
}

}  // namespace probar
