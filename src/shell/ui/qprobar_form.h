#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "link/send_callback.h"
#include "shell/ini_file.h"

class QMdiSubWindow;

namespace probar {

// The base of every panel (tool window) inside the main window. A panel is hosted in a
// QMdiSubWindow; its bounds are that sub-window's geometry in the main window's client area.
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
  virtual void LoadFromIni(TIniFile& ini, int index);
  virtual void SaveToIni(TIniFile& ini, int index);
  virtual void ClearPanel();

  void LoadBounds(const TIniFile& ini, int index);
  void SaveBounds(TIniFile& ini, int index) const;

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
  // Called by the main window once the panel has a host: installs snapping and the border.
  void AttachHost(QMdiSubWindow* host);

 protected:
  void Send(const uint8_t* bytes, int count) const;
  // Derived panels call this in their constructor for the fixed single-line border.
  void SetFixedBorder(bool fixed);
  const SendCallback& SendFunction() const { return send_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SendCallback send_;
  bool snap_ = false;
  bool fixedBorder_ = false;
  bool snapping_ = false;
  const int gridWidth_ = 8;
  const int gridHeight_ = 8;
};

}  // namespace probar
