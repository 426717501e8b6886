// qlink-flash as a process: against qlink-sim over its pseudo-terminal and over TCP, against a
// scripted boot loader on a pseudo-terminal, and with command lines that are wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <signal.h>
#include <string>
#include <vector>

#include "flash_processes.h"
#include "qlink/frame_codec.h"
#include "sim/sample_firmware.h"
#include "support/test_support.h"

using namespace probar;
using namespace probar::test;

namespace {

// The rows of the last table whose heading line starts with heading, split at runs of blanks.
std::vector<QStringList> TableAfter(const QString& out, const QString& heading) {
  // start ends up at the last line that begins with heading, so a later table replaces an earlier
  // one with the same heading. Rows run until the first blank line, and cells split only at two or
  // more blanks. That keeps "K31*A 0.90 boot loader" as one cell while "$01  K31*A…" splits after
  // "$01".
  const QStringList lines = out.split('\n');
  int start = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(heading)) start = i;
  std::vector<QStringList> rows;
  if (start < 0) return rows;
  for (int i = start + 1; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i)
    rows.push_back(lines[i].split(QRegularExpression("\\s{2,}")));
  return rows;
}

// Turns a brace list of rows into the vector type TableAfter returns, so EXPECT_EQ can compare the
// two directly.
std::vector<QStringList> Rows(std::initializer_list<QStringList> rows) { return rows; }

// The simulated boot loader device's flash once the sample image K31-A.a90 is in it.
std::vector<uint8_t> SampleBootImage() { return sim::BuildSampleImage(sim::SampleFirmwareList()[0]); }

// An empty vector, as FlashAtEnd gives when no flash file came, counts as not erased. A test
// therefore fails when the simulator wrote nothing instead of passing on an empty range. Erased
// flash reads 0xFF in every byte.
bool AllErased(const std::vector<uint8_t>& flash) {
  return !flash.empty() && std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; });
}

// The acknowledgement of chunk write 220 (address 6656) never comes in time: the download waits
// there. The engine reports 6656 bytes (the 20 % line) before it sends that chunk, so once the
// line is out, the download stands at the held-back chunk.
const QStringList kHeldBack = {"--delay-ack", "220", "600000"};
// 6656 of 32768 is 20.3 %, printed as 20 %. The test matches the whole line, including its
// spacing, so the engine's progress format must stay exactly this.
const QString kAtTheHeldBackChunk = "$01  20%    6656/32768 bytes";

// Gives the parameterized tests the name suffixes Pty and Tcp.
std::string LinkName(const ::testing::TestParamInfo<TLinkType>& info) {
  return info.param == TLinkType::kPty ? "Pty" : "Tcp";
}

// A device on the bus, over the tests's own pseudo-terminal, that waits in its boot loader,
// takes a download into a 256-byte area and then reports the version text it was given.
class TScriptedBootLoader {
 public:
  TScriptedBootLoader(uint8_t slot, std::string before, std::string after)
      : slot_(slot), before_(std::move(before)), after_(std::move(after)) {
    // Only packets with end == 0 are answered, and Answer is given the packet without its last
    // byte.
    decoder_.SetPacketHandler([this](const uint8_t* b, int n, int end) {
      if (end == 0) Answer(b, n - 1);
    });
  }
  QString Path() const { return pty_.SlavePath(); }
  // Reads whatever qlink-flash wrote to the pseudo-terminal and answers at once. It must be called
  // again and again, which is why the tests pass it as RunFlash's poll.
  void Serve() { decoder_.Decode(pty_.ReadAvailable()); }

 private:
  // Every reply is framed with EncodeFrame before it goes out, so qlink-flash's decoder accepts
  // it.
  void Send(std::vector<uint8_t> bytes) { pty_.Write(EncodeFrame(bytes.data(), static_cast<int>(bytes.size()))); }
  void Answer(const uint8_t* p, int n) {
    // Answers the version query with slot_, a length byte counting the text plus its terminating
    // zero, the text and the zero. "K10*A 0.50 boot loader" has 22 characters, so its length byte
    // is 23. The text is before_ until the download has filled the area and after_ from then on.
    if (n >= 5 && p[0] == 0x56 && p[1] == 0x01 && p[4] == 0x10) {
      const std::string& text = written_ ? after_ : before_;
      std::vector<uint8_t> reply = {0x56, slot_, 0x10, static_cast<uint8_t>(text.size() + 1)};
      reply.insert(reply.end(), text.begin(), text.end());
      reply.push_back(0);
      Send(reply);
    } else if (n >= 2 && p[0] == 0x55 && p[1] == 0xC0) {
      // Each 0x55 0xC0 request gets the same fixed reply, whatever else it holds.
      Send({0x55, 0xC1, 0x00, 0x02, 0x80, 0x02});
    } else if (n >= 22 && p[0] == 0x55 && p[1] == 0xC2) {
      // A chunk is acknowledged by echoing its two address bytes p[4] and p[5]. The area counts as
      // written once a chunk ends 16 bytes past its address at 256 or beyond. For example, address
      // 240 (p[4] 0, p[5] 0xF0) gives 240 + 16 = 256.
      Send({0x55, 0xC3, 0x00, 0x02, p[4], p[5]});
      if (p[4] * 256 + p[5] + 16 >= 256) written_ = true;
    }
  }

  // The test holds this end of the pair and reads and writes it in Serve. qlink-flash opens the
  // other end through the path that Path() gives to --port.
  TPtyPair pty_;
  FrameDecoder decoder_;
  uint8_t slot_;
  std::string before_, after_;
  // Once set, written_ is never cleared, so a download started a second time against the same
  // object still gets after_.
  bool written_ = false;
};

// Each test in this suite runs twice, once over the simulator's pseudo-terminal and once over its
// TCP port.
class QlinkFlashSimTest : public ::testing::TestWithParam<TLinkType> {
 protected:
  // qlink-flash's options for this link and the sample folder, then the command.
  QStringList Args(const TSimProcess& sim, const QStringList& command) const {
    // The link options come first and the command last. firmware_ points qlink-flash at the sample
    // images, and the same helper serves every subcommand.
    return sim.Link(GetParam()) + QStringList{"--firmware", firmware_.Path(), "--scan-ms", "500"} + command;
  }
  // gtest builds a new fixture for each test, so each test gets a fresh sample folder.
  TFirmwareFolder firmware_;
};

// The extra device on $06 has a version for which the folder holds no image, so its row reads
// "Unknown" and "File Not Found" and has no update cell. Rows $01–$05 are the simulator's default
// devices.
TEST_P(QlinkFlashSimTest, ScanListsEveryDeviceWithTheBootManagersWords) {
  TSimProcess sim({"--device", "6", "K77+Q 1.00 tuner"});
  ASSERT_TRUE(sim.Started());
  const TFlashRun run = RunFlash(Args(sim, {"scan"}));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(TableAfter(run.out, "Slot  Version"),
            Rows({
                {"$01", "K31*A 0.90 boot loader", "K31-A.a90", "K31+A 1.20 streamer", "YES"},
                {"$02", "K10+A 1.00 CD drive", "K10-A.a90", "K10+A 1.10 CD drive", "YES"},
                {"$03", "K11+B 2.03 amplifier", "K11-B.a90", "K11+B 2.10 amplifier", "YES"},
                {"$04", "K12+C 1.40 display", "K12-C.a90", "K12+C 1.40 display", "NO"},
                {"$05", "K40-D 0.70 Q310 unit", "K40-D.a90", "K40-D 0.80 Q310 unit", "PROG"},
                {"$06", "K77+Q 1.00 tuner", "Unknown", "File Not Found"},
            }));
}

TEST_P(QlinkFlashSimTest, ScanAsJsonHasOneObjectPerDevice) {
  TSimProcess sim({"--device", "6", "K77+Q 1.00 tuner"});
  ASSERT_TRUE(sim.Started());
  const TFlashRun run = RunFlash(Args(sim, {"scan", "--json"}));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  ASSERT_TRUE(document.isArray());
  const QJsonArray devices = document.array();
  struct TExpected {
    const char *slot, *version, *kind, *file, *fileVersion, *update;
  };
  const TExpected expected[] = {
      {"$01", "K31*A 0.90 boot loader", "boot loader", "K31-A.a90", "K31+A 1.20 streamer", "YES"},
      {"$02", "K10+A 1.00 CD drive", "application", "K10-A.a90", "K10+A 1.10 CD drive", "YES"},
      {"$03", "K11+B 2.03 amplifier", "application", "K11-B.a90", "K11+B 2.10 amplifier", "YES"},
      {"$04", "K12+C 1.40 display", "application", "K12-C.a90", "K12+C 1.40 display", "NO"},
      {"$05", "K40-D 0.70 Q310 unit", "second kind", "K40-D.a90", "K40-D 0.80 Q310 unit", "PROG"},
      {"$06", "K77+Q 1.00 tuner", "application", "Unknown", "File Not Found", ""},
  };
  // Six objects are expected: the five default devices and the added $06.
  ASSERT_EQ(devices.size(), 6);
  for (int i = 0; i < 6; ++i) {
    const TExpected& e = expected[i];
    SCOPED_TRACE(e.slot);
    const QJsonObject device = devices[i].toObject();
    EXPECT_EQ(device["slot"].toString(), e.slot);
    EXPECT_EQ(device["version"].toString(), e.version);
    EXPECT_EQ(device["kind"].toString(), e.kind);
    EXPECT_EQ(device["file"].toString(), e.file);
    EXPECT_EQ(device["fileVersion"].toString(), e.fileVersion);
    EXPECT_EQ(device["update"].toString(), e.update);
    // Only the first five devices have an image file. Their path is the full file name inside
    // firmware_, and the $06 path is null.
    if (i < 5)
      EXPECT_EQ(device["path"].toString(), firmware_.File(e.file));
    else
      EXPECT_TRUE(device["path"].isNull());
  }
}

// A second scan on the same simulator must show $01 running the written version with nothing left
// to update. FlashAtEnd then compares every byte of the flash with the sample image.
TEST_P(QlinkFlashSimTest, UpdateWritesTheImageAndTheDeviceRunsIt) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Started());
  const TFlashRun run = RunFlash(Args(sim, {"update", "$01"}));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("$01 100%   32768/32768 bytes")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("$01: DONE, runs \"K31+A 1.20 streamer\"")) << run.out.toStdString();

  const TFlashRun scan = RunFlash(Args(sim, {"scan"}));
  ASSERT_FALSE(TableAfter(scan.out, "Slot  Version").empty());
  EXPECT_EQ(TableAfter(scan.out, "Slot  Version")[0],
            QStringList({"$01", "K31+A 1.20 streamer", "K31-A.a90", "K31+A 1.20 streamer", "NO"}));

  EXPECT_EQ(sim.FlashAtEnd(), SampleBootImage());
}

// The --device options raise devices to their file's version so that they are no longer outdated.
// In both cases $01, waiting in its boot loader, is written first, so its flash always matches the
// sample image.
TEST_P(QlinkFlashSimTest, OutdatedUpdatesTheYesDevicesOnly) {
  struct TCase {
    const char* name;
    QStringList simArgs;
    int code;
    std::vector<QStringList> summary;
  };
  const TCase cases[] = {
      {"only the boot loader device is older",
       {"--device", "2", "K10+A 1.10 CD drive", "--device", "3", "K11+B 2.10 amplifier"},
       0,
       {{"$01", "K31*A 0.90 boot loader", "K31-A.a90", "DONE", "K31+A 1.20 streamer"}}},
      // $03 is older too but not in its boot loader: it fails, and $02, $04, $05 are left alone.
      {"a second older device that is not in its boot loader",
       {"--device", "2", "K10+A 1.10 CD drive"},
       4,
       {{"$01", "K31*A 0.90 boot loader", "K31-A.a90", "DONE", "K31+A 1.20 streamer"},
        {"$03", "K11+B 2.03 amplifier", "K11-B.a90", "ERROR", "no boot loader answered"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSimProcess sim(c.simArgs);
    ASSERT_TRUE(sim.Started());
    // The short --retry-ms keeps the wait for the device that does not answer brief.
    const TFlashRun run = RunFlash(Args(sim, {"update", "--outdated", "--retry-ms", "100"}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    // The summary table lists only the devices that were attempted, with their result and the
    // version or the error.
    EXPECT_EQ(TableAfter(run.out, "Slot  Version Before"), c.summary) << run.out.toStdString();
    EXPECT_EQ(sim.FlashAtEnd(), SampleBootImage());
  }
}

TEST_P(QlinkFlashSimTest, SilentBootLoaderEndsWithNoAnswer) {
  TSimProcess sim({"--silent-boot"});
  ASSERT_TRUE(sim.Started());
  // "0x01" is accepted as a slot just like "01" and "$01". Exit code 4 means no boot loader
  // answered, as the --help test shows.
  const TFlashRun run = RunFlash(Args(sim, {"update", "0x01", "--retry-ms", "100"}));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 4);
  EXPECT_TRUE(run.err.contains("no answer from a boot loader on $01: is the device in its boot loader?"))
      << run.err.toStdString();
}

TEST_P(QlinkFlashSimTest, ImageTheDeviceDoesNotStartFailsTheVersionCheck) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Started());
  // The drive's image holds no application for the device on $01: it stays in its boot loader.
  const TFlashRun run = RunFlash(Args(sim, {"update", "01", firmware_.File("K10-A.a90"), "--retry-ms", "100"}));
  ASSERT_TRUE(run.finished);
  // Exit code 6 is the failed final version check. The image was written, but the device never
  // reported an application on $01.
  EXPECT_EQ(run.code, 6);
  EXPECT_TRUE(run.err.contains(
      "final version check failed: $01 was written, but never reported a running application on its slot"))
      << run.err.toStdString();
}

TEST_P(QlinkFlashSimTest, SimulatorKilledMidDownloadLosesTheLink) {
  TSimProcess sim(kHeldBack);
  ASSERT_TRUE(sim.Started());
  // The long --retry-ms keeps qlink-flash waiting at the held-back chunk instead of retrying, so
  // the kill happens at a known point.
  TFlashProcess flash(Args(sim, {"update", "01", "--retry-ms", "600000"}));
  ASSERT_TRUE(flash.WaitForOutput([](const QString& out) { return out.contains(kAtTheHeldBackChunk); }));
  // The simulator is killed only after the 20 % line is out, so the download has stopped at 6656
  // bytes, which the half-written message must report.
  sim.Kill();
  const TFlashRun run = flash.Finish();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 3);
  // Link(...)[1] is the value after --port or --tcp, that is, the pseudo-terminal path or the TCP
  // address the error text names.
  const QString lost = GetParam() == TLinkType::kPty
                           ? "the link was lost: COM Error: Connection to " + sim.Link(GetParam())[1] + " lost."
                           : "the link was lost: TCP/IP Error: Connection to " + sim.Link(GetParam())[1] + " lost.";
  EXPECT_TRUE(run.err.contains(lost)) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("$01 was left half written (6656 of 32768 bytes): update it again"))
      << run.err.toStdString();
}

// Runs every QlinkFlashSimTest once for each link type.
INSTANTIATE_TEST_SUITE_P(Links, QlinkFlashSimTest, ::testing::Values(TLinkType::kPty, TLinkType::kTcp), LinkName);

// A fixture that always uses the pseudo-terminal. scratch_ holds the image files the tests write
// by hand.
class QlinkFlashTest : public ::testing::Test {
 protected:
  QStringList Args(const TSimProcess& sim, const QStringList& command) const {
    return sim.Link(TLinkType::kPty) + QStringList{"--firmware", firmware_.Path(), "--scan-ms", "500"} + command;
  }
  TFirmwareFolder firmware_;
  TScratchDir scratch_;
};

// SIGINT arrives while the download waits for the delayed acknowledgement. Exit code 130 follows
// the shell convention of 128 plus the signal number of SIGINT, and the message must name the slot
// and the byte count reached.
TEST_F(QlinkFlashTest, CtrlCStopsAndNamesTheHalfWrittenDevice) {
  TSimProcess sim(kHeldBack);
  ASSERT_TRUE(sim.Started());
  TFlashProcess flash(Args(sim, {"update", "01", "--retry-ms", "600000"}));
  ASSERT_TRUE(flash.WaitForOutput([](const QString& out) { return out.contains(kAtTheHeldBackChunk); }));
  flash.Signal(SIGINT);
  const TFlashRun run = flash.Finish();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 130);
  EXPECT_TRUE(run.err.contains("stopped: $01 was left half written (6656 of 32768 bytes): update it again"))
      << run.err.toStdString();
}

// Each case starts its own simulator and checks that its flash is still all 0xFF, so an image that
// cannot be read is refused before any chunk is sent. Every case exits with 5.
TEST_F(QlinkFlashTest, UnreadableImagesAreReportedAndNothingIsWritten) {
  const QString missing = scratch_.filePath("missing.a90");
  const QString corrupt = scratch_.filePath("corrupt.a90");
  const QString empty = scratch_.filePath("empty.a90");
  {
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The third record (on the fourth line) has a wrong checksum (C1 instead of C0).
    file.write("; drive firmware, test build\n"
               ":020000020000FC\n"
               ":1000000011111111111111111111111111111111E0\n"
               ":1000100022222222222222222222222222222222C1\n"
               ":00000001FF\n");
  }
  {
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds only an Intel HEX end-of-file record, so it parses but carries no data.
    file.write(":00000001FF\n");
  }
  // An existing folder with no image in it, for the case where no file matches the device's
  // version.
  const QString emptyFolder = scratch_.filePath("no-firmware");
  ASSERT_TRUE(QDir().mkpath(emptyFolder));

  struct TCase {
    QStringList args;
    QString message;
  };
  const TCase cases[] = {
      {{"update", "01", missing}, "cannot read the image " + missing + ": File Not Found"},
      {{"update", "01", corrupt}, "cannot read the image " + corrupt + ": CRC Error (3), line 4"},
      {{"update", "01", empty}, "cannot read the image " + empty + ": it holds no data"},
      {{"--firmware", emptyFolder, "update", "01"},
       "no image file for $01 (\"K31*A 0.90 boot loader\") in " + emptyFolder + ": looked for K31-A.a90"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    TSimProcess sim;
    ASSERT_TRUE(sim.Started());
    const TFlashRun run = RunFlash(Args(sim, c.args));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 5);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(AllErased(sim.FlashAtEnd()));
  }
}

// Each refusal has its own exit code: 4 when no boot loader answers, 2 for a second-kind device,
// and 5 when there is no image to pick. The erased flash proves that nothing was sent. The default
// simulator has devices only on $01–$05, so $07 is silent.
TEST_F(QlinkFlashTest, DevicesThatCannotTakeTheDownloadAreRefusedBeforeAnythingIsSent) {
  struct TCase {
    const char* slot;
    int code;
    QString message;
  };
  const TCase cases[] = {
      // Boot packets carry no slot: the device waiting in its boot loader on $01 would take it.
      {"02", 4,
       "no boot loader on $02: it runs its application (\"K10+A 1.00 CD drive\") while $01 waits in its boot "
       "loader"},
      {"05", 2, "$05 runs a second-kind application (\"K40-D 0.70 Q310 unit\"): it is updated with the VELTRA "
                "Q-Series Programmer"},
      {"07", 5, "no device answered the version query on $07, so there is no image file to pick for it"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.slot);
    TSimProcess sim;
    ASSERT_TRUE(sim.Started());
    const TFlashRun run = RunFlash(Args(sim, {"update", c.slot}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(AllErased(sim.FlashAtEnd()));
  }
}

// The scripted device reports the boot-loader text until its area has been filled and the case's
// text after that. The DONE line goes to stdout and the failure to stderr, so the check searches
// both together.
TEST_F(QlinkFlashTest, FinalCheckComparesTheReportedVersionWithTheImage) {
  struct TCase {
    const char* after;
    int code;
    QString message;
  };
  const TCase cases[] = {
      {"K10+A 1.10 CD drive", 0, "$02: DONE, runs \"K10+A 1.10 CD drive\""},
      // The application runs, but it is not the one just written.
      {"K10+A 1.00 CD drive", 6,
       "final version check failed: $02 reports \"K10+A 1.00 CD drive\", but the image holds \"K10+A 1.10 CD "
       "drive\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.after);
    // A fresh device for each case, so written_ starts false and the version check sees the new
    // text only after this download.
    TScriptedBootLoader device(0x02, "K10*A 0.50 boot loader", c.after);
    const TFlashRun run = RunFlash(
        {"--port", device.Path(), "--firmware", firmware_.Path(), "--scan-ms", "500", "--retry-ms", "100", "update", "02"},
        [&] { device.Serve(); });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    EXPECT_TRUE((run.out + run.err).contains(c.message)) << (run.out + run.err).toStdString();
  }
}

// As the boot manager panel compares: by the user's locale (en_US here), ignoring case, the
// texts read as Windows Western (0x80 is the euro sign, which sorts below letters).
TEST_F(QlinkFlashTest, UpdateWordsCompareByTheUsersLocale) {
  // Two extra image files are written into the folder, so that scanned versions can be compared
  // with versions close to them.
  const sim::TSampleFirmware files[] = {{"K12-4.a90", {"K12+4 1.00"}}, {"K13-4.a90", {"K13+4 1.05A"}}};
  for (const auto& f : files) {
    QFile file(firmware_.File(QString::fromStdString(f.fileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(sim::IntelHexText(sim::BuildSampleImage(f))));
  }
  // Devices $06–$09 come after the five default devices, so the table has 9 rows and rows[5] to
  // rows[8] belong to them.
  TSimProcess sim({"--device", "6", "K12+4 1.00 b", "--device", "7", "K12+4 1.00b", "--device", "8", "K13+4 1.05a",
                   "--device", "9", "K13+4 1.05"});
  ASSERT_TRUE(sim.Started());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // LC_ALL and LANG are both set, so the child's locale is en_US whatever the test's own
  // environment holds.
  environment.insert("LC_ALL", "en_US.UTF-8");
  environment.insert("LANG", "en_US.UTF-8");
  const TFlashRun run = RunFlash(Args(sim, {"scan"}), {}, environment);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const std::vector<QStringList> rows = TableAfter(run.out, "Slot  Version");
  ASSERT_EQ(rows.size(), 9u) << run.out.toStdString();
  EXPECT_EQ(rows[5], QStringList({"$06", "K12+4 1.00 b", "K12-4.a90", "K12+4 1.00", "YES"}));  // against "K12+4 1.00" + euro sign
  EXPECT_EQ(rows[6], QStringList({"$07", "K12+4 1.00b", "K12-4.a90", "K12+4 1.00", "NO"}));
  EXPECT_EQ(rows[7], QStringList({"$08", "K13+4 1.05a", "K13-4.a90", "K13+4 1.05A", "NO"}));  // equal but for case
  EXPECT_EQ(rows[8], QStringList({"$09", "K13+4 1.05", "K13-4.a90", "K13+4 1.05A", "YES"}));
}

TEST_F(QlinkFlashTest, LinkThatCannotBeOpenedEndsWithItsStatusText) {
  // Listening and then closing gives a port that was free a moment ago and now has no listener, so
  // connecting to it fails.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QString closedPort = QString::number(server.serverPort());
  server.close();
  struct TCase {
    QStringList args;
    QString message;
  };
  const TCase cases[] = {
      {{"--tcp", "127.0.0.1:" + closedPort, "scan"},
       "the link could not be opened: TCP/IP Error: Could not connect to 127.0.0.1:" + closedPort},
      {{"--port", "/nonexistent/ttyQ9", "scan"},
       "the link could not be opened: COM Error: Unable to open /nonexistent/ttyQ9 Port. /nonexistent/ttyQ9 does not "
       "exist: is the adapter plugged in, and is the name right?"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TFlashRun run = RunFlash(c.args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
}

// Every bad command line must exit with 2 and print on stderr both the message, prefixed with
// "qlink-flash: ", and the usage text.
TEST_F(QlinkFlashTest, BadArgumentsGetAMessageAndTheUsage) {
  struct TCase {
    QStringList args;
    QString message;
  };
  const TCase cases[] = {
      {{}, "give the link: --port DEVICE, --tcp HOST:PORT or --sim"},
      {{"scan"}, "give the link: --port DEVICE, --tcp HOST:PORT or --sim"},
      {{"--sim", "--tcp", "127.0.0.1:5000", "scan"}, "give only one link"},
      {{"--sim"}, "give a command: scan or update"},
      {{"--sim", "flash"}, "unknown command 'flash': scan or update"},
      {{"--sim", "scan", "02"}, "scan takes no arguments, but got '02'"},
      {{"--sim", "scan", "--outdated"}, "--outdated goes with update, instead of SLOT"},
      {{"--sim", "update"}, "update needs a SLOT (or --outdated)"},
      {{"--sim", "update", "1FF"}, "'1FF' is no slot"},
      {{"--sim", "update", "$G1"}, "'$G1' is no slot"},
      {{"--sim", "update", "01", "a.a90", "b.a90"}, "update takes SLOT and FILE only, but got 'b.a90'"},
      {{"--sim", "update", "--outdated", "01"}, "update --outdated takes no SLOT or FILE, but got '01'"},
      {{"--sim", "update", "01", "--json"}, "--json goes with scan"},
      {{"--tcp", "127.0.0.1", "scan"}, "--tcp needs HOST:PORT with a port from 1 to 65535"},
      {{"--tcp", "127.0.0.1:65536", "scan"}, "--tcp needs HOST:PORT with a port from 1 to 65535"},
      {{"scan", "--port"}, "--port needs a serial device"},
      {{"--sim", "--retry-ms", "0", "update", "01"}, "--retry-ms needs milliseconds from 1 to 600000"},
      {{"--sim", "--scan-ms", "soon", "scan"}, "--scan-ms needs milliseconds from 1 to 600000"},
      {{"--sim", "--verbose", "scan"}, "unknown option --verbose"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TFlashRun run = RunFlash(c.args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains("qlink-flash: " + c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: qlink-flash")) << run.err.toStdString();
  }
}

// --help prints the usage on stdout and exits with 0, and the list of exit codes is part of it.
TEST_F(QlinkFlashTest, HelpListsTheExitCodes) {
  const TFlashRun run = RunFlash({"--help"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.contains("Usage: qlink-flash"));
  EXPECT_TRUE(run.out.contains("  4    no boot loader answered for the slot"));
}

}  // namespace
