// The workbench's own boot loader engine against the simulated devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "download_rig.h"
#include "firmware/hex_image.h"
#include "sim/sample_firmware.h"

namespace probar::sim::test {
namespace {

// Each test gets its own folder, named by process id and test name, and it is removed in TearDown.
class SimDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("probar-sim-download-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The file always has the name K31-A.a90, so each call overwrites the previous image.
  std::string WriteImage(const std::vector<uint8_t>& image) {
    const auto path = folder_ / "K31-A.a90";
    std::ofstream(path, std::ios::binary) << IntelHexText(image);
    return path.string();
  }
  // Returns an empty path when the sample list has no K31-A.a90 entry.
  std::string SampleFile() {
    for (const auto& s : SampleFirmwareList())
      if (s.fileName == "K31-A.a90") return WriteImage(BuildSampleImage(s));
    return {};
  }
  // Uses the quiet settings, plus the boot faults to inject and whether the simulator is paced.
  static TSimConfig Config(TBootFaults faults = {}, bool paced = false) {
    TSimConfig c = DefaultSimConfig();
    c.linkErrorIntervalMs = 0;
    c.streamRate = 0;
    c.roomSourceIntervalMs = 0;
    c.roomTableFirstMs = 0;
    c.bootFaults = faults;
    c.paced = paced;
    return c;
  }

  std::filesystem::path folder_;
};

TEST_F(SimDownloadTest, DownloadFinishesDoneWithTheImageInFlash) {
  // The same download must finish with a paced simulator and with an unpaced one.
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "unpaced");
    TDownloadRig rig(Config({}, paced));
    const std::string path = SampleFile();
    rig.Start(path, 0x01);
    rig.Run(120000);
    ASSERT_EQ(rig.loader.State(), TBootLoader::lsDone);
    // The engine must pass through exactly these states, in this order.
    EXPECT_EQ(rig.states, (std::vector<TBootLoader::TState>{TBootLoader::lsConnect, TBootLoader::lsProgram,
                                                          TBootLoader::lsVerify, TBootLoader::lsDone}));

    // The flash holds the file's image with the CRC the engine put at the end of the area.
    std::vector<uint8_t> image(kImageCapacity, 0xFF);
    int size = kImageCapacity;
    // LoadHexFile sets size to the extent read from the file, which must equal the device's area.
    LoadHexFile(path, image.data(), size);
    const int area = rig.sim.AreaSize();
    ASSERT_EQ(size, area);
    // Writes the CRC into the local copy the way the engine does, so it can be compared with flash
    // byte for byte.
    SetImageCrc(image.data(), area);
    EXPECT_TRUE(std::equal(rig.sim.Flash().begin(), rig.sim.Flash().end(), image.begin()));
    EXPECT_EQ(Crc16Xmodem(rig.sim.Flash().data(), area - 2),
              rig.sim.Flash()[area - 2] | rig.sim.Flash()[area - 1] << 8);
    EXPECT_EQ(rig.sim.VersionAt(0x01), "K31+A 1.20 streamer");
    // Erased blocks were skipped: fewer writes than chunks in the area.
    EXPECT_LT(rig.SentCount(0x55, 0xC2), area / 16);
  }
}

TEST_F(SimDownloadTest, LostWrongAndLateAcknowledgementsAreRetried) {
  struct TCase {
    const char* name;
    TBootFaults faults;
    int address;  // the chunk that is sent twice
  };
  TBootFaults lost, wrong, late;
  // Each fault names a chunk number. Chunks are 16 bytes, so the retried addresses are 160, 320
  // and 480.
  lost.dropAck = 10;
  wrong.wrongAddressAck = 20;
  late.delayAck = 30;
  late.delayMs = 2500;  // after the engine's next tick
  for (const auto& c : std::vector<TCase>{{"lost", lost, 10 * 16}, {"wrong address", wrong, 20 * 16},
                                          {"late", late, 30 * 16}}) {
    SCOPED_TRACE(c.name);
    TDownloadRig rig(Config(c.faults));
    rig.Start(SampleFile(), 0x01);
    rig.Run(120000);
    EXPECT_EQ(rig.loader.State(), TBootLoader::lsDone);
    // The faulted chunk must go out exactly twice, and the chunk after it only once.
    EXPECT_EQ(rig.SentCount(0x55, 0xC2, c.address), 2);
    EXPECT_EQ(rig.SentCount(0x55, 0xC2, c.address + 16), 1);
    EXPECT_EQ(rig.sim.VersionAt(0x01), "K31+A 1.20 streamer");
  }
}

TEST_F(SimDownloadTest, UnansweredDeviceEndsInError) {
  TBootFaults silent;
  silent.silent = true;
  TDownloadRig rig(Config(silent));
  rig.Start(SampleFile(), 0x01);
  rig.Run(60000);
  EXPECT_EQ(rig.loader.State(), TBootLoader::lsError);
  // Eleven connect requests go unanswered before the engine gives up, and not one write is sent.
  EXPECT_EQ(rig.SentCount(0x55, 0xC0), 11);
  EXPECT_EQ(rig.SentCount(0x55, 0xC2), 0);
  // The device still reports its boot loader version.
  EXPECT_EQ(rig.sim.VersionAt(0x01), "K31*A 0.90 boot loader");
}

TEST_F(SimDownloadTest, ImageThatIsNotTheDevicesOwnEndsInError) {
  // The CRC holds, but the area holds no application of this device: it stays in its boot
  // loader, and the engine's version queries never see "+".
  TDownloadRig rig(Config());
  // The image is sized to the device's area, but it carries another device's version.
  rig.Start(WriteImage(BuildFullImage("K10+A 9.99 other", rig.sim.AreaSize(), 3)), 0x01);
  rig.Run(120000);
  EXPECT_EQ(rig.loader.State(), TBootLoader::lsError);
  EXPECT_FALSE(rig.sim.BootDeviceRunsApplication());
}

}  // namespace
}  // namespace probar::sim::test
