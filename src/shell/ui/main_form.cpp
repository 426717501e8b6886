/*
 * Runs the main window: a menu bar whose commands go through RunGuarded, and an MDI area holding
 * panels made by the panel factory, each given a send callback into the connection form com_.
 * Packets received from com_ are copied once and handed to every open panel in reverse activation
 * history order. Workspaces are ini files holding window state and bounds, one numbered section
 * per panel and the snap flag; connection settings live in a separate settings store. Hooking the
 * receive and link-lost callbacks and loading the default workspace wait for a one-shot start
 * timer.
 */
#include "shell/ui/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "qlink/frame_codec.h"
#include "link/link.h"
#include "link/transport.h"
#include "link/ui/qcom_form.h"
#include "platform/app_paths.h"
#include "platform/settings_store.h"
#include "base/ini_file.h"
#include "shell/workspace.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/panel_factory.h"
#include "shell/ui/qprobar_form.h"

namespace probar {
namespace {

// The initial client size, and the area AvailableArea falls back to when no screen can be found.
constexpr int kClientWidth = 387;
constexpr int kClientHeight = 415;
// Delay after construction before StartTimerTimer hooks the link callbacks and loads the default
// workspace.
constexpr int kStartDelayMs = 200;
const QColor kTeal(0, 128, 128);
const QColor kSilver(192, 192, 192);

// Converts the file name to the file system's local 8-bit encoding for TIniFile.
std::string FilePath(const QString& file) { return QFile::encodeName(file).toStdString(); }

// The middle of a stored extent, which may be any pair of integers.
int MiddleOf(int start, int length) {
  // The sum is formed in long long: start INT_MAX with length 10 would overflow int, and instead
  // clamps to INT_MAX.
  const long long middle = static_cast<long long>(start) + length / 2;
  return static_cast<int>(std::clamp<long long>(middle, INT_MIN, INT_MAX));
}

}  // namespace

// Menus are built before UpdateMenuItems and UpdateBackground run, since both read actions the
// menus create, such as snapToGrid_ and autoSelectRooms_.
TMainForm::TMainForm(TQComForm* com, QWidget* parent)
    : QMainWindow(parent), com_(com), mdi_(new QMdiArea(this)),
      settings_(std::make_unique<TSettingsStore>()) {
  setWindowTitle(QStringLiteral("VELTRA CD-Probar"));
  mdi_->setObjectName(QStringLiteral("ClientArea"));
  // Panels moved partly out of sight stay reachable.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // Without com_, panelSend_ stays empty and panels are created with that empty callback.
  if (com_) panelSend_ = [com = com_](const uint8_t* b, int n) { com->SendFrame(b, n); };

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  AddItem(file, QStringLiteral("FileNewItem"), QStringLiteral("&New"), &TMainForm::FileNewItemClick);
  AddItem(file, QStringLiteral("FileOpenItem"), QStringLiteral("&Open"), &TMainForm::FileOpenItemClick,
          QKeySequence(Qt::CTRL | Qt::Key_O));
  AddItem(file, QStringLiteral("FileSaveItem"), QStringLiteral("&Save"), &TMainForm::FileSaveItemClick,
          QKeySequence(Qt::CTRL | Qt::Key_S));
  AddItem(file, QStringLiteral("FileSaveAsItem"), QStringLiteral("Save  &As..."),
          &TMainForm::FileSaveAsItemClick);
  file->addSeparator();
  AddItem(file, QStringLiteral("FileExitItem"), QStringLiteral("&Quit"), &TMainForm::FileExitExecute);

  QMenu* panel = bar->addMenu(QStringLiteral("&Panel"));
  panel->setObjectName(QStringLiteral("New1"));
  panel->setSeparatorsCollapsible(true);
  AddPanelItem(panel, QStringLiteral("BootLoader"), QStringLiteral("Boot Loader"), &TMainForm::BootLoaderClick,
               QStringLiteral("TBootManagerForm"));
  AddPanelItem(panel, QStringLiteral("MenuItemLogWindow"), QStringLiteral("Log Window"),
               &TMainForm::MenuItemLogWindowClick, QStringLiteral("TLoggerForm"));
  panel->addSeparator();
  // Kept so that UpdateMenuItems can hide this item and the next one outside debugger mode.
  menuItemTerminal_ = AddPanelItem(panel, QStringLiteral("MenuItemTerminal"), QStringLiteral("Terminal"),
                                   &TMainForm::MenuItemTerminalClick, QStringLiteral("TTerminalForm"));
  remoteControl_ = AddPanelItem(panel, QStringLiteral("RemoteControlStrgR1"),
                                QStringLiteral("Remote Control  Strg+R"), &TMainForm::RemoteControlClick,
                                QStringLiteral("TRemoteForm"));
  panel->addSeparator();
  AddPanelItem(panel, QStringLiteral("DisplayPanel"), QStringLiteral("Display Panel"),
               &TMainForm::DisplayPanelClick, QStringLiteral("TDisplayForm"));
  AddPanelItem(panel, QStringLiteral("SceneManager"), QStringLiteral("Scene Manager"),
               &TMainForm::SceneManagerClick, QStringLiteral("TSceneForm"));
  AddPanelItem(panel, QStringLiteral("MenuItemStatistics"), QStringLiteral("Link Error Statistics"),
               &TMainForm::MenuItemStatisticsClick, QStringLiteral("TStatisticsForm"));
  AddPanelItem(panel, QStringLiteral("MenuItemMultiroomEmulator"), QStringLiteral("Multiroom Emulator"),
               &TMainForm::MenuItemMultiroomEmulatorClick, QStringLiteral("TMultiroomForm"));
  AddPanelItem(panel, QStringLiteral("MenuItemQ310ScreenShot"), QStringLiteral("Q310 Screenshot"),
               &TMainForm::MenuItemQ310ScreenShotClick, QStringLiteral("TQ310Form"));
  AddPanelItem(panel, QStringLiteral("MenuItemVeltraSpeaker"), QStringLiteral("Speaker Equalizer"),
               &TMainForm::MenuItemVeltraSpeakerClick, QStringLiteral("TVeltraSpeakerForm"));
  // The last item has no caption and no command.
  panel->addAction(QString());
  // Visibility is worked out again each time the menu opens, so debugger mode and the factory's
  // types show up there.
  connect(panel, &QMenu::aboutToShow, this, &TMainForm::UpdateMenuItems);

  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  AddItem(window, QStringLiteral("Refresh"), QStringLiteral("&Refresh"), &TMainForm::RefreshClick,
          QKeySequence(Qt::Key_F9));
  autoSelectRooms_ = AddItem(window, QStringLiteral("AutoSelectRooms"), QStringLiteral("Auto Select Rooms"),
                             &TMainForm::AutoSelectRoomsClick);
  window->addSeparator();
  AddItem(window, QStringLiteral("Lschen1"), QStringLiteral("&Clear All"), &TMainForm::WindowClearExecute,
          QKeySequence(Qt::Key_F10));
  AddItem(window, QStringLiteral("CloseAll"), QStringLiteral("Close &All"), &TMainForm::CloseAllClick);
  window->addSeparator();
  snapToGrid_ = AddItem(window, QStringLiteral("SnapToGrid"), QStringLiteral("Snap To Grid"),
                        &TMainForm::SnapToGridClick, QKeySequence(Qt::Key_F6));
  // Qt flips a checkable action's state before triggered fires, so SnapToGridClick already sees
  // the new state.
  snapToGrid_->setCheckable(true);
  connect(window, &QMenu::aboutToShow, this, &TMainForm::UpdateMenuItems);

  QMenu* setup = bar->addMenu(QStringLiteral("&Setup"));
  AddItem(setup, QStringLiteral("SetupComPort"), QStringLiteral("Connection"), &TMainForm::SetupComPortExecute);
  setup->addSeparator();
  QAction* debugger = AddItem(setup, QStringLiteral("DebuggerMode"), QStringLiteral("Debugger Mode"),
                              &TMainForm::DebuggerModeClick, QKeySequence(Qt::CTRL | Qt::Key_F1));
  debugger->setVisible(false);
  // The item is never shown, and a hidden item's key does nothing: the window holds the key.
  debuggerKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), this);
  connect(debuggerKey_, &QShortcut::activated, this, [this] { RunGuarded([this] { DebuggerModeClick(); }); });

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  AddItem(help, QStringLiteral("About"), QStringLiteral("About..."), &TMainForm::AboutClick);

  UpdateMenuItems();
  UpdateBackground();

  // The menu bar's height is added so that the client area below it is kClientWidth by
  // kClientHeight.
  resize(kClientWidth, kClientHeight + bar->sizeHint().height());
  if (QScreen* s = screen()) {
    QRect r(QPoint(), size());
    // Centred on the available area of the window's screen; without a screen the default position
    // stays.
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }

  startTimer_.setObjectName(QStringLiteral("StartTimer"));
  startTimer_.setInterval(kStartDelayMs);
  connect(&startTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { StartTimerTimer(); }); });
  // StartTimerTimer stops the timer at once, so its work runs only once.
  startTimer_.start();
}

TMainForm::~TMainForm() {
  // Stopped first so no start work runs on a window being destroyed; the callbacks are cleared
  // because their lambdas capture this.
  startTimer_.stop();
  if (com_) {
    com_->SetReceiveCallback(nullptr);
    com_->SetStatusCallback(nullptr);
    com_->SetLinkLostCallback(nullptr);
    com_->SetOpenFailedCallback(nullptr);
  }
  // Panels go before the rest of the window, while the area that lists them still exists.
  CloseAll();
}

QAction* TMainForm::AddItem(QMenu* menu, const QString& name, const QString& caption,
                            void (TMainForm::*handler)(), const QKeySequence& key) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  if (!key.isEmpty()) action->setShortcut(key);
  // Each command runs inside RunGuarded: a std::exception ends only that command and is shown, and
  // the menu stays usable.
  connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  return action;
}

QAction* TMainForm::AddPanelItem(QMenu* menu, const QString& name, const QString& caption,
                                 void (TMainForm::*handler)(), const QString& panelType) {
  QAction* action = AddItem(menu, name, caption, handler);
  // The action paired with its panel type, read by UpdateMenuItems to decide visibility.
  panelItems_.emplace_back(action, panelType);
  return action;
}

// Linear search over every child action by object name; nullptr when none matches.
QAction* TMainForm::MenuItem(const QString& name) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->objectName() == name) return a;
  return nullptr;
}

void TMainForm::UpdateMenuItems() {
  const TPanelFactory& factory = PanelFactory();
  for (const auto& [action, type] : panelItems_) {
    bool visible = factory.Contains(type);
    // Terminal and Remote Control also need debugger mode, which DebuggerModeClick turns on and
    // nothing here turns off.
    if (action == menuItemTerminal_ || action == remoteControl_) visible = visible && debuggerMode_;
    action->setVisible(visible);
  }
  // Auto Select Rooms only acts on display panels, so it shows only when that type can be created.
  autoSelectRooms_->setVisible(factory.Contains(QStringLiteral("TDisplayForm")));
}

// ---- title and status ---------------------------------------------------------------------

void TMainForm::UpdateTitle(const QString& name) {
  fileName_ = name;
  // Example: file a.ini with status Connected gives VELTRA S-Probar - a.ini - Connected; the
  // default workspace shows as Default.
  QString title = QStringLiteral("VELTRA S-Probar - ");
  if (name.isEmpty())
    title += QStringLiteral(" - New File");
  else if (name == DefaultWorkspacePath())
    title += QStringLiteral("Default");
  else
    title += name;
  title += QStringLiteral(" - ") + status_;
  setWindowTitle(title);
}

void TMainForm::StatusCallback(const QString& text) {
  // Kept so that UpdateTitle, called again on load and save, still shows the latest status.
  status_ = text;
  UpdateTitle(fileName_);
}

const QString TMainForm::kFirstConnectionAdvice = QStringLiteral(
    "No connection is set up yet: choose Setup > Connection and pick the player's serial port, a "
    "TCP/IP bridge, or Simulator to try the workbench without hardware.");

void TMainForm::ShowConnectionAdvice(const QString& advice) {
  // Beside the title's short status, never in a message box: an attempt made while a
  // workspace loads must not stop it. A label of its own, since the status bar's own message
  // gives way to every menu item the mouse passes.
  if (!connectionAdvice_) {
    // Clearing advice before any was shown creates no label.
    if (advice.isEmpty()) return;
    connectionAdvice_ = new QLabel;
    connectionAdvice_->setObjectName(QStringLiteral("LabelConnectionAdvice"));
    connectionAdvice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(connectionAdvice_, 1);
  }
  connectionAdvice_->setText(advice);
  connectionAdvice_->setToolTip(advice);
  // The whole status bar is hidden while there is no advice, which PanelAreaFor takes into
  // account.
  statusBar()->setVisible(!advice.isEmpty());
}

// ---- panels -------------------------------------------------------------------------------

std::vector<QPointer<TQProbarForm>> TMainForm::PanelPointers() const {
  std::vector<QPointer<TQProbarForm>> panels;
  const QList<QMdiSubWindow*> history = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
  // The list is walked from its end backward, and sub windows whose widget is not a TQProbarForm
  // are skipped.
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (auto* panel = qobject_cast<TQProbarForm*>((*it)->widget())) panels.emplace_back(panel);
  return panels;
}

std::vector<TQProbarForm*> TMainForm::Panels() const {
  std::vector<TQProbarForm*> panels;
  // Raw pointers: valid only as long as no panel closes while they are used.
  for (const auto& p : PanelPointers()) panels.push_back(p.data());
  return panels;
}

TQProbarForm* TMainForm::CreatePanel(const QString& typeName) {
  // The factory gives null for a type it cannot make; then no sub window is added.
  TQProbarForm* panel = PanelFactory().Create(typeName, nullptr, panelSend_);
  if (!panel) return nullptr;
  if (com_)
    panel->SetLinkDescriber([com = com_] {
      const TTransport* transport = com->Link().Transport();
      return transport ? transport->Description() : std::string();
    });
  // Every panel has the system menu as its only border icon: no minimize or maximize button.
  const Qt::WindowFlags flags =
      Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  QMdiSubWindow* host = mdi_->addSubWindow(panel, flags);
  // Closing a panel's host deletes it, which nulls every QPointer to the panel.
  host->setAttribute(Qt::WA_DeleteOnClose);
  panel->AttachHost(host);
  host->show();
  return panel;
}

TQProbarForm* TMainForm::OpenPanel(const QString& typeName) {
  TQProbarForm* panel = CreatePanel(typeName);
  // Snapping is applied to every panel, so the new one takes the current snap setting too.
  if (panel) ApplySnapping();
  return panel;
}

void TMainForm::CloseAll() {
  for (;;) {
    // The list is fetched again after every deletion, so a window already removed is never deleted
    // twice.
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (subs.isEmpty()) break;
    delete subs.last();
  }
}

void TMainForm::ApplySnapping() {
  const bool on = snapToGrid_->isChecked();
  for (TQProbarForm* panel : Panels()) panel->SetSnapFlag(on);
  UpdateBackground();
}

void TMainForm::UpdateBackground() {
  if (!snapToGrid_->isChecked()) {
    mdi_->setBackground(kTeal);
  } else {
    // One silver dot every 8 pixels: the grid the panels snap to.
    QPixmap tile(8, 8);
    tile.fill(kTeal);
    QPainter painter(&tile);
    painter.setPen(kSilver);
    painter.drawPoint(0, 0);
    painter.end();
    mdi_->setBackground(QBrush(tile));
  }
  // Repaints now rather than waiting for the next exposure.
  mdi_->viewport()->update();
}

// ---- packets ------------------------------------------------------------------------------

void TMainForm::ReceiveCallback(const uint8_t* bytes, int count, int endFlag) {
  // Read once, so every panel gets the same time stamp for this packet.
  const double time = DayFraction(QTime::currentTime().msecsSinceStartOfDay());
  // A copy of its own for this delivery: panels may change the bytes, and a packet delivered
  // from inside a panel's receive operation (the echo of what it sends) must not touch it.
  uint8_t buffer[kMaxPacket + 1] = {};
  // Negative counts become 0 and longer packets are cut to kMaxPacket, so the copy stays inside
  // buffer.
  count = std::clamp(count, 0, kMaxPacket);
  if (count > 0 && bytes) std::memcpy(buffer, bytes, static_cast<size_t>(count));
  for (const QPointer<TQProbarForm>& panel : PanelPointers()) {
    if (!panel) continue;  // closed by a panel earlier in this delivery
    // A nonzero endFlag marks a delivery of link errors rather than a packet.
    if (endFlag != 0)
      panel->ReceiveLinkErrors(buffer, count);
    else
      panel->ReceivePacket(buffer, count, time);
  }
}

// ---- workspace ----------------------------------------------------------------------------

void TMainForm::LoadWorkspace(const QString& file) {
  // A file that cannot be read ends the command here: the panels and the title stay as they are.
  TIniFile ini(FilePath(file));
  // Reached only once the file was read; from here the old workspace is replaced.
  UpdateTitle(file);
  // Snapping is turned off while panels are rebuilt, then restored from the file at the end.
  snapToGrid_->setChecked(false);
  UpdateBackground();
  for (QMdiSubWindow* sub : mdi_->subWindowList()) sub->close();

  const int state = ini.ReadInteger("MAIN", "STATE", kStateNormal);
  // Only the minimized and maximized flags are replaced; other state flags stay.
  const Qt::WindowStates others = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == kStateMinimized)
    setWindowState(others | Qt::WindowMinimized);
  else if (state == kStateMaximized)
    setWindowState(others | Qt::WindowMaximized);
  else
    setWindowState(others);
  // Bounds from an old or foreign file may lie off the screen or be absurdly large: they are
  // held to the screen's available area; bounds that fit are used as they are.
  const int left = ini.ReadInteger("MAIN", "LEFT", 0);
  const int width = ini.ReadInteger("MAIN", "WIDTH", 0);
  const int top = ini.ReadInteger("MAIN", "TOP", 0);
  const int height = ini.ReadInteger("MAIN", "HEIGHT", 0);
  // The screen is chosen by the middle of the stored bounds, so a window lying mostly on a second
  // screen is held to that one.
  const QRect screenArea = AvailableArea(MiddleOf(left, width), MiddleOf(top, height));
  QRect outer = screenArea;
  if (state == kStateNormal) {
    // The stored bounds are the outer window's; the frame is whatever the desktop adds. A size
    // below the window's least one is held as that size, which is what it gets.
    const QSize frame = frameGeometry().size() - size();
    // Example: a stored width of 50 with a least width of 200 and a frame width of 16 is raised to
    // 216 before being held to the screen.
    const TBounds held = HoldInside({left, top, std::max(width, minimumWidth() + frame.width()),
                                     std::max(height, minimumHeight() + frame.height())},
                                    {screenArea.x(), screenArea.y(), screenArea.width(), screenArea.height()});
    outer = QRect(held.left, held.top, held.width, held.height);
    move(outer.topLeft());
    // move takes the outer corner but resize takes the inner size, so the frame is taken off
    // again.
    resize(outer.width() - frame.width(), outer.height() - frame.height());
  }
  if (com_) {
    // Connection settings come from the settings store, not from the workspace file.
    com_->LoadSettings(*settings_);
    Connect();
  }
  // The panels are held to the client area the window is about to have: a maximized window may
  // get its size from the desktop only later. Worked out after connecting, since a port that
  // would not open has put its reason at the window's foot.
  const QSize panelArea = PanelAreaFor(outer.size());

  int opened = 0;
  int leftOut = 0;
  // Sections are read as 0, 1, 2 and so on, and reading stops at the first number with no section.
  for (int n = 0;; ++n) {
    const std::string section = std::to_string(n);
    if (!ini.SectionExists(section)) break;
    const std::string type = ini.ReadString(section, "TYPE", "");
    // A type that cannot be restored is skipped and counts neither as opened nor as left out.
    if (!IsRestorablePanelType(type)) continue;
    // Past kMaxWorkspacePanels, panels are only counted so the warning can name them.
    if (opened == kMaxWorkspacePanels) {
      ++leftOut;
      continue;
    }
    if (TQProbarForm* panel = CreatePanel(QString::fromLatin1(type.data(), static_cast<int>(type.size())))) {
      ++opened;
      // The area is set before LoadFromIni so the panel's stored bounds can be held to it.
      panel->SetWorkspaceArea(panelArea);
      panel->LoadFromIni(ini, n);
    }
  }

  // Restored after the panels exist so ApplySnapping reaches each of them.
  snapToGrid_->setChecked(ini.ReadBool("MAIN", "SNAP", false));
  ApplySnapping();
  if (leftOut > 0)
    ReportWarning(QStringLiteral("The workspace names %1 panels. The first %2 were opened, %3 were left out.")
                      .arg(opened + leftOut)
                      .arg(opened)
                      .arg(leftOut));
}

QRect TMainForm::AvailableArea(int x, int y) const {
  QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
  if (!s) s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, kClientWidth, kClientHeight);
}

QSize TMainForm::PanelAreaFor(const QSize& outer) const {
  // What the window puts around its client area: the desktop's frame, the menu bar and the
  // client area's own frame.
  const QSize frame = frameGeometry().size() - size();
  // The area's frame is counted on both sides in each direction.
  const int border = 2 * mdi_->frameWidth();
  // While the window is not yet shown the menu bar reports itself invisible, so its height is
  // counted whenever the window itself is hidden.
  const int menu = menuBar()->isVisible() || !isVisible() ? menuBar()->sizeHint().height() : 0;
  // The foot is counted only while connection advice is on show.
  const int foot = connectionAdvice_ && !statusBar()->isHidden() ? statusBar()->sizeHint().height() : 0;
  return QSize(std::max(0, outer.width() - frame.width() - border),
               std::max(0, outer.height() - frame.height() - border - menu - foot));
}

void TMainForm::SaveWorkspace(const QString& file) {
  UpdateTitle(file);
  // Written whole: nothing of the file's previous contents is kept.
  TIniFile ini;

  const Qt::WindowStates ws = windowState();
  // Minimized is tested first, so a window both minimized and maximized is stored as minimized.
  const int state = ws & Qt::WindowMinimized ? kStateMinimized : ws & Qt::WindowMaximized ? kStateMaximized : kStateNormal;
  // Outer bounds including the desktop frame, the same kind LoadWorkspace takes them to be.
  const QRect outer = frameGeometry();
  ini.WriteInteger("MAIN", "STATE", state);
  ini.WriteInteger("MAIN", "LEFT", outer.x());
  ini.WriteInteger("MAIN", "WIDTH", outer.width());
  ini.WriteInteger("MAIN", "TOP", outer.y());
  ini.WriteInteger("MAIN", "HEIGHT", outer.height());

  const QList<QMdiSubWindow*> history = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
  int n = 0;
  // Sections are numbered in the order PanelPointers returns panels, so loading recreates them in
  // that order.
  for (auto it = history.rbegin(); it != history.rend(); ++it, ++n) {
    auto* panel = qobject_cast<TQProbarForm*>((*it)->widget());
    if (!panel) continue;
    ini.WriteString(std::to_string(n), "TYPE", panel->TypeName().toLatin1().toStdString());
    panel->SaveToIni(ini, n);
  }

  // As in LoadWorkspace, connection settings stay out of the workspace file.
  if (com_) com_->SaveSettings(*settings_);
  ini.WriteBool("MAIN", "SNAP", snapToGrid_->isChecked());
  ini.SaveToFile(FilePath(file));
}

// ---- commands -----------------------------------------------------------------------------

void TMainForm::FileNewItemClick() {
  CloseAll();
  // An empty name makes a later Save ask for a file through Save As.
  UpdateTitle(QString());
}

void TMainForm::FileOpenItemClick() {
  const QString file = ChooseFile(false);
  if (!file.isEmpty()) LoadWorkspace(file);
}

void TMainForm::FileSaveItemClick() {
  if (!fileName_.isEmpty())
    SaveWorkspace(fileName_);
  else
    FileSaveAsItemClick();
}

void TMainForm::FileSaveAsItemClick() {
  const QString file = ChooseFile(true);
  if (!file.isEmpty()) SaveWorkspace(file);
}

void TMainForm::FileExitExecute() { close(); }

void TMainForm::BootLoaderClick() { OpenPanel(QStringLiteral("TBootManagerForm")); }
void TMainForm::MenuItemLogWindowClick() { OpenPanel(QStringLiteral("TLoggerForm")); }
void TMainForm::MenuItemTerminalClick() { OpenPanel(QStringLiteral("TTerminalForm")); }
void TMainForm::RemoteControlClick() { OpenPanel(QStringLiteral("TRemoteForm")); }
void TMainForm::DisplayPanelClick() { OpenPanel(QStringLiteral("TDisplayForm")); }
void TMainForm::SceneManagerClick() { OpenPanel(QStringLiteral("TSceneForm")); }
void TMainForm::MenuItemStatisticsClick() { OpenPanel(QStringLiteral("TStatisticsForm")); }
void TMainForm::MenuItemMultiroomEmulatorClick() { OpenPanel(QStringLiteral("TMultiroomForm")); }
void TMainForm::MenuItemQ310ScreenShotClick() { OpenPanel(QStringLiteral("TQ310Form")); }
void TMainForm::MenuItemVeltraSpeakerClick() { OpenPanel(QStringLiteral("TVeltraSpeakerForm")); }

void TMainForm::RefreshClick() {
  // RefreshDisplay is called by name through Qt's meta-object system, so display panels must
  // declare it invokable; other panels are left alone.
  for (const QPointer<TQProbarForm>& panel : PanelPointers())
    if (panel && panel->TypeName() == QLatin1String("TDisplayForm"))
      QMetaObject::invokeMethod(panel.data(), "RefreshDisplay");
}

void TMainForm::AutoSelectRoomsClick() {
  int position = 0;
  // Each display panel gets the next position, 0, 1, 2, in the order PanelPointers gives.
  for (const QPointer<TQProbarForm>& panel : PanelPointers())
    if (panel && panel->TypeName() == QLatin1String("TDisplayForm"))
      QMetaObject::invokeMethod(panel.data(), "SelectRoomByPosition", Q_ARG(int, position++));
}

void TMainForm::WindowClearExecute() {
  for (const QPointer<TQProbarForm>& panel : PanelPointers())
    if (panel) panel->ClearPanel();
}

void TMainForm::CloseAllClick() { CloseAll(); }

void TMainForm::SnapToGridClick() { ApplySnapping(); }

void TMainForm::SetupComPortExecute() {
  if (!com_) return;
  // Sized to its contents and centred over the main window before it is shown.
  com_->adjustSize();
  QRect r = com_->frameGeometry();
  r.moveCenter(frameGeometry().center());
  com_->move(r.topLeft());
  if (RunDialog(*com_) == QDialog::Accepted) {
    com_->SaveSettings(*settings_);
    Connect();
  } else {
    // A cancelled dialog reloads the stored settings, dropping whatever the user changed in it.
    com_->LoadSettings(*settings_);
  }
}

void TMainForm::Connect() {
  if (!com_) return;
  com_->SetStatusCallback([this](const QString& text) { StatusCallback(text); });
  com_->SetOpenFailedCallback([this](const QString& advice) { ShowConnectionAdvice(advice); });
  // The callbacks are set again on each connect, and old advice is cleared before the attempt so
  // only a new failure shows.
  ShowConnectionAdvice(QString());
  com_->OpenConnection();
}

void TMainForm::DebuggerModeClick() {
  debuggerMode_ = true;
  UpdateMenuItems();
}

void TMainForm::AboutClick() {
  // Nothing happens when no about dialog was set.
  if (about_) RunDialog(*about_);
}

void TMainForm::StartTimerTimer() {
  startTimer_.stop();
  if (com_)
    com_->SetReceiveCallback([this](const uint8_t* bytes, int count, int endFlag) {
      ReceiveCallback(bytes, count, endFlag);
    });
  if (com_)
    com_->SetLinkLostCallback([this](bool willReconnect) {
      for (const QPointer<TQProbarForm>& panel : PanelPointers())
        if (panel) panel->LinkLost(willReconnect);
    });
  // Folders are made before the default workspace is looked for.
  MakeUserFolders();
  const QString file = DefaultWorkspacePath();
  if (QFileInfo::exists(file)) LoadWorkspace(file);
  // A first start: nothing was ever chosen, so nothing was tried either.
  if (com_ && !settings_->Contains(QStringLiteral("COM")) && !com_->Link().Transport())
    ShowConnectionAdvice(kFirstConnectionAdvice);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The window closes even when the workspace cannot be written: the error has been shown and
  // the previous file is left intact, and a folder that stays unwritable must not keep the
  // program from ending.
  RunGuarded([this] {
    const QString file = DefaultWorkspacePath();
    // The per-user folder of an installed program may not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    SaveWorkspace(file);
  });
  event->accept();
}

// ---- dialogs ------------------------------------------------------------------------------

int TMainForm::RunDialog(QDialog& dialog) {
  // dialogRunner_ and fileChooser_ replace the modal dialogs when set, so tests can answer them.
  if (dialogRunner_) return dialogRunner_(dialog);
  return dialog.exec();
}

QString TMainForm::ChooseFile(bool save) {
  if (fileChooser_) return fileChooser_(save);
  QFileDialog dialog(this);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Q20 Dav-Oduzuved File (*.ini)"));
    dialog.setDefaultSuffix(QStringLiteral("ini"));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Q20 Dav-Oduzuved File (*.ini)"), QStringLiteral("All Files (*)")});
  }
  // A cancelled dialog or an empty selection gives an empty string, which callers treat as no
  // choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace probar
