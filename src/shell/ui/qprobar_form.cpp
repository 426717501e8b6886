#include "shell/ui/qprobar_form.h"

#include <QEvent>
#include <QMdiSubWindow>

#include "shell/snap_grid.h"

namespace probar {

TQProbarForm::TQProbarForm(QWidget* parent, SendCallback send)
    : QWidget(parent), send_(std::move(send)) {}

TQProbarForm::~TQProbarForm() = default;

QString TQProbarForm::TypeName() const {
  QString name = QString::fromLatin1(metaObject()->className());
  const int colon = name.lastIndexOf(QLatin1Char(':'));
  return colon >= 0 ? name.mid(colon + 1) : name;
}

void TQProbarForm::ReceivePacket(uint8_t*, int, double) {}
void TQProbarForm::ReceiveLinkErrors(const uint8_t*, int) {}
void TQProbarForm::LoadFromIni(TIniFile& ini, int index) { LoadBounds(ini, index); }
void TQProbarForm::SaveToIni(TIniFile& ini, int index) { SaveBounds(ini, index); }
void TQProbarForm::ClearPanel() {}

void TQProbarForm::LoadBounds(const TIniFile& ini, int index) {
  const std::string section = std::to_string(index);
  const QRect b = Bounds();
  const int left = ini.ReadInteger(section, "LEFT", b.x());
  int width = ini.ReadInteger(section, "WIDTH", b.width());
  const int top = ini.ReadInteger(section, "TOP", b.y());
  int height = ini.ReadInteger(section, "HEIGHT", b.height());
  if (fixedBorder_) {
    width = b.width();
    height = b.height();
  }
  SetBounds(left, top, width, height);
}

void TQProbarForm::SaveBounds(TIniFile& ini, int index) const {
  const std::string section = std::to_string(index);
  const QRect b = Bounds();
  ini.WriteInteger(section, "LEFT", b.x());
  ini.WriteInteger(section, "WIDTH", b.width());
  ini.WriteInteger(section, "TOP", b.y());
  ini.WriteInteger(section, "HEIGHT", b.height());
}

QMdiSubWindow* TQProbarForm::Host() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

QRect TQProbarForm::Bounds() const {
  if (QMdiSubWindow* host = Host()) return host->geometry();
  return geometry();
}

void TQProbarForm::SetBounds(int left, int top, int width, int height) {
  QWidget* target = Host() ? static_cast<QWidget*>(Host()) : this;
  target->setGeometry(left, top, width, height);
}

void TQProbarForm::AttachHost(QMdiSubWindow* host) {
  if (!host) return;
  host->installEventFilter(this);
  if (fixedBorder_) {
    host->adjustSize();
    host->setFixedSize(host->size());
  }
}

void TQProbarForm::Send(const uint8_t* bytes, int count) const {
  if (send_) send_(bytes, count);
}

void TQProbarForm::SetFixedBorder(bool fixed) { fixedBorder_ = fixed; }

bool TQProbarForm::eventFilter(QObject* watched, QEvent* event) {
  QMdiSubWindow* host = Host();
  if (snap_ && !snapping_ && host && watched == host && event->type() == QEvent::Move) {
    const QPoint p = host->pos();
    const QPoint snapped(SnapToGrid(p.x(), gridWidth_), SnapToGrid(p.y(), gridHeight_));
    if (snapped != p) {
      snapping_ = true;
      host->move(snapped);
      snapping_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace probar
