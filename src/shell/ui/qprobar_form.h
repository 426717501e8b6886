#pragma once

#include <QRect>
#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "qlink/send_callback.h"
#include "base/ini_file.h"

class QMdiSubWindow;

namespace probar {

// The base of every panel (tool window) inside the main window. A panel is hosted in a
// QMdiSubWindow; its bounds are that sub-window's geometry in the main window's client area.
// The panel widget itself is the client area: a panel sets its client size with resize() (or
// setFixedSize() with a fixed border) in its constructor, and the host is sized around it.
class TQProbarForm : public QWidget {
  Q_OBJECT
 public:
  TQProbarForm(QWidget* parent, SendCallback send);
  ~TQProbarForm() override;

  // The panel's class name as workspace files name it ("TLoggerForm").
  QString TypeName() const;

  // Called for every packet received or echoed; bytes include the check byte and may be
  // changed in place (panels later in the delivery see the change). time: fraction of the day.
  virtual void ReceivePacket(uint8_t* bytes, int count, double time);
  // A frame closed by EOT (the interface's link error counts); only log windows take it.
  virtual void ReceiveLinkErrors(const uint8_t* bytes, int count);
  // The link broke by itself; willReconnect when it is being made anew (TCP).
  virtual void LinkLost(bool willReconnect);
  virtual void LoadFromIni(TIniFile& ini, int index);
  virtual void SaveToIni(TIniFile& ini, int index);
  virtual void ClearPanel();

  // Reads the bounds of section index; while a workspace area is set, they are held inside it.
  void LoadBounds(const TIniFile& ini, int index);
  void SaveBounds(TIniFile& ini, int index) const;

  // What the link the packets come from is ("serial ttyUSB0 57600 8N1", "tcp 127.0.0.1:10001",
  // "simulator"), as the main window tells its panels; "unknown" when nothing tells it.
  std::string LinkDescription() const;
  using LinkDescriber = std::function<std::string()>;
  void SetLinkDescriber(LinkDescriber describer) { describeLink_ = std::move(describer); }

  // The main window's client area as a workspace load gives it, for LoadBounds to hold the
  // panel in sight; an invalid size (the default) leaves the bounds as read.
  void SetWorkspaceArea(const QSize& area) { workspaceArea_ = area; }

  // Fixed single-line border: the size never changes by dragging, snapping or a workspace.
  bool HasFixedBorder() const { return fixedBorder_; }

  bool SnapFlag() const { return snap_; }
  void SetSnapFlag(bool on) { snap_ = on; }
  int GridWidth() const { return gridWidth_; }
  int GridHeight() const { return gridHeight_; }

  // Outer bounds: of the hosting sub-window when there is one, else of the panel itself.
  QRect Bounds() const;
  void SetBounds(int left, int top, int width, int height);

  // The sub-window that hosts this panel (nullptr while it stands alone).
  QMdiSubWindow* Host() const;
  // Called by the main window once the panel has a host: sizes the host around the panel's
  // client size, fixes it for a fixed border and installs snapping. While the snap flag is on,
  // every move of the host puts its top-left corner on the grid, and a sizeable panel that the
  // user sizes by an edge keeps that edge's opposite where it is and shrinks to whole grid steps.
  void AttachHost(QMdiSubWindow* host);

 protected:
  void Send(const uint8_t* bytes, int count) const;
  // Derived panels call this in their constructor for the fixed single-line border.
  void SetFixedBorder(bool fixed);
  // The smallest outer size of the panel's window, frame included, once it has a host; the
  // client area may then shrink to what the frame leaves of it.
  void SetMinimumOuterSize(int width, int height);
  // Applies the smallest outer size to the host that the panel has by now.
  void showEvent(QShowEvent* event) override;
  // Fills the panel's client area with colour.
  void SetBackgroundColor(const QColor& colour);
  const SendCallback& SendFunction() const { return send_; }

  // The close handler: the panel accepts and is freed with its sub-window. Panels that
  // override it call this one.
  void closeEvent(QCloseEvent* event) override;

 private:
  class HostWatcher;
  void HostEvent(QEvent* event);
  void HostGeometryChanged();

  SendCallback send_;
  LinkDescriber describeLink_;
  QSize minimumOuter_;
  QSize workspaceArea_;
  bool snap_ = false;
  bool fixedBorder_ = false;
  const int gridWidth_ = 8;
  const int gridHeight_ = 8;
  HostWatcher* watcher_ = nullptr;
  QRect lastGeometry_;     // the host's geometry after the last change
  bool userDrag_ = false;  // a mouse button is down on the host's frame
  bool adjusting_ = false; // the snapped geometry is being applied
};

}  // namespace probar
