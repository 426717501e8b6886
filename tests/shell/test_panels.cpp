/*
 * Implements the test panels and fixture helpers. TTestPanel appends every packet and link-error
 * delivery to a shared log, tagged with the panel's id, and round-trips one key, MARK, alongside
 * its bounds. TTestPanelTypes puts the test creators into the program's factory and restores the
 * earlier ones. TNoStoredSettings clears the stored settings at both ends, and ShellFixture stops
 * the main window's timer and collects error messages into `errors`.
 */
#include "test_panels.h"

namespace probar::shelltest {

// Ids come from a static counter that nothing here resets, so they keep growing across tests.
TTestPanel::TTestPanel(QWidget* parent, SendCallback send, bool fixed)
    : TQProbarForm(parent, std::move(send)), id(NextId()++) {
  if (fixed) {
    SetFixedBorder(true);
    // A fixed size makes the host's minimum and maximum equal, which is what panel_test checks for
    // fixed borders.
    setFixedSize(kFixedWidth, kFixedHeight);
  } else {
    resize(kSizeableWidth, kSizeableHeight);
  }
}

std::vector<TDelivery>& TTestPanel::Log() {
  static std::vector<TDelivery> log;
  return log;
}

int& TTestPanel::NextId() {
  static int next = 0;
  return next;
}

void TTestPanel::ReceivePacket(uint8_t* bytes, int count, double time) {
  // The bytes are copied into the log before onReceive runs, so the log keeps what arrived even if
  // the callback changes the buffer.
  Log().push_back({id, std::vector<uint8_t>(bytes, bytes + count), time, false});
  if (onReceive) onReceive(*this, bytes, count);
}

void TTestPanel::ReceiveLinkErrors(const uint8_t* bytes, int count) {
  Log().push_back({id, std::vector<uint8_t>(bytes, bytes + count), 0.0, true});
}

void TTestPanel::LoadFromIni(TIniFile& ini, int index) {
  // The section name is the decimal index, the same section that LoadBounds reads. A missing MARK
  // gives an empty string.
  mark = ini.ReadString(std::to_string(index), "MARK", "");
  LoadBounds(ini, index);
}

void TTestPanel::SaveToIni(TIniFile& ini, int index) {
  ini.WriteString(std::to_string(index), "MARK", mark);
  SaveBounds(ini, index);
}

namespace {
template <typename T>
TPanelFactory::Creator CreatorOf() {
  return [](QWidget* p, SendCallback s) { return new T(p, std::move(s)); };
}
}  // namespace

TTestPanelTypes::TTestPanelTypes() {
  const std::vector<std::pair<QString, TPanelFactory::Creator>> types = {
      {QStringLiteral("TLoggerForm"), CreatorOf<TLoggerForm>()},
      {QStringLiteral("TTerminalForm"), CreatorOf<TTerminalForm>()},
      {QStringLiteral("TRemoteForm"), CreatorOf<TRemoteForm>()},
      {QStringLiteral("TBootManagerForm"), CreatorOf<TBootManagerForm>()},
      {QStringLiteral("TSceneForm"), CreatorOf<TSceneForm>()},
      {QStringLiteral("TDisplayForm"), CreatorOf<TDisplayForm>()},
  };
  TPanelFactory& factory = PanelFactory();
  for (const auto& [name, creator] : types) {
    // Find returns the current creator, possibly an empty one, and it must be saved before
    // Register overwrites it.
    saved_.emplace_back(name, factory.Find(name));
    factory.Register(name, creator);
  }
  // Each fixture starts with an empty delivery log.
  TTestPanel::Log().clear();
}

TTestPanelTypes::~TTestPanelTypes() {
  TPanelFactory& factory = PanelFactory();
  for (const auto& [name, creator] : saved_) {
    // An empty saved creator means nothing was registered under that name before, so the name is
    // removed again.
    if (creator)
      factory.Register(name, creator);
    else
      factory.Unregister(name);
  }
}

}  // namespace probar::shelltest

#include <QSettings>
#include <QTest>

namespace probar::shelltest {

TNoStoredSettings::TNoStoredSettings() {
  QSettings settings(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR"));
  settings.clear();
  settings.sync();
}

TNoStoredSettings::~TNoStoredSettings() {
  QSettings settings(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR"));
  settings.clear();
  settings.sync();
}

ShellFixture::ShellFixture() {
  // The timer returned by StartTimer is stopped at once, so tests run without its ticks.
  main.StartTimer().stop();
  SetErrorReporter([this](const QString& message) { errors << message; });
}

// The reporter is cleared so that its lambda, which holds `this`, is not called after the fixture
// is gone.
ShellFixture::~ShellFixture() { SetErrorReporter(nullptr); }

void ShellFixture::ShowMain() {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
}

}  // namespace probar::shelltest
