// The whole workbench against the built-in bus simulator: the main window's commands, the
// connection manager's echoing path, the log window and the boot manager working together.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>

#include "bustools/ui/logger_form.h"
#include "firmware/ui/boot_manager_form.h"
#include "link/ui/qcom_form.h"
#include "sim/io/simulator_transport.h"
#include "shell/ui/main_form.h"
#include "sim/sample_firmware.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::WaitUntil;

namespace {

constexpr int kSlotColumn = 0;
constexpr int kUpdateColumn = 4;

template <typename T>
T* FindPanel(TMainForm& main) {
  for (TQProbarForm* panel : main.Panels())
    if (auto* p = qobject_cast<T*>(panel)) return p;
  return nullptr;
}

int RowOfSlot(const TBootManager& manager, const std::string& slot) {
  for (int row = 0; row < manager.RowCount(); ++row)
    if (manager.Cell(row, kSlotColumn) == slot) return row;
  return -1;
}

struct WorkbenchFixture : ::testing::Test {
  test::TTempExecutableDir folder;
  TQComForm com;
  TMainForm main{&com};

  WorkbenchFixture() {
    sim::WriteSampleFirmware(QDir(folder.Path()).filePath(QStringLiteral("Firmware")).toStdString());
    main.show();
    main.StartTimerTimer();  // no default workspace: the window becomes the packet receiver only
    com.RefreshPortList();
    com.RadioBtnCOMMode()->setChecked(true);
    com.ComboBoxCOMPort()->setCurrentIndex(com.ComboBoxCOMPort()->findText(kSimulatorPort));
    main.Connect();
  }
};

}  // namespace

TEST_F(WorkbenchFixture, ScanAndDownloadAgainstTheSimulator) {
  EXPECT_TRUE(main.windowTitle().endsWith(" - SIM: Connected to Simulator")) << main.windowTitle().toStdString();

  main.MenuItemLogWindowClick();
  auto* log = FindPanel<TLoggerForm>(main);
  ASSERT_NE(log, nullptr);
  log->findChild<QCheckBox*>(QStringLiteral("TxCheckBox"))->setChecked(true);
  log->findChild<QCheckBox*>(QStringLiteral("RxCheckBox"))->setChecked(true);

  main.BootLoaderClick();
  auto* boot = FindPanel<TBootManagerForm>(main);
  ASSERT_NE(boot, nullptr);
  TBootManager& manager = boot->Manager();
  manager.ButtonScanClick();

  // Every simulated device answers; the 100 ms resolving timer fills in the files.
  int row = -1;
  ASSERT_TRUE(WaitUntil([&] {
    boot->CheckVersionTableTimerTimer();
    row = RowOfSlot(manager, "$01");
    return row >= 0 && manager.Cell(row, kUpdateColumn) == "YES";
  }));

  // The log window saw the version query go out (its echo) and the replies come in.
  bool sawQuery = false, sawReply = false;
  for (int r = 0; r < 200; ++r) {
    const std::string line = log->Core().RowText(r);
    sawQuery = sawQuery || line.find("Tx: \t56\t01\t00") != std::string::npos;
    sawReply = sawReply || line.find("Rx: \t56\t01\t") != std::string::npos;
  }
  EXPECT_TRUE(sawQuery);
  EXPECT_TRUE(sawReply);

  manager.SelectRow(row);
  boot->ButtonProgrammClick();
  ASSERT_TRUE(WaitUntil([&] {
    const int r = RowOfSlot(manager, "$01");
    return r >= 0 && manager.Cell(r, kUpdateColumn) == "DONE";
  }, 60000));
  EXPECT_EQ(manager.Engine().State(), TBootLoader::lsDone);
}
