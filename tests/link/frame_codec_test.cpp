/*
 * Tests the text frame codec. EncodeFrame writes a packet as hex pairs with a check byte between
 * STX and ETX, and EchoFrame turns a frame into what an echoing line sends back. FrameDecoder
 * collects pairs from blocks of text and hands each packet, with its end flag, to a handler.
 * DecodeBlocks runs blocks through one decoder and records the deliveries in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlink/frame_codec.h"

using namespace probar;

namespace {

std::string Framed(const std::string& text, char end = kEtx) { return std::string(1, kStx) + text + end; }

struct Delivery {
  std::vector<uint8_t> bytes;
  int endFlag;
};

std::vector<Delivery> DecodeBlocks(const std::vector<std::string>& blocks) {
  FrameDecoder decoder;
  std::vector<Delivery> got;
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int end) {
    got.push_back({std::vector<uint8_t>(b, b + n), end});
  });
  for (const auto& block : blocks) decoder.Decode(block);
  return got;
}

}  // namespace

TEST(EncodeFrame, AppendsCheckByteAndControlCharacters) {
  const uint8_t query[] = {0x56, 0x01, 0x00, 0x01, 0x10};
  // In every case here the check byte equals the XOR of the packet bytes: 0x56^0x01^0x00^0x01^0x10
  // = 0x46. An empty packet still gets one, 00.
  EXPECT_EQ(EncodeFrame(query, 5), Framed("56 01 00 01 10 46"));
  EXPECT_EQ(EncodeFrame(nullptr, 0), Framed("00"));
}

TEST(EchoFrame, ReplacesTypeDigitsByEchoCode) {
  struct Case {
    std::vector<uint8_t> packet;
    std::string echo;
  };
  // Only the first two digits change. The original check byte stays, so 43 01 becomes 00 01 42. A
  // 0x55 frame has no echo, and 0x4C and 0x5E frames come back unchanged.
  const std::vector<Case> cases = {
      {{0x56, 0x01, 0x00, 0x01, 0x10}, Framed("02 01 00 01 10 46")},
      {{0x55, 0xC0, 0x00, 0x02, 0x54}, ""},
      {{0x43, 0x01}, Framed("00 01 42")},
      {{0x53, 0x01}, Framed("01 01 52")},
      {{0xA5, 0x01, 0x02}, Framed("04 01 02 A6")},
      {{0x5A, 0x01}, Framed("05 01 5B")},
      {{0xCC, 0x01}, Framed("06 01 CD")},
      {{0x4C, 0x01, 0x02}, Framed("4C 01 02 4F")},
      {{0x5E, 0x01, 0x02}, Framed("5E 01 02 5D")},
      {{}, Framed("00")},
  };
  for (const auto& c : cases) {
    const std::string frame = EncodeFrame(c.packet.data(), static_cast<int>(c.packet.size()));
    EXPECT_EQ(EchoFrame(frame), c.echo) << frame;
  }
}

TEST(FrameDecoder, Cases) {
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<Delivery> expected;
  };
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "7E ";
  // ETX delivers without emptying the buffer and STX empties it. Text before the first STX is
  // skipped.
  const std::vector<Case> cases = {
      {"split across blocks", {"x\x02" "12 3", "4 26\x03"}, {{{0x12, 0x34, 0x26}, 0}}},
      {"lower case ignored", {Framed("1a")}, {{{}, 0}}},
      {"eot end flag", {Framed("01 02 03", kEot)}, {{{0x01, 0x02, 0x03}, 1}}},
      {"lone digit not counted", {Framed("12 3")}, {{{0x12}, 0}}},
      {"second etx repeats", {Framed("AB") + "\x03"}, {{{0xAB}, 0}, {{0xAB}, 0}}},
      {"digits after etx extend", {Framed("AB") + "CD\x03"}, {{{0xAB}, 0}, {{0xAB, 0xCD}, 0}}},
      {"stx restarts", {"\x02" "11 22\x02" "33\x03"}, {{{0x33}, 0}}},
      {"blanks and line ends ignored", {"\x02" "1 2\r\n3 4\x03"}, {{{0x12, 0x34}, 0}}},
  };
  for (const auto& c : cases) {
    const auto got = DecodeBlocks(c.blocks);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, c.expected[i].bytes) << c.name;
      EXPECT_EQ(got[i].endFlag, c.expected[i].endFlag) << c.name;
    }
  }
  // Three hundred pairs arrive, but only 256 bytes are delivered: the packet length is capped and
  // the packet is not dropped.
  const auto overlong = DecodeBlocks({Framed(longText)});
  ASSERT_EQ(overlong.size(), 1u);
  EXPECT_EQ(overlong[0].bytes.size(), 256u);
}

TEST(FrameDecoder, KeepAliveHandlerSeesEveryBang) {
  FrameDecoder decoder;
  int bangs = 0;
  decoder.Decode("!");  // no handler: nothing happens
  decoder.SetKeepAliveHandler([&] { ++bangs; });
  // Every '!' is counted, even one between a frame's digits, but only once a handler is set.
  decoder.Decode("!\x02" "12!34\x03!");
  EXPECT_EQ(bangs, 3);
}

// A handler that sends from inside a delivery gets the echo delivered at once, with decoder
// state of its own: neither the packet being delivered nor the half-received outer frame
// changes.
TEST(FrameDecoder, NestedEchoKeepsOuterPacketAndFrame) {
  FrameDecoder decoder;
  std::vector<std::vector<uint8_t>> seen;
  std::vector<uint8_t> outerAfterEcho;
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int) {
    seen.emplace_back(b, b + n);
    if (seen.size() == 1) {
      const uint8_t reply[] = {0x56, 0x05};
      // This is a reply sent from inside a delivery. Its echo, 02 05 53 (0x56^0x05 = 0x53), is
      // delivered before this handler returns.
      decoder.Decode(EchoFrame(EncodeFrame(reply, 2)));
      outerAfterEcho.assign(b, b + n);
    }
  });
  // ETX does not reset the buffer: the digits after it extend the outer packet, not the echo.
  decoder.Decode("\x02" "11 22 33\x03" "4");
  decoder.Decode("4\x03");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(seen[1], (std::vector<uint8_t>{0x02, 0x05, 0x53}));
  EXPECT_EQ(outerAfterEcho, seen[0]);
  // The outer buffer survived the nested decode: the 4 left from the first block and the 4 from
  // the second make 0x44.
  EXPECT_EQ(seen[2], (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}
