/*
 * Checks LoadHexFile, which reads Intel HEX text into a byte buffer of a given capacity, along
 * with the image helpers: the CRC writer, the version text search and the image file name rule. On
 * success the loader returns the path as its message, and on failure a text and size 0. Unwritten
 * bytes read as 0xFF, and the size is the highest written address plus one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "firmware/hex_image.h"
#include "firmware_test_util.h"

namespace probar {
namespace {

using test::HexRecord;
using test::TTempFolder;

struct TImage {
  // size is passed in and out: the capacity on entry and the image size on return, so Load resets
  // it before every call.
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[kImageCapacity]};
  int size = kImageCapacity;
  std::string message;
  void Load(const std::string& path) {
    size = kImageCapacity;
    message = LoadHexFile(path, bytes.get(), size);
  }
};

struct TReaderCase {
  const char* name;
  std::string text;
  int size;             // expected image size
  const char* message;  // nullptr: the file name
  std::vector<std::pair<int, int>> bytes = {};  // address, expected value
};

const std::string kEof = ":00000001FF\n";

std::vector<TReaderCase> ReaderCases() {
  const std::string data10 = HexRecord(0, 0x0010, {0xAB});
  // A record's last byte makes the sum of its bytes 0 mod 256; for example, ":01001000ab44" sums
  // 0x01 + 0x10 + 0xAB = 0xBC, and 0xBC + 0x44 = 0x100. In the count-4 segment record, EA fits
  // only the two data bytes read: 0x04 + 0x02 + 0x10 + 0xEA = 0x100. Segment 0x1000 moves data to
  // 0x10000, and segment 0x3000 puts 0xFFFF at 0x3FFFF, the capacity's last byte. The n in "CRC
  // Error (n)" counts records from 1, ignored ones included.
  return {
      {"empty file", "", 0, nullptr},
      {"only end of file", kEof, 0, nullptr},
      {"one byte at 0x10", data10 + kEof, 0x11, nullptr, {{0x0F, 0xFF}, {0x10, 0xAB}, {0x11, 0xFF}, {0x3FFFF, 0xFF}}},
      {"blank inside a field", ":0100100 0ab44\n", 0, "CRC Error (1)"},
      {"lower-case record", ":01001000ab44\n", 0x11, nullptr, {{0x10, 0xAB}}},
      {"blanks before fields", ": 01 0010 00 AB\n 44\n", 0x11, nullptr, {{0x10, 0xAB}}},
      {"extended segment", HexRecord(2, 0, {0x10, 0x00}) + HexRecord(0, 0, {1, 2}), 0x10002, nullptr,
       {{0x10000, 1}, {0x10001, 2}, {0, 0xFF}}},
      {"segment record reads two bytes whatever its count says",
       ":040000021000EA0000\n" + HexRecord(0, 0, {7}), 0x10001, nullptr, {{0x10000, 7}}},
      {"address counts past 0xFFFF within a record", HexRecord(0, 0xFFFF, {1, 2}), 0x10001, nullptr,
       {{0xFFFF, 1}, {0x10000, 2}}},
      {"last byte of the capacity", HexRecord(2, 0, {0x30, 0x00}) + HexRecord(0, 0xFFFF, {9}), 0x40000, nullptr,
       {{0x3FFFF, 9}}},
      {"beyond the capacity", HexRecord(2, 0, {0x30, 0x00}) + HexRecord(0, 0xFFFF, {9, 10}), 0, "File Too Big"},
      {"beyond the capacity at a segment start", HexRecord(2, 0, {0x40, 0x00}) + HexRecord(0, 0, {9}), 0,
       "File Too Big"},
      {"bad checksum after ignored records",
       HexRecord(4, 0, {0, 0}) + HexRecord(5, 0, {0, 0, 0, 0}) + HexRecord(0, 0, {1}, 1), 0, "CRC Error (3)"},
      {"bad checksum of a segment record", HexRecord(0, 0, {1}) + HexRecord(2, 0, {0x10, 0}, 5), 0,
       "CRC Error (2)"},
      {"bad end of file and linear address records go unnoticed",
       HexRecord(0, 0, {1}) + HexRecord(4, 0, {0, 1}, 3) + ":00000001FE\n", 1, nullptr, {{0, 1}}},
      {"linear address records are not applied", HexRecord(4, 0, {0, 1}) + HexRecord(0, 0x20, {5}), 0x21,
       nullptr, {{0x20, 5}}},
      {"records after end of file are read", kEof + HexRecord(0, 0x100, {3}), 0x101, nullptr, {{0x100, 3}}},
      {"text between records is ignored",
       "remark line\r\n\r\n" + HexRecord(0, 0, {1}) + "\n  -- another remark\n" + HexRecord(0, 1, {2}) + "junk",
       2, nullptr, {{0, 1}, {1, 2}}},
      {"highest address counts, not the last", HexRecord(0, 0x200, {1}) + HexRecord(0, 0x10, {2}), 0x201,
       nullptr},
      // Records cut short or with fields that are not two hexadecimal digits fail as that record.
      {"record cut in its data", HexRecord(0, 0, {1}) + ":0400000001", 0, "CRC Error (2)"},
      {"record cut in its header", HexRecord(0, 0, {1}) + ":0400", 0, "CRC Error (2)"},
      {"record cut before its checksum", HexRecord(0, 0, {1}) + ":0100000001", 0, "CRC Error (2)"},
      {"segment record cut", ":020000021", 0, "CRC Error (1)"},
      {"data cut by the next record", ":0300000001\n" + HexRecord(0, 0, {1}), 0, "CRC Error (1)"},
      {"field that is not hexadecimal", ":01000000G1FE\n", 0, "CRC Error (1)"},
      {"field of one digit", ":01000000 1 FE\n", 0, "CRC Error (1)"},
      {"header field not hexadecimal", ":0X00000000\n", 0, "CRC Error (1)"},
      {"cut ignored record is fine", HexRecord(0, 0, {1}) + ":00000001", 1, nullptr},
  };
}

class ReaderTest : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(ReaderTest, ReadsAsExpected) {
  const TReaderCase& c = GetParam();
  TTempFolder folder;
  const std::string path = folder.Write("image.a90", c.text);
  TImage image;
  image.Load(path);
  EXPECT_EQ(image.size, c.size) << c.name;
  // A null message stands for success, whose message is the path.
  EXPECT_EQ(image.message, c.message ? std::string(c.message) : path) << c.name;
  for (auto [address, value] : c.bytes) EXPECT_EQ(image.bytes[address], value) << c.name << " @" << address;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const ::testing::TestParamInfo<TReaderCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(HexImage, MissingFileLeavesImageUntouched) {
  TTempFolder folder;
  TImage image;
  // The 0x5A fill shows the missing file is detected before the buffer is touched.
  std::memset(image.bytes.get(), 0x5A, kImageCapacity);
  image.Load(folder.File("absent.a90"));
  EXPECT_EQ(image.message, "File Not Found");
  EXPECT_EQ(image.size, 0);
  EXPECT_EQ(image.bytes[0], 0x5A);
  image.Load(folder.Path());  // a folder is no file
  EXPECT_EQ(image.message, "File Not Found");
}

TEST(HexImage, FillsOnlyTheCapacityPassedIn) {
  TTempFolder folder;
  // Byte 40 lies beyond the 32 bytes passed in, so the load fails even though the buffer holds 64;
  // the 0xFF fill reaches buffer[31] and never buffer[32].
  const std::string path = folder.Write("a.a90", HexRecord(0, 2, {1}) + HexRecord(0, 40, {1}));
  uint8_t buffer[64];
  std::memset(buffer, 0x11, sizeof buffer);
  int size = 32;
  EXPECT_EQ(LoadHexFile(path, buffer, size), "File Too Big");
  EXPECT_EQ(size, 0);
  EXPECT_EQ(buffer[31], 0xFF);
  EXPECT_EQ(buffer[32], 0x11);
}

// Output of a third-party producer: binutils writes the extended segment records itself.
TEST(HexImage, ReadsObjcopyOutputByteForByte) {
  if (std::system("objcopy --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy is not installed";
  TTempFolder folder;
  // Filling the whole capacity makes the image size equal kImageCapacity, and the 0xFF stretch
  // checks that erased bytes are still read as data.
  std::vector<uint8_t> binary(kImageCapacity);
  std::mt19937 random(42);
  for (auto& b : binary) b = static_cast<uint8_t>(random());
  std::memset(binary.data() + 0x12345, 0xFF, 5000);  // erased stretches are data as well
  {
    std::ofstream out(folder.File("image.bin"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(binary.data()), static_cast<std::streamsize>(binary.size()));
  }
  // The quotes keep paths that contain blanks together as one argument.
  const std::string command = "objcopy -I binary -O ihex '" + folder.File("image.bin") + "' '" +
                              folder.File("image.a90") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::ifstream hex(folder.File("image.a90"));
  const std::string text((std::istreambuf_iterator<char>(hex)), std::istreambuf_iterator<char>());
  // Data beyond 0x10000 makes objcopy write segment records, which this checks.
  EXPECT_NE(text.find("\n:02000002"), std::string::npos) << "expected extended segment records";

  TImage image;
  image.Load(folder.File("image.a90"));
  EXPECT_EQ(image.message, folder.File("image.a90"));
  ASSERT_EQ(image.size, kImageCapacity);
  EXPECT_EQ(std::memcmp(image.bytes.get(), binary.data(), binary.size()), 0);
}

TEST(ImageCrc, MatchesXmodemCheckValues) {
  const char* digits = "123456789";
  // 0x31C3 is the standard CRC-16/XMODEM check value over "123456789".
  EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);

  uint8_t area[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xAA, 0xBB};
  // The CRC covers the first 9 bytes and is written low byte first into [9] and [10].
  SetImageCrc(area, 11);  // the two bytes it overwrites are not summed
  EXPECT_EQ(area[9], 0xC3);
  EXPECT_EQ(area[10], 0x31);

  uint8_t abc[6] = {'a', 'b', 'c', 0, 0, 0x77};
  // Size 5 covers "abc" plus the two CRC bytes, so [5] lies outside and keeps 0x77.
  SetImageCrc(abc, 5);
  EXPECT_EQ(abc[3], 0xD6);
  EXPECT_EQ(abc[4], 0x9D);
  EXPECT_EQ(abc[5], 0x77);
}

TEST(VersionText, IsVersionTextAtChecksMarksAndBounds) {
  std::string text = "xK12+4 1.05";  // text from position 1; p + 7 is position 8
  auto at = [&](int size, int p) { return IsVersionTextAt(reinterpret_cast<const uint8_t*>(text.data()), size, p); };
  EXPECT_TRUE(at(11, 1));
  EXPECT_TRUE(at(9, 1));   // p + 7 = 8 is below the size 9
  EXPECT_FALSE(at(8, 1));  // ... but not below 8
  EXPECT_FALSE(at(11, 0));
  EXPECT_FALSE(at(11, -1));
  for (char kind : {'*', '-'}) {
    // text[4] is the kind character at p + 3.
    text[4] = kind;
    EXPECT_TRUE(at(11, 1)) << kind;
  }
  for (char kind : {'x', '#', ' '}) {
    text[4] = kind;
    EXPECT_FALSE(at(11, 1)) << kind;
  }
  // '_' replaces the blank at p + 5, and then ',' replaces the point at p + 7; each of these
  // fails.
  text = "xK12+4_1.05";
  EXPECT_FALSE(at(11, 1));
  text = "xK12+4 1,05";
  EXPECT_FALSE(at(11, 1));
}

TEST(VersionText, FindVersionTextTakesTheLastMatch) {
  // The three texts start at 2, 15 and 28, each 13 bytes with its NUL; the explicit length 39
  // keeps the embedded NULs.
  std::string image("..K12+4 1.00\0..K12+4 1.07\0..K12+5 2.00\0", 39);
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  const int size = static_cast<int>(image.size());
  // Of the two "K12+4" texts, the later one wins.
  EXPECT_EQ(FindVersionText(bytes, size, "K12+4"), "K12+4 1.07");
  EXPECT_EQ(FindVersionText(bytes, size, "K12+5"), "K12+5 2.00");
  EXPECT_EQ(FindVersionText(bytes, size, "k12+4"), std::nullopt);  // case counts
  EXPECT_EQ(FindVersionText(bytes, size, "K99+9"), std::nullopt);
  // The identifier must lie wholly below the image size.
  EXPECT_EQ(FindVersionText(bytes, 30, "K12+5"), std::nullopt);
  // Size 33 holds "K12+5" at 28 to 32 exactly, so the text stops at its end; at size 30 the
  // identifier is cut and not found.
  EXPECT_EQ(FindVersionText(bytes, 33, "K12+5"), "K12+5");
}

TEST(VersionText, TextWithoutNulEndsAtTheImageSize) {
  const std::string image = "K12+4 1.00 long text";
  // A size of 12 ends the text at "K12+4 1.00 l".
  EXPECT_EQ(FindVersionText(reinterpret_cast<const uint8_t*>(image.data()), 12, "K12+4"), "K12+4 1.00 l");
}

TEST(ImageFileNameTest, FollowsTheNamingRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"K12+4", "K12-4.a90"}, {"3AB+C", "m3AB-C.a90"}, {"K12-4", "K12-4.a90"},
      {"K12*4", "K12*4.a90"}, {"K12+4 1.00", "K12-4.a90"}, {"0AB-C", "m0AB-C.a90"},
  };
  // '+' becomes '-', while '*' and '-' stay; an identifier starting with a digit gets 'm' in
  // front, text after the blank is dropped, and ".a90" is appended.
  for (auto [identifier, name] : cases) EXPECT_EQ(ImageFileName(identifier), name) << identifier;
}

}  // namespace
}  // namespace probar
