// A download from the boot manager over the real serial path: the connection manager on a
// pseudo-terminal, and a small device on the other end.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <memory>

#include "firmware/hex_image.h"
#include "firmware/ui/boot_manager_form.h"
#include "firmware_test_util.h"
#include "qlink/frame_codec.h"
#include "link/ui/qcom_form.h"
#include "platform/app_paths.h"
#include "support/bus_packet.h"
#include "support/test_support.h"

namespace probar {
namespace {

using Packet = std::vector<uint8_t>;
using test::WaitUntil;

// A device on the bus with a boot loader: answers the version query with its application's text
// (or its boot loader's while the flash fails its CRC), reports 8 blocks of 128 bytes, writes
// and acknowledges every chunk.
class TDevice {
 public:
  static constexpr int kBlockSize = 128;
  static constexpr int kBlockCount = 8;
  static constexpr int kArea = kBlockSize * kBlockCount;

  TDevice(test::TPtyPair& pty, uint8_t slot) : pty_(pty), slot_(slot), flash_(kArea, 0xFF) {
    decoder_.SetPacketHandler([this](const uint8_t* b, int n, int) { Handle(Packet(b, b + n)); });
  }

  // Reads what arrived and answers it.
  void Poll() {
    const std::string text = pty_.ReadAvailable();
    if (!text.empty()) decoder_.Decode(text);
  }

  bool CrcGood() const {
    const uint16_t crc = Crc16Xmodem(flash_.data(), kArea - 2);
    return flash_[kArea - 2] == (crc & 0xFF) && flash_[kArea - 1] == (crc >> 8);
  }
  const std::vector<uint8_t>& Flash() const { return flash_; }
  int Chunks() const { return chunks_; }
  int BadFrames() const { return badFrames_; }

 private:
  void Send(Packet p) { pty_.Write(EncodeFrame(p.data(), static_cast<int>(p.size()))); }

  void Handle(const Packet& p) {
    if (!test::CheckRight(p) || p.size() < 2) {
      ++badFrames_;
      return;
    }
    if (p[0] == 0x56 && p[1] == 0x01 && p.size() >= 5 && p[4] == 0x10) {
      std::string text = application_;
      if (booted_) {
        if (CrcGood()) {
          booted_ = false;
          application_ = *FindVersionText(flash_.data(), kArea, "K12+4");
          text = application_;
        } else {
          text = "K12*4 0.90";
        }
      }
      Packet reply = {0x56, slot_, 0x10, static_cast<uint8_t>(text.size() + 1)};
      reply.insert(reply.end(), text.begin(), text.end());
      reply.push_back(0);
      Send(reply);
    } else if (p[0] == 0x55 && p[1] == 0xC0) {
      booted_ = true;
      Send({0x55, 0xC1, 0x00, 0x02, kBlockSize, kBlockCount});
    } else if (p[0] == 0x55 && p[1] == 0xC2 && p.size() == 23) {
      const int address = p[4] * 256 + p[5];
      for (int i = 0; i < 16 && address + i < kArea; ++i) flash_[address + i] = p[6 + i];
      ++chunks_;
      Send({0x55, 0xC3, 0x00, 0x02, p[4], p[5]});
    }
  }

  test::TPtyPair& pty_;
  uint8_t slot_;
  std::vector<uint8_t> flash_;
  FrameDecoder decoder_;
  std::string application_ = "K12+4 1.00";
  bool booted_ = false;
  int chunks_ = 0;
  int badFrames_ = 0;
};

// Writes the image the tests download: code in the first block, the version text in the
// second, erased blocks, and the last bytes of the area (where the CRC goes).
void WriteImage() {
  QDir().mkpath(FirmwareDir());
  std::map<int, uint8_t> bytes;
  for (int i = 0; i < 128; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  test::PutBytes(bytes, 0x90, "K12+4 1.05", true);
  bytes[TDevice::kArea - 4] = 0x12;
  bytes[TDevice::kArea - 3] = 0x34;
  bytes[TDevice::kArea - 2] = 0;
  bytes[TDevice::kArea - 1] = 0;
  const std::string imagePath = QDir(FirmwareDir()).filePath(QStringLiteral("K12-4.a90")).toStdString();
  std::ofstream(imagePath, std::ios::binary) << test::HexText(bytes);
}

// The connection manager and a boot manager panel, wired as the main window wires them: every
// received packet as a copy the panel may change, the loss of the link passed on.
struct TBootRig : ::testing::Test {
  test::TTempExecutableDir exeDir;
  TQComForm com;
  QStringList statuses;
  std::unique_ptr<TBootManagerForm> form;

  TBootRig() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    WriteImage();
    com.SetClosePause(0);
    com.SetStatusCallback([this](const QString& s) { statuses << s; });
    form = std::make_unique<TBootManagerForm>(nullptr, [this](const uint8_t* b, int n) { com.SendFrame(b, n); });
    form->SetMessageHandler([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    com.SetReceiveCallback([this](const uint8_t* b, int n, int endFlag) {
      if (endFlag != 0 || !form) return;
      std::vector<uint8_t> copy(b, b + n);
      form->ReceivePacket(copy.data(), n, 0.5);
    });
    com.SetLinkLostCallback([this](bool willReconnect) {
      if (form) form->LinkLost(willReconnect);
    });
  }
  ~TBootRig() override { form.reset(); }
};

TEST_F(TBootRig, DownloadsAnImageOverThePseudoTerminal) {
  test::TPtyPair pty;
  com.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(com.IsEchoing());
  TDevice device(pty, 0x05);

  struct TSeen {
    QString word;
    int percent;
  };
  std::vector<TSeen> seen;
  QObject::connect(form.get(), &TBootManagerForm::BootStatusReported, [&] {
    const TBootManager& m = form->Manager();
    for (int r = 1; r < m.RowCount(); ++r)
      if (m.Cell(r, TBootManager::kColSlot) == "$05")
        seen.push_back({QString::fromStdString(m.Cell(r, TBootManager::kColUpdate)),
                        std::stoi(m.Cell(r, TBootManager::kColProgress))});
  });
  auto& manager = form->Manager();

  form->show();  // sends the version query
  ASSERT_TRUE(WaitUntil([&] {
    device.Poll();
    form->CheckVersionTableTimerTimer();
    return manager.RowCount() == 2 && manager.Cell(1, TBootManager::kColUpdate) == "YES";
  }));
  EXPECT_EQ(manager.Cell(1, TBootManager::kColFileVersion), "K12+4 1.05");

  manager.SelectRow(1);
  form->ButtonProgrammClick();
  ASSERT_EQ(manager.Engine().State(), TBootLoader::lsConnect);
  form->BootLoaderTimerTimer();  // the geometry request
  ASSERT_TRUE(WaitUntil([&] {
    device.Poll();
    return manager.Engine().State() == TBootLoader::lsVerify;
  }));
  EXPECT_TRUE(device.CrcGood());
  form->BootLoaderTimerTimer();  // the version query
  ASSERT_TRUE(WaitUntil([&] {
    device.Poll();
    return manager.Engine().State() == TBootLoader::lsDone;
  }));

  EXPECT_EQ(device.BadFrames(), 0);
  // The first two blocks (code, version text) in 8 chunks each, one chunk for each of the 5
  // erased blocks, the last block (CRC) in 8.
  EXPECT_EQ(device.Chunks(), 29);
  const uint8_t* image = manager.Engine().Image();
  EXPECT_TRUE(std::equal(device.Flash().begin(), device.Flash().end(), image));
  EXPECT_EQ(manager.Cell(1, TBootManager::kColVersion), "K12+4 1.05");  // the device's new text
  EXPECT_EQ(manager.Cell(1, TBootManager::kColUpdate), "DONE");
  EXPECT_TRUE(form->ButtonProgramm()->isEnabled());

  // WAIT, then BUSY with a growing bar, WAIT again, and DONE.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen.front().word, QStringLiteral("WAIT"));
  EXPECT_EQ(seen[seen.size() - 2].word, QStringLiteral("WAIT"));
  EXPECT_EQ(seen.back().word, QStringLiteral("DONE"));
  int last = -1;
  for (size_t i = 1; i + 2 < seen.size(); ++i) {
    EXPECT_EQ(seen[i].word, QStringLiteral("BUSY")) << i;
    EXPECT_GE(seen[i].percent, last) << i;
    last = seen[i].percent;
  }
  EXPECT_GT(last, 80);
}

TEST_F(TBootRig, PortThatVanishesMidDownloadEndsItAtOnceAndALaterDownloadCompletes) {
  auto pty = std::make_unique<test::TPtyPair>();
  const QString lostPath = pty->SlavePath();
  com.OpenSerial(lostPath);
  auto device = std::make_unique<TDevice>(*pty, 0x05);
  auto& manager = form->Manager();

  form->show();
  ASSERT_TRUE(WaitUntil([&] {
    device->Poll();
    form->CheckVersionTableTimerTimer();
    return manager.RowCount() == 2 && manager.Cell(1, TBootManager::kColUpdate) == "YES";
  }));
  manager.SelectRow(1);
  form->ButtonProgrammClick();
  form->BootLoaderTimerTimer();  // the geometry request
  ASSERT_TRUE(WaitUntil([&] {
    device->Poll();
    return device->Chunks() >= 3;
  }));
  ASSERT_EQ(manager.Engine().State(), TBootLoader::lsProgram);

  // The adapter is pulled out: the device end of the line goes away.
  device.reset();
  pty.reset();
  // The retries alone would take 22 s: the loss ends the download first.
  ASSERT_TRUE(WaitUntil([&] { return manager.Engine().State() == TBootLoader::lsError; }, 8000));
  EXPECT_EQ(statuses.last(), "COM Error: Connection to " + lostPath + " lost.");
  EXPECT_EQ(manager.Cell(1, TBootManager::kColUpdate), "ERROR");
  EXPECT_TRUE(form->ButtonProgramm()->isEnabled());

  // The port comes back and a second download goes through.
  pty = std::make_unique<test::TPtyPair>();
  com.OpenSerial(pty->SlavePath());
  ASSERT_TRUE(com.IsEchoing());
  device = std::make_unique<TDevice>(*pty, 0x05);
  manager.SelectRow(1);
  form->ButtonProgrammClick();
  form->BootLoaderTimerTimer();
  ASSERT_TRUE(WaitUntil([&] {
    device->Poll();
    return manager.Engine().State() == TBootLoader::lsVerify;
  }));
  form->BootLoaderTimerTimer();  // the version query
  ASSERT_TRUE(WaitUntil([&] {
    device->Poll();
    return manager.Engine().State() == TBootLoader::lsDone;
  }));
  EXPECT_TRUE(device->CrcGood());
}

}  // namespace
}  // namespace probar
