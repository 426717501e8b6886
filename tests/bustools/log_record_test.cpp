// Recording from the log window: packets reach it through the main window's delivery and go to
// a pcapng file, which Wireshark's own tools read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "bustools/ui/logger_form.h"
#include "capture/capture_test_support.h"
#include "link/link.h"
#include "link/ui/qcom_form.h"
#include "bustools/pcapng_capture_file.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/main_form.h"
#include "sim/io/simulator_transport.h"
#include "support/test_support.h"

using namespace probar;
using namespace capture_test;
using probar::test::WaitUntil;

namespace {

// BottomCell reads this row, and the tests expect the packet the log showed last to be there.
constexpr int kLast = kLogRows - 1;

// The fixture builds the main window on a com form and opens one log panel in it. com is declared
// before main because main is given its address, and members are built in declaration order.
struct LogRecordTest : ::testing::Test {
  test::TTempExecutableDir exeDir;
  TScratchFolder folder;
  TQComForm com;
  TMainForm main{&com};
  TLoggerForm* log = nullptr;
  QStringList errors;

  void SetUp() override {
    // Recordings go to real pcapng files through this opener; TearDown removes it again.
    SetCaptureFileOpener([](const QString& path, const std::string& description, std::string& error) {
      return std::unique_ptr<TCaptureFile>(
          TPcapngCaptureFile::Create(path.toStdString(), description, error));
    });
    // Messages are collected rather than shown, so the tests can count them and compare their
    // text.
    SetErrorReporter([this](const QString& message) { errors << message; });
    // The timer that StartTimer returns is stopped at once; the tests deliver packets themselves
    // through Deliver.
    main.StartTimer().stop();
    // A link that tells what it is; its own traffic is not handed to the panels here.
    com.Link().Open(std::make_unique<TSimulatorTransport>());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // OpenPanel creates the panel by class name. The cast yields null for any other type, which
    // the assert catches.
    log = qobject_cast<TLoggerForm*>(main.OpenPanel("TLoggerForm"));
    ASSERT_TRUE(log);
  }
  // Panels are closed while the link is still open; the hooks are reset so the next SetUp installs
  // its own.
  void TearDown() override {
    main.CloseAll();
    com.Link().Close();
    SetErrorReporter(nullptr);
    SetCaptureFileOpener(nullptr);
  }

  // The fourth label of the log's status bar shows "REC n" while recording and is empty otherwise;
  // at(3) needs at least four labels.
  QString RecPanel() const { return log->StatusBar->findChildren<QLabel*>().at(3)->text(); }
  // The bytes enter as if the link had received them. endFlag is passed through unchanged: the
  // first test sets it to 1 for a link error count packet.
  void Deliver(std::vector<uint8_t> bytes, int endFlag = 0) {
    main.ReceiveCallback(bytes.data(), static_cast<int>(bytes.size()), endFlag);
  }
  QString BottomCell(int column) const {
    QAbstractItemModel* model = log->StringGrid->model();
    return model->data(model->index(kLast, column)).toString();
  }
  // Packets the file holds, as capinfos counts them; -1 when it cannot read the file.
  static int PacketsInFile(const std::filesystem::path& path) {
    // -c asks for the packet count and -M for plain numbers. A non-zero exit means the file could
    // not be read.
    const TRunResult info = RunProgram(PROBAR_CAPINFOS, {"-c", "-M", path.string()});
    if (info.exitCode != 0) return -1;
    for (const std::string& line : Lines(info.out))
      if (line.rfind("Number of packets:", 0) == 0) return std::stoi(line.substr(18));
    return -1;
  }
};

// An empty program path means capinfos is not installed, and the tests that need it skip.
bool HaveCapinfos() { return !std::string(PROBAR_CAPINFOS).empty(); }

}  // namespace

TEST_F(LogRecordTest, EveryPacketTheWindowGetsIsRecordedWhateverItShows) {
  if (std::string(PROBAR_TSHARK).empty()) GTEST_SKIP() << "tshark not found (Debian package tshark)";
  const auto path = folder / "bus.pcapng";
  // The Rx box only filters what the grid shows. The file still gets all 252 packets: 250 + the
  // echo + the error counts.
  log->RxCheckBox->setChecked(false);  // received packets are not shown, but recorded
  ASSERT_TRUE(log->StartRecording(QString::fromStdString(path.string())));
  EXPECT_EQ(RecPanel(), "REC 0");

  // The expected bytes show that the check byte is the XOR of the others. For i = 249 (F9) it is
  // 56 ^ F9 ^ 00 = AF, as lines[249] expects.
  for (int i = 0; i < 250; ++i) Deliver(WithCheck({0x56, static_cast<uint8_t>(i), 0x00}));
  Deliver({0x02, 0x01, 0x00, 0x01, 0x10, 0x46});  // the echo of 56 01 00 01 10 sent
  Deliver({0x01, 0x00, 0x02}, 1);                // link error counts
  // With Rx hidden, the bottom row is the echoed send, even though the error count packet came
  // after it.
  EXPECT_EQ(BottomCell(0).right(4), "Tx: ") << "the log shows only what its filters let through";
  // The counter can lag the deliveries, so it is polled.
  EXPECT_TRUE(WaitUntil([&] { return RecPanel() == "REC 252"; })) << RecPanel().toStdString();
  log->StopRecording();
  EXPECT_EQ(RecPanel(), "");
  EXPECT_FALSE(log->Recording());
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  // The user DLT entry sends link type 147 to the data dissector, so data.data holds the raw
  // bytes. The fields come out joined by "|".
  const TRunResult run = RunProgram(PROBAR_TSHARK,
                                    {"-o", R"x(uat:user_dlts:"User 0 (DLT=147)","data","0","","0","")x", "-r",
                                     path.string(), "-T", "fields", "-E", "separator=|", "-e",
                                     "frame.packet_flags_direction", "-e", "frame.interface_name", "-e",
                                     "frame.interface_description", "-e", "data.data", "-e", "frame.comment"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 252u);
  EXPECT_EQ(lines[0], "0x00000001|simulator|simulator|56000056|");
  EXPECT_EQ(lines[249], "0x00000001|simulator|simulator|56f900af|");
  // pcapng direction 2 is outbound: the echo is stored as a send, while every other packet is
  // stored as received (1).
  EXPECT_EQ(lines[250], "0x00000002|simulator|simulator|560100011046|");
  // The end flag makes the recording add a comment that spells out the three counts.
  EXPECT_EQ(lines[251], "0x00000001|simulator|simulator|010002|link error counts: overrun 1, overflow 0, crc 2");
}

TEST_F(LogRecordTest, TheFileIsFlushedWhileTheRecordingRuns) {
  if (!HaveCapinfos()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  const auto path = folder / "bus.pcapng";
  ASSERT_TRUE(log->StartRecording(QString::fromStdString(path.string())));
  Deliver({0x56, 0x01, 0x00, 0x57});
  Deliver({0x56, 0x02, 0x00, 0x54});
  // At most a second later the packets are in the file, and the file is a whole capture.
  EXPECT_TRUE(WaitUntil([&] { return PacketsInFile(path) == 2; }));
  EXPECT_TRUE(log->Recording());
  EXPECT_EQ(RecPanel(), "REC 2");
}

TEST_F(LogRecordTest, AFullDiskStopsTheRecordingWithAMessageAndTheFileStaysReadable) {
  if (!HaveCapinfos()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  const auto path = folder / "bus.pcapng";
  ASSERT_TRUE(log->StartRecording(QString::fromStdString(path.string())));
  for (int i = 0; i < 10; ++i) Deliver(WithCheck({0x56, static_cast<uint8_t>(i), 0x00}));
  ASSERT_TRUE(WaitUntil([&] { return PacketsInFile(path) == 10; }));

  // The file may grow by 100 bytes more: the next flush of 300 packets does not fit.
  rlimit saved{};
  // The file size limit stands in for a full disk.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = std::filesystem::file_size(path) + 100;
  // With SIGXFSZ ignored, a write past the limit fails with "File too large" instead of ending the
  // process.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (int i = 0; i < 300; ++i) Deliver(WithCheck({0x56, static_cast<uint8_t>(i), 0x00}));
  const bool stopped = WaitUntil([&] { return !log->Recording() && !errors.isEmpty(); });
  // The limit and the signal are restored before the assert, so a failure cannot leave them in
  // place for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(stopped);

  // Exactly one message: the 300 packets after the failure add no more.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].toStdString(), "Recording stopped: " + path.string() +
                                         ": File too large. The file keeps the 10 packets recorded before.");
  EXPECT_EQ(RecPanel(), "");
  EXPECT_EQ(PacketsInFile(path), 10);

  // The log window goes on.
  Deliver({0x56, 0x7E, 0x00, 0x28});
  EXPECT_EQ(BottomCell(2), "7E");
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(LogRecordTest, ARemovedFileStopsTheRecording) {
  const auto path = folder / "bus.pcapng";
  ASSERT_TRUE(log->StartRecording(QString::fromStdString(path.string())));
  Deliver({0x56, 0x01, 0x00, 0x57});
  // Removing the file while it is open must be noticed by the recording itself.
  std::filesystem::remove(path);
  ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors[0].toStdString(), "Recording stopped: " + path.string() +
                                         ": the file has been removed.");
  EXPECT_FALSE(log->Recording());
}

TEST_F(LogRecordTest, AFileThatCannotBeCreatedIsReported) {
  const auto path = folder / "missing" / "bus.pcapng";
  // The missing folder makes the create fail; the reason is the system's text for ENOENT.
  EXPECT_FALSE(log->StartRecording(QString::fromStdString(path.string())));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].toStdString(), "Cannot record to \"" + path.string() + "\": cannot create " + path.string() +
                                         ": No such file or directory.");
  EXPECT_FALSE(log->Recording());
  EXPECT_EQ(RecPanel(), "");
}

TEST_F(LogRecordTest, AWorkspaceDoesNotStartARecording) {
  if (!HaveCapinfos()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  const auto path = folder / "bus.pcapng";
  ASSERT_TRUE(log->StartRecording(QString::fromStdString(path.string())));
  Deliver({0x56, 0x01, 0x00, 0x57});
  const QString workspace = QString::fromStdString((folder / "bench.ini").string());
  main.SaveWorkspace(workspace);
  TIniFile saved((folder / "bench.ini").string());
  // The panel is saved as section "0", but nothing about the recording is saved.
  EXPECT_EQ(saved.ReadString("0", "TYPE", ""), "TLoggerForm");
  const std::string text = saved.ToText();
  EXPECT_EQ(text.find("REC"), std::string::npos) << text;
  EXPECT_EQ(text.find("pcapng"), std::string::npos) << text;

  // The QPointer becomes null once the old panel is deleted.
  QPointer<TLoggerForm> recording = log;
  main.LoadWorkspace(workspace);
  // The closed window goes when the event loop comes round, as it does in the program.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(recording);
  ASSERT_EQ(main.Panels().size(), 1u);
  log = qobject_cast<TLoggerForm*>(main.Panels()[0]);
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->Recording());
  EXPECT_EQ(RecPanel(), "");
  // The window the workspace closed has ended its file; nothing more goes into it.
  EXPECT_EQ(PacketsInFile(path), 1);
  Deliver({0x56, 0x02, 0x00, 0x54});
  EXPECT_EQ(BottomCell(2), "02");
  EXPECT_EQ(PacketsInFile(path), 1);
}
