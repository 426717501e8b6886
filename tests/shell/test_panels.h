#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/ui/panel_factory.h"
#include "shell/ui/qprobar_form.h"

// Small panels standing in for the real ones: they carry the real class names (the main window
// tells panel types by name), record what reaches them and keep one key of their own.
namespace probar::shelltest {

struct TDelivery {
  int panel;  // the panel's id
  std::vector<uint8_t> bytes;
  double time;
  bool linkErrors;
};

class TTestPanel : public TQProbarForm {
  Q_OBJECT
 public:
  TTestPanel(QWidget* parent, SendCallback send, bool fixed);

  // Every delivery to any test panel, in order.
  static std::vector<TDelivery>& Log();
  static int& NextId();

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  void ReceiveLinkErrors(const uint8_t* bytes, int count) override;
  void LoadFromIni(TIniFile& ini, int index) override;
  void SaveToIni(TIniFile& ini, int index) override;
  void ClearPanel() override { ++clears; }

  void SendBytes(std::vector<uint8_t> bytes) { Send(bytes.data(), static_cast<int>(bytes.size())); }

  int id;
  std::string mark;  // the panel's own workspace key "MARK"
  int clears = 0;
  // Runs inside ReceivePacket after the packet is logged.
  std::function<void(TTestPanel& self, uint8_t* bytes, int count)> onReceive;
};

class TLoggerForm : public TTestPanel {
  Q_OBJECT
 public:
  TLoggerForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), false) {}
};
class TTerminalForm : public TTestPanel {
  Q_OBJECT
 public:
  TTerminalForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), false) {}
};
class TRemoteForm : public TTestPanel {
  Q_OBJECT
 public:
  TRemoteForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), true) {}
};
class TBootManagerForm : public TTestPanel {
  Q_OBJECT
 public:
  TBootManagerForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), false) {}
};
class TSceneForm : public TTestPanel {
  Q_OBJECT
 public:
  TSceneForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), true) {}
};
class TDisplayForm : public TTestPanel {
  Q_OBJECT
 public:
  TDisplayForm(QWidget* p, SendCallback s) : TTestPanel(p, std::move(s), true) {}
  Q_INVOKABLE void RefreshDisplay() { ++refreshes; }
  Q_INVOKABLE void SelectRoomByPosition(int position) { selectedPosition = position; }
  int refreshes = 0;
  int selectedPosition = -1;
};

// Registers the test panels with the program's factory while it lives, and puts back whatever
// was registered under their names before.
class TTestPanelTypes {
 public:
  TTestPanelTypes();
  ~TTestPanelTypes();

 private:
  std::vector<std::pair<QString, TPanelFactory::Creator>> saved_;
};

// Client sizes of the test panels.
constexpr int kSizeableWidth = 203, kSizeableHeight = 117;
constexpr int kFixedWidth = 150, kFixedHeight = 90;

}  // namespace probar::shelltest

#include <QStringList>
#include <gtest/gtest.h>

#include "link/ui/qcom_form.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/main_form.h"
#include "support/test_support.h"

namespace probar::shelltest {

// Empties the stored connection settings when made and when gone, so that every test starts
// from a machine that has stored nothing.
struct TNoStoredSettings {
  TNoStoredSettings();
  ~TNoStoredSettings();
};

// A main window with its connection manager, the test panels registered, the executable's
// folder in a temporary place, no stored settings and errors recorded instead of shown.
struct ShellFixture : ::testing::Test {
  test::TTempExecutableDir exeDir;
  TTestPanelTypes types;
  TNoStoredSettings noSettings;
  TQComForm com;
  TMainForm main{&com};
  QStringList errors;

  ShellFixture();
  ~ShellFixture() override;

  void ShowMain();
  template <typename T>
  T* Open() {
    auto* panel = dynamic_cast<T*>(main.OpenPanel(QString::fromLatin1(T::staticMetaObject.className()).section(QLatin1Char(':'), -1)));
    EXPECT_NE(panel, nullptr);
    return panel;
  }
  QString TempFile(const QString& name) const { return exeDir.Path() + QLatin1Char('/') + name; }
};

}  // namespace probar::shelltest
