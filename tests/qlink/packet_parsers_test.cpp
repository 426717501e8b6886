/*
 * Runs each packet parser against hand-written packets: the shortest one it accepts, every
 * cut-short form of it, near misses that differ in one byte, and the fields read from full
 * packets. Each packet gets its check byte from test::WithCheck and is copied into a TExact buffer
 * before parsing. Parsers return an optional, and IsGeometryRequest returns a bool; a field is
 * read only after the optional is shown to hold a value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "qlink/boot_packets.h"
#include "qlink/room_packets.h"
#include "support/bus_packet.h"

namespace probar::qlink {
namespace {

using Bytes = std::vector<uint8_t>;

// A received packet in a buffer of exactly its size, so that a read past its count is caught
// by the address sanitizer.
class TExact {
 public:
  // An empty packet still allocates one byte, so bytes_ is never null; data() then returns
  // nullptr, so a parser given a count of 0 also gets a null pointer.
  explicit TExact(const Bytes& packet)
      : count_(static_cast<int>(packet.size())), bytes_(new uint8_t[packet.empty() ? 1 : packet.size()]) {
    std::copy(packet.begin(), packet.end(), bytes_.get());
  }
  const uint8_t* data() const { return count_ > 0 ? bytes_.get() : nullptr; }
  int count() const { return count_; }

 private:
  int count_;
  std::unique_ptr<uint8_t[]> bytes_;
};

// Appends the check byte, copies the result into a buffer of exactly that size and passes its
// pointer and count to parse; the buffer lives only for this call.
template <typename Parse>
auto Parsed(Parse parse, const Bytes& withoutCheck) {
  const TExact packet(test::WithCheck(withoutCheck));
  return parse(packet.data(), packet.count());
}

// Each parser with the shortest packet it takes (check byte added): that packet parses, and
// every packet cut short before one of its bytes does not, also when the check byte stands
// where the missing byte would be.
TEST(PacketParsers, ShortestPacketParsesAndEveryShorterOneDoesNot) {
  using Parser = std::function<bool(const uint8_t*, int)>;
  // Turns a parser that returns an optional into a Parser that reports only whether a value came
  // back, so parsers of different result types fit in one table.
  auto as = [](auto parse) -> Parser { return [parse](const uint8_t* b, int n) { return parse(b, n).has_value(); }; };
  const struct {
    const char* what;
    Parser parses;
    Bytes shortest;
  } cases[] = {
      {"version query", as(ParseVersionQuery), {0x56, 0x01, 0x00, 0x01, 0x10}},
      {"version reply", as(ParseVersionReply), {0x56, 0x05, 0x10, 0x01, 'K'}},
      {"geometry request", [](const uint8_t* b, int n) { return IsGeometryRequest(b, n); }, {0x55, 0xC0}},
      {"geometry reply", as(ParseGeometryReply), {0x55, 0xC1, 0x00, 0x02, 0x80, 0x08}},
      {"chunk write", as(ParseChunkWrite), Bytes{0x55, 0xC2, 0x00, 0x12, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                 11, 12, 13, 14, 15, 16}},
      {"chunk ack", as(ParseChunkAck), {0x55, 0xC3, 0x00, 0x02, 0x00, 0x10}},
      {"room header", as(ParseRoomHeader), {0x7F, 0x05, 0x23}},
      {"sub-command", as(ParseSubCommand), {0x7F, 0xFF, 0x0C, 0x03}},
      {"room list source", as(ParseRoomListSource), {0xFF, 0x05, 0xF6}},
      {"room entry", as(ParseRoomEntry), {0xFF, 0x05, 0x83, 0x09, 0xFF}},
      {"counter block", as(ParseCounterBlock), Bytes{0xFF, 0x05, 0x09, 0x0A, 0x02, 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                     9, 10, 11, 12, 13, 14, 15}},
      {"command message", as(ParseCommandMessage), {0x10, 0x05, 0x50, 0x00, 0x01, 0x14, 0x3F, 0x00}},
      {"status", as(ParseStatus), {0xFF, 0x10, 0xA3, 0x10, 0x01, 0x00, 0x14}},
      {"report", as(ParseReport), {0x05, 0x10, 0x2F, 0x10, 0x01}},
      {"forward", as(ParseForward), {0xFF, 0x05, 0x14, 0x02, 0x37}},
      {"scene recall", as(ParseSceneRecall), {0x7F, 0xFF, 0x0C, 0x02, 0x03}},
      {"scene store", as(ParseSceneStore), {0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}},
      {"scene name", as(ParseSceneName), {0x7F, 0x10, 0x9A, 0x0F}},
      {"scene word", as(ParseSceneWord), {0xFF, 0x10, 0x9B, 0x47, 0x01, 0x02, 0x03, 0x84}},
      {"screen request", as(ParseScreenRequest), {0x0E, 0xFF, 0x49, 0x49}},
      {"screen data", as(ParseScreenData), Bytes{0x60, 0x0E, 0x49, 0x08, 0x02, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0}},
      {"remote key", as(ParseRemoteKey), {0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x35}},
  };
  for (const auto& c : cases) {
    const TExact whole(test::WithCheck(c.shortest));
    EXPECT_TRUE(c.parses(whole.data(), whole.count())) << c.what;
    // For every cut from 0 to size - 1 bytes, the head must fail both with a check byte appended
    // and bare. Cutting the 5-byte report at 4 leaves 05 10 2F 10; with its check byte that is 5
    // bytes, and it must still fail, so each parser needs one byte beyond its last field. Cut 0
    // tries a lone check byte and, bare, a null pointer with count 0.
    for (size_t cut = 0; cut < c.shortest.size(); ++cut) {
      const Bytes head(c.shortest.begin(), c.shortest.begin() + static_cast<std::ptrdiff_t>(cut));
      const TExact shorter(test::WithCheck(head));
      EXPECT_FALSE(c.parses(shorter.data(), shorter.count())) << c.what << ", " << cut << " bytes";
      // Without its check byte as well.
      const TExact bare(head);
      EXPECT_FALSE(c.parses(bare.data(), bare.count())) << c.what << ", " << cut << " bytes, no check byte";
    }
  }
}

TEST(PacketParsers, OtherPacketsDoNotMatch) {
  // Each packet is one byte off from a packet the same parser accepts in this file. The changed
  // byte is the last one (version query, screen request), the first one (version reply, chunk ack,
  // screen data), a code byte (geometry reply, room entry, counter block), the scene sub-code
  // swapped between store and recall, or the third byte of the remote key.
  EXPECT_FALSE(Parsed(ParseVersionQuery, {0x56, 0x01, 0x00, 0x01, 0x11}));
  EXPECT_FALSE(Parsed(ParseVersionReply, {0x02, 0x05, 0x10, 0x01, 'K'}));
  EXPECT_FALSE(Parsed(ParseGeometryReply, {0x55, 0xC3, 0x00, 0x02, 0x80, 0x08}));
  EXPECT_FALSE(Parsed(ParseChunkAck, {0x56, 0xC3, 0x00, 0x02, 0x00, 0x10}));
  EXPECT_FALSE(Parsed(ParseRoomEntry, {0xFF, 0x05, 0x84, 0x09, 0xFF}));
  EXPECT_FALSE(Parsed(ParseCounterBlock, Bytes{0xFF, 0x05, 0x09, 0x0B, 0x02, 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                               11, 12, 13, 14, 15}));
  EXPECT_FALSE(Parsed(ParseSceneStore, {0x7F, 0xFF, 0x0C, 0x02, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}));
  EXPECT_FALSE(Parsed(ParseSceneRecall, {0x7F, 0xFF, 0x0C, 0x01, 0x03}));
  EXPECT_FALSE(Parsed(ParseScreenData, Bytes{0x61, 0x0E, 0x49, 0x08, 0x02, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0}));
  EXPECT_FALSE(Parsed(ParseScreenRequest, {0x0E, 0xFF, 0x49, 0x48}));
  EXPECT_FALSE(Parsed(ParseRemoteKey, {0x52, 0x50, 0x01, 0x04, 0x00, 0x01, 0x14, 0x35}));
}

TEST(PacketParsers, VersionPackets) {
  // The text stops at its zero byte, so the trailing 'x' is left out. Kind() gives '+' for "K12+4
  // 1" and '\0' for the three-character "K31" below.
  const auto reply = Parsed(ParseVersionReply, {0x56, 0x20, 0x10, 0x0B, 'K', '1', '2', '+', '4', ' ', '1', 0x00, 'x'});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->slot, 0x20);
  EXPECT_EQ(reply->code, 0x10);
  EXPECT_EQ(reply->text, "K12+4 1");
  EXPECT_EQ(reply->Kind(), '+');
  // Without a NUL the text ends before the check byte.
  EXPECT_EQ(Parsed(ParseVersionReply, {0x56, 0x01, 0x10, 0x04, 'K', '3', '1', '*'})->text, "K31*");
  EXPECT_EQ(Parsed(ParseVersionReply, {0x56, 0x01, 0x10, 0x04, 'K', '3', '1'})->Kind(), '\0');
  EXPECT_EQ(Parsed(ParseVersionQuery, {0x56, 0x01, 0x00, 0x01, 0x10})->slot, 0x01);
}

TEST(PacketParsers, BootPackets) {
  const struct {
    Bytes reply;
    int blockSize, blockCount, area;
  } geometries[] = {
      {{0x55, 0xC1, 0x00, 0x02, 0x00, 0x00}, 128, 256, 32768},
      {{0x55, 0xC1, 0x00, 0x02, 0x80, 0x08}, 128, 8, 1024},
      {{0x55, 0xC1, 0x00, 0x02, 0x01, 0xFF}, 1, 255, 255},
  };
  for (const auto& g : geometries) {
    const auto reply = Parsed(ParseGeometryReply, g.reply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->BlockSize(), g.blockSize);
    EXPECT_EQ(reply->BlockCount(), g.blockCount);
    EXPECT_EQ(reply->AreaSize(), g.area);
  }
  // Addresses are read high byte first: 7F F0 gives 0x7FF0, and the chunk below starts at 0x0120
  // with its 16 data bytes running from A0 to AF.
  EXPECT_EQ(Parsed(ParseChunkAck, {0x55, 0xC3, 0x00, 0x02, 0x7F, 0xF0})->address, 0x7FF0);
  const auto chunk = Parsed(ParseChunkWrite, Bytes{0x55, 0xC2, 0x00, 0x12, 0x01, 0x20, 0xA0, 1, 2, 3, 4, 5, 6, 7,
                                                   8, 9, 10, 11, 12, 13, 14, 0xAF});
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->address, 0x0120);
  EXPECT_EQ(chunk->data[0], 0xA0);
  EXPECT_EQ(chunk->data[15], 0xAF);
}

TEST(PacketParsers, RoomTableAndCounters) {
  const auto entry = Parsed(ParseRoomEntry, {0xFF, 0x05, 0x83, 0x09, 0xFF, 'K', 'i', 0x00, 'x'});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->source, 0x05);
  EXPECT_EQ(entry->room, 9);
  EXPECT_EQ(entry->type, 0xFF);
  EXPECT_EQ(entry->name, "Ki");
  // Without a zero byte the name ends before the check byte; rooms above 32 are the caller's.
  EXPECT_EQ(Parsed(ParseRoomEntry, {0xFF, 0x05, 0x83, 0x28, 0x00, 'A', 'B'})->name, "AB");
  EXPECT_EQ(Parsed(ParseRoomEntry, {0xFF, 0x05, 0x83, 0x28, 0x00, 'A', 'B'})->room, 40);
  EXPECT_EQ(Parsed(ParseRoomEntry, {0xFF, 0x05, 0x83, 0x01, 0x00})->name, "");
  // The source comes from the second byte. A first byte of 0x00, where the builder writes 0xFF, is
  // still accepted. Comparing the optional with 0x12 also requires it to hold a value.
  EXPECT_EQ(Parsed(ParseRoomListSource, {0x00, 0x12, 0xF6}), 0x12);

  // Destination 0x7F, not the builder's 0xFF, is accepted here too; block and kind come from bytes
  // 4 and 5, and the 16 counters follow them.
  const auto block = Parsed(ParseCounterBlock, Bytes{0x7F, 0xFF, 0x09, 0x0A, 0x02, 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                     9, 10, 11, 12, 13, 14, 15});
  ASSERT_TRUE(block);
  EXPECT_EQ(block->block, 2);
  EXPECT_EQ(block->kind, 1);
  EXPECT_EQ(block->counters[0], 0);
  EXPECT_EQ(block->counters[15], 15);
}

TEST(PacketParsers, RoomUnitPackets) {
  // Destination and source come from bytes 0 and 1, and the five bytes after the command byte 0x50
  // become d in order.
  const auto message = Parsed(ParseCommandMessage, {0x10, 0x05, 0x50, 0x01, 0x02, 0x03, 0x04, 0x05});
  ASSERT_TRUE(message);
  EXPECT_EQ(message->destination, 0x10);
  EXPECT_EQ(message->source, 0x05);
  EXPECT_EQ(message->d, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));

  // Power is byte 4, and volume 20 is read from 0x14 at byte 6. A 7-byte status already parses
  // (see the shortest-packet table), so the five zero bytes after it are extra.
  const auto status = Parsed(ParseStatus, {0xFF, 0x12, 0xA3, 0x12, 0x01, 0x00, 0x14, 0, 0, 0, 0, 0});
  ASSERT_TRUE(status);
  EXPECT_EQ(status->roomAddress, 0x12);
  EXPECT_EQ(status->power, 1);
  EXPECT_EQ(status->volume, 20);

  const auto report = Parsed(ParseReport, {0x05, 0x20, 0x2F, 0x20, 0x00, 0xFF});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->roomAddress, 0x20);
  EXPECT_EQ(report->power, 0);

  const auto header = Parsed(ParseRoomHeader, {0x7F, 0x07, 0x23});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->destination, 0x7F);
  EXPECT_EQ(header->source, 0x07);
  EXPECT_EQ(header->command, 0x23);

  // Group 1 (rooms 1 to 8) forwards to address 3.
  const auto forward = Parsed(ParseForward, {0xFF, 0x05, 0x14, 0x02, 0x37});
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->forwardAddress, 3);
  for (int room : {1, 8}) EXPECT_TRUE(forward->Includes(room)) << room;
  for (int room : {0, 9, 32}) EXPECT_FALSE(forward->Includes(room)) << room;
  // This forward includes room 0 and rooms 25 and 32 of the last group, but not rooms 1 or 24.
  const auto mainAndLast = Parsed(ParseForward, {0xFF, 0x05, 0x14, 0x11, 0x40});
  for (int room : {0, 25, 32}) EXPECT_TRUE(mainAndLast->Includes(room)) << room;
  for (int room : {1, 24}) EXPECT_FALSE(mainAndLast->Includes(room)) << room;
}

TEST(PacketParsers, ScenesScreenAndKeys) {
  // The word is read low byte first, so 01 02 03 84 gives 0x84030201; this is the order
  // BuildSceneWord writes.
  const auto word = Parsed(ParseSceneWord, {0xFF, 0x10, 0x9B, 0x47, 0x01, 0x02, 0x03, 0x84});
  ASSERT_TRUE(word);
  EXPECT_EQ(word->roomAddress, 0x47);
  EXPECT_EQ(word->word, 0x84030201u);

  // A leading space is kept and the name stops at the zero byte. With no zero byte the name runs
  // up to the check byte, as "P" shows.
  const auto name = Parsed(ParseSceneName, {0x7F, 0x10, 0x9A, 0x0F, ' ', 'E', 'v', 0x00, 'x'});
  ASSERT_TRUE(name);
  EXPECT_EQ(name->scene, 15);
  EXPECT_EQ(name->name, " Ev");
  EXPECT_EQ(Parsed(ParseSceneName, {0x7F, 0x10, 0x9A, 0x10, 'P'})->name, "P");

  // The five mask bytes after the scene number are kept as they stand. They are the same 00 81 01
  // 00 80 that ticking rooms 1, 8, 9 and 32 produces in the builder test.
  const auto store = Parsed(ParseSceneStore, {0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80});
  ASSERT_TRUE(store);
  EXPECT_EQ(store->scene, 2);
  EXPECT_EQ(store->masks, (TSceneMasks{0x00, 0x81, 0x01, 0x00, 0x80}));
  EXPECT_EQ(Parsed(ParseSceneRecall, {0x7F, 0xFF, 0x0C, 0x02, 0x10})->scene, 16);

  EXPECT_EQ(Parsed(ParseScreenRequest, {0x0E, 0xFF, 0x49, 0x49, 0x60})->unit, 0x0E);
  // x and page come from bytes 3 and 4, and the 16 columns from bytes 5 to 20. The last column,
  // 0x7E, is the final byte before the check byte.
  const auto screen = Parsed(ParseScreenData, Bytes{0x60, 0x0E, 0x49, 0x08, 0x02, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0x7E});
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->x, 8);
  EXPECT_EQ(screen->page, 2);
  EXPECT_EQ(screen->columns[0], 0x81);
  EXPECT_EQ(screen->columns[15], 0x7E);

  const auto key = Parsed(ParseRemoteKey, {0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x35});
  ASSERT_TRUE(key);
  // PlainKey(0x35) holds for a packet ending 14 35 but not for 0x22. The last packet ends 35 3F,
  // as BuildRemoteKey writes a source key, and is not a plain 0x35 key.
  EXPECT_TRUE(key->PlainKey(0x35));
  EXPECT_FALSE(key->PlainKey(0x22));
  EXPECT_FALSE(Parsed(ParseRemoteKey, {0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x35, 0x3F})->PlainKey(0x35));
}

}  // namespace
}  // namespace probar::qlink
