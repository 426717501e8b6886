#include <gtest/gtest.h>

#include <deque>

#include "firmware/bootloader.h"
#include "firmware/hex_image.h"
#include "firmware_test_util.h"
#include "support/bus_packet.h"

namespace probar {
namespace {

using test::HexText;
using test::PutBytes;
using test::TTempFolder;
using Packet = std::vector<uint8_t>;

const Packet kGeometryRequest = {0x55, 0xC0, 0x00, 0x02, 'T', 'G'};
const Packet kVersionQuery = {0x56, 0x01, 0x00, 0x01, 0x10};

// The engine with everything it sends, reports and shows recorded.
struct TEngineFixture : ::testing::Test {
  std::vector<Packet> sent;
  std::vector<std::pair<TBootLoader::TState, int>> reports;
  std::vector<std::string> messages;
  TBootLoader engine{[this](TBootLoader::TState s, int p) { reports.push_back({s, p}); },
                     [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); },
                     [this](const std::string& text) { messages.push_back(text); }};
  TTempFolder folder;

  std::string WriteImage(const std::map<int, uint8_t>& bytes) { return folder.Write("image.a90", HexText(bytes)); }

  // Received packets carry their check byte.
  void Receive(Packet packet) {
    packet = test::WithCheck(std::move(packet));
    engine.Receive(packet.data(), static_cast<int>(packet.size()));
  }
  void Geometry(uint8_t blockSize, uint8_t blockCount) { Receive({0x55, 0xC1, 0x00, 0x02, blockSize, blockCount}); }
  void Ack(int address) {
    Receive({0x55, 0xC3, 0x00, 0x02, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)});
  }
  void VersionReply(uint8_t slot, const std::string& text) {
    Packet p = {0x56, slot, 0x10, static_cast<uint8_t>(text.size() + 1)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    Receive(p);
  }
  static int ChunkAddress(const Packet& p) { return p[4] * 256 + p[5]; }
  static bool IsChunk(const Packet& p) { return p.size() == 22 && p[0] == 0x55 && p[1] == 0xC2 && p[3] == 0x12; }

  // Acknowledges every chunk the engine sends until it stops sending chunks; returns their addresses.
  std::vector<int> AcknowledgeAll() {
    std::vector<int> addresses;
    while (!sent.empty() && IsChunk(sent.back()) && engine.State() == TBootLoader::lsProgram) {
      const int address = ChunkAddress(sent.back());
      addresses.push_back(address);
      const size_t before = sent.size();
      Ack(address);
      if (sent.size() == before) break;
    }
    return addresses;
  }

  void StartWith(const std::map<int, uint8_t>& bytes, uint8_t slot = 1) {
    engine.Start(WriteImage(bytes), slot);
    ASSERT_EQ(engine.State(), TBootLoader::lsConnect);
    engine.Tick();
    ASSERT_EQ(sent.back(), kGeometryRequest);
  }
};

std::map<int, uint8_t> DataRun(int from, int count, uint8_t value = 0x11) {
  std::map<int, uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes[from + i] = static_cast<uint8_t>(value + i);
  return bytes;
}

TEST_F(TEngineFixture, CreationSendsAndReportsNothing) {
  EXPECT_EQ(engine.State(), TBootLoader::lsIdle);
  engine.Tick();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(TEngineFixture, UnreadableImageShowsMessageReportsErrorAndSendsNothing) {
  const std::string missing = folder.File("missing.a90");
  engine.Start(missing, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File Not Found " + missing);
  EXPECT_EQ(reports, (std::vector<std::pair<TBootLoader::TState, int>>{{TBootLoader::lsError, 0}}));
  EXPECT_EQ(engine.State(), TBootLoader::lsIdle);  // the state stays as it was
  for (int i = 0; i < 3; ++i) engine.Tick();
  EXPECT_TRUE(sent.empty());

  const std::string bad = folder.Write("bad.a90", test::HexRecord(0, 0, {1}, 1));
  engine.Start(bad, 1);
  EXPECT_EQ(messages.back(), "CRC Error (1) " + bad);
  const std::string empty = folder.Write("empty.a90", ":00000001FF\n");
  engine.Start(empty, 1);
  EXPECT_EQ(messages.back(), empty + " " + empty);  // an image without data is no image
  EXPECT_TRUE(sent.empty());
}

TEST_F(TEngineFixture, UnreadableImageEndsADownloadThatStillRuns) {
  StartWith(DataRun(0, 64));
  Geometry(128, 8);
  ASSERT_EQ(engine.State(), TBootLoader::lsProgram);
  engine.Start(folder.File("missing.a90"), 1);
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
  const size_t before = sent.size();
  engine.Tick();
  EXPECT_EQ(sent.size(), before);
}

TEST_F(TEngineFixture, SilentDeviceGetsElevenGeometryRequests) {
  engine.Start(WriteImage(DataRun(0, 16)), 1);
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsConnect, 0));
  EXPECT_TRUE(sent.empty());  // the first request waits for the tick
  for (int tick = 1; tick <= 10; ++tick) {
    engine.Tick();
    EXPECT_EQ(engine.State(), TBootLoader::lsConnect) << tick;
  }
  engine.Tick();
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsError, 0));
  engine.Tick();
  ASSERT_EQ(sent.size(), 11u);
  for (const Packet& p : sent) EXPECT_EQ(p, kGeometryRequest);
}

TEST_F(TEngineFixture, UnacknowledgedChunkIsSentElevenTimes) {
  StartWith(DataRun(0, 64));
  sent.clear();
  Geometry(128, 8);
  ASSERT_EQ(sent.size(), 1u);  // the first chunk goes out with the reply
  for (int tick = 1; tick <= 10; ++tick) engine.Tick();
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
  engine.Tick();
  ASSERT_EQ(sent.size(), 11u);
  for (const Packet& p : sent) EXPECT_EQ(ChunkAddress(p), 0);
}

TEST_F(TEngineFixture, GeometryZeroMeansBlocksOf128AndCount256) {
  StartWith(DataRun(0, 32768, 0));
  Geometry(0, 0);
  EXPECT_EQ(engine.AreaSize(), 32768);
  EXPECT_EQ(engine.BlockSize(), 128);
  const uint16_t crc = Crc16Xmodem(engine.Image(), 32766);
  EXPECT_EQ(engine.Image()[32766], crc & 0xFF);
  EXPECT_EQ(engine.Image()[32767], crc >> 8);
}

TEST_F(TEngineFixture, ChunkCarriesAddressHighByteFirstAndSixteenImageBytes) {
  StartWith(DataRun(0, 0x300, 0x20));
  Geometry(128, 8);
  Ack(0);
  Ack(16);
  const Packet& chunk = sent.back();
  ASSERT_TRUE(IsChunk(chunk));
  EXPECT_EQ(chunk[2], 0x00);
  EXPECT_EQ(chunk[4], 0x00);
  EXPECT_EQ(chunk[5], 0x20);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chunk[6 + i], static_cast<uint8_t>(0x20 + 32 + i));
  for (int i = 0; i < 0x10; ++i) Ack(32 + 16 * i);
  EXPECT_EQ(ChunkAddress(sent.back()), 0x120);
  EXPECT_EQ(sent.back()[4], 0x01);
}

TEST_F(TEngineFixture, ImageLargerThanAreaIsCutAtTheArea) {
  StartWith(DataRun(0, 4096));
  Geometry(128, 8);
  EXPECT_EQ(engine.ImageEnd(), 1024);
  const std::vector<int> addresses = AcknowledgeAll();
  ASSERT_EQ(addresses.size(), 64u);
  EXPECT_EQ(addresses.back(), 1008);
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
}

TEST_F(TEngineFixture, ImageSmallerThanAreaEndsAtTheImageEnd) {
  StartWith(DataRun(0, 100));
  Geometry(128, 8);
  const std::vector<int> addresses = AcknowledgeAll();
  EXPECT_EQ(addresses, (std::vector<int>{0, 16, 32, 48, 64, 80, 96}));
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  // The last chunk carries whatever lies beyond the image end.
  const Packet& last = sent.back();
  EXPECT_EQ(last[6 + 3], static_cast<uint8_t>(0x11 + 99));
  EXPECT_EQ(last[6 + 4], 0xFF);
}

TEST_F(TEngineFixture, ErasedBlocksAreSkippedAfterTheirFirstChunk) {
  std::map<int, uint8_t> bytes = DataRun(0, 128);
  bytes[1022] = 0;  // placeholders for the CRC; they make the image end the area size
  bytes[1023] = 0;
  StartWith(bytes);
  reports.clear();
  Geometry(128, 8);
  const std::vector<int> addresses = AcknowledgeAll();
  std::vector<int> expected;
  for (int a = 0; a < 128; a += 16) expected.push_back(a);
  for (int a = 128; a < 896; a += 128) expected.push_back(a);
  for (int a = 896; a < 1024; a += 16) expected.push_back(a);
  EXPECT_EQ(addresses, expected);
  // The CRC bytes travel in the last chunk.
  const uint16_t crc = Crc16Xmodem(engine.Image(), 1022);
  const Packet& last = sent.back();
  EXPECT_EQ(ChunkAddress(last), 1008);
  EXPECT_EQ(last[6 + 14], crc & 0xFF);
  EXPECT_EQ(last[6 + 15], crc >> 8);

  // Percent from the acknowledged address, reported after each chunk that follows another.
  ASSERT_EQ(reports.front(), std::make_pair(TBootLoader::lsProgram, 0));
  std::vector<int> percents;
  for (size_t i = 1; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].first, TBootLoader::lsProgram);
    percents.push_back(reports[i].second);
  }
  ASSERT_EQ(percents.size(), expected.size() - 1);
  for (size_t i = 0; i < percents.size(); ++i)
    EXPECT_EQ(percents[i], static_cast<int>((100.0 / 1024) * expected[i])) << i;
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsVerify, 0));
}

TEST_F(TEngineFixture, AcknowledgementOfAnotherAddressIsIgnored) {
  StartWith(DataRun(0, 64));
  Geometry(128, 8);
  Ack(0);
  const size_t before = sent.size();
  Ack(0);   // a late duplicate
  Ack(48);  // not yet
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(engine.CurrentAddress(), 16);
  engine.Tick();
  EXPECT_EQ(ChunkAddress(sent.back()), 16);
  Ack(16);
  EXPECT_EQ(ChunkAddress(sent.back()), 32);
}

TEST_F(TEngineFixture, PacketsOutOfStateOrTooShortAreIgnored) {
  engine.Start(WriteImage(DataRun(0, 64)), 1);
  Ack(0);  // not programming yet
  Receive({0x55, 0xC1, 0x00});  // a geometry reply without its bytes
  EXPECT_EQ(engine.State(), TBootLoader::lsConnect);
  EXPECT_TRUE(sent.empty());
  Geometry(128, 8);
  ASSERT_EQ(engine.State(), TBootLoader::lsProgram);
  const size_t before = sent.size();
  Geometry(16, 1);  // a second geometry reply changes nothing
  EXPECT_EQ(engine.AreaSize(), 1024);
  Receive({0x55, 0xC3, 0x00});
  EXPECT_EQ(sent.size(), before);
}

TEST_F(TEngineFixture, AreaTooSmallForTheCrcIsAnError) {
  StartWith(DataRun(0, 16));
  Geometry(1, 2);
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
}

TEST_F(TEngineFixture, VersionCheckAcceptsOnlyTheApplicationOfTheStartedSlot) {
  StartWith(DataRun(0, 16), 0x05);
  Geometry(128, 8);
  AcknowledgeAll();
  ASSERT_EQ(engine.State(), TBootLoader::lsVerify);
  sent.clear();
  engine.Tick();
  EXPECT_EQ(sent.back(), kVersionQuery);

  VersionReply(0x05, "K12*4 0.90");  // the boot loader still answers
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  VersionReply(0x01, "K12+4 1.00");  // another device
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  Receive({0x56, 0x05, 0x10, 0x02, 'K'});  // too short for the kind character
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  Receive({0x56, 0x05, 0x00, 0x0B, 'K', '1', '2', '+', '4'});  // not a reply (byte 2)
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  VersionReply(0x05, "K12+4 1.01");
  EXPECT_EQ(engine.State(), TBootLoader::lsDone);
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsDone, 0));

  // Done stays: ticks and packets change nothing.
  sent.clear();
  engine.Tick();
  Geometry(128, 8);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(engine.State(), TBootLoader::lsDone);
}

TEST_F(TEngineFixture, StartBeginsAnewAfterAnError) {
  engine.Start(WriteImage(DataRun(0, 16)), 1);
  for (int i = 0; i < 11; ++i) engine.Tick();
  ASSERT_EQ(engine.State(), TBootLoader::lsError);
  StartWith(DataRun(0, 16));
  Geometry(128, 8);
  EXPECT_EQ(engine.State(), TBootLoader::lsProgram);
}

}  // namespace
}  // namespace probar
