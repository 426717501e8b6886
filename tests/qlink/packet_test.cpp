/*
 * Tests the byte-level helpers under the packet code: the XOR check byte and its verification,
 * reading text up to a zero byte, the CRC-16/XMODEM sum stored in a firmware image, and the search
 * for a version text in an image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qlink/firmware_image.h"
#include "qlink/packet.h"

namespace probar::qlink {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(CheckByte, IsTheXorOfTheBytes) {
  const struct {
    Bytes bytes;
    uint8_t check;
  } cases[] = {
      {{}, 0x00},
      {{0xFF}, 0xFF},
      {{0x56, 0x01, 0x00, 0x01, 0x10}, 0x46},
      {{0x55, 0xC0, 0x00, 0x02, 0x54, 0x47}, 0x84},
      {{0x7F, 0xFF, 0x09, 0x09}, 0x80},
  };
  // The XOR of 56 01 00 01 10 runs 56, 57, 57, 56, 46 and so gives 0x46; no bytes at all give
  // 0x00.
  for (const auto& c : cases)
    EXPECT_EQ(CheckByte(c.bytes.data(), static_cast<int>(c.bytes.size())), c.check) << c.bytes.size();
}

TEST(CheckByte, ReceivedPacketIsRightWhenItsXorIsZero) {
  const struct {
    Bytes packet;
    bool right;
  } cases[] = {
      {{0x56, 0x01, 0x00, 0x01, 0x10, 0x46}, true},
      {{0x56, 0x01, 0x00, 0x01, 0x10, 0x47}, false},
      {{0x00}, true},  // an empty packet and its check byte
      {{}, false},     // not even a check byte
  };
  // A packet XORed together with its own check byte gives zero, so the lone 0x00 is right; an
  // empty buffer has no check byte and fails.
  for (const auto& c : cases)
    EXPECT_EQ(HasRightCheck(c.packet.data(), static_cast<int>(c.packet.size())), c.right) << c.packet.size();
}

TEST(TextUntilZero, EndsAtItsZeroByteOrAtTheEndGiven) {
  const uint8_t bytes[] = {'K', 'i', 0, 'x', 'A', 'B'};
  EXPECT_EQ(TextUntilZero(bytes, 0, 6), "Ki");
  EXPECT_EQ(TextUntilZero(bytes, 3, 6), "xAB");
  EXPECT_EQ(TextUntilZero(bytes, 3, 5), "xA");  // byte 5 is not read
  EXPECT_EQ(TextUntilZero(bytes, 4, 4), "");
}

TEST(ImageCrc, Crc16XmodemCheckValues) {
  const struct {
    std::string text;
    uint16_t crc;
  } cases[] = {
      {"123456789", 0x31C3},
      {"abc", 0x9DD6},
      {"", 0x0000},
      {"\xFF", 0x1EF0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(c.text.data()), static_cast<int>(c.text.size())), c.crc)
        << c.text;
}

TEST(ImageCrc, StoredLowByteFirstBehindTheAreaAndCheckedThere) {
  uint8_t image[6] = {'a', 'b', 'c', 0x11, 0x22, 0x33};
  // With an area of 5 bytes the sum covers the first 3, "abc", and its CRC 0x9DD6 goes low byte
  // first into the area's last two bytes.
  SetImageCrc(image, 5);
  EXPECT_EQ(image[3], 0xD6);
  EXPECT_EQ(image[4], 0x9D);
  EXPECT_EQ(image[5], 0x33);  // beyond the area
  EXPECT_TRUE(ImageCrcRight(image, 5));
  image[1] ^= 0x01;
  EXPECT_FALSE(ImageCrcRight(image, 5));
  EXPECT_FALSE(ImageCrcRight(image, 2));  // no room for a sum
}

TEST(VersionText, FoundAtTheLastMatchAndEndedByNulOrImage) {
  const char text[] = "K12+4 1.00\0xxK12+4 1.05\0K12+4 2";
  const auto* image = reinterpret_cast<const uint8_t*>(text);
  const int size = static_cast<int>(sizeof text - 1);
  // The search returns the last match. At full size the match runs to the image end; cutting 8
  // bytes removes "\0K12+4 2", so the earlier match ends at the cut.
  EXPECT_EQ(FindVersionText(image, size, "K12+4"), "K12+4 2");
  EXPECT_EQ(FindVersionText(image, size - 8, "K12+4"), "K12+4 1.05");
  EXPECT_EQ(FindVersionText(image, size, "K12+5"), std::nullopt);
  EXPECT_TRUE(IsVersionTextAt(image, size, 0));
  EXPECT_FALSE(IsVersionTextAt(image, size, 1));
  EXPECT_FALSE(IsVersionTextAt(image, 7, 0));  // the point lies outside the image
}

}  // namespace
}  // namespace probar::qlink
