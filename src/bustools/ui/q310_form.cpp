/*
 * Shows a monochrome screen fetched over the bus in a fixed-size panel, with buttons to request a
 * new screen, copy it or save it as PNG. Incoming packets go to screen_; whenever its
 * ReceivePacket returns true, every pixel is rewritten into picture_ as black or white and
 * ShowPicture puts it, scaled by zoom_, into the label. LayoutControls derives every geometry from
 * zoom_ and resizes both the form and its MDI host window. A zoom change therefore runs
 * LayoutControls and then ShowPicture, as SetZoom does.
 */
#include "bustools/ui/q310_form.h"

#include <QActionGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace probar {

namespace {

// Offsets of the framed picture inside the client area; the button rows are placed relative to
// them.
constexpr int kMargin = 11;
constexpr int kTop = 8;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 3;
constexpr int kRowGap = 4;     // between the two buttons of a row
constexpr int kRowMargin = 4;  // the least margin of a button row that reaches beyond the picture

// The width a button needs to show its whole caption: the text with the style's margin on
// either side and the frame.
int CaptionNeed(const QPushButton& button) {
  const QStyle* style = button.style();
  return button.fontMetrics().horizontalAdvance(button.text()) +
         2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
}

}  // namespace

TQ310Form::TQ310Form(QWidget* parent, SendCallback send) : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Q310"));
  SetFixedBorder(true);
  SetBackgroundColor(QColor(128, 0, 0));

  // picture_ always stays at native size; zoom is applied only when it is shown, so copy and save
  // get the unscaled image.
  picture_ = QImage(TQ310Screen::kWidth, TQ310Screen::kHeight, QImage::Format_RGB32);
  // White until the first complete screen arrives.
  picture_.fill(Qt::white);

  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("Image"));
  image_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  image_->setLineWidth(1);
  // The right-click menu on the picture offers zoom, copy and save.
  image_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(image_, &QLabel::customContextMenuRequested, this, &TQ310Form::ImageContextMenu);

  refreshButton_ = new QPushButton(QStringLiteral("Refresh"), this);
  refreshButton_->setObjectName(QStringLiteral("RefreshButton"));
  saveButton_ = new QPushButton(QStringLiteral("Save As..."), this);
  saveButton_->setObjectName(QStringLiteral("SaveButton"));
  copyButton_ = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
  copyButton_->setObjectName(QStringLiteral("CopyButton"));
  for (QPushButton* button : {refreshButton_, saveButton_, copyButton_}) button->setFocusPolicy(Qt::NoFocus);
  connect(refreshButton_, &QPushButton::clicked, this, &TQ310Form::RefreshButtonClick);
  connect(copyButton_, &QPushButton::clicked, this, &TQ310Form::CopyButtonClick);
  connect(saveButton_, &QPushButton::clicked, this, &TQ310Form::SaveButtonClick);

  // Sets the fixed zoom-1 size and shows the blank white picture.
  LayoutControls();
  ShowPicture();
}

void TQ310Form::LayoutControls() {
  // Shown picture size in screen pixels; at zoom 2 it is 240 x 160.
  const int w = TQ310Screen::kWidth * zoom_;
  const int h = TQ310Screen::kHeight * zoom_;
  // 145 x 159 at 1x.
  const QSize client(w + 25, h + 79);
  // The extra 2 pixels leave room for the one-pixel sunken frame on each side.
  image_->setGeometry(kMargin, kTop, w + 2, h + 2);
  // Eight pixels below the framed picture; at 1x this is 8 + 80 + 2 + 8 = 98.
  const int rowTop = kTop + h + 2 + 8;
  // Refresh and Save As share a row under the picture. Each gets at least what its caption
  // needs; when the picture is too narrow for both, the row reaches into the side margins.
  const int refreshNeed = CaptionNeed(*refreshButton_);
  const int saveNeed = CaptionNeed(*saveButton_);
  int rowLeft = kMargin;
  int rowWidth = w + 2;
  // Example at 1x with needs of 50 and 70: 50 + 4 + 70 = 124 exceeds 122, so the row starts at x 4
  // and spans 145 - 8 = 137 pixels.
  if (refreshNeed + kRowGap + saveNeed > rowWidth) {
    rowLeft = kRowMargin;
    rowWidth = client.width() - 2 * kRowMargin;
  }
  // Continuing the example, spare is 137 - 4 - 50 - 70 = 13, so Refresh gets 56 and Save takes the
  // remaining 77, including any odd pixel.
  const int spare = std::max(0, rowWidth - kRowGap - refreshNeed - saveNeed);
  const int refreshWidth = refreshNeed + spare / 2;
  refreshButton_->setGeometry(rowLeft, rowTop, refreshWidth, kButtonHeight);
  saveButton_->setGeometry(rowLeft + refreshWidth + kRowGap, rowTop, rowWidth - refreshWidth - kRowGap, kButtonHeight);
  // Copy spans the picture width on its own row; at 1x it runs from y 126 to 151, inside the
  // 159-pixel client height.
  copyButton_->setGeometry(kMargin, rowTop + kButtonHeight + kButtonGap, w + 2, kButtonHeight);

  // The old size must be read before setFixedSize, because the host's frame thickness is the
  // difference between the host's size and this old size.
  const QSize old = size();
  setFixedSize(client);
  // The host keeps its frame thickness and is resized only when the client size actually changed;
  // its limits are cleared before the new fixed size is set.
  if (QMdiSubWindow* host = Host(); host && old != client) {
    const QSize frame = host->size() - old;
    host->setMinimumSize(0, 0);
    host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    host->setFixedSize(client + frame);
  }
}

void TQ310Form::ShowPicture() {
  // At zoom 1 the image is used as is; otherwise FastTransformation turns each picture pixel into
  // a sharp zoom x zoom block.
  const QImage shown = zoom_ == 1 ? picture_
                                  : picture_.scaled(picture_.size() * zoom_, Qt::IgnoreAspectRatio,
                                                    Qt::FastTransformation);
  image_->setPixmap(QPixmap::fromImage(shown));
}

void TQ310Form::SetZoom(int zoom) {
  // Out-of-range requests are pulled in, e.g. 7 becomes 4 and 0 becomes 1; an unchanged zoom skips
  // the relayout.
  zoom = std::clamp(zoom, 1, kMaxZoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  LayoutControls();
  ShowPicture();
}

void TQ310Form::ReceivePacket(uint8_t* bytes, int count, double) {
  // A packet that does not complete a screen leaves the picture untouched.
  if (!screen_.ReceivePacket(bytes, count)) return;
  for (int y = 0; y < TQ310Screen::kHeight; ++y) {
    // The cast is valid because Format_RGB32 stores one 32-bit QRgb per pixel.
    auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    for (int x = 0; x < TQ310Screen::kWidth; ++x) line[x] = screen_.Pixel(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  }
  ShowPicture();
}

void TQ310Form::RefreshButtonClick() {
  // Only sends the request; the answer arrives later through ReceivePacket.
  const auto request = TQ310Screen::ScreenRequest();
  Send(request.data(), static_cast<int>(request.size()));
}

void TQ310Form::CopyButtonClick() { QGuiApplication::clipboard()->setImage(picture_); }

bool TQ310Form::SavePicture(const QString& path) const { return picture_.save(path, "PNG"); }

void TQ310Form::SaveButtonClick() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QStringLiteral("Q310.png"),
                                              QStringLiteral("PNG image (*.png)"));
  if (path.isEmpty()) return;
  // A name without a suffix gets ".png" appended, e.g. "shot" becomes "shot.png". "shot.bmp" keeps
  // its name but is still written as PNG, because SavePicture fixes the format.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  if (!SavePicture(path))
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Cannot write file %1.").arg(path));
}

void TQ310Form::ImageContextMenu(const QPoint& pos) {
  QMenu menu(this);
  // The group belongs to the menu and makes the zoom entries exclusive; the checked entry shows
  // the current zoom.
  auto* group = new QActionGroup(&menu);
  for (int zoom = 1; zoom <= kMaxZoom; ++zoom) {
    QAction* action = menu.addAction(QStringLiteral("Zoom %1x").arg(zoom));
    action->setCheckable(true);
    action->setChecked(zoom == zoom_);
    group->addAction(action);
    // Each lambda captures its own zoom value, so entry 3 always calls SetZoom(3).
    connect(action, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
  }
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("Copy to Clipboard")), &QAction::triggered, this,
          &TQ310Form::CopyButtonClick);
  connect(menu.addAction(QStringLiteral("Save As...")), &QAction::triggered, this, &TQ310Form::SaveButtonClick);
  // Blocks until an entry is chosen or the menu is dismissed; pos is in label coordinates and must
  // be mapped to global coordinates.
  menu.exec(image_->mapToGlobal(pos));
}

}  // namespace probar
