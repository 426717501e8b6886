#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace probar {

// An image that fills its parent and shows its bitmap; the owner draws on the bitmap and is told
// when the image changes size.
class TPaperImage : public QWidget {
  Q_OBJECT
 public:
  explicit TPaperImage(QWidget* parent = nullptr);

  QImage& Bitmap() { return bitmap_; }
  void SetResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage bitmap_;
  std::function<void()> resizeHandler_;
};

}  // namespace probar
