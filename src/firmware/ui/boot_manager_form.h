#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "firmware/boot_manager.h"
#include "shell/ui/qprobar_form.h"

class QPushButton;
class QTableView;

namespace probar {

class TBootTableModel;

// The boot manager panel: lists the devices that answer the version query with the firmware
// file and file version of each, marks the older ones, and downloads the selected one through
// the boot loader engine. A view over TBootManager.
class TBootManagerForm : public TQProbarForm {
  Q_OBJECT
 public:
  using MessageHandler = std::function<void(const QString& text)>;
  using ProgrammerLauncher = std::function<void(const std::string& versionText)>;

  TBootManagerForm(QWidget* parent, SendCallback send);
  ~TBootManagerForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  // A serial link that breaks ends the download at once; over TCP the link comes back by
  // itself, and the download's retries may carry it through.
  void LinkLost(bool willReconnect) override;

  // Events.
  void FormShow();
  void ButtonScanClick();
  void ButtonProgrammClick();
  void StringGridDblClick(int row);
  void BootLoaderTimerTimer();
  void CheckVersionTableTimerTimer();

  TBootManager& Manager() { return *manager_; }
  QTableView* StringGrid() const { return grid_; }
  QPushButton* ButtonScan() const { return buttonScan_; }
  QPushButton* ButtonProgramm() const { return buttonProgramm_; }
  QTimer& BootLoaderTimer() { return bootLoaderTimer_; }
  QTimer& CheckVersionTableTimer() { return checkVersionTableTimer_; }

  // The engine's message box (tests record the text instead).
  void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
  // How a second-kind device's text reaches the programmer application.
  void SetProgrammerLauncher(ProgrammerLauncher launcher) { launcher_ = std::move(launcher); }

 signals:
  // After each status report of the engine has reached the table.
  void BootStatusReported(int state, int percent);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refresh();
  void ShowMessage(const QString& message);
  void LayOut();
  void StatusReported(TBootLoader::TState state, int percent);
  void GridCurrentRowChanged(int row);

  std::unique_ptr<TBootManager> manager_;
  TBootTableModel* model_ = nullptr;
  QTableView* grid_ = nullptr;
  QPushButton* buttonScan_ = nullptr;
  QPushButton* buttonProgramm_ = nullptr;
  QTimer bootLoaderTimer_;
  QTimer checkVersionTableTimer_;
  MessageHandler messageHandler_;
  ProgrammerLauncher launcher_;
  uint64_t shownRevision_ = ~uint64_t{0};
  bool shown_ = false;
  bool syncingSelection_ = false;
};

}  // namespace probar
