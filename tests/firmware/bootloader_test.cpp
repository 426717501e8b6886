/*
 * Drives the download engine TBootLoader through its states by feeding it reply packets and ticks,
 * while recording every packet it sends, every state and percent it reports and every message it
 * shows. The fixture builds geometry replies, chunk acknowledgements and version replies, and
 * writes test images to a temporary folder. StartWith runs Start and then the first Tick, so a
 * test begins in lsConnect with the geometry request already sent. The tests check the path
 * connect, program, verify, done; the retry limit; which chunks a download sends and what they
 * carry; and which packets each state ignores.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>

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
  // The three records are declared before engine, so they are constructed before it and destroyed
  // after it, since its callbacks push into them.
  std::vector<Packet> sent;
  // Each entry pairs a reported state with the percent reported with it.
  std::vector<std::pair<TBootLoader::TState, int>> reports;
  std::vector<std::string> messages;
  // In order, the callbacks receive a state with its percent, n bytes to send starting at b, and a
  // text to show.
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
  // The address goes out high byte first, so 0x120 is sent as 0x01 then 0x20.
  void Ack(int address) {
    Receive({0x55, 0xC3, 0x00, 0x02, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)});
  }
  void VersionReply(uint8_t slot, const std::string& text) {
    // The fourth byte counts the text together with its terminating NUL, so "K12+4 1.01" gives 11.
    Packet p = {0x56, slot, 0x10, static_cast<uint8_t>(text.size() + 1)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    Receive(p);
  }
  // Bytes 4 and 5 hold the address high byte first; for example, 0x01 and 0x20 give 288.
  static int ChunkAddress(const Packet& p) { return p[4] * 256 + p[5]; }
  // A chunk is 22 bytes: four header bytes, two address bytes and 16 data bytes.
  static bool IsChunk(const Packet& p) { return p.size() == 22 && p[0] == 0x55 && p[1] == 0xC2 && p[3] == 0x12; }

  // Acknowledges every chunk the engine sends until it stops sending chunks; returns their addresses.
  std::vector<int> AcknowledgeAll() {
    std::vector<int> addresses;
    // The loop stops once the last packet is not a chunk or the engine has left lsProgram, which
    // is how the end of the download shows.
    while (!sent.empty() && IsChunk(sent.back()) && engine.State() == TBootLoader::lsProgram) {
      const int address = ChunkAddress(sent.back());
      addresses.push_back(address);
      const size_t before = sent.size();
      Ack(address);
      // An acknowledgement that sends nothing would leave the same chunk at the back, and without
      // this check the loop would never end.
      if (sent.size() == before) break;
    }
    return addresses;
  }

  // Start must leave the engine in lsConnect without sending anything; only the first Tick sends
  // the geometry request.
  void StartWith(const std::map<int, uint8_t>& bytes, uint8_t slot = 1) {
    engine.Start(WriteImage(bytes), slot);
    ASSERT_EQ(engine.State(), TBootLoader::lsConnect);
    engine.Tick();
    ASSERT_EQ(sent.back(), kGeometryRequest);
  }
};

std::map<int, uint8_t> DataRun(int from, int count, uint8_t value = 0x11) {
  std::map<int, uint8_t> bytes;
  // The cast wraps at 256, so DataRun(0, 32768, 0) repeats 0 to 255 across the whole run.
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
  // The loader's text comes first and the path after it.
  EXPECT_EQ(messages[0], "File Not Found " + missing);
  // The failure is reported as lsError with percent 0, even though State() does not change.
  EXPECT_EQ(reports, (std::vector<std::pair<TBootLoader::TState, int>>{{TBootLoader::lsError, 0}}));
  EXPECT_EQ(engine.State(), TBootLoader::lsIdle);  // the state stays as it was
  for (int i = 0; i < 3; ++i) engine.Tick();
  EXPECT_TRUE(sent.empty());

  const std::string bad = folder.Write("bad.a90", test::HexRecord(0, 0, {1}, 1));
  engine.Start(bad, 1);
  EXPECT_EQ(messages.back(), "CRC Error (1) " + bad);
  const std::string empty = folder.Write("empty.a90", ":00000001FF\n");
  engine.Start(empty, 1);
  // A successful load returns the path itself as its message, so an image without data shows the
  // path twice.
  EXPECT_EQ(messages.back(), empty + " " + empty);  // an image without data is no image
  EXPECT_TRUE(sent.empty());
}

TEST_F(TEngineFixture, UnreadableImageEndsADownloadThatStillRuns) {
  StartWith(DataRun(0, 64));
  Geometry(128, 8);
  ASSERT_EQ(engine.State(), TBootLoader::lsProgram);
  // From lsProgram, a failing Start moves to lsError, unlike the start from lsIdle above.
  engine.Start(folder.File("missing.a90"), 1);
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
  const size_t before = sent.size();
  engine.Tick();
  // In lsError a tick sends nothing.
  EXPECT_EQ(sent.size(), before);
}

// A request that gets no answer is repeated at every tick; the tick that finds no retry left
// enters lsError right after sending it, and nothing is sent afterwards.
struct TRetryCase {
  const char* stage;
  void (*bringTo)(TEngineFixture&);  // leaves the stage's first sends in sent
  Packet request;
  // sentBeforeTheTicks plus ticksUntilError is 11 in every case: 0 + 11 for connect and verify, 1
  // + 10 for program.
  size_t sentBeforeTheTicks;
  int ticksUntilError;
};

// gtest prints a parameter through this, so a failing case shows its stage name instead of the
// struct's bytes.
void PrintTo(const TRetryCase& c, std::ostream* os) { *os << c.stage; }

struct TEngineRetry : TEngineFixture, ::testing::WithParamInterface<TRetryCase> {};

TEST_P(TEngineRetry, UnansweredRequestIsSentElevenTimesThenTheDownloadFails) {
  const TRetryCase& c = GetParam();
  c.bringTo(*this);
  const TBootLoader::TState stage = engine.State();
  // Entering a stage reports it with percent 0.
  EXPECT_EQ(reports.back(), std::make_pair(stage, 0));
  EXPECT_EQ(sent.size(), c.sentBeforeTheTicks);
  // Every tick before the last one resends the request without leaving the stage.
  for (int tick = 1; tick < c.ticksUntilError; ++tick) {
    engine.Tick();
    ASSERT_EQ(engine.State(), stage) << tick;
  }
  engine.Tick();
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsError, 0));
  // One more tick must not send anything, so the total stays at 11 copies of the request.
  engine.Tick();
  EXPECT_EQ(sent, std::vector<Packet>(11, c.request));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, TEngineRetry,
    ::testing::Values(
        TRetryCase{"connect",
                   [](TEngineFixture& f) { f.engine.Start(f.WriteImage(DataRun(0, 16)), 1); },
                   kGeometryRequest, 0, 11},
        // The first chunk goes out with the geometry reply and counts as the first try.
        TRetryCase{"program",
                   [](TEngineFixture& f) {
                     f.StartWith(DataRun(0, 64));
                     f.sent.clear();
                     // With the geometry request cleared, the reply's first chunk is the only
                     // packet sent: address 0 with DataRun's values 0x11 to 0x20.
                     f.Geometry(128, 8);
                   },
                   Packet{0x55, 0xC2, 0x00, 0x12, 0x00, 0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                          0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20},
                   1, 10},
        TRetryCase{"verify",
                   [](TEngineFixture& f) {
                     f.StartWith(DataRun(0, 16));
                     f.Geometry(128, 8);
                     // A 16-byte image in a 1024-byte area needs only chunk 0, so this
                     // acknowledgement moves the engine to lsVerify; the query is sent only on
                     // ticks.
                     f.Ack(0);
                     f.sent.clear();
                   },
                   kVersionQuery, 0, 11}),
    [](const ::testing::TestParamInfo<TRetryCase>& info) { return std::string(info.param.stage); });

// Zero stands for 128 bytes a block and 256 blocks, so the area is 128 × 256 = 32768, which
// DataRun fills completely.
TEST_F(TEngineFixture, GeometryZeroMeansBlocksOf128AndCount256) {
  StartWith(DataRun(0, 32768, 0));
  Geometry(0, 0);
  EXPECT_EQ(engine.AreaSize(), 32768);
  EXPECT_EQ(engine.BlockSize(), 128);
  // CRC-16/XMODEM of bytes 0 to 32765, low byte first.
  EXPECT_EQ(engine.Image()[32766], 0x0D);
  EXPECT_EQ(engine.Image()[32767], 0xE8);
}

TEST_F(TEngineFixture, ChunkCarriesAddressHighByteFirstAndSixteenImageBytes) {
  // Byte i holds 0x20 + i, so the chunk at 32 must carry 0x40 to 0x4F.
  StartWith(DataRun(0, 0x300, 0x20));
  Geometry(128, 8);
  // Each acknowledgement of the current address sends the chunk 16 bytes further on.
  Ack(0);
  Ack(16);
  const Packet& chunk = sent.back();
  ASSERT_TRUE(IsChunk(chunk));
  EXPECT_EQ(chunk[2], 0x00);
  EXPECT_EQ(chunk[4], 0x00);
  EXPECT_EQ(chunk[5], 0x20);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chunk[6 + i], static_cast<uint8_t>(0x20 + 32 + i));
  // Sixteen more acknowledgements, for addresses 32 to 272, make the next chunk 288 = 0x120, whose
  // high byte 0x01 appears in byte 4.
  for (int i = 0; i < 0x10; ++i) Ack(32 + 16 * i);
  EXPECT_EQ(ChunkAddress(sent.back()), 0x120);
  EXPECT_EQ(sent.back()[4], 0x01);
}

// Which chunks a download sends: up to the image end or the area, whichever is lower, skipping
// the rest of each erased block after its first chunk.
struct TDownloadCase {
  const char* what;
  std::map<int, uint8_t> image;
  uint8_t blockSize, blockCount;
  int imageEnd;
  std::vector<int> addresses;
  std::vector<int> percents;  // reported after each chunk that follows another
};

// Block 0 holds data from 0 to 127, blocks 1 to 6 are erased, and block 7 holds the CRC. Blocks 1
// to 6 therefore send only their first chunks, 128 to 768, while blocks 0 and 7 send all eight of
// theirs. Each percent is the acknowledged address × 100 / 1024, truncated; for example, 912 gives
// 89.
TDownloadCase ErasedBlocks() {
  std::map<int, uint8_t> bytes = DataRun(0, 128);
  bytes[1022] = 0;  // placeholders for the CRC; they make the image end the area size
  bytes[1023] = 0;
  return {"erased blocks",
          bytes,
          128,
          8,
          1024,
          {0, 16, 32, 48, 64, 80, 96, 112, 128, 256, 384, 512, 640, 768, 896, 912, 928, 944, 960, 976, 992, 1008},
          {0, 1, 3, 4, 6, 7, 9, 10, 12, 25, 37, 50, 62, 75, 87, 89, 90, 92, 93, 95, 96}};
}

void PrintTo(const TDownloadCase& c, std::ostream* os) { *os << c.what; }

struct TEngineDownload : TEngineFixture, ::testing::WithParamInterface<TDownloadCase> {};

TEST_P(TEngineDownload, SendsTheChunksOfTheImageInsideTheArea) {
  const TDownloadCase& c = GetParam();
  StartWith(c.image);
  // Clearing drops the connect stage's report, so reports starts with the lsProgram report caused
  // by the geometry reply.
  reports.clear();
  Geometry(c.blockSize, c.blockCount);
  EXPECT_EQ(engine.ImageEnd(), c.imageEnd);
  EXPECT_EQ(AcknowledgeAll(), c.addresses);
  EXPECT_EQ(engine.State(), TBootLoader::lsVerify);
  std::vector<int> percents;
  // The loop skips the first report (lsProgram on entering the stage) and the last (lsVerify),
  // leaving one percent for each acknowledgement that sent another chunk.
  for (size_t i = 1; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].first, TBootLoader::lsProgram);
    percents.push_back(reports[i].second);
  }
  EXPECT_EQ(percents, c.percents);
  EXPECT_EQ(reports.front(), std::make_pair(TBootLoader::lsProgram, 0));
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsVerify, 0));
}

// In "larger than the area", 16 × 4 = 64 lies below the 100 image bytes, so the image end is 64.
// Acknowledging 0, 16 and 32 reports 0, 25 and 50, and acknowledging 48 ends the download in
// lsVerify.
INSTANTIATE_TEST_SUITE_P(
    Images, TEngineDownload,
    ::testing::Values(TDownloadCase{"larger than the area", DataRun(0, 100), 16, 4, 64, {0, 16, 32, 48}, {0, 25, 50}},
                      TDownloadCase{"smaller than the area", DataRun(0, 100), 128, 8, 100,
                                    {0, 16, 32, 48, 64, 80, 96}, {0, 1, 3, 4, 6, 7}},
                      ErasedBlocks()),
    [](const ::testing::TestParamInfo<TDownloadCase>& info) {
      std::string name;
      // gtest names may hold only letters, digits and underscores, so every other character
      // becomes '_'.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST_F(TEngineFixture, LastChunkCarriesWhatLiesBeyondTheImageEnd) {
  // Image end 100 falls inside the chunk at 96, which carries bytes 96 to 111. Data index 3 is
  // byte 99, and index 4 onward lies past the image and reads 0xFF.
  StartWith(DataRun(0, 100));
  Geometry(128, 8);
  AcknowledgeAll();
  const Packet& last = sent.back();
  ASSERT_EQ(ChunkAddress(last), 96);
  EXPECT_EQ(last[6 + 3], 0x11 + 99);
  EXPECT_EQ(last[6 + 4], 0xFF);
}

TEST_F(TEngineFixture, CrcTravelsInTheLastChunkOfTheArea) {
  StartWith(ErasedBlocks().image);
  Geometry(128, 8);
  AcknowledgeAll();
  // CRC-16/XMODEM of bytes 0 to 1021, low byte first.
  const Packet& last = sent.back();
  // The last chunk at 1008 covers bytes 1008 to 1023, so data indexes 14 and 15 are bytes 1022 and
  // 1023, where the CRC is written.
  ASSERT_EQ(ChunkAddress(last), 1008);
  EXPECT_EQ(last[6 + 14], 0xC6);
  EXPECT_EQ(last[6 + 15], 0xD5);
}

TEST_F(TEngineFixture, AcknowledgementOfAnotherAddressIsIgnored) {
  StartWith(DataRun(0, 64));
  Geometry(128, 8);
  Ack(0);
  const size_t before = sent.size();
  Ack(0);   // a late duplicate
  Ack(48);  // not yet
  EXPECT_EQ(sent.size(), before);
  // Only an acknowledgement of exactly the current address moves it on.
  EXPECT_EQ(engine.CurrentAddress(), 16);
  // A tick resends the pending chunk.
  engine.Tick();
  EXPECT_EQ(ChunkAddress(sent.back()), 16);
  Ack(16);
  EXPECT_EQ(ChunkAddress(sent.back()), 32);
}

TEST_F(TEngineFixture, PacketsOutOfStateOrTooShortAreIgnored) {
  // There is no Tick here, so nothing has been sent yet and the engine waits in lsConnect.
  engine.Start(WriteImage(DataRun(0, 64)), 1);
  Ack(0);  // not programming yet
  Receive({0x55, 0xC1, 0x00});  // a geometry reply without its bytes
  EXPECT_EQ(engine.State(), TBootLoader::lsConnect);
  EXPECT_TRUE(sent.empty());
  Geometry(128, 8);
  ASSERT_EQ(engine.State(), TBootLoader::lsProgram);
  const size_t before = sent.size();
  Geometry(16, 1);  // a second geometry reply changes nothing
  // The area stays at 128 × 8 from the first reply.
  EXPECT_EQ(engine.AreaSize(), 1024);
  Receive({0x55, 0xC3, 0x00});
  EXPECT_EQ(sent.size(), before);
}

TEST_F(TEngineFixture, AreaTooSmallForTheCrcIsAnError) {
  StartWith(DataRun(0, 16));
  // 1 × 2 gives an area of only 2 bytes.
  Geometry(1, 2);
  EXPECT_EQ(engine.State(), TBootLoader::lsError);
}

TEST_F(TEngineFixture, VersionCheckAcceptsOnlyTheApplicationOfTheStartedSlot) {
  // Slot 0x05 is the value an accepted reply must carry in byte 1.
  StartWith(DataRun(0, 16), 0x05);
  Geometry(128, 8);
  AcknowledgeAll();
  ASSERT_EQ(engine.State(), TBootLoader::lsVerify);
  sent.clear();
  // In lsVerify the version query goes out on a tick.
  engine.Tick();
  EXPECT_EQ(sent.back(), kVersionQuery);

  const struct {
    const char* what;
    Packet packet;
  } notYet[] = {
      {"the boot loader still answers", {0x56, 0x05, 0x10, 0x0B, 'K', '1', '2', '*', '4', ' ', '0', '.', '9', '0', 0}},
      {"another device", {0x56, 0x01, 0x10, 0x0B, 'K', '1', '2', '+', '4', ' ', '1', '.', '0', '0', 0}},
      {"too short for the kind character", {0x56, 0x05, 0x10, 0x02, 'K'}},
      {"not a reply (byte 2)", {0x56, 0x05, 0x00, 0x0B, 'K', '1', '2', '+', '4'}},
      {"not a version packet (byte 0)", {0x57, 0x05, 0x10, 0x0B, 'K', '1', '2', '+', '4', 0}},
  };
  // Each entry breaks one of the things the accepted reply has: byte 0 of 0x56, the started slot
  // in byte 1, 0x10 in byte 2, and the kind character '+' after "K12".
  for (const auto& c : notYet) {
    Receive(c.packet);
    EXPECT_EQ(engine.State(), TBootLoader::lsVerify) << c.what;
  }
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
  // Eleven unanswered ticks reach lsError, as in the retry cases.
  for (int i = 0; i < 11; ++i) engine.Tick();
  ASSERT_EQ(engine.State(), TBootLoader::lsError);
  // From lsError, StartWith goes back to lsConnect and sends the geometry request again.
  StartWith(DataRun(0, 16));
  Geometry(128, 8);
  EXPECT_EQ(engine.State(), TBootLoader::lsProgram);
}

}  // namespace
}  // namespace probar
