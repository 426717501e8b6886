#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qlink/send_callback.h"

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMenu;
class QShortcut;

namespace probar {

class TQComForm;
class TQProbarForm;
class TSettingsStore;

// The main window: a multi-document area holding the panels, the menu, the title with the
// workspace file and the connection state, the distribution of received packets to the
// panels, and the workspace files.
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // A workspace load opens at most this many panels; the rest are reported as left out.
  static constexpr int kMaxWorkspacePanels = 256;

  // com: the connection manager; it outlives the main window.
  explicit TMainForm(TQComForm* com, QWidget* parent = nullptr);
  ~TMainForm() override;

  QMdiArea* MdiArea() const { return mdi_; }
  QTimer& StartTimer() { return startTimer_; }
  // A menu item by its component name ("FileSaveItem", "SnapToGrid", ...).
  QAction* MenuItem(const QString& name) const;

  // The about box that "About..." shows modally (owned by the caller).
  void SetAboutBox(QDialog* about) { about_ = about; }
  // How modal windows (connection set-up, about box) are run: exec() unless a test replaces it.
  using DialogRunner = std::function<int(QDialog& dialog)>;
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
  // How a workspace file is chosen: the file dialogs unless a test replaces them. Returns the
  // chosen path, empty when cancelled.
  using FileChooser = std::function<QString(bool save)>;
  void SetFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
  // The send callback the panels get: the connection manager's SendFrame unless replaced.
  void SetPanelSendCallback(SendCallback send) { panelSend_ = std::move(send); }

  // ---- commands (menu handlers) ----
  void FileNewItemClick();
  void FileOpenItemClick();
  void FileSaveItemClick();
  void FileSaveAsItemClick();
  void FileExitExecute();
  void BootLoaderClick();
  void MenuItemLogWindowClick();
  void MenuItemTerminalClick();
  void RemoteControlClick();
  void DisplayPanelClick();
  void SceneManagerClick();
  void MenuItemStatisticsClick();
  void MenuItemMultiroomEmulatorClick();
  void MenuItemQ310ScreenShotClick();
  void MenuItemVeltraSpeakerClick();
  void RefreshClick();
  void AutoSelectRoomsClick();
  void WindowClearExecute();
  void CloseAllClick();
  void SnapToGridClick();
  void SetupComPortExecute();
  void DebuggerModeClick();
  void AboutClick();
  // The start timer's handler (200 ms after start, once).
  void StartTimerTimer();

  // ---- operations ----
  void LoadWorkspace(const QString& file);
  void SaveWorkspace(const QString& file);
  void UpdateTitle(const QString& name);
  // Destroys every panel at once.
  void CloseAll();
  // Makes this window the connection manager's status receiver and opens the connection.
  void Connect();
  // Sets every panel's snap flag to the tick of "Snap To Grid" and redraws the background.
  void ApplySnapping();
  // Opens a panel of a registered type as a child window, with the current snap state;
  // nullptr for a type that is not registered.
  TQProbarForm* OpenPanel(const QString& typeName);

  // Offers the menu items of the panel types registered by now (done when a menu opens).
  void UpdateMenuItems();

  // The open panels in child-list order: the most recently activated first.
  std::vector<TQProbarForm*> Panels() const;

  // The connection manager's receive callback: hands the packet to every open panel.
  void ReceiveCallback(const uint8_t* bytes, int count, int endFlag);
  // The connection manager's status callback.
  void StatusCallback(const QString& text);
  // Advice at the foot of the window: why an attempt to connect failed (the connection
  // manager's word), or how to set up a first connection; empty: nothing to say.
  void ShowConnectionAdvice(const QString& advice);
  static const QString kFirstConnectionAdvice;
  // Shows that advice; nullptr until there was some.
  QLabel* ConnectionAdviceLabel() const { return connectionAdvice_; }

  const QString& CurrentFileName() const { return fileName_; }
  const QString& ConnectionStatus() const { return status_; }
  bool DebuggerMode() const { return debuggerMode_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The available area (without task bars) of the screen at the point, or else of the window's
  // own screen.
  QRect AvailableArea(int x, int y) const;
  // The client area the panels lie in when the window's outer size is outer.
  QSize PanelAreaFor(const QSize& outer) const;
  QAction* AddItem(QMenu* menu, const QString& name, const QString& caption,
                   void (TMainForm::*handler)(), const QKeySequence& key = {});
  QAction* AddPanelItem(QMenu* menu, const QString& name, const QString& caption,
                        void (TMainForm::*handler)(), const QString& panelType);
  void UpdateBackground();
  TQProbarForm* CreatePanel(const QString& typeName);
  int RunDialog(QDialog& dialog);
  QString ChooseFile(bool save);
  std::vector<QPointer<TQProbarForm>> PanelPointers() const;

  TQComForm* com_;
  QMdiArea* mdi_;
  std::unique_ptr<TSettingsStore> settings_;
  QTimer startTimer_;
  QAction* snapToGrid_ = nullptr;
  QShortcut* debuggerKey_ = nullptr;
  // Menu items that open a panel, with their panel type; visible once the type is registered.
  std::vector<std::pair<QAction*, QString>> panelItems_;
  QAction* autoSelectRooms_ = nullptr;
  QAction* menuItemTerminal_ = nullptr;
  QAction* remoteControl_ = nullptr;
  QPointer<QDialog> about_;
  DialogRunner dialogRunner_;
  FileChooser fileChooser_;
  SendCallback panelSend_;
  QString fileName_;
  QString status_;
  QLabel* connectionAdvice_ = nullptr;
  bool debuggerMode_ = false;
};

}  // namespace probar
