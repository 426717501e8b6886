/*
 * Drives `TBusSimulator` through `TSimHarness`, which sends payloads and collects the framed
 * packets the simulator emits, with their times and end flags. Small helpers pull version texts,
 * chunk acknowledgements and counter blocks out of those packets. The tests cover the version
 * scan, frame reassembly, the boot loader device's download dialogue with injected faults, paced
 * output at line rate, timed background traffic and the room-bus replies. Each test builds its own
 * harness or simulator, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "qlink/room_address.h"
#include "sim/q310_screen.h"
#include "sim/sample_firmware.h"
#include "sim_test_util.h"

namespace probar::sim::test {
namespace {

// The version scan payload: in the default setup one query brings five replies, one per device
// slot.
const TBytes kVersionQuery = {0x56, 0x01, 0x00, 0x01, 0x10};

// Collects characters from start up to the first NUL or the end of the payload; a start past the
// end gives an empty string.
std::string TextFrom(const TBytes& p, size_t start) {
  std::string text;
  for (size_t i = start; i < p.size() && p[i] != 0; ++i) text.push_back(static_cast<char>(p[i]));
  return text;
}

// Version replies by slot.
std::map<int, std::string> Versions(const TSimHarness& h) {
  // Keyed by payload byte 1, the slot; a later reply from the same slot overwrites an earlier one.
  std::map<int, std::string> out;
  for (const auto& r : h.received) {
    const TBytes p = Payload(r.bytes);
    if (p.size() > 4 && p[0] == 0x56 && p[2] == 0x10) out[p[1]] = TextFrom(p, 4);
  }
  return out;
}

TBytes ChunkWrite(const std::vector<uint8_t>& image, int address) {
  // 6 header bytes plus 16 data bytes. Byte 3 (0x12 = 18) counts the two address bytes and the
  // data after it. The address goes high byte first, so 0x20 becomes 00 20.
  TBytes p = {0x55, 0xC2, 0x00, 0x12, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  for (int i = 0; i < 16; ++i)
    p.push_back(address + i < static_cast<int>(image.size()) ? image[address + i] : 0xFF);
  return p;
}

// Acknowledged addresses, in order.
std::vector<int> Acks(const TSimHarness& h) {
  std::vector<int> out;
  for (const auto& r : h.received) {
    const TBytes p = Payload(r.bytes);
    // The address is read big-endian from bytes 4 and 5, e.g. 00 30 gives 48.
    if (p.size() >= 6 && p[0] == 0x55 && p[1] == 0xC3) out.push_back(p[4] * 256 + p[5]);
  }
  return out;
}

TEST(BusSimulatorVersions, EveryDeviceAnswersFromItsSlotInSlotOrder) {
  TSimHarness h;
  h.Send(kVersionQuery);
  // All five replies must arrive inside Send, since this harness is not paced.
  ASSERT_EQ(h.received.size(), 5u);
  std::vector<int> slots;
  for (const auto& r : h.received) {
    const TBytes p = Payload(r.bytes);
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[2], 0x10);
    EXPECT_EQ(p.back(), 0x00);                  // the text ends with its NUL
    EXPECT_EQ(p[3], p.size() - 4);               // byte 3 counts the bytes after it
    EXPECT_EQ(p[4], 'K');
    slots.push_back(p[1]);
  }
  // Replies must come in ascending slot order, not merely one per slot.
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  const auto v = Versions(h);
  EXPECT_EQ(v.at(0x01)[3], '*');  // the device in its boot loader
  EXPECT_EQ(v.at(0x02)[3], '+');
  EXPECT_EQ(v.at(0x05)[3], '-');  // second kind
}

TEST(BusSimulatorFrames, FramesSplitAnywhereAreTakenWholeAndBrokenOnesIgnored) {
  TSimHarness h;
  const std::string frame = EncodeFrame(kVersionQuery.data(), 5);
  // One character per Write forces the decoder to keep a partial frame across calls.
  for (const char c : frame) h.sim.Write(std::string_view(&c, 1));
  EXPECT_EQ(h.received.size(), 5u);

  h.received.clear();
  std::string bad = frame;
  // The ternary always picks a character different from the one there, so the frame is always
  // damaged.
  bad[bad.size() - 2] = bad[bad.size() - 2] == '6' ? '7' : '6';  // wrong check byte
  h.sim.Write(bad);
  std::string eot = frame;
  eot.back() = kEot;  // only the interface closes frames with EOT
  h.sim.Write(eot);
  h.sim.Write("56 01 00 01 10 46");  // no frame
  EXPECT_TRUE(h.received.empty());
  // The counter is not reset by clearing `received`: only the one frame written character by
  // character counts, and none of the three broken writes adds to it.
  EXPECT_EQ(h.sim.PacketsReceived(), 1);
}

class BootLoaderDeviceTest : public ::testing::Test {
 protected:
  static TSimConfig SmallArea(TBootFaults faults = {}) {
    // 0x40 blocks of 4 bytes... rather, blockSize 0x40 times blockCount 0x04 is 64 * 4 = 256
    // bytes, so a full download is exactly 16 chunks of 16 bytes.
    TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
    c.blockSize = 0x40;
    c.blockCount = 0x04;  // 256 bytes
    c.bootFaults = faults;
    return c;
  }
  // Geometry, then every chunk of the image in order.
  static void Download(TSimHarness& h, const std::vector<uint8_t>& image) {
    // The geometry request must come first; the chunks follow at 0, 16, 32 and so on, the last one
    // padded by `ChunkWrite`.
    h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
    for (int a = 0; a < static_cast<int>(image.size()); a += 16) h.Send(ChunkWrite(image, a));
  }
};

TEST_F(BootLoaderDeviceTest, GeometryReplyCarriesTheConfiguredBlocks) {
  TSimHarness h(SmallArea());
  h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
  ASSERT_EQ(h.received.size(), 1u);
  // Bytes 4 and 5 of the reply carry the configured blockSize and blockCount as they stand.
  EXPECT_EQ(Payload(h.received[0].bytes), (TBytes{0x55, 0xC1, 0x00, 0x02, 0x40, 0x04}));

  TSimHarness d;  // default: 128 by 256 as 80 00
  d.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
  // A block count of 256 does not fit in one byte and goes out as 00; 128 * 256 = 32768 is the
  // area size.
  EXPECT_EQ(Payload(d.received.at(0).bytes), (TBytes{0x55, 0xC1, 0x00, 0x02, 0x80, 0x00}));
  EXPECT_EQ(d.sim.AreaSize(), 32768);
}

TEST_F(BootLoaderDeviceTest, GoodDownloadStartsTheApplicationFoundInTheImage) {
  TSimHarness h(SmallArea());
  const auto image = BuildFullImage("K31+A 2.00 new", 256, 7);
  Download(h, image);
  const auto acks = Acks(h);
  ASSERT_EQ(acks.size(), 16u);
  // Each chunk is acknowledged once, in order, at 0, 16, … 240.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(acks[i], i * 16);
  EXPECT_EQ(h.sim.Flash(), image);
  EXPECT_TRUE(h.sim.BootDeviceRunsApplication());

  h.received.clear();
  h.Send(kVersionQuery);
  // After the download, slot 1 reports the version text built into the image rather than its boot
  // loader text.
  EXPECT_EQ(Versions(h).at(0x01), "K31+A 2.00 new");
  // The application no longer listens to the boot loader dialogue.
  h.received.clear();
  h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
  EXPECT_TRUE(h.received.empty());
}

TEST_F(BootLoaderDeviceTest, AreaThatFailsItsCrcOrHoldsNoApplicationStaysInTheBootLoader) {
  struct TCase {
    const char* name;
    std::vector<uint8_t> image;
  };
  auto badCrc = BuildFullImage("K31+A 2.00 new", 256, 7);
  // Flipping the lowest bit of the last byte leaves the size unchanged but breaks the check.
  badCrc[255] ^= 0x01;
  const std::vector<TCase> cases = {
      {"bad CRC", badCrc},
      {"other device's image", BuildFullImage("K10+A 2.00 other", 256, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSimHarness h(SmallArea());
    Download(h, c.image);
    // Every chunk is still acknowledged; the image is judged only once the area is full.
    EXPECT_EQ(Acks(h).size(), 16u);
    EXPECT_FALSE(h.sim.BootDeviceRunsApplication());
    h.received.clear();
    h.Send(kVersionQuery);
    EXPECT_EQ(Versions(h).at(0x01), "K31*A 0.90 boot loader");
  }
}

TEST_F(BootLoaderDeviceTest, GeometryRequestStartsAFreshSession) {
  TSimHarness h(SmallArea());
  const auto image = BuildFullImage("K31+A 2.00 new", 256, 7);
  h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
  h.Send(ChunkWrite(image, 0x20));
  h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
  // The chunk written at 0x20 is gone after the second geometry request: the whole flash is back
  // to 0xFF.
  EXPECT_TRUE(std::all_of(h.sim.Flash().begin(), h.sim.Flash().end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(BootLoaderDeviceTest, InjectedFaults) {
  const auto image = BuildFullImage("K31+A 2.00 new", 256, 7);
  {
    SCOPED_TRACE("lost acknowledgement: the repeated write is acknowledged");
    TBootFaults f;
    // Write number 2 (counting from 0), the first at 0x20, loses its acknowledgement; the repeat
    // at 0x20 gets one, so 0x20 appears once.
    f.dropAck = 2;
    TSimHarness h(SmallArea(f));
    h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
    for (int a : {0x00, 0x10, 0x20, 0x20, 0x30}) h.Send(ChunkWrite(image, a));
    EXPECT_EQ(Acks(h), (std::vector<int>{0x00, 0x10, 0x20, 0x30}));
  }
  {
    SCOPED_TRACE("late acknowledgement");
    TBootFaults f;
    f.delayAck = 1;
    f.delayMs = 500;
    TSimHarness h(SmallArea(f));
    // Sets the clock origin at 0 ms, so the 500 ms delay is measured from 0.
    h.sim.Advance(0);
    h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
    h.Send(ChunkWrite(image, 0x00));
    h.Send(ChunkWrite(image, 0x10));
    // The delayed acknowledgement for 0x10 is held back, so only 0x00 has arrived.
    EXPECT_EQ(Acks(h), (std::vector<int>{0x00}));
    h.sim.Advance(499);
    EXPECT_EQ(Acks(h).size(), 1u);
    h.sim.Advance(500);
    EXPECT_EQ(Acks(h), (std::vector<int>{0x00, 0x10}));
    // The late acknowledgement carries the time it was released: 500 ms, or 500000 µs.
    EXPECT_EQ(h.received.back().atUs, 500000);
  }
  {
    SCOPED_TRACE("wrong address");
    TBootFaults f;
    f.wrongAddressAck = 0;
    TSimHarness h(SmallArea(f));
    h.Send({0x55, 0xC0, 0x00, 0x02, 0x54, 0x47});
    h.Send(ChunkWrite(image, 0x00));
    h.Send(ChunkWrite(image, 0x00));
    // The first acknowledgement names 0x10 instead of 0x00; the repeated write is then
    // acknowledged at the right address.
    EXPECT_EQ(Acks(h), (std::vector<int>{0x10, 0x00}));
  }
  {
    SCOPED_TRACE("silent boot loader");
    TBootFaults f;
    f.silent = true;
    TSimHarness h(SmallArea(f));
    Download(h, image);
    // A silent boot loader answers neither the geometry request nor any chunk.
    EXPECT_TRUE(h.received.empty());
    h.Send(kVersionQuery);  // the device is still listed by a scan
    EXPECT_EQ(Versions(h).count(0x01), 1u);
  }
}

TEST_F(BootLoaderDeviceTest, SampleImageOfTheBootDeviceInstallsItsApplication) {
  TSimHarness h;
  TSampleFirmware sample;
  for (const auto& s : SampleFirmwareList())
    if (s.fileName == "K31-A.a90") sample = s;
  const auto image = BuildSampleImage(sample);
  // The sample image must fill the default area exactly, 32768 bytes.
  ASSERT_EQ(static_cast<int>(image.size()), h.sim.AreaSize());
  Download(h, image);
  EXPECT_TRUE(h.sim.BootDeviceRunsApplication());
  EXPECT_EQ(h.sim.VersionAt(0x01), "K31+A 1.20 streamer");
}

TEST(BusSimulatorPacing, OutputLeavesAtLineRateAndInputArrivesAtLineRate) {
  TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
  c.paced = true;
  TSimHarness h(c);
  h.sim.Advance(1000);  // origin
  const std::string query = EncodeFrame(kVersionQuery.data(), 5);
  // In paced mode Write only queues the text; nothing is delivered until time is advanced.
  h.sim.Write(query);
  EXPECT_TRUE(h.received.empty());
  // Advancing to the announced times alone brings every answer.
  for (int64_t next; (next = h.sim.NextEventMs()) >= 0;) {
    ASSERT_LE(next, 1200);
    h.sim.Advance(next);
  }
  ASSERT_EQ(h.received.size(), 5u);

  // The query takes its line time to arrive, then each reply its own, back to back.
  int64_t expected = h.sim.LineTimeUs(static_cast<int64_t>(query.size()));
  for (const auto& r : h.received) {
    // The received bytes include their check byte, which `EncodeFrame` adds again, so one byte is
    // dropped before re-encoding to get the frame length.
    const auto frame = EncodeFrame(r.bytes.data(), static_cast<int>(r.bytes.size()) - 1);
    expected += h.sim.LineTimeUs(static_cast<int64_t>(frame.size()));
    // Times are in microseconds, with 5 µs of tolerance for rounding.
    EXPECT_NEAR(static_cast<double>(r.atUs), static_cast<double>(expected), 5.0);
  }
  // 57600 baud at 10 bits per character: 5760 characters a second.
  EXPECT_EQ(h.sim.NextEventMs(), -1);
  // At 5760 characters a second, 5760 characters take exactly 1000000 µs, about 173.6 µs each.
  EXPECT_EQ(h.sim.LineTimeUs(5760), 1000000);

  TSimHarness fast;  // not paced: the answers come inside Write
  fast.Send(kVersionQuery);
  EXPECT_EQ(fast.received.size(), 5u);
}

TEST(BusSimulatorPacing, WritesFromInsideTheOutputHandlerAreTakenInTurn) {
  TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
  c.paced = true;
  TBusSimulator sim(c);
  FrameDecoder decoder;
  int replies = 0;
  // Short-circuiting means `replies` grows only for packets starting with 0x56. New queries go out
  // at replies 5 and 10, so three queries bring 3 * 5 = 15 replies. At 15 the `< 15` check stops a
  // fourth query.
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int) {
    if (n > 1 && b[0] == 0x56 && ++replies < 15 && replies % 5 == 0)
      sim.Write(EncodeFrame(kVersionQuery.data(), 5));  // ask again on every fifth reply
  });
  sim.SetOutputHandler([&](std::string_view text) { decoder.Decode(text); });
  sim.Advance(0);
  sim.Write(EncodeFrame(kVersionQuery.data(), 5));
  // Advancing 1 ms at a time lets the writes made inside the handler be sent after the reply that
  // is still going out.
  for (int ms = 1; ms <= 1000; ++ms) sim.Advance(ms);
  EXPECT_EQ(replies, 15);
}

TEST(BusSimulatorBackground, LinkErrorsStreamAndRoomAnnouncementsComeAtTheirRates) {
  TSimConfig c = DefaultSimConfig();
  c.linkErrorIntervalMs = 1000;
  c.streamRate = 20;
  c.roomSourceIntervalMs = 2000;
  c.roomTableFirstMs = 0;
  TSimHarness h(c);
  h.sim.Advance(50);
  // From 50 ms to 10050 ms is 10 s: one link error each 1000 ms gives 10, and one room source each
  // 2000 ms gives 5.
  h.sim.Advance(10050);
  int eot = 0, stream = 0, source = 0;
  for (const auto& r : h.received) {
    // An end flag of 1 marks the frames closed by the interface's EOT, which here carry the link
    // error counts.
    if (r.endFlag == 1) {
      ++eot;
      EXPECT_EQ(r.bytes.size(), 4u);  // overrun, overflow, CRC and the check byte
    } else if (r.bytes.size() > 2 && (r.bytes[0] == 0x43 || r.bytes[0] == 0x53)) {
      ++stream;
      EXPECT_EQ(r.bytes[2], 0x00);
    } else if (r.bytes.size() == 4 && r.bytes[2] == 0xF6) {
      ++source;
      EXPECT_EQ(r.bytes[1], c.masterAddress);
    }
  }
  EXPECT_EQ(eot, 10);
  // The stream starts at 0.3 s, so (10.05 - 0.3) * 20 = 195 packets, give or take one at the
  // edges.
  EXPECT_NEAR(stream, 195, 1);  // from 0.3 s on, 20 a second
  EXPECT_EQ(source, 5);
}

TEST(BusSimulatorBackground, RoomTableUnrequestedOnceOrAtItsInterval) {
  for (const int64_t interval : {0, 3000}) {
    SCOPED_TRACE(interval);
    TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
    c.roomTableFirstMs = 1000;
    c.roomTableIntervalMs = interval;
    TSimHarness h(c);
    h.sim.Advance(0);
    h.sim.Advance(999);
    EXPECT_TRUE(h.received.empty());
    h.sim.Advance(1000);
    EXPECT_EQ(h.WithCommand(0x83).size(), 33u);
    h.sim.Advance(10000);
    // With interval 3000 the table comes at 1000, 4000, 7000 and 10000 ms, four times 33 entries;
    // with 0 it comes only once.
    EXPECT_EQ(h.WithCommand(0x83).size(), interval ? 4 * 33u : 33u);
  }
}

TEST(BusSimulatorBackground, StreamNeverExceedsTheLine) {
  TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
  // Requesting a million packets a second makes the line the limit.
  c.streamRate = 1e6;
  c.paced = true;
  TSimHarness h(c);
  h.sim.Advance(0);
  for (int ms = 1; ms <= 2000; ++ms) h.sim.Advance(ms);
  // No more characters than 5760 a second can carry, and the line kept busy.
  EXPECT_LE(h.characters, 5760 * 2);
  // 5760 * 2 = 11520 characters at most in 2 s, and more than 80 % of that (9216) so the line is
  // not left idle.
  EXPECT_GT(h.characters, 5760 * 2 * 8 / 10);
}

TEST(BusSimulatorRoomBus, RoomTableOnRequest) {
  TSimHarness h;
  h.Send({0x05, 0xFF, 0x34});
  const auto entries = h.WithCommand(0x83);
  ASSERT_EQ(entries.size(), 33u);
  for (int i = 0; i <= 32; ++i) {
    const TBytes p = Payload(entries[i]);
    ASSERT_GE(p.size(), 6u);
    // Entries come in room order, with the index 0 to 32 in byte 3.
    EXPECT_EQ(p[3], i);
    EXPECT_EQ(p.back(), 0x00);
  }
  // The room name text starts at payload byte 5.
  EXPECT_EQ(TextFrom(Payload(entries[1]), 5), "Kitchen");
  EXPECT_EQ(Payload(entries[5])[4], 255);  // for the multiroom emulator to take
  h.received.clear();
  h.Send({0x06, 0xFF, 0x34});  // not the room list source
  EXPECT_TRUE(h.received.empty());
}

// The sixteen counters of each block, in the order the simulator sends them: block 0 to 4, each
// with overruns, overflows and CRC errors.
std::vector<TBytes> CounterBlocks(const TSimHarness& h) {
  std::vector<TBytes> counters;
  // Blocks i = 0 to 14 cover five ranges of 16 slots with three counter kinds each, so i = 4 is
  // range 1, kind 1.
  const auto blocks = h.WithCommand(0x09);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TBytes p = Payload(blocks[i]);
    EXPECT_EQ(p.size(), 22u) << i;
    // A wrong size is reported once and skipped, so the remaining blocks are still collected.
    if (p.size() != 22u) continue;
    EXPECT_EQ(p[3], 0x0A) << i;
    EXPECT_EQ(p[4], i / 3) << i;
    EXPECT_EQ(p[5], i % 3) << i;
    counters.emplace_back(p.begin() + 6, p.end());
  }
  return counters;
}

TEST(BusSimulatorRoomBus, ErrorCountersRefreshAndClear) {
  TSimHarness h;
  h.Send({0x7F, 0xFF, 0x09, 0x09});
  // The installation starts with 3 overruns at slot 11, 7 overflows at slot 20 and one CRC
  // error at slot 12.
  const TBytes none(16, 0);
  // Slot 11 is index 1 of the 0x10–0x1F range; slot 20 is index 0 of the 0x20–0x2F range.
  const TBytes overrunsAt11 = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const TBytes crcAt12 = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const TBytes overflowsAt20 = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CounterBlocks(h), (std::vector<TBytes>{none, none, none,                   // 00-0F
                                                   overrunsAt11, none, crcAt12,        // 10-1F
                                                   none, overflowsAt20, none,          // 20-2F
                                                   none, none, none, none, none, none}));  // 30-4F

  // After the clearing request, all 15 blocks read zero on the next refresh.
  h.Send({0x7F, 0xFF, 0x09, 0x0B});
  h.received.clear();
  h.Send({0x7F, 0xFF, 0x09, 0x09});
  EXPECT_EQ(CounterBlocks(h), std::vector<TBytes>(15, none));
}

TEST(BusSimulatorRoomBus, Q310ScreenPacketsRebuildThePicture) {
  TSimHarness h;
  h.Send({0x0E, 0xFF, 0x49, 0x49, 0x60});
  ASSERT_EQ(h.received.size(), 80u);
  std::vector<bool> picture(kQ310Width * kQ310Height, false);
  for (const auto& r : h.received) {
    const TBytes p = Payload(r.bytes);
    // 5 header bytes and 16 picture bytes per packet.
    ASSERT_EQ(p.size(), 21u);
    ASSERT_EQ(p[0], 0x60);
    ASSERT_EQ(p[2], 0x49);
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 8; ++j) {
        // Byte 3 is the first column and byte 4 a band of 8 rows. Bit j of each picture byte is
        // row band*8 + j of one column, so byte i covers column p[3] + i.
        const int x = p[3] + i, y = p[4] * 8 + j;
        // Columns and rows past the screen edge are dropped, since the last packets of a row may
        // run past the width.
        if (x < kQ310Width && y < kQ310Height) picture[y * kQ310Width + x] = (p[5 + i] >> j) & 1;
      }
  }
  int black = 0;
  for (int y = 0; y < kQ310Height; ++y)
    for (int x = 0; x < kQ310Width; ++x) {
      EXPECT_EQ(picture[y * kQ310Width + x], Q310Pixel(Q310Screen(), x, y));
      black += picture[y * kQ310Width + x];
    }
  // A framed picture with text: corners black, the middle of the frame's edge white inside.
  EXPECT_TRUE(picture[0]);
  EXPECT_TRUE(picture[kQ310Width * kQ310Height - 1]);
  EXPECT_FALSE(picture[1 * kQ310Width + 1]);
  EXPECT_GT(black, 600);
  EXPECT_LT(black, kQ310Width * kQ310Height / 2);
}

TEST(BusSimulatorRoomBus, SceneNamesWordsAndStore) {
  TSimHarness h;
  h.Send({0x7F, 0xFF, 0x0C, 0x03});
  const auto names = h.WithCommand(0x9A);
  // Sixteen names, the first with scene index 0 in byte 3 and its text from byte 4.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(Payload(names[0])[3], 0);
  EXPECT_EQ(TextFrom(Payload(names[0]), 4), "Morning");

  // Scene 3 (index 2) with rooms 1, 8, 9 and 32.
  h.Send({0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80});
  h.received.clear();
  h.Send({0x7F, 0xFF, 0x0C, 0x04});
  const auto words = h.WithCommand(0x9B);
  ASSERT_EQ(words.size(), 33u);
  for (int room = 0; room <= 32; ++room) {
    const TBytes p = Payload(words[room]);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[3], RoomAddress(room));
    // Words are little-endian; p[7] is cast before the 24-bit shift, because a promoted int would
    // overflow for values of 128 and up.
    const uint32_t word = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
    const bool member = room == 1 || room == 8 || room == 9 || room == 32;
    EXPECT_EQ((word >> 5) & 1, member ? 1u : 0u) << "room " << room;
    // Apart from bits 4 and 5, each word must equal its default, so storing one scene leaves the
    // other scenes' bits as they were.
    EXPECT_EQ(word & ~0x30u, DefaultSimConfig().sceneWords[room] & ~0x30u);  // other scenes kept
  }
}

TEST(BusSimulatorRoomBus, SceneRecallSwitchesTheRoomsOfTheInstallation) {
  TSimHarness h;
  h.Send({0x7F, 0xFF, 0x0C, 0x02, 0x00});  // "Morning": rooms 1 and 2
  EXPECT_EQ(h.sim.RoomPower(1), 1);
  EXPECT_EQ(h.sim.RoomPower(2), 1);
  EXPECT_EQ(h.sim.RoomPower(3), 0);
  // Only the two rooms that switched report their status.
  EXPECT_EQ(h.WithCommand(0xA3).size(), 2u);
}

TEST(BusSimulatorRoomBus, SpeakerAcknowledgesBandPackets) {
  TSimHarness h;
  TBytes band = {0x09, 0xFF, 0x09, 0x10, 0x05, 0x00, 0x01};
  band.resize(23, 0x11);
  h.Send(band);
  // One acknowledgement, and it carries byte 4 of the band packet (0x05) back in its byte 4.
  ASSERT_EQ(h.received.size(), 1u);
  const TBytes ack = Payload(h.received[0].bytes);
  ASSERT_GE(ack.size(), 5u);
  EXPECT_EQ(ack[2], 0x09);  // the equalizer's acknowledgement rule: bytes 2 and 3 are 09 10
  EXPECT_EQ(ack[3], 0x10);
  EXPECT_EQ(ack[4], 0x05);
}

TEST(BusSimulatorRoomBus, CommandMessagesAreAnsweredAsARoomUnitDoes) {
  TSimHarness h;
  // Power on with d1 set: reply 50 to address 00, then the report, then the status.
  h.Send({0x10, 0x05, 0x50, 0x01, 0x01, 0x00, 0x3F, 0x00});
  ASSERT_EQ(h.received.size(), 3u);
  EXPECT_EQ(Payload(h.received[0].bytes), (TBytes{0x00, 0x10, 0x50, 0x01, 0x01, 0x00, 0x3F, 0x00}));
  EXPECT_EQ(Payload(h.received[1].bytes), (TBytes{0x05, 0x10, 0x2F, 0x10, 0x01, 0xFF}));
  EXPECT_EQ(Payload(h.received[2].bytes),
            (TBytes{0xFF, 0x10, 0xA3, 0x10, 0x01, 0x00, 20, 0x00, 0x00, 0x00, 0x00, 0x00}));

  // Volume stops at 40; a room that is on replies to its forward address.
  h.Send({0x7F, 0x05, 0x14, 0x02, 0x30, 0x00, 0x00, 0x00});  // group 1 forwards to 3
  // Far more volume steps than needed to reach the limit; the volume stays at 40.
  for (int i = 0; i < 25; ++i) h.Send({0x10, 0x05, 0x50, 0x01, 0x00, 0x00, 0x10, 0x00});
  EXPECT_EQ(h.sim.RoomVolume(1), 40);
  // The reply is the second-to-last packet, just before the status, and it goes to forward address
  // 3 set above.
  EXPECT_EQ(Payload(h.received[h.received.size() - 2].bytes)[0], 0x03);

  // A room in standby changes its volume and reports its status, without a reply.
  h.received.clear();
  h.Send({0x11, 0x05, 0x50, 0x01, 0x00, 0x00, 0x11, 0x00});
  ASSERT_EQ(h.received.size(), 1u);
  EXPECT_EQ(Payload(h.received[0].bytes)[2], 0xA3);
  EXPECT_EQ(h.sim.RoomVolume(2), 19);

  // Rooms the simulator does not play, and short packets, get nothing.
  h.received.clear();
  h.Send({0x14, 0x05, 0x50, 0x01, 0x01, 0x00, 0x3F, 0x00});  // room 5: the emulator's
  h.Send({0x10, 0x05, 0x50, 0x01, 0x01, 0x00, 0x3F});         // d4 missing
  EXPECT_TRUE(h.received.empty());

  // Status and report requests.
  h.Send({0x12, 0x07, 0x23});
  ASSERT_EQ(h.received.size(), 2u);
  EXPECT_EQ(Payload(h.received[0].bytes)[2], 0xA3);
  EXPECT_EQ(Payload(h.received[1].bytes), (TBytes{0x05, 0x12, 0x2F, 0x12, 0x00, 0xFF}));
  h.received.clear();
  h.Send({0x7F, 0x08, 0x06});  // every room reports, now to the new master
  // Five reports, each addressed to 0x08, the master named in the request.
  EXPECT_EQ(h.received.size(), 5u);
  for (const auto& r : h.received) EXPECT_EQ(r.bytes[0], 0x08);
}

TEST(BusSimulatorRoomBus, RoomAddressesMapBothWays) {
  // The simulator uses the program's own mapping.
  for (int room = 0; room <= 32; ++room) EXPECT_EQ(FindRoomIndex(RoomAddress(room)), room);
  EXPECT_EQ(RoomAddress(9), 0x20);
  EXPECT_EQ(RoomAddress(32), 0x47);
  EXPECT_EQ(FindRoomIndex(0x50), std::nullopt);
  // Addresses outside the mapping give no room index.
  EXPECT_EQ(FindRoomIndex(0x18), std::nullopt);
}

}  // namespace
}  // namespace probar::sim::test
