#pragma once

#include <QImage>
#include <QString>

#include "bustools/q310_screen.h"
#include "shell/ui/qprobar_form.h"

class QLabel;
class QPushButton;

namespace probar {

// "Q310": the screen of a Q310 display unit, fetched over the bus.
class TQ310Form : public TQProbarForm {
  Q_OBJECT
 public:
  static constexpr int kMaxZoom = 4;

  TQ310Form(QWidget* parent, SendCallback send);

  void ReceivePacket(uint8_t* bytes, int count, double time) override;

  void RefreshButtonClick();
  void CopyButtonClick();
  // Asks for a file name and saves the picture there.
  void SaveButtonClick();
  // Writes the 120 x 80 picture as a PNG file; false when it cannot be written.
  bool SavePicture(const QString& path) const;

  // The picture at its own size, 120 x 80.
  const QImage& Picture() const { return picture_; }
  // Shown size: 1 to 4 screen pixels per picture pixel; the panel grows to fit.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }

 private:
  void LayoutControls();
  void ShowPicture();
  void ImageContextMenu(const QPoint& pos);

  TQ310Screen screen_;
  QImage picture_;
  int zoom_ = 1;
  QLabel* image_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace probar
