/*
 * Drives the main window through its public operations and checks what a user would see: the
 * title, the menus, workspace files saved and loaded as ini text, bounds held to the screen and
 * the client area, the default workspace read at start and written at close, connection setup with
 * its advice at the foot, and the order in which received packets reach the open panels. Every
 * test works on the fixture's main window, its connection form, its list of reported errors and
 * its temporary files. The test panels record each delivery in one shared log, and that log is
 * what the packet tests inspect.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QLineEdit>
#include <QStatusBar>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTime>
#include <QDir>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "qlink/frame_codec.h"
#include "platform/app_paths.h"
#include "platform/settings_store.h"
#include "shell/workspace.h"
#include "ordinary_user.h"
#include "test_panels.h"

using namespace probar;
using namespace probar::shelltest;

namespace {

using MainFormTest = ShellFixture;

// Reads the whole file as raw bytes, so CRLF line ends and non-ASCII bytes come back unchanged. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const QString& path) {
  // encodeName turns the path into the local 8-bit form the system expects, so std::ifstream finds
  // paths that are not plain ASCII.
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file and writes the text in binary mode, so "\r\n" in a test's text
// reaches the file as written and is not translated.
void WriteFile(const QString& path, const std::string& text) {
  std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
  out << text;
}

// The keys of one section in the order the file holds them.
std::vector<std::string> KeysOf(const std::string& text, const std::string& section) {
  // Keys are returned in file order and duplicates are kept, which a parsed ini cannot show. This
  // is how the tests check the order in which a save writes its keys.
  std::vector<std::string> keys;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Any line starting with '[' switches sections. The match must be exact, so a header ending in
    // '\r' (CRLF text) never matches. Only LF text from SaveWorkspace is passed here.
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    // The key is everything before the first '=', untrimmed. Lines without '=' are ignored.
    if (inside && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

// Turns panels into the ids the test panels carry, so orders can be compared. The static_cast
// holds only because every panel these tests open is a TTestPanel.
std::vector<int> Ids(const std::vector<TQProbarForm*>& panels) {
  std::vector<int> ids;
  for (TQProbarForm* p : panels) ids.push_back(static_cast<TTestPanel*>(p)->id);
  return ids;
}

}  // namespace

// ---- title and menu -----------------------------------------------------------------------

TEST_F(MainFormTest, TitleTexts) {
  // A window that has had no New, no status and no workspace shows only the bare title.
  EXPECT_EQ(main.windowTitle(), "VELTRA CD-Probar");
  main.FileNewItemClick();
  // After New the title has its file part and an empty connection part; the status text given to
  // StatusCallback below fills in that last part.
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar -  - New File - ");
  main.StatusCallback(QStringLiteral("COM: Connected to ttyS0"));
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar -  - New File - COM: Connected to ttyS0");
  // The default workspace path is shown as "Default" rather than as its full path. The connection
  // part is kept.
  main.UpdateTitle(DefaultWorkspacePath());
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar - Default - COM: Connected to ttyS0");
  // The default workspace is recognised by its exact spelling only.
  const QString otherCase = DefaultWorkspacePath().replace(QStringLiteral(".INI"), QStringLiteral(".ini"));
  main.UpdateTitle(otherCase);
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar - " + otherCase + " - COM: Connected to ttyS0");
  EXPECT_EQ(main.CurrentFileName(), otherCase);
}

TEST_F(MainFormTest, MenuItems) {
  // Each row gives an action's object name, its caption with the & mnemonic, and its shortcut. An
  // empty sequence means no shortcut is set.
  const struct {
    const char* name;
    const char* caption;
    QKeySequence key;
  } items[] = {
      {"FileNewItem", "&New", {}},
      {"FileOpenItem", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"FileSaveItem", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"FileSaveAsItem", "Save  &As...", {}},
      {"FileExitItem", "&Quit", {}},
      {"BootLoader", "Boot Loader", {}},
      {"MenuItemLogWindow", "Log Window", {}},
      {"MenuItemTerminal", "Terminal", {}},
      {"RemoteControlStrgR1", "Remote Control  Strg+R", {}},
      {"DisplayPanel", "Display Panel", {}},
      {"SceneManager", "Scene Manager", {}},
      {"MenuItemStatistics", "Link Error Statistics", {}},
      {"MenuItemMultiroomEmulator", "Multiroom Emulator", {}},
      {"MenuItemQ310ScreenShot", "Q310 Screenshot", {}},
      {"MenuItemVeltraSpeaker", "Speaker Equalizer", {}},
      {"Refresh", "&Refresh", QKeySequence(Qt::Key_F9)},
      {"AutoSelectRooms", "Auto Select Rooms", {}},
      {"Lschen1", "&Clear All", QKeySequence(Qt::Key_F10)},
      {"CloseAll", "Close &All", {}},
      {"SnapToGrid", "Snap To Grid", QKeySequence(Qt::Key_F6)},
      {"SetupComPort", "Connection", {}},
      {"DebuggerMode", "Debugger Mode", QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {"About", "About...", {}},
  };
  for (const auto& item : items) {
    QAction* action = main.MenuItem(QLatin1String(item.name));
    // ASSERT rather than EXPECT, so that a missing action ends the test before the next two lines
    // dereference a null pointer.
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text(), QLatin1String(item.caption)) << item.name;
    EXPECT_EQ(action->shortcut(), item.key) << item.name;
  }
  EXPECT_TRUE(main.MenuItem(QStringLiteral("SnapToGrid"))->isCheckable());
  // The debugger item stays hidden, yet CtrlF1ShowsTheDebuggerItemsForGood shows that its Ctrl+F1
  // still reaches the window.
  EXPECT_FALSE(main.MenuItem(QStringLiteral("DebuggerMode"))->isVisible());

  QStringList menus;
  for (QAction* a : main.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Panel", "&Window", "&Setup", "Help"}));
  QStringList panelMenu;
  // Index 1 is the Panel menu. Separators are written as "-" so the expected list shows where they
  // fall.
  for (QAction* a : main.menuBar()->actions()[1]->menu()->actions())
    panelMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  // The final empty string stands for an action with no text at the end of the Panel menu.
  EXPECT_EQ(panelMenu, QStringList({"Boot Loader", "Log Window", "-", "Terminal", "Remote Control  Strg+R", "-",
                                    "Display Panel", "Scene Manager", "Link Error Statistics",
                                    "Multiroom Emulator", "Q310 Screenshot", "Speaker Equalizer", ""}));
}

TEST_F(MainFormTest, PanelItemsAppearOnceTheirPanelIsRegistered) {
  const QString type = QStringLiteral("TStatisticsForm");
  // The factory outlives this test, so the current creator is kept and put back at the end.
  const TPanelFactory::Creator saved = PanelFactory().Find(type);
  PanelFactory().Unregister(type);
  main.UpdateMenuItems();
  // Without a registered type the item is hidden, and its click handler opens no panel.
  EXPECT_FALSE(main.MenuItem(QStringLiteral("MenuItemStatistics"))->isVisible());
  main.MenuItemStatisticsClick();
  EXPECT_TRUE(main.Panels().empty()) << "an unregistered panel type opens nothing";

  // Any creator will do under this name: only the registration decides whether the item is
  // visible.
  PanelFactory().Register(type, [](QWidget* p, SendCallback s) { return new TLoggerForm(p, std::move(s)); });
  main.UpdateMenuItems();
  EXPECT_TRUE(main.MenuItem(QStringLiteral("MenuItemStatistics"))->isVisible());
  EXPECT_TRUE(main.MenuItem(QStringLiteral("AutoSelectRooms"))->isVisible());
  EXPECT_TRUE(main.MenuItem(QStringLiteral("MenuItemLogWindow"))->isVisible());
  // If nothing was registered before, the test unregisters again so the factory is left as it was
  // found.
  if (saved)
    PanelFactory().Register(type, saved);
  else
    PanelFactory().Unregister(type);
}

TEST_F(MainFormTest, CtrlF1ShowsTheDebuggerItemsForGood) {
  // Key clicks reach the shortcuts only once the window is shown and active. Hence the wait before
  // any key is sent.
  ShowMain();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QAction* terminal = main.MenuItem(QStringLiteral("MenuItemTerminal"));
  QAction* remote = main.MenuItem(QStringLiteral("RemoteControlStrgR1"));
  EXPECT_FALSE(terminal->isVisible());
  EXPECT_FALSE(remote->isVisible());
  // Two presses: the second leaves debugger mode on and the items visible, so the shortcut does
  // not toggle back.
  for (int press = 0; press < 2; ++press) {
    QTest::keyClick(&main, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(main.DebuggerMode());
    EXPECT_TRUE(terminal->isVisible()) << press;
    EXPECT_TRUE(remote->isVisible()) << press;
    EXPECT_FALSE(main.MenuItem(QStringLiteral("DebuggerMode"))->isVisible());
  }
  // Once visible, both items open their panels.
  main.MenuItemTerminalClick();
  main.RemoteControlClick();
  EXPECT_EQ(main.Panels().size(), 2u);
}

// ---- files --------------------------------------------------------------------------------

TEST_F(MainFormTest, SaveWithoutFileNameAsksForOne) {
  std::vector<bool> asked;
  QString answer = TempFile(QStringLiteral("chosen.ini"));
  // The chooser records whether it was asked for a save (true) or an open (false). Returning an
  // empty string stands for a cancelled dialog.
  main.SetFileChooser([&](bool save) {
    asked.push_back(save);
    return answer;
  });
  // A panel opened before New shows that New closes all panels and clears the current file name,
  // so the Save below has to ask.
  Open<TLoggerForm>();
  main.FileNewItemClick();
  EXPECT_TRUE(main.Panels().empty()) << "New closes all panels";
  Open<TLoggerForm>();

  answer.clear();  // cancelled
  // A cancelled Save writes nothing and leaves the file name empty.
  main.MenuItem(QStringLiteral("FileSaveItem"))->trigger();
  EXPECT_EQ(asked, std::vector<bool>{true});
  EXPECT_TRUE(main.CurrentFileName().isEmpty());
  EXPECT_FALSE(QFile::exists(TempFile(QStringLiteral("chosen.ini"))));

  answer = TempFile(QStringLiteral("chosen.ini"));
  main.MenuItem(QStringLiteral("FileSaveItem"))->trigger();
  EXPECT_EQ(asked, (std::vector<bool>{true, true}));
  EXPECT_EQ(main.CurrentFileName(), answer);
  // The saved text holds a TYPE line for the one open logger panel.
  EXPECT_NE(ReadFile(answer).find("TYPE=TLoggerForm"), std::string::npos);

  // With a file name Save asks nothing.
  QFile::remove(answer);
  main.FileSaveItemClick();
  // Once a file name is known, Save writes straight to it; the chooser count stays at two.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(QFile::exists(answer));

  // Open asks for an existing file and loads it.
  main.FileNewItemClick();
  main.FileOpenItemClick();
  // Open asks with false and loads the file saved above, which holds one panel.
  EXPECT_EQ(asked.back(), false);
  EXPECT_EQ(main.Panels().size(), 1u);
  EXPECT_EQ(main.CurrentFileName(), answer);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainFormTest, WorkspaceRoundTrip) {
  ShowMain();
  // Seven panels are opened in this order. Sections are numbered from the front of the child list,
  // so the last one opened, the remote form, becomes section 0.
  auto* loggerA = Open<TLoggerForm>();
  Open<TDisplayForm>();
  Open<TSceneForm>();
  auto* loggerB = Open<TLoggerForm>();
  auto* terminal = Open<TTerminalForm>();
  auto* boot = Open<TBootManagerForm>();
  auto* remote = Open<TRemoteForm>();
  loggerA->mark = "first";
  // The mark holds a non-ASCII byte (0xE4) to check that it survives the round trip byte for byte.
  loggerB->mark = "second \xE4";
  terminal->mark = "t";
  loggerA->SetBounds(16, 24, 240, 160);
  loggerB->SetBounds(40, 8, 300, 120);
  // The remote form has a fixed border, so the 10x10 asked for here is not taken. Its real size is
  // read back after this line and used in the check after loading.
  remote->SetBounds(100, 60, 10, 10);
  boot->SetBounds(120, 200, 184, 96);
  // Snap is turned on before the save so that SNAP=1 is written and later restored to every panel.
  main.MenuItem(QStringLiteral("SnapToGrid"))->trigger();
  const QSize remoteSize = remote->Bounds().size();

  const QString file = TempFile(QStringLiteral("round.ini"));
  main.SaveWorkspace(file);
  EXPECT_EQ(main.CurrentFileName(), file);
  const std::string text = ReadFile(file);
  // rfind at position 0 tests that the text starts with the MAIN section.
  EXPECT_EQ(text.rfind("[MAIN]\n", 0), 0u) << text;
  EXPECT_EQ(KeysOf(text, "MAIN"), (std::vector<std::string>{"STATE", "LEFT", "WIDTH", "TOP", "HEIGHT", "SNAP"}));
  const char* types[] = {"TRemoteForm", "TBootManagerForm", "TTerminalForm", "TLoggerForm",
                         "TSceneForm",  "TDisplayForm",     "TLoggerForm"};
  TIniFile ini;
  ini.LoadFromText(text);
  // Sections 0 to 6 follow the child list from the front, as the types array lists them. No
  // section 7 is written.
  for (int n = 0; n < 7; ++n) {
    EXPECT_EQ(KeysOf(text, std::to_string(n)).front(), "TYPE") << n;
    EXPECT_EQ(ini.ReadString(std::to_string(n), "TYPE", ""), types[n]) << n;
  }
  EXPECT_FALSE(ini.SectionExists("7"));
  // Section 3 is loggerB. A section holds its MARK before its bounds, and the bounds go in the
  // order LEFT, WIDTH, TOP, HEIGHT.
  EXPECT_EQ(KeysOf(text, "3"), (std::vector<std::string>{"TYPE", "MARK", "LEFT", "WIDTH", "TOP", "HEIGHT"}));
  EXPECT_TRUE(ini.ReadBool("MAIN", "SNAP", false));

  main.FileNewItemClick();
  // Loading reads sections 0 to 6. Each panel created goes in front of the ones before, so section
  // 6 (loggerA) ends up at panels[0] and section 0 (the remote form) at panels[4].
  main.LoadWorkspace(file);
  // Restored in section order, each in front of the ones before; display and scene skipped.
  const std::vector<TQProbarForm*> panels = main.Panels();
  ASSERT_EQ(panels.size(), 5u);
  QStringList restored;
  for (TQProbarForm* p : panels) restored << p->TypeName();
  EXPECT_EQ(restored, QStringList({"TLoggerForm", "TLoggerForm", "TTerminalForm", "TBootManagerForm", "TRemoteForm"}));
  auto* a = static_cast<TTestPanel*>(panels[0]);
  auto* b = static_cast<TTestPanel*>(panels[1]);
  EXPECT_EQ(a->mark, "first") << "the log window of section 6 gets its own settings";
  EXPECT_EQ(a->Bounds(), QRect(16, 24, 240, 160));
  EXPECT_EQ(b->mark, "second \xE4");
  EXPECT_EQ(b->Bounds(), QRect(40, 8, 300, 120));
  EXPECT_EQ(static_cast<TTestPanel*>(panels[2])->mark, "t");
  EXPECT_EQ(panels[3]->Bounds(), QRect(120, 200, 184, 96));
  // The fixed remote form gets back its saved position, but keeps the size it gives itself.
  EXPECT_EQ(panels[4]->Bounds(), QRect(QPoint(100, 60), remoteSize)) << "a fixed border keeps its size";
  for (TQProbarForm* p : panels) EXPECT_TRUE(p->SnapFlag());
  EXPECT_TRUE(main.MenuItem(QStringLiteral("SnapToGrid"))->isChecked());
  EXPECT_EQ(main.CurrentFileName(), file);
}

TEST_F(MainFormTest, MainSectionOfAWorkspace) {
  const QString file = TempFile(QStringLiteral("main.ini"));
  // A known geometry beforehand lets the checks see whether the load changed it.
  main.setGeometry(100, 100, 500, 400);

  // STATE=2 loads as maximized, and the stored bounds are not applied.
  WriteFile(file, "[MAIN]\nSTATE=2\nLEFT=10\nWIDTH=300\nTOP=20\nHEIGHT=250\n");
  main.LoadWorkspace(file);
  EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
  EXPECT_NE(main.geometry().topLeft(), QPoint(10, 20)) << "a maximized window ignores the stored bounds";
  // No SNAP key means snap is off.
  EXPECT_FALSE(main.MenuItem(QStringLiteral("SnapToGrid"))->isChecked());

  // CRLF line ends are read like LF. With STATE=0 the stored values are the outer frame geometry,
  // taken exactly as stored.
  WriteFile(file, "[MAIN]\r\nSTATE=0\r\nLEFT=10\r\nWIDTH=300\r\nTOP=20\r\nHEIGHT=250\r\nSNAP=1\r\n");
  main.LoadWorkspace(file);
  EXPECT_EQ(main.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowNoState);
  EXPECT_EQ(main.frameGeometry(), QRect(10, 20, 300, 250));
  EXPECT_TRUE(main.MenuItem(QStringLiteral("SnapToGrid"))->isChecked());

  // A file without a MAIN section still loads its panels. The window goes to position 0,0, and its
  // size of 0 is raised to the minimum size.
  WriteFile(file, "[0]\nTYPE=TLoggerForm\n");
  main.LoadWorkspace(file);
  EXPECT_EQ(main.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowNoState);
  EXPECT_EQ(main.pos(), QPoint(0, 0)) << "no MAIN section: bounds 0 (the size as small as allowed)";
  EXPECT_EQ(main.size(), main.minimumSize());
  EXPECT_EQ(main.Panels().size(), 1u);
  EXPECT_FALSE(main.MenuItem(QStringLiteral("SnapToGrid"))->isChecked());

  main.SaveWorkspace(file);
  TIniFile saved(QFile::encodeName(file).toStdString());
  // The save writes the frame geometry the window now has, not the stored values.
  EXPECT_EQ(saved.ReadInteger("MAIN", "LEFT", -1), 0);
  EXPECT_EQ(saved.ReadInteger("MAIN", "WIDTH", -1), main.frameGeometry().width());
  main.showMaximized();
  // Saving while maximized writes STATE=2.
  main.SaveWorkspace(file);
  EXPECT_EQ(TIniFile(QFile::encodeName(file).toStdString()).ReadInteger("MAIN", "STATE", -1), 2);
}

TEST_F(MainFormTest, PanelSectionsOfAWorkspace) {
  const struct {
    const char* what;
    const char* text;
    // Child-list order puts the most recently created panel first, so a later section comes before
    // an earlier one.
    std::vector<std::string> marks;  // of the restored panels, in child-list order
  } cases[] = {
      {"gap after 1", "[0]\nTYPE=TLoggerForm\nMARK=a\n[1]\nTYPE=TLoggerForm\nMARK=b\n[3]\nTYPE=TLoggerForm\nMARK=d\n",
       {"b", "a"}},
      {"type letter case", "[0]\nTYPE=tloggerFORM\nMARK=a\n[1]\ntype=TTERMINALFORM\nMARK=b\n", {"b", "a"}},
      {"skipped types keep the numbering",
       "[0]\nTYPE=TDisplayForm\nMARK=x\n[1]\nTYPE=\nMARK=y\n[2]\nMARK=z\n[3]\nTYPE=TNoSuchForm\n[4]\nTYPE=TLoggerForm\nMARK=e\n",
       {"e"}},
      {"CRLF line ends", "[MAIN]\r\nSTATE=0\r\n[0]\r\nTYPE=TLoggerForm\r\nMARK=crlf\r\n", {"crlf"}},
      {"sections start at 0", "[1]\nTYPE=TLoggerForm\n", {}},
      {"missing file", nullptr, {}},
  };
  for (const auto& c : cases) {
    const QString file = TempFile(QStringLiteral("sections.ini"));
    QFile::remove(file);
    if (c.text) WriteFile(file, c.text);
    // The panel opened before each load is absent from every expected list, so a load that reads
    // its file closes existing panels first.
    Open<TLoggerForm>();  // closed by the load
    main.LoadWorkspace(file);
    std::vector<std::string> marks;
    for (TQProbarForm* p : main.Panels()) marks.push_back(static_cast<TTestPanel*>(p)->mark);
    EXPECT_EQ(marks, c.marks) << c.what;
    EXPECT_EQ(main.CurrentFileName(), file);
  }
  // No error is reported in any case, including the missing file.
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainFormTest, WorkspaceThatCannotBeReadLeavesEverythingAsItWas) {
  // A folder named like a workspace, and a file with all permission bits cleared, give the two
  // kinds of read failure.
  const QString folder = TempFile(QStringLiteral("folder.ini"));
  QDir().mkpath(folder);
  const QString locked = TempFile(QStringLiteral("locked.ini"));
  WriteFile(locked, "[0]\nTYPE=TLoggerForm\n");
  ::chmod(QFile::encodeName(locked).constData(), 0);
  const struct {
    QString file;
    QString error;
  } cases[] = {
      {folder, "Cannot open file \"" + folder + "\". Is a directory."},
      {locked, "Cannot open file \"" + locked + "\". Permission denied."},
  };
  for (const auto& c : cases) {
    errors.clear();
    main.FileNewItemClick();
    main.StatusCallback(QStringLiteral("COM: Connected to ttyS0"));
    auto* a = Open<TLoggerForm>();
    auto* b = Open<TTerminalForm>();
    a->SetBounds(16, 16, 200, 100);
    // The lambda captures c by reference, so each pass of the loop hands the chooser that pass's
    // file.
    main.SetFileChooser([&](bool) { return c.file; });
    {
      TOrdinaryUser user;
      // The trigger runs while a TOrdinaryUser is alive, and the permission case depends on that.
      main.MenuItem(QStringLiteral("FileOpenItem"))->trigger();
    }
    EXPECT_EQ(errors, QStringList{c.error});
    // A failed read keeps the panels, their order (b in front of a), their bounds, the title, and
    // the connection as they were.
    EXPECT_EQ(main.Panels(), (std::vector<TQProbarForm*>{b, a})) << c.file.toStdString();
    EXPECT_EQ(a->Bounds(), QRect(16, 16, 200, 100));
    EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar -  - New File - COM: Connected to ttyS0");
    // A load that reads its file opens the connection again (see APortThatWillNotOpen...). Here
    // nothing was read, so the status stays as it was.
    EXPECT_EQ(main.ConnectionStatus(), "COM: Connected to ttyS0") << "the connection was not opened anew";
  }
}

TEST_F(MainFormTest, MainWindowBoundsAreHeldToTheScreen) {
  ShowMain();
  ASSERT_EQ(main.screen()->availableGeometry(), QRect(0, 0, 800, 800)) << "the offscreen platform's screen";
  // The least outer height: the window's least height and its frame.
  const int least = main.minimumHeight() + main.frameGeometry().height() - main.height();
  // Keeps the least height below the 250 of the earlier cases, so those heights are never raised
  // by the minimum.
  ASSERT_LT(least, 200);
  const struct {
    const char* bounds;
    QRect expected;
  } cases[] = {
      {"LEFT=10\nWIDTH=300\nTOP=20\nHEIGHT=250", QRect(10, 20, 300, 250)},
      {"LEFT=0\nWIDTH=800\nTOP=0\nHEIGHT=800", QRect(0, 0, 800, 800)},
      {"LEFT=0\nWIDTH=2147483647\nTOP=0\nHEIGHT=2147483647", QRect(0, 0, 800, 800)},
      {"LEFT=5000\nWIDTH=300\nTOP=5000\nHEIGHT=250", QRect(500, 550, 300, 250)},
      {"LEFT=-400\nWIDTH=300\nTOP=-300\nHEIGHT=250", QRect(0, 0, 300, 250)},
      {"LEFT=700\nWIDTH=300\nTOP=500\nHEIGHT=250", QRect(500, 500, 300, 250)},
      {"LEFT=-2147483648\nWIDTH=2147483647\nTOP=2147483647\nHEIGHT=-2147483648",
       QRect(0, 800 - least, 800, least)},
  };
  const QString file = TempFile(QStringLiteral("bounds.ini"));
  for (const auto& c : cases) {
    WriteFile(file, std::string("[MAIN]\nSTATE=0\n") + c.bounds + "\n");
    main.LoadWorkspace(file);
    EXPECT_EQ(main.frameGeometry(), c.expected) << c.bounds;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  // What was held is what the next save writes.
  WriteFile(file, "[MAIN]\nSTATE=0\nLEFT=0\nWIDTH=2147483647\nTOP=0\nHEIGHT=2147483647\n");
  main.LoadWorkspace(file);
  main.SaveWorkspace(file);
  // The whole saved text: the held bounds, not the stored ones, with SNAP=0 when the key was
  // missing, keys in their fixed order and LF line ends.
  EXPECT_EQ(ReadFile(file), "[MAIN]\nSTATE=0\nLEFT=0\nWIDTH=800\nTOP=0\nHEIGHT=800\nSNAP=0\n");
}

TEST_F(MainFormTest, PanelBoundsAreHeldToTheClientArea) {
  ShowMain();
  const QString file = TempFile(QStringLiteral("panels.ini"));
  WriteFile(file,
            "[MAIN]\nSTATE=0\nLEFT=0\nWIDTH=600\nTOP=0\nHEIGHT=500\n"
            "[0]\nTYPE=TLoggerForm\nMARK=fits\nLEFT=10\nWIDTH=200\nTOP=20\nHEIGHT=100\n"
            "[1]\nTYPE=TLoggerForm\nMARK=huge\nLEFT=5000\nWIDTH=2147483647\nTOP=5000\nHEIGHT=2147483647\n"
            "[2]\nTYPE=TLoggerForm\nMARK=far\nLEFT=5000\nWIDTH=200\nTOP=-5000\nHEIGHT=100\n"
            "[3]\nTYPE=TRemoteForm\nMARK=fixed\nLEFT=-50\nTOP=3000\n");
  main.LoadWorkspace(file);
  // Lets the loaded window and its MDI area lay out before the viewport size is read.
  QCoreApplication::processEvents();
  const QSize area = main.MdiArea()->viewport()->size();
  ASSERT_EQ(main.Panels().size(), 4u);
  std::map<std::string, QRect> bounds;
  // The marks are unique, so each panel can be found by its mark.
  for (TQProbarForm* p : main.Panels()) bounds[static_cast<TTestPanel*>(p)->mark] = p->Bounds();
  EXPECT_EQ(bounds["fits"], QRect(10, 20, 200, 100)) << "bounds that fit are used as they are";
  // A panel larger than the area shrinks to the whole viewport at 0,0.
  EXPECT_EQ(bounds["huge"], QRect(QPoint(0, 0), area));
  // LEFT=5000 moves the panel so that its right edge meets the area's edge (width − 200).
  // TOP=−5000 becomes 0.
  EXPECT_EQ(bounds["far"], QRect(area.width() - 200, 0, 200, 100));
  const QSize fixed = bounds["fixed"].size();
  // The fixed panel keeps its own size. LEFT=−50 becomes 0, and TOP=3000 puts its bottom edge on
  // the area's bottom edge.
  EXPECT_EQ(bounds["fixed"], QRect(0, area.height() - fixed.height(), fixed.width(), fixed.height()));
  EXPECT_LT(fixed.width(), 200) << "a fixed border keeps its own size";
}

TEST_F(MainFormTest, AWorkspaceOpensAtMost256Panels) {
  std::string text;
  int n = 0;
  for (int logger = 0; logger < 300; ++logger) {
    // A display section comes before every fiftieth logger, at sections 0, 51, 102, 153, 204 and
    // 255. So logger k (from 0) sits in section k + 1 + k/50: m1 for the first.
    if (logger % 50 == 0) text += "[" + std::to_string(n++) + "]\nTYPE=TDisplayForm\n";  // skipped, not counted
    text += "[" + std::to_string(n) + "]\nTYPE=TLoggerForm\nMARK=m" + std::to_string(n) + "\n";
    ++n;
  }
  const QString file = TempFile(QStringLiteral("many.ini"));
  WriteFile(file, text);
  main.LoadWorkspace(file);
  const std::vector<TQProbarForm*> panels = main.Panels();
  // Only 256 loggers open. The display sections do not count toward the limit.
  ASSERT_EQ(panels.size(), 256u);
  // The first panel loaded sits at the back of the child list.
  EXPECT_EQ(static_cast<TTestPanel*>(panels.back())->mark, "m1");
  // Panel 256 is section 261: six display panel sections lie before it.
  EXPECT_EQ(static_cast<TTestPanel*>(panels.front())->mark, "m261");
  // The message counts every logger section, 300, so the load reads past the limit; 300 − 256 =
  // 44.
  EXPECT_EQ(errors, QStringList{"The workspace names 300 panels. The first 256 were opened, 44 were left out."});

  errors.clear();
  WriteFile(file, "[0]\nTYPE=TLoggerForm\n");
  main.LoadWorkspace(file);
  EXPECT_EQ(main.Panels().size(), 1u);
  EXPECT_TRUE(errors.isEmpty()) << "nothing left out, nothing said";
}

TEST_F(MainFormTest, DefaultWorkspaceLoadedAtStartAndWrittenAtClose) {
  // A fresh window starts its 200 ms start timer.
  {
    // Each window built this way starts a 200 ms start timer. The scope destroys it again before
    // the fixture's own window is used.
    TMainForm fresh(&com);
    EXPECT_TRUE(fresh.StartTimer().isActive());
    EXPECT_EQ(fresh.StartTimer().interval(), 200);
  }
  // Without a default workspace the timer only stops.
  main.StartTimer().start();
  // The handler stops the timer. With no default workspace it loads nothing and leaves the bare
  // title.
  main.StartTimerTimer();
  EXPECT_FALSE(main.StartTimer().isActive());
  EXPECT_EQ(main.windowTitle(), "VELTRA CD-Probar");
  EXPECT_TRUE(main.Panels().empty());

  WriteFile(DefaultWorkspacePath(), "[MAIN]\nSNAP=1\n[0]\nTYPE=TLoggerForm\nMARK=default\n");
  // Once the default file exists, the same handler loads it and the title shows "Default".
  main.StartTimerTimer();
  ASSERT_EQ(main.Panels().size(), 1u);
  EXPECT_EQ(static_cast<TTestPanel*>(main.Panels()[0])->mark, "default");
  EXPECT_TRUE(main.windowTitle().startsWith("VELTRA S-Probar - Default - ")) << main.windowTitle().toStdString();

  static_cast<TTestPanel*>(main.Panels()[0])->mark = "changed";
  Open<TTerminalForm>();
  ShowMain();
  // Closing writes the panels as they are now to the default workspace: the changed mark and the
  // added terminal. The close is not refused.
  EXPECT_TRUE(main.close());
  const std::string text = ReadFile(DefaultWorkspacePath());
  EXPECT_NE(text.find("MARK=changed"), std::string::npos) << text;
  EXPECT_NE(text.find("TYPE=TTerminalForm"), std::string::npos) << text;
  EXPECT_TRUE(errors.isEmpty());
  // When the program folder is writable the per-user folder is never created.
  EXPECT_FALSE(QFileInfo::exists(exeDir.UserDataPath())) << "a writable program folder needs no per-user folder";
}

TEST_F(MainFormTest, AnInstalledProgramUsesThePerUserFolderEvenWhereItMayWrite) {
  // Installed into a prefix of the user's (~/.local): bin beside share/cd-probar.
  ASSERT_TRUE(QDir().mkpath(exeDir.Path() + QStringLiteral("/../share/cd-probar")));
  EXPECT_EQ(QFileInfo(DefaultWorkspacePath()).absolutePath(), exeDir.UserDataPath());
  // Firmware is looked for in the per-user folder first, then beside the program.
  EXPECT_EQ(FirmwareDirs(), (QStringList{exeDir.UserDataPath() + QStringLiteral("/Firmware"),
                                         exeDir.Path() + QStringLiteral("/Firmware")}));
}

TEST_F(MainFormTest, AReadOnlyProgramFolderKeepsTheDefaultWorkspaceInThePerUserFolder) {
  // As for an installed program: the folder is not the user's to write.
  test::TObeyFilePermissions obey;
  // Only read and execute remain for the owner, so nothing can be written into the program folder.
  ASSERT_TRUE(QFile::setPermissions(exeDir.Path(), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_EQ(QFileInfo(DefaultWorkspacePath()).absolutePath(), exeDir.UserDataPath());

  main.StartTimer().stop();
  // The start handler also creates the per-user Firmware folder, even though no workspace is
  // loaded.
  main.StartTimerTimer();
  EXPECT_TRUE(main.Panels().empty());
  EXPECT_TRUE(QFileInfo(exeDir.UserDataPath() + QStringLiteral("/Firmware")).isDir())
      << "the firmware folder the about box names is there to be found";
  Open<TTerminalForm>();
  ShowMain();
  EXPECT_TRUE(main.close());
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // Closing wrote the default workspace into the per-user folder and left the program folder
  // empty.
  EXPECT_TRUE(QDir(exeDir.Path()).isEmpty()) << "nothing is written beside the program";
  EXPECT_NE(ReadFile(DefaultWorkspacePath()).find("TYPE=TTerminalForm"), std::string::npos);

  // The next start reads it back.
  TQComForm nextCom;
  // A second window with its own connection form loads what the first one wrote.
  TMainForm next(&nextCom);
  next.StartTimer().stop();
  next.StartTimerTimer();
  ASSERT_EQ(next.Panels().size(), 1u);
  EXPECT_TRUE(next.windowTitle().startsWith("VELTRA S-Probar - Default - ")) << next.windowTitle().toStdString();
}

TEST_F(MainFormTest, UnwritableDefaultWorkspaceIsReportedAndTheWindowCloses) {
  const std::string previous = "[MAIN]\nSTATE=0\n";
  // The rename over a folder fails after the text has been written to the temporary file.
  QDir().mkpath(DefaultWorkspacePath());
  ShowMain();
  // The failed write is reported once, and the window still closes.
  EXPECT_TRUE(main.close());
  EXPECT_FALSE(main.isVisible());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cannot create file")) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].endsWith('.'));
  EXPECT_TRUE(QFileInfo(DefaultWorkspacePath()).isDir());
  // The temporary file written before the rename is removed after the failure.
  EXPECT_FALSE(QFile::exists(DefaultWorkspacePath() + ".tmp"));
}

// ---- commands -----------------------------------------------------------------------------

TEST_F(MainFormTest, ErrorsInCommandsAreReportedAndTheProgramGoesOn) {
  main.SetFileChooser([&](bool) { return TempFile(QStringLiteral("no/such/folder/x.ini")); });
  // Save As into a folder that does not exist reports one error naming the path, instead of
  // stopping the program.
  main.MenuItem(QStringLiteral("FileSaveAsItem"))->trigger();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("no/such/folder/x.ini")) << errors[0].toStdString();

  // RunGuarded returns false when the call throws, and reports the message with a full stop added
  // when it lacks one.
  EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("Disk gone"); }));
  EXPECT_EQ(errors.last(), "Disk gone.");
  // A message that already ends in '.' gets no second full stop.
  EXPECT_FALSE(RunGuarded([] { throw std::runtime_error("Error in data string."); }));
  EXPECT_EQ(errors.last(), "Error in data string.");
  // A call that throws nothing returns true and reports nothing, so the error count stays at
  // three.
  EXPECT_TRUE(RunGuarded([] {}));
  EXPECT_EQ(errors.size(), 3);

  // The window still works.
  main.MenuItem(QStringLiteral("MenuItemLogWindow"))->trigger();
  EXPECT_EQ(main.Panels().size(), 1u);
}

TEST_F(MainFormTest, PanelsHaveTheSystemMenuAsTheirOnlyBorderIcon) {
  const struct {
    const char* type;
    bool fixed;
  } cases[] = {{"TLoggerForm", false}, {"TBootManagerForm", false}, {"TRemoteForm", true}, {"TSceneForm", true}};
  for (const auto& c : cases) {
    // Panels are opened by their type name. Host() is the MDI subwindow whose flags and size
    // limits are checked.
    TQProbarForm* panel = main.OpenPanel(QLatin1String(c.type));
    ASSERT_NE(panel, nullptr) << c.type;
    const Qt::WindowFlags flags = panel->Host()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint) << c.type;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.type;
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.type;
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.type;
    // A fixed border shows as equal minimum and maximum sizes, true only for the remote and scene
    // panels.
    EXPECT_EQ(panel->Host()->minimumSize() == panel->Host()->maximumSize(), c.fixed) << c.type;
  }
}

TEST_F(MainFormTest, ClearRefreshAutoSelectAndCloseAll) {
  auto* d0 = Open<TDisplayForm>();
  auto* log = Open<TLoggerForm>();
  auto* d1 = Open<TDisplayForm>();
  auto* d2 = Open<TDisplayForm>();
  // Clear All reaches every panel, the logger as well as the display panels.
  main.MenuItem(QStringLiteral("Lschen1"))->trigger();
  for (TTestPanel* p : std::initializer_list<TTestPanel*>{d0, log, d1, d2}) EXPECT_EQ(p->clears, 1);

  main.MenuItem(QStringLiteral("Refresh"))->trigger();
  // Refresh is counted for the display panels.
  for (TDisplayForm* d : {d0, d1, d2}) EXPECT_EQ(d->refreshes, 1);

  main.MenuItem(QStringLiteral("AutoSelectRooms"))->trigger();
  // Auto Select Rooms numbers the display panels from the front of the child list: d2 (opened
  // last) gets 0 and d0 gets 2. The logger takes no number.
  EXPECT_EQ(d2->selectedPosition, 0);
  EXPECT_EQ(d1->selectedPosition, 1);
  EXPECT_EQ(d0->selectedPosition, 2);

  main.MenuItem(QStringLiteral("CloseAll"))->trigger();
  EXPECT_TRUE(main.Panels().empty());
  // Close All empties both the panel list and the MDI area's subwindows.
  EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainFormTest, ConnectionSetupAndAboutBox) {
  QDialog* shown = nullptr;
  int answer = QDialog::Rejected;
  // The runner replaces the modal run of each dialog. It records which dialog was shown and
  // returns the chosen result.
  main.SetDialogRunner([&](QDialog& d) {
    shown = &d;
    return answer;
  });
  // Without an about box, About shows nothing.
  main.AboutClick();
  EXPECT_EQ(shown, nullptr) << "no about box yet";
  QDialog about;
  main.SetAboutBox(&about);
  main.MenuItem(QStringLiteral("About"))->trigger();
  EXPECT_EQ(shown, &about);

  // An empty workspace name, so the title checks below start from the New File form.
  main.UpdateTitle(QString());
  main.MenuItem(QStringLiteral("SetupComPort"))->trigger();
  EXPECT_EQ(shown, &com);
  // A rejected connection dialog leaves the connection unopened.
  EXPECT_TRUE(main.ConnectionStatus().isEmpty()) << "cancelled: no connection";

  // Confirmed: the choice is stored and the connection opened, its state shown in the title.
  QTcpServer peer;
  // Port 0 lets the system choose a free port, which is then read back for the settings and the
  // title.
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(peer.serverPort());
  answer = QDialog::Accepted;
  com.RadioBtnTCPMode()->setChecked(true);
  com.EditTCPHost()->setText(QStringLiteral("127.0.0.1"));
  com.EditTCPPort()->setValue(peer.serverPort());
  main.SetupComPortExecute();
  // On OK the choice is written to the settings store: TCP mode is stored as COM=0, together with
  // the port.
  EXPECT_EQ(TSettingsStore().ReadInteger(QStringLiteral("COM"), -1), 0) << "settings stored on OK";
  EXPECT_EQ(TSettingsStore().ReadInteger(QStringLiteral("TCPPort"), -1), peer.serverPort());
  // Right after OK the title shows that the link is connecting; the connected state follows
  // asynchronously.
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar -  - New File - TCP/IP: Connecting to " + hostPort);
  ASSERT_TRUE(test::WaitUntil([&] { return main.ConnectionStatus() != "TCP/IP: Connecting to " + hostPort; }));
  EXPECT_EQ(main.ConnectionStatus(), "TCP/IP: Connected to " + hostPort);
  EXPECT_EQ(main.windowTitle(), "VELTRA S-Probar -  - New File - TCP/IP: Connected to " + hostPort);
  // The peer really received the connection.
  EXPECT_TRUE(peer.hasPendingConnections() || peer.waitForNewConnection(5000));

  // Cancelled: the stored choice comes back into the window, nothing is connected anew.
  answer = QDialog::Rejected;
  com.EditTCPPort()->setValue(5);
  // Cancelling puts the stored port back into the dialog (5 is replaced) and leaves the open
  // connection alone.
  main.SetupComPortExecute();
  EXPECT_EQ(com.EditTCPPort()->value(), peer.serverPort());
  EXPECT_EQ(main.ConnectionStatus(), "TCP/IP: Connected to " + hostPort);
  com.CloseConnection();
}

TEST_F(MainFormTest, AFirstStartSaysHowToSetUpAConnection) {
  main.StartTimer().stop();
  // With no COM setting stored, the start handler shows advice in the status bar.
  main.StartTimerTimer();
  ASSERT_NE(main.ConnectionAdviceLabel(), nullptr);
  EXPECT_EQ(main.ConnectionAdviceLabel()->text(),
            "No connection is set up yet: choose Setup > Connection and pick the player's serial port, a TCP/IP "
            "bridge, or Simulator to try the workbench without hardware.");
  EXPECT_FALSE(main.statusBar()->isHidden());
  // Any attempt to connect takes the advice away.
  main.Connect();
  EXPECT_TRUE(main.statusBar()->isHidden());

  // A start after a connection was chosen once says nothing.
  {
    TSettingsStore store;
    store.WriteInteger(QStringLiteral("COM"), 1);
    store.Flush();
  }
  TQComForm nextCom;
  // Once a COM setting is stored, a new window never creates the advice label at all.
  TMainForm next(&nextCom);
  next.StartTimer().stop();
  next.StartTimerTimer();
  EXPECT_EQ(next.ConnectionAdviceLabel(), nullptr);
}

TEST_F(MainFormTest, APortThatWillNotOpenIsExplainedAtTheFootWithoutStoppingTheWorkspaceLoad) {
  const QString missing = QStringLiteral("/dev/cd-probar-no-such-port");
  com.SetClosePause(0);
  {
    TSettingsStore store;
    // COM=1 selects the serial port, here one whose name does not exist.
    store.WriteInteger(QStringLiteral("COM"), 1);
    store.WriteString(QStringLiteral("COMPortName"), missing);
    store.Flush();
  }
  ShowMain();
  const QString file = TempFile(QStringLiteral("bench.ini"));
  WriteFile(file,
            "[MAIN]\nSTATE=0\nLEFT=0\nWIDTH=600\nTOP=0\nHEIGHT=500\n"
            "[0]\nTYPE=TLoggerForm\nMARK=huge\nLEFT=0\nWIDTH=5000\nTOP=0\nHEIGHT=5000\n[1]\nTYPE=TTerminalForm\n");
  main.LoadWorkspace(file);
  // The failed port open does not stop the load; both panels are created.
  ASSERT_EQ(main.Panels().size(), 2u) << "the load goes on past the port";
  QCoreApplication::processEvents();
  // The panel is held to the area left above the foot.
  EXPECT_EQ(static_cast<TTestPanel*>(main.Panels()[1])->Bounds(), QRect(QPoint(0, 0), main.MdiArea()->viewport()->size()));
  // The failure is shown in the status and at the foot, not as a reported error.
  EXPECT_TRUE(errors.isEmpty()) << "no message box";
  EXPECT_EQ(main.ConnectionStatus(), "COM Error: Unable to open " + missing + " Port.");
  ASSERT_NE(main.ConnectionAdviceLabel(), nullptr);
  const QString advice = missing + " does not exist: is the adapter plugged in, and is the name right?";
  EXPECT_EQ(main.ConnectionAdviceLabel()->text(), advice);
  EXPECT_EQ(main.ConnectionAdviceLabel()->toolTip(), advice);
  EXPECT_FALSE(main.statusBar()->isHidden());

  // A port that opens clears the foot.
  test::TPtyPair pty;
  {
    TSettingsStore store;
    store.WriteString(QStringLiteral("COMPortName"), pty.SlavePath());
    store.Flush();
  }
  // Reloading the workspace opens the connection again. A port that opens hides the foot.
  main.LoadWorkspace(file);
  EXPECT_EQ(main.ConnectionStatus(), "COM: Connected to " + pty.SlavePath());
  EXPECT_TRUE(main.statusBar()->isHidden());
  com.CloseConnection();
}

TEST_F(MainFormTest, StoredConnectionSettingsSurviveASaveBeforeAnyLoad) {
  {
    TSettingsStore store;
    store.WriteInteger(QStringLiteral("COM"), 0);
    store.WriteInteger(QStringLiteral("COMPort"), -1);
    store.WriteString(QStringLiteral("COMPortName"), QStringLiteral("/dev/pts/77"));
    store.WriteString(QStringLiteral("TCPHost"), QStringLiteral("10.1.2.3"));
    store.WriteInteger(QStringLiteral("TCPPort"), 4001);
    store.Flush();
  }
  const auto expectStored = [](const char* when) {
    // Reads the settings file directly, bypassing TSettingsStore, to see what was actually
    // written.
    const QSettings stored(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR"));
    EXPECT_EQ(stored.value(QStringLiteral("COM")).toInt(), 0) << when;
    EXPECT_EQ(stored.value(QStringLiteral("COMPortName")).toString(), "/dev/pts/77") << when;
    EXPECT_EQ(stored.value(QStringLiteral("TCPHost")).toString(), "10.1.2.3") << when;
    EXPECT_EQ(stored.value(QStringLiteral("TCPPort")).toInt(), 4001) << when;
  };
  // The program starts without a default workspace beside it: nothing is loaded.
  TQComForm startCom;
  // A fresh window with its own connection form has loaded nothing. The test checks that Save As
  // and closing do not overwrite the stored connection settings with that form's values.
  TMainForm start(&startCom);
  start.StartTimer().stop();
  start.StartTimerTimer();
  EXPECT_FALSE(QFile::exists(DefaultWorkspacePath()));
  start.SetFileChooser([&](bool) { return TempFile(QStringLiteral("saved.ini")); });
  start.MenuItem(QStringLiteral("FileSaveAsItem"))->trigger();
  expectStored("after Save As");
  start.show();
  EXPECT_TRUE(start.close());
  // Closing creates the default workspace even though none was loaded at start.
  EXPECT_TRUE(QFile::exists(DefaultWorkspacePath()));
  expectStored("after quitting");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainFormTest, SettingsThatCannotBeWrittenAreReported) {
  // The path of the settings file that TSettingsStore writes, as QSettings reports it.
  const QString conf = QSettings(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR")).fileName();
  {
    TSettingsStore store;
    store.WriteInteger(QStringLiteral("COM"), 1);
    store.Flush();
  }
  ASSERT_TRUE(QFile::exists(conf));
  // The folders stay open to an ordinary user: only the file is read-only.
  const QString folder = QFileInfo(conf).absolutePath();
  // Both the settings folder and its parent are set to 0755, so only the file's own 0444 can make
  // the write fail.
  for (const QString& dir : {folder, QFileInfo(folder).absolutePath()})
    ::chmod(QFile::encodeName(dir).constData(), 0755);
  ::chmod(QFile::encodeName(conf).constData(), 0444);
  const QString expected = "The settings could not be stored in \"" + conf + "\".";

  const QString file = TempFile(QStringLiteral("settings.ini"));
  main.SetFileChooser([&](bool) { return file; });
  main.SetDialogRunner([](QDialog&) { return int(QDialog::Accepted); });
  {
    TOrdinaryUser user;
    main.MenuItem(QStringLiteral("FileSaveAsItem"))->trigger();
    // Save As stores the settings before it writes the workspace, so the failed store ends the
    // save with no workspace file.
    EXPECT_EQ(errors, QStringList{expected});
    EXPECT_FALSE(QFile::exists(file)) << "the save ended before the workspace was written";

    errors.clear();
    main.MenuItem(QStringLiteral("SetupComPort"))->trigger();
    // An accepted connection setup that cannot store its choice reports the same message and opens
    // no connection.
    EXPECT_EQ(errors, QStringList{expected});
    EXPECT_TRUE(main.ConnectionStatus().isEmpty()) << "no connection after a failed set-up";
  }

  // Writable again: the next save goes through.
  ::chmod(QFile::encodeName(conf).constData(), 0644);
  errors.clear();
  com.EditTCPPort()->setValue(4321);
  // Save reaches the file named by the earlier Save As and stores the connection form's current
  // port, 4321.
  main.MenuItem(QStringLiteral("FileSaveItem"))->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(QSettings(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR")).value(QStringLiteral("TCPPort")).toInt(), 4321);
}

TEST_F(MainFormTest, GridDotsFollowSnapToGrid) {
  ShowMain();
  auto* panel = Open<TLoggerForm>();
  // The panel is moved off the top-left corner so that the sampled 64x64 corner shows only the
  // background.
  panel->Host()->move(200, 200);
  const QColor teal(0, 128, 128), silver(192, 192, 192);
  auto pixel = [&](int x, int y) { return main.MdiArea()->viewport()->grab().toImage().pixelColor(x, y); };
  EXPECT_EQ(pixel(0, 0), teal);
  EXPECT_EQ(pixel(8, 16), teal);

  main.MenuItem(QStringLiteral("SnapToGrid"))->trigger();
  EXPECT_TRUE(panel->SnapFlag());
  const QImage grid = main.MdiArea()->viewport()->grab().toImage();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(grid.pixelColor(x, y), x % 8 == 0 && y % 8 == 0 ? silver : teal) << x << "," << y;

  main.MenuItem(QStringLiteral("SnapToGrid"))->trigger();
  EXPECT_FALSE(panel->SnapFlag());
  // (8,16) is a grid point, and it goes back to teal once snap is off.
  EXPECT_EQ(pixel(0, 0), teal);
  EXPECT_EQ(pixel(8, 16), teal);
}

// ---- packets ------------------------------------------------------------------------------

TEST_F(MainFormTest, PacketsReachPanelsMostRecentlyActivatedFirst) {
  auto* a = Open<TLoggerForm>();
  auto* b = Open<TTerminalForm>();
  auto* c = Open<TLoggerForm>();
  // The second panel in the order changes a byte in place, as the log window does.
  b->onReceive = [](TTestPanel&, uint8_t* bytes, int count) {
    if (count > 3) bytes[3] = 0xEE;
  };
  // The array is const, and the check below shows that the original bytes stay untouched while a
  // panel writes into its copy.
  const uint8_t packet[] = {0x02, 0x01, 0x00, 0x01, 0x10, 0x12};
  const double before = DayFraction(QTime::currentTime().msecsSinceStartOfDay());
  main.ReceiveCallback(packet, 6, 0);
  const double after = DayFraction(QTime::currentTime().msecsSinceStartOfDay());

  auto& log = TTestPanel::Log();
  ASSERT_EQ(log.size(), 3u);
  // Delivery follows the child list from the front: c (opened last), then b, then a.
  EXPECT_EQ(log[0].panel, c->id);
  EXPECT_EQ(log[1].panel, b->id);
  EXPECT_EQ(log[2].panel, a->id);
  EXPECT_EQ(log[0].bytes, std::vector<uint8_t>(packet, packet + 6));
  EXPECT_EQ(log[1].bytes, std::vector<uint8_t>(packet, packet + 6));
  // c saw the bytes before b changed them and a saw them after, so all panels share one writable
  // copy of the packet.
  EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0xEE, 0x10, 0x12}));
  EXPECT_EQ(packet[3], 0x01) << "the decoder's buffer is not touched";
  // One time is taken for each delivery, as a day fraction of the current time, and every panel
  // gets the same value.
  EXPECT_EQ(log[0].time, log[1].time);
  EXPECT_EQ(log[1].time, log[2].time);
  EXPECT_GE(log[0].time, before);
  EXPECT_LE(log[0].time, after);

  // Activating a panel puts it first.
  log.clear();
  main.MdiArea()->setActiveSubWindow(a->Host());
  main.ReceiveCallback(packet, 6, 0);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ((std::vector<int>{log[0].panel, log[1].panel, log[2].panel}), (std::vector<int>{a->id, c->id, b->id}));
  // Activating a subwindow moves it to the front of both the delivery order and Panels().
  EXPECT_EQ(Ids(main.Panels()), (std::vector<int>{a->id, c->id, b->id}));

  // EOT frames carry link error counts: only the link error operation sees them.
  log.clear();
  const uint8_t counts[] = {0x00, 0x03, 0x01, 0x02};
  // A third argument of 1 marks the frame; every panel then gets the bytes through its link error
  // path, flagged in the log.
  main.ReceiveCallback(counts, 4, 1);
  ASSERT_EQ(log.size(), 3u);
  for (const TDelivery& d : log) {
    EXPECT_TRUE(d.linkErrors);
    EXPECT_EQ(d.bytes, std::vector<uint8_t>(counts, counts + 4));
  }
}

TEST_F(MainFormTest, PanelClosedDuringADeliveryIsSkipped) {
  auto* a = Open<TLoggerForm>();
  auto* b = Open<TLoggerForm>();
  auto* c = Open<TLoggerForm>();
  // c is delivered first and deletes b's subwindow during its own delivery.
  c->onReceive = [b](TTestPanel&, uint8_t*, int) { delete b->Host(); };
  const uint8_t packet[] = {0x10, 0x20, 0x30};
  main.ReceiveCallback(packet, 3, 0);
  auto& log = TTestPanel::Log();
  // The delivery skips the deleted panel and still reaches a, so only two entries are logged.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].panel, c->id);
  EXPECT_EQ(log[1].panel, a->id);
}

TEST_F(MainFormTest, DeliveryIsReentrant) {
  // A stand-in link that echoes at once what is sent, as the serial link does.
  FrameDecoder echo;
  // Each decoded packet is fed straight back into ReceiveCallback. A send therefore re-enters
  // delivery while the outer delivery is still in progress.
  echo.SetPacketHandler([this](const uint8_t* b, int n, int end) { main.ReceiveCallback(b, n, end); });
  main.SetPanelSendCallback([&echo](const uint8_t* b, int n) { echo.Decode(EchoFrame(EncodeFrame(b, n))); });

  auto* a = Open<TLoggerForm>();
  // Opened last, sender is first in the delivery order.
  auto* sender = Open<TLoggerForm>();
  auto& log = TTestPanel::Log();
  // The first panel answers a 0x10 packet from inside its receive operation.
  bool sendReturned = false;
  size_t echoesBeforeReturn = 0;
  sender->onReceive = [&](TTestPanel& self, uint8_t* bytes, int count) {
    if (count < 1 || bytes[0] != 0x10) return;
    self.SendBytes({0x43, 0x01, 0x02});
    sendReturned = true;
    echoesBeforeReturn = log.size();
  };
  const uint8_t packet[] = {0x10, 0x20, 0x30};
  main.ReceiveCallback(packet, 3, 0);
  ASSERT_TRUE(sendReturned);
  // sender: 0x10; echo to sender and a (type 0x43 echoed as 0x00, check byte 0x40 appended);
  // then the outer delivery goes on to a with its own bytes.
  ASSERT_EQ(log.size(), 4u);
  // By the time SendBytes returned, the log held the outer delivery to sender and the echo to both
  // panels.
  EXPECT_EQ(echoesBeforeReturn, 3u);
  const std::vector<uint8_t> echoed{0x00, 0x01, 0x02, 0x40};
  EXPECT_EQ(log[1].panel, sender->id);
  EXPECT_EQ(log[1].bytes, echoed);
  EXPECT_EQ(log[2].panel, a->id);
  EXPECT_EQ(log[2].bytes, echoed);
  EXPECT_EQ(log[3].panel, a->id);
  EXPECT_EQ(log[3].bytes, std::vector<uint8_t>(packet, packet + 3));
}

TEST_F(MainFormTest, OwnSendIsEchoedBeforeSendReturnsOnTheSerialLink) {
  test::TPtyPair pty;
  com.SetClosePause(0);
  // Opening the serial link on the pty's slave end makes the link echo what is sent.
  com.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(com.IsEchoing());
  main.StartTimerTimer();  // the main window becomes the receiver of all packets

  auto* other = Open<TLoggerForm>();
  auto* sender = Open<TTerminalForm>();
  auto& log = TTestPanel::Log();
  sender->SendBytes({0x56, 0x01, 0x00, 0x01, 0x10});
  // The echo of an own send is delivered synchronously, sender first, before SendBytes returns.
  ASSERT_EQ(log.size(), 2u) << "the echo reached every panel before the send returned";
  EXPECT_EQ(log[0].panel, sender->id);
  EXPECT_EQ(log[1].panel, other->id);
  EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x01, 0x10, 0x46}));

  sender->SendBytes({0x55, 0xC0, 0x00, 0x02, 0x54});
  // A packet of this kind is written to the device but not echoed, so the log stays at two.
  EXPECT_EQ(log.size(), 2u) << "boot loader packets are not echoed";

  const uint8_t first[] = {0x56, 0x01, 0x00, 0x01, 0x10};
  const uint8_t second[] = {0x55, 0xC0, 0x00, 0x02, 0x54};
  const std::string frames = EncodeFrame(first, 5) + EncodeFrame(second, 5);
  std::string wire;
  // Reads from the pty master collect until the two encoded frames have arrived, in send order.
  ASSERT_TRUE(test::WaitUntil([&] {
    wire += pty.ReadAvailable();
    return wire.size() >= frames.size();
  }));
  EXPECT_EQ(wire, frames) << "both frames went to the device";

  // What the device sends reaches the panels too.
  const uint8_t reply[] = {0x43, 0x10, 0x01, 0x7F};
  pty.Write(EncodeFrame(reply, 4));
  // Each of the two panels logs the device's reply. log[2] is the first panel's copy, which gains
  // one byte at the end.
  ASSERT_TRUE(test::WaitUntil([&] { return log.size() >= 4; }));
  EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{0x43, 0x10, 0x01, 0x7F, 0x2D}));
  com.CloseConnection();
}
