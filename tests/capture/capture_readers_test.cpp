// Captures read back by Wireshark's own tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/pcapng_writer.h"
#include "capture_test_support.h"

using namespace probar;
using namespace capture_test;

namespace {

// One packet as the readers should report it; a closedByEot packet also gets its bytes spelled out
// as link error counts in a frame comment.
struct TRecorded {
  uint64_t timestampUs;
  uint32_t interfaceId;
  TCaptureDirection direction;
  std::vector<uint8_t> bytes;
  bool closedByEot;
};

// Two links; received packets, local echoes, link error counts, an empty packet; the time
// stamps' high words differ.
const std::vector<TRecorded>& Recorded() {
  // Interface ids follow the order in which WriteCapture adds them: 0 is the serial link, 1 the
  // TCP link.
  static const std::vector<TRecorded> packets = {
      {1700000000123456, 0, TCaptureDirection::Outbound, {0x56, 0x01, 0x00, 0x01, 0x10, 0x46}, false},
      {1700000000131999, 0, TCaptureDirection::Inbound, {0x56, 0x01, 0x10, 0x00, 0x4B, 0x0A}, false},
      {1700000000200000, 1, TCaptureDirection::Inbound, {0x7F, 0x20, 0x83, 0xDC}, false},
      {1700000001000001, 0, TCaptureDirection::Inbound, {0x01, 0x00, 0x02}, true},
      {1700000001000002, 1, TCaptureDirection::Outbound, {}, false},
      {1700005000000007, 1, TCaptureDirection::Inbound, {0xFF}, false},
  };
  return packets;
}

// An ASSERT failure in this void helper returns only from the helper; the calling test goes on,
// already failed.
void WriteCapture(const std::filesystem::path& path) {
  TFileSink sink(path);
  ASSERT_TRUE(sink.IsOpen()) << sink.ErrorText();
  TPcapngWriter writer(sink);
  writer.AddInterface("ttyUSB0", "serial ttyUSB0 57600 8N1");
  writer.AddInterface("127.0.0.1:10001", "tcp 127.0.0.1:10001");
  for (const auto& r : Recorded()) {
    TCapturePacket packet;
    packet.timestampUs = r.timestampUs;
    packet.interfaceId = r.interfaceId;
    packet.direction = r.direction;
    packet.bytes = r.bytes;
    packet.closedByEot = r.closedByEot;
    ASSERT_TRUE(writer.WritePacket(packet));
  }
  // Blocks are held in memory until Flush, so without it the readers could find an incomplete
  // file.
  ASSERT_TRUE(writer.Flush()) << writer.ErrorText();
}

}  // namespace

TEST(CaptureReaders, CapinfosCountsPacketsAndTimes) {
  // An empty PROBAR_CAPINFOS means the build found no capinfos; the test is skipped rather than
  // failed.
  if (std::string(PROBAR_CAPINFOS).empty()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  TScratchFolder folder;
  const auto path = folder / "capture.pcapng";
  WriteCapture(path);

  const TRunResult info = RunProgram(PROBAR_CAPINFOS, {"-c", "-a", "-e", "-S", "-M", path.string()});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Times come out as epoch seconds with six decimals, so the microsecond stamps show exactly.
  const std::vector<std::string> expected = {
      "File name:           " + path.string(),
      "Number of packets:   6",
      "First packet time:   1700000000.123456",
      "Last packet time:    1700005000.000007",
  };
  EXPECT_EQ(Lines(info.out), expected) << info.out;
}

TEST(CaptureReaders, TsharkReadsEveryPacketWithDirectionTimeAndBytes) {
  if (std::string(PROBAR_TSHARK).empty()) GTEST_SKIP() << "tshark not found (Debian package tshark)";
  TScratchFolder folder;
  const auto path = folder / "capture.pcapng";
  WriteCapture(path);

  // Link type 147 handed to the plain data dissector, so that the bytes come out as they are.
  const TRunResult run = RunProgram(PROBAR_TSHARK,
                             {"-o", R"x(uat:user_dlts:"User 0 (DLT=147)","data","0","","0","")x", "-r", path.string(),
                              "-T", "fields", "-E", "separator=|", "-e", "frame.time_epoch", "-e",
                              "frame.packet_flags_direction", "-e", "frame.interface_name", "-e",
                              "frame.interface_description", "-e", "frame.len", "-e", "data.data", "-e",
                              "frame.comment"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Direction flags read 2 for outbound and 1 for inbound; only the EOT-closed frame has a
  // comment, and the empty packet has length 0 and no data.
  const std::vector<std::string> expected = {
      "1700000000.123456000|0x00000002|ttyUSB0|serial ttyUSB0 57600 8N1|6|560100011046|",
      "1700000000.131999000|0x00000001|ttyUSB0|serial ttyUSB0 57600 8N1|6|560110004b0a|",
      "1700000000.200000000|0x00000001|127.0.0.1:10001|tcp 127.0.0.1:10001|4|7f2083dc|",
      "1700000001.000001000|0x00000001|ttyUSB0|serial ttyUSB0 57600 8N1|3|010002|"
      "link error counts: overrun 1, overflow 0, crc 2",
      "1700000001.000002000|0x00000002|127.0.0.1:10001|tcp 127.0.0.1:10001|0||",
      "1700005000.000007000|0x00000001|127.0.0.1:10001|tcp 127.0.0.1:10001|1|ff|",
  };
  EXPECT_EQ(Lines(run.out), expected) << run.out;
  // The only stderr output accepted is tshark's notice about the user it runs as; any other line
  // fails the test.
  for (const auto& line : Lines(run.err))
    EXPECT_NE(line.find("Running as user"), std::string::npos) << "tshark complained: " << line;
}
