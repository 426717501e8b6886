/*
 * Checks the simulator's sample firmware in four ways: the CRC-16/XMODEM routine against known
 * check values, the Intel HEX writer by reading its text back with a strict local reader, the
 * built images against the versions the simulated devices report, and the files written into a
 * temporary folder. ReadHex decodes one record at a time. It tracks a segment base from type 02
 * records and needs a final type 01 record. The tests compare its output byte for byte with the
 * image that was written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sim/bus_simulator.h"
#include "sim/sample_firmware.h"

namespace probar::sim {
namespace {

// A strict reader for the records the writer makes: every record's checksum must hold.
std::vector<uint8_t> ReadHex(const std::string& text, bool& ok) {
  std::vector<uint8_t> image;
  ok = true;
  // The segment base counts 16-byte paragraphs, so a type 02 value of 0x1000 moves later offsets
  // up by 0x10000.
  int segment = 0;
  std::istringstream in(text);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A record is at least 11 characters: the colon, then the count, two address bytes, the type
    // and the checksum as hex pairs. Any record after the end record fails the read.
    if (line[0] != ':' || line.size() < 11 || ended) {
      ok = false;
      return image;
    }
    std::vector<int> b;
    // Hex pairs are taken from index 1. The i + 1 bound drops an odd trailing character.
    for (size_t i = 1; i + 1 < line.size(); i += 2) b.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
    int sum = 0;
    for (int v : b) sum += v;
    // All bytes, the checksum included, must sum to 0 mod 256, and the byte count must be data
    // length plus 5. For example, ":00000001FF" gives 00 00 00 01 FF: the sum is 0x100 and the
    // size is 5 = 0 + 5.
    if ((sum & 0xFF) != 0 || static_cast<int>(b.size()) != b[0] + 5) {
      ok = false;
      return image;
    }
    const int address = segment * 16 + b[1] * 256 + b[2];
    if (b[3] == 0) {
      // Gaps between data records are filled with 0xFF, the erased value. So an image whose erased
      // rows were left out still reads back equal.
      if (image.size() < static_cast<size_t>(address + b[0])) image.resize(address + b[0], 0xFF);
      for (int i = 0; i < b[0]; ++i) image[address + i] = static_cast<uint8_t>(b[4 + i]);
    } else if (b[3] == 2) {
      segment = b[4] * 256 + b[5];
    } else if (b[3] == 1) {
      ended = true;
    }
  }
  // Text without an end record is rejected even when every record checked.
  ok = ok && ended;
  return image;
}

TEST(SampleFirmware, Crc16XmodemCheckValues) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Crc16Xmodem(abc, 3), 0x9DD6);
}

TEST(SampleFirmware, IntelHexRoundTripsImagesWithGapsAndAbove64KiB) {
  // A size of 0x12345 reaches past 0xFFFF, so the writer has to emit segment records.
  std::vector<uint8_t> image(0x12345, 0xFF);
  for (int i = 0; i < 100; ++i) image[i] = static_cast<uint8_t>(i);
  for (int i = 0xFFF8; i < 0x10010; ++i) image[i] = 0x5A;  // across the 64 KiB line
  image[0x12340] = 0x01;
  bool ok = false;
  const std::string hex = IntelHexText(image);
  EXPECT_EQ(ReadHex(hex, ok), image);
  EXPECT_TRUE(ok);
  // The segment record that moves the base to 0x10000 must be in the text.
  EXPECT_NE(hex.find(":020000021000"), std::string::npos);
  // Erased rows are left out, except the last.
  std::vector<uint8_t> erased(64, 0xFF);
  EXPECT_EQ(ReadHex(IntelHexText(erased), ok), erased);
  const std::string erasedHex = IntelHexText(erased);
  // An all-erased 64-byte image gives two lines: the last data row, which keeps the image size,
  // and the end record.
  EXPECT_EQ(std::count(erasedHex.begin(), erasedHex.end(), '\n'), 2);
}

TEST(SampleFirmware, ImagesMatchTheSimulatedDevices) {
  const TSimConfig config = DefaultSimConfig();
  const auto samples = SampleFirmwareList();
  int newer = 0, equal = 0, secondKindNewer = 0, bootNewer = 0;
  // The device string is taken by value, so the edits stay local. A '*' in the fourth character is
  // looked up as '+'. The file name is the first five characters, with '+' turned into '-', plus
  // ".a90": "K31*A..." gives "K31-A.a90".
  auto check = [&](std::string device, bool boot) {
    if (device[3] == '*') device[3] = '+';
    const char kind = device[3];
    std::string fileName = device.substr(0, 5);
    if (kind == '+') fileName[3] = '-';
    fileName += ".a90";
    const auto it = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.fileName == fileName; });
    ASSERT_NE(it, samples.end()) << fileName;
    const auto image = BuildSampleImage(*it);
    const std::string file = FindImageVersionText(image, device.substr(0, 5));
    ASSERT_FALSE(file.empty()) << fileName;
    // The last two bytes of each image hold the CRC of all the bytes before them, low byte first.
    EXPECT_EQ(Crc16Xmodem(image.data(), static_cast<int>(image.size()) - 2),
              image[image.size() - 2] | image[image.size() - 1] << 8);
    if (boot) {
      // Versions compare as strings, so device < file counts a file newer than what the device
      // runs.
      bootNewer += device < file;
    } else if (kind == '-') {
      secondKindNewer += device < file;
    } else {
      newer += device < file;
      equal += device == file;
    }
  };
  for (const auto& d : config.devices) check(d.version, false);
  check(config.bootVersion, true);
  // The default configuration must give exactly these counts across the devices and the boot
  // loader device.
  EXPECT_EQ(newer, 2);
  EXPECT_EQ(equal, 1);
  EXPECT_EQ(secondKindNewer, 1);
  EXPECT_EQ(bootNewer, 1);
}

TEST(SampleFirmware, WritesReadableFilesIntoTheFolder) {
  // The process id keeps test programs running side by side from sharing a folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("probar-sim-firmware-" + std::to_string(::getpid()));
  WriteSampleFirmware(folder.string());
  for (const auto& sample : SampleFirmwareList()) {
    std::ifstream in(folder / sample.fileName);
    std::stringstream text;
    text << in.rdbuf();
    bool ok = false;
    // Each file on disk must pass the strict reader and match the image BuildSampleImage makes for
    // it.
    EXPECT_EQ(ReadHex(text.str(), ok), BuildSampleImage(sample)) << sample.fileName;
    EXPECT_TRUE(ok);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace probar::sim
