/*
 * The base panel widget, which keeps its position on the QMdiSubWindow that hosts it. Bounds and
 * SetBounds act on the host when there is one, and LoadBounds and SaveBounds store those bounds in
 * an ini section named by the panel's index. AttachHost sizes the host around the client area and
 * installs a HostWatcher on it. The watcher passes the host's events to HostEvent, which tracks
 * mouse presses and, on each move or resize, snaps the geometry against lastGeometry_. The
 * adjusting_ flag keeps the snap's own setGeometry from being snapped again.
 */
#include "shell/ui/qprobar_form.h"

#include <algorithm>

#include <QCloseEvent>
#include <QEvent>
#include <QPalette>
#include <QMdiSubWindow>

#include "shell/snap_grid.h"
#include "shell/workspace.h"

namespace probar {

// Watches the hosting sub-window: the snapping of moves and sizings.
class TQProbarForm::HostWatcher : public QObject {
 public:
  // The watcher is a child of the panel, so Qt frees it with the panel at the latest. It returns
  // false from the filter, so the host still handles every event itself.
  explicit HostWatcher(TQProbarForm* panel) : QObject(panel), panel_(panel) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events from any object other than the current host are ignored, for example those from a
    // former host after the panel was moved to another one.
    if (watched == panel_->Host()) panel_->HostEvent(event);
    return false;
  }

 private:
  TQProbarForm* panel_;
};

namespace {
TSnapRect ToSnapRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
}  // namespace

TQProbarForm::TQProbarForm(QWidget* parent, SendCallback send)
    : QWidget(parent), send_(std::move(send)) {}

TQProbarForm::~TQProbarForm() {
  // The host still sends events while the widget part of the panel is torn down.
  delete watcher_;
}

// The meta-object name carries the namespace. For "probar::TLoggerForm" the last colon is at index
// 7, so mid(8) gives "TLoggerForm".
QString TQProbarForm::TypeName() const {
  QString name = QString::fromLatin1(metaObject()->className());
  const int colon = name.lastIndexOf(QLatin1Char(':'));
  return colon >= 0 ? name.mid(colon + 1) : name;
}

std::string TQProbarForm::LinkDescription() const {
  // A describer that is unset and one that returns an empty string both give "unknown".
  std::string description = describeLink_ ? describeLink_() : std::string();
  return description.empty() ? "unknown" : description;
}

void TQProbarForm::ReceivePacket(uint8_t*, int, double) {}
void TQProbarForm::ReceiveLinkErrors(const uint8_t*, int) {}
void TQProbarForm::LoadFromIni(TIniFile& ini, int index) { LoadBounds(ini, index); }
void TQProbarForm::SaveToIni(TIniFile& ini, int index) { SaveBounds(ini, index); }
void TQProbarForm::ClearPanel() {}

void TQProbarForm::LoadBounds(const TIniFile& ini, int index) {
  const std::string section = std::to_string(index);
  const QRect b = Bounds();
  // The current bounds are the defaults, so a key missing from the section leaves that coordinate
  // as it is.
  const int left = ini.ReadInteger(section, "LEFT", b.x());
  int width = ini.ReadInteger(section, "WIDTH", b.width());
  const int top = ini.ReadInteger(section, "TOP", b.y());
  int height = ini.ReadInteger(section, "HEIGHT", b.height());
  // A fixed-border panel keeps its own size, whatever the workspace stored.
  if (fixedBorder_) {
    width = b.width();
    height = b.height();
  }
  if (workspaceArea_.isValid()) {
    // The area's origin is 0,0. With an area 800 wide and a stored left of 900 and width of 300,
    // the width stays 300 and left is clamped to 800 - 300 = 500.
    const TBounds held = HoldInside({left, top, width, height}, {0, 0, workspaceArea_.width(), workspaceArea_.height()});
    SetBounds(held.left, held.top, held.width, held.height);
    return;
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
  // The cast gives both branches of the conditional the same type.
  QWidget* target = Host() ? static_cast<QWidget*>(Host()) : this;
  target->setGeometry(left, top, width, height);
}

void TQProbarForm::SetMinimumOuterSize(int width, int height) {
  minimumOuter_ = QSize(width, height);
}

void TQProbarForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QMdiSubWindow* host = Host();
  // With no host, or no minimum set (a default QSize counts as empty), nothing is applied.
  // Otherwise the client minimum is the outer minimum less the frame margins, never below 0.
  if (!host || minimumOuter_.isEmpty()) return;
  const QMargins frame = host->contentsMargins();
  setMinimumSize(std::max(0, minimumOuter_.width() - frame.left() - frame.right()),
                 std::max(0, minimumOuter_.height() - frame.top() - frame.bottom()));
  host->setMinimumSize(minimumOuter_);
}

void TQProbarForm::LinkLost(bool) {}

void TQProbarForm::AttachHost(QMdiSubWindow* host) {
  if (!host) return;
  // A panel that never set its size gets the size its layout asks for.
  QSize client = size();
  // WA_Resized is set only by an explicit resize. Without one the layout's size hint is used,
  // grown to at least the minimum size hint.
  if (!testAttribute(Qt::WA_Resized) && sizeHint().isValid())
    client = sizeHint().expandedTo(minimumSizeHint());
  const QMargins frame = host->contentsMargins();
  const QSize outer(client.width() + frame.left() + frame.right(),
                    client.height() + frame.top() + frame.bottom());
  // A fixed border pins the host at exactly the outer size, so neither the user nor the snapping
  // can resize it.
  if (fixedBorder_)
    host->setFixedSize(outer);
  else
    host->resize(outer);
  // A single watcher serves every host the panel is attached to.
  if (!watcher_) watcher_ = new HostWatcher(this);
  host->installEventFilter(watcher_);
  // This seeds the previous geometry, so the first snap compares against where the host stood when
  // it was attached.
  lastGeometry_ = host->geometry();
}

void TQProbarForm::HostEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // userDrag_ stays true from a press on the host until its release. This is what lets
      // SnapWindowChange treat a change as the user sizing the window by an edge.
      userDrag_ = true;
      break;
    case QEvent::MouseButtonRelease:
      userDrag_ = false;
      break;
    case QEvent::Move:
    case QEvent::Resize:
      HostGeometryChanged();
      break;
    default:
      break;
  }
}

void TQProbarForm::HostGeometryChanged() {
  QMdiSubWindow* host = Host();
  // The setGeometry below can raise Move and Resize events of its own. While adjusting_ is set,
  // those return here at once instead of being snapped again.
  if (!host || adjusting_) return;
  const QRect now = host->geometry();
  // When the MDI area places the window (minimized, maximized or full screen), its geometry is
  // left as the area set it.
  const bool placedByArea =
      host->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (snap_ && !placedByArea) {
    // Qt reports a move or a sizing once it is done; the snapped geometry replaces it at once,
    // before anything is painted.
    const TSnapRect proposed = ToSnapRect(now);
    const TSnapRect snapped = SnapWindowChange(ToSnapRect(lastGeometry_), proposed,
                                               userDrag_ && !fixedBorder_, gridWidth_, gridHeight_);
    if (snapped != proposed) {
      adjusting_ = true;
      host->setGeometry(snapped.left, snapped.top, snapped.Width(), snapped.Height());
      adjusting_ = false;
    }
  }
  // The geometry is recorded after every change, snapped or not. Turning the snap flag on later
  // therefore starts from where the host actually is.
  lastGeometry_ = host->geometry();
}

void TQProbarForm::closeEvent(QCloseEvent* event) {
  event->accept();
  // A panel closed by itself takes its sub-window along (which deletes it). While the
  // sub-window is the one closing, this call returns at once.
  if (QMdiSubWindow* host = Host()) host->close();
}

void TQProbarForm::Send(const uint8_t* bytes, int count) const {
  // Without a send callback, the bytes are dropped.
  if (send_) send_(bytes, count);
}

void TQProbarForm::SetBackgroundColor(const QColor& colour) {
  // A child widget paints its Window-role palette colour only when auto-fill is on.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colour);
  setPalette(pal);
}

void TQProbarForm::SetFixedBorder(bool fixed) { fixedBorder_ = fixed; }

}  // namespace probar
