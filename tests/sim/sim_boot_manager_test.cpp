// The boot manager's table against the simulated devices and the sample firmware files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "firmware/boot_manager.h"
#include "qlink/frame_codec.h"
#include "sim/bus_simulator.h"
#include "sim/sample_firmware.h"

namespace probar::sim {
namespace {

// Connects a quiet simulator to a boot manager in both directions. Manager sends are framed into
// the simulator, and the simulator's text is decoded into packets for the manager. The sample
// files are written to a folder named after the process.
class SimBootManagerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so folder_ exists before folders_ copies it, and sim_
  // exists before manager_'s hooks can write to it.
  SimBootManagerTest()
      : folder_((std::filesystem::temp_directory_path() / ("probar-sim-scan-" + std::to_string(::getpid()))).string()),
        sim_(Quiet()),
        manager_(Hooks()) {
    WriteSampleFirmware(folder_);
    // Only packets with end flag 0 reach the manager.
    decoder_.SetPacketHandler([this](const uint8_t* b, int n, int endFlag) {
      if (endFlag == 0) manager_.Receive(b, n);
    });
    sim_.SetOutputHandler([this](std::string_view text) { decoder_.Decode(text); });
    sim_.Advance(0);
  }
  ~SimBootManagerTest() override { std::filesystem::remove_all(folder_); }

  // Zero intervals and a zero stream rate leave the simulator sending only answers to requests.
  static TSimConfig Quiet() {
    TSimConfig c = DefaultSimConfig();
    c.linkErrorIntervalMs = 0;
    c.streamRate = 0;
    c.roomSourceIntervalMs = 0;
    c.roomTableFirstMs = 0;
    return c;
  }
  TBootManager::THooks Hooks() {
    TBootManager::THooks hooks;
    hooks.send = [this](const uint8_t* b, int n) { sim_.Write(EncodeFrame(b, n)); };
    // The hook returns folders_ on every call, so a test can change the search order after
    // construction.
    hooks.firmwareDirs = [this] { return folders_; };
    // Each status report moves the next engine tick to 2000 ms ahead, like restarting the panel's
    // timer.
    hooks.statusReported = [this](TBootLoader::TState, int) { nextTickMs_ = nowMs_ + 2000; };
    return hooks;
  }
  void Scan() {
    // Rows are resolved one by one until ResolveNextRow returns a negative value, with no
    // simulated time passing.
    manager_.ButtonScanClick();
    while (manager_.ResolveNextRow() >= 0) {
    }
  }
  int RowOf(const std::string& slot) const {
    // The search starts at row 1 and returns -1 when no row shows the slot.
    for (int r = 1; r < manager_.RowCount(); ++r)
      if (manager_.Cell(r, TBootManager::kColSlot) == slot) return r;
    return -1;
  }
  // Simulated time with the panel's 2000 ms engine timer.
  void RunUntil(const std::function<bool()>& done, int64_t limitMs) {
    // Time moves 1 ms per step and stops when done() holds or limitMs has passed. Tick runs each
    // time the clock reaches nextTickMs_.
    for (const int64_t end = nowMs_ + limitMs; nowMs_ < end && !done();) {
      sim_.Advance(++nowMs_);
      if (nowMs_ >= nextTickMs_) {
        nextTickMs_ = nowMs_ + 2000;
        manager_.Tick();
      }
    }
  }

  std::string folder_;
  std::vector<std::string> folders_{folder_};
  TBusSimulator sim_;
  FrameDecoder decoder_;
  TBootManager manager_;
  int64_t nowMs_ = 0;
  // The first engine tick falls at 2000 ms of simulated time.
  int64_t nextTickMs_ = 2000;
};

TEST_F(SimBootManagerTest, ScanListsEveryDeviceWithItsFileAndUpdateWord) {
  Scan();
  // Rows 1 to 5 hold the five simulated devices, checked in slot order below.
  ASSERT_EQ(manager_.RowCount(), 6);
  struct TRow {
    const char* slot;
    const char* file;
    const char* fileVersion;
    const char* update;
  };
  const TRow rows[] = {
      {"$01", "K31-A.a90", "K31+A 1.20 streamer", "YES"},  // in its boot loader, looked up as "+"
      {"$02", "K10-A.a90", "K10+A 1.10 CD drive", "YES"},
      {"$03", "K11-B.a90", "K11+B 2.10 amplifier", "YES"},
      {"$04", "K12-C.a90", "K12+C 1.40 display", "NO"},
      {"$05", "K40-D.a90", "K40-D 0.80 Q310 unit", "PROG"},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].slot);
    EXPECT_EQ(manager_.Cell(i + 1, TBootManager::kColSlot), rows[i].slot);
    EXPECT_EQ(manager_.Cell(i + 1, TBootManager::kColFile), rows[i].file);
    EXPECT_EQ(manager_.Cell(i + 1, TBootManager::kColFileVersion), rows[i].fileVersion);
    EXPECT_EQ(manager_.Cell(i + 1, TBootManager::kColUpdate), rows[i].update);
  }
}

TEST_F(SimBootManagerTest, UpdateSelectedDownloadsTheBootLoaderDeviceToDone) {
  Scan();
  const int row = RowOf("$01");
  ASSERT_GT(row, 0);
  manager_.SelectRow(row);
  manager_.ButtonProgrammClick();
  // Waits up to 120 s of simulated time for either end word.
  RunUntil([&] { return manager_.Cell(RowOf("$01"), TBootManager::kColUpdate) == "DONE" ||
                        manager_.Cell(RowOf("$01"), TBootManager::kColUpdate) == "ERROR"; },
           120000);
  EXPECT_EQ(manager_.Cell(RowOf("$01"), TBootManager::kColUpdate), "DONE");
  EXPECT_EQ(sim_.VersionAt(0x01), "K31+A 1.20 streamer");

  Scan();  // the device now runs the file's application: nothing newer to load
  EXPECT_EQ(manager_.Cell(RowOf("$01"), TBootManager::kColVersion), "K31+A 1.20 streamer");
  EXPECT_EQ(manager_.Cell(RowOf("$01"), TBootManager::kColUpdate), "NO");
}

TEST_F(SimBootManagerTest, TheFirstFolderWithTheFileGivesTheImageThatIsDownloaded) {
  // A folder of the user's, searched first, holds a newer image for $01 under another spelling
  // of its name; the program's folder keeps the sample files.
  const std::string user = folder_ + "-user";
  std::filesystem::create_directories(user);
  // The file name differs from the sample's only in letter case, and the image carries a newer
  // application version.
  const TSampleFirmware newer{"k31-a.A90", {"K31+A 1.30 streamer", "K31*A 0.90 boot loader"}};
  std::ofstream(user + "/k31-a.A90") << IntelHexText(BuildSampleImage(newer));
  // The first folder does not exist and is passed over. The user folder comes before folder_, so
  // its file is the one found for $01.
  folders_ = {user + "/missing", user, folder_};

  Scan();
  const int row = RowOf("$01");
  ASSERT_GT(row, 0);
  // The file cell shows the name as it was found on disk.
  EXPECT_EQ(manager_.Cell(row, TBootManager::kColFile), "k31-a.A90");
  EXPECT_EQ(manager_.Cell(row, TBootManager::kColFileVersion), "K31+A 1.30 streamer");
  // The other devices' files still come from the program's folder.
  EXPECT_EQ(manager_.Cell(RowOf("$02"), TBootManager::kColFileVersion), "K10+A 1.10 CD drive");

  manager_.SelectRow(row);
  manager_.ButtonProgrammClick();
  RunUntil([&] { const std::string u = manager_.Cell(RowOf("$01"), TBootManager::kColUpdate);
                 return u == "DONE" || u == "ERROR"; },
           120000);
  EXPECT_EQ(manager_.Cell(RowOf("$01"), TBootManager::kColUpdate), "DONE");
  EXPECT_EQ(sim_.VersionAt(0x01), "K31+A 1.30 streamer");
  std::filesystem::remove_all(user);
}

}  // namespace
}  // namespace probar::sim
