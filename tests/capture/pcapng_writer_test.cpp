/*
 * Tests for TPcapngWriter over memory, file and stream sinks. Most write through TMemorySink,
 * which imitates a full disk by storing only the part of a write that fits and can refuse to cut
 * the output back; they then check exact bytes, the block structure found by BlockLengths, or the
 * writer's stored byte and packet counts. The failure tests check that after a write error the
 * output is cut back to the last whole block, that the error text names the cause, and that the
 * writer refuses further work. A child process with a file size limit repeats this on a real file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/pcapng_writer.h"
#include "capture_test_support.h"

using namespace probar;
using namespace capture_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends b to a copy of a, so expected blocks can be built from pieces.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Two upper-case hex digits and a blank per byte, from index from for at most count bytes; digits
// holds "XX " and its terminator, and a window past the end just stops there.
std::string Hex(const Bytes& bytes, size_t from = 0, size_t count = SIZE_MAX) {
  std::string text;
  char digits[4];
  for (size_t i = from; i < bytes.size() && i - from < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02X ", bytes[i]);
    text += digits;
  }
  return text;
}

// Keeps everything in memory; stops storing after `capacity` bytes, keeping the part of the
// write that fitted, like a disk that fills up.
class TMemorySink : public TCaptureSink {
 public:
  explicit TMemorySink(size_t capacity = SIZE_MAX, bool canCutBack = true)
      : capacity_(capacity), canCutBack_(canCutBack) {}
  bool Write(std::span<const uint8_t> data) override {
    ++writes;
    // The min keeps room at 0 instead of wrapping once bytes has reached capacity.
    const size_t room = capacity_ - std::min(capacity_, bytes.size());
    // Stores the part that fits and reports failure if anything was left out: with capacity 30, a
    // 48-byte write stores 30 bytes and returns false.
    bytes.insert(bytes.end(), data.begin(), data.begin() + std::min(room, data.size()));
    return data.size() <= room;
  }
  bool CutBack(uint64_t size) override {
    // The requested size is recorded even when cutting back is refused.
    cutBackTo.push_back(size);
    if (!canCutBack_) return false;
    bytes.resize(size);
    return true;
  }
  std::string ErrorText() const override { return "No space left on device"; }

  Bytes bytes;
  int writes = 0;
  std::vector<uint64_t> cutBackTo;

 private:
  size_t capacity_;
  bool canCutBack_;
};

TCapturePacket Packet(const Bytes& bytes, uint64_t timestampUs, uint32_t interfaceId = 0,
                      TCaptureDirection direction = TCaptureDirection::Inbound, bool closedByEot = false) {
  TCapturePacket packet;
  packet.timestampUs = timestampUs;
  packet.interfaceId = interfaceId;
  packet.direction = direction;
  packet.bytes = bytes;
  packet.closedByEot = closedByEot;
  return packet;
}

// Writes `packets` 5-byte packets on one serial link, flushing after each.
void WriteVersionReplies(TPcapngWriter& writer, int packets) {
  writer.AddInterface("ttyUSB0", "serial ttyUSB0 57600 8N1");
  const Bytes reply = {0x56, 0x01, 0x10, 0x00, 0x47};
  for (int i = 0; i < packets; ++i) {
    // Stops at the first refused packet or failed flush, leaving the writer's state for the caller
    // to inspect.
    if (!writer.WritePacket(Packet(reply, 1700000000000000 + i))) return;
    if (!writer.Flush()) return;
  }
}

}  // namespace

TEST(PcapngWriter, WritesBlocksByteByByte) {
  const Bytes versionReply = {0x56, 0x01, 0x10, 0x00, 0x47};
  const Bytes roomEntry = {0x7F, 0x01, 0x83, 0xFD};
  const Bytes linkErrors = {0x01, 0x00, 0x02};

  TMemorySink sink;
  {
    // The writer lives in its own scope, so it is gone before the sink's bytes are checked.
    TPcapngWriter writer(sink);
    EXPECT_EQ(writer.AddInterface("ttyUSB0", "serial ttyUSB0 57600 8N1"), 0u);
    EXPECT_EQ(writer.AddInterface("simulator", ""), 1u);
    // 1700000000123456 us = 0x00060A24'18202240
    EXPECT_TRUE(writer.WritePacket(Packet(versionReply, 1700000000123456, 0, TCaptureDirection::Inbound)));
    // 1000 us later the low word grows by 1000: 0x18202240 + 0x3E8 = 0x18202628, stored
    // little-endian as 28 26 20 18.
    EXPECT_TRUE(writer.WritePacket(Packet(roomEntry, 1700000000124456, 1, TCaptureDirection::Outbound)));
    EXPECT_TRUE(writer.WritePacket(Packet(linkErrors, 1700000000125456, 0, TCaptureDirection::Inbound, true)));
    EXPECT_TRUE(writer.WritePacket(Packet({}, 1700000000126456, 1, TCaptureDirection::Outbound)));
    EXPECT_EQ(sink.writes, 0) << "blocks wait for a flush";
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(writer.PacketCount(), 4u);
    EXPECT_EQ(writer.StoredPacketCount(), 4u);
    // StoredBytes counts what has reached the sink, which after Flush is everything.
    EXPECT_EQ(writer.StoredBytes(), sink.bytes.size());
  }

  const std::vector<Bytes> blocks = {
      // Section header: type, length 48, byte-order magic, version 1.0, section length unknown,
      // shb_userappl "CD-Probar" padded to 12, end of options, length.
      Bytes{0x0A, 0x0D, 0x0D, 0x0A, 0x30, 0x00, 0x00, 0x00, 0x4D, 0x3C, 0x2B, 0x1A, 0x01, 0x00, 0x00, 0x00,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x09, 0x00} +
          Text("CD-Probar") + Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00},
      // Interface 0: link type 147, snapshot length 0, if_name (7 bytes + 1 pad), if_description
      // (24 bytes), if_tsresol 6, end of options.
      Bytes{0x01, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x02, 0x00, 0x07, 0x00} +
          Text("ttyUSB0") + Bytes{0x00, 0x03, 0x00, 0x18, 0x00} + Text("serial ttyUSB0 57600 8N1") +
          Bytes{0x09, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00},
      // Interface 1: no description option.
      Bytes{0x01, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x02, 0x00, 0x09, 0x00} +
          Text("simulator") +
          Bytes{0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30,
                0x00, 0x00, 0x00},
      // Packet on interface 0: timestamp high, low, captured and original length 5, the bytes
      // padded to 8, epb_flags inbound, end of options.
      Bytes{0x06, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x0A, 0x06, 0x00,
            0x40, 0x22, 0x20, 0x18, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x56, 0x01, 0x10, 0x00,
            0x47, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x34, 0x00, 0x00, 0x00},
      // Packet on interface 1, 1 ms later, 4 bytes (no padding), outbound.
      Bytes{0x06, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x24, 0x0A, 0x06, 0x00,
            0x28, 0x26, 0x20, 0x18, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x7F, 0x01, 0x83, 0xFD,
            0x02, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00},
      // Frame closed by EOT: 3 bytes padded to 4, inbound, opt_comment of 47 bytes padded to 48.
      Bytes{0x06, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x0A, 0x06, 0x00,
            0x10, 0x2A, 0x20, 0x18, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
            0x02, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x2F, 0x00} +
          Text("link error counts: overrun 1, overflow 0, crc 2") +
          Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00},
      // Empty packet: no data at all.
      Bytes{0x06, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x24, 0x0A, 0x06, 0x00,
            0xF8, 0x2D, 0x20, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00,
            0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00},
  };

  size_t at = 0;
  // Comparing block by block as hex text lets a mismatch name its block and show both byte runs.
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(Hex(sink.bytes, at, blocks[i].size()), Hex(blocks[i])) << "block " << i;
    at += blocks[i].size();
  }
  EXPECT_EQ(sink.bytes.size(), at) << "bytes after the last block: " << Hex(sink.bytes, at);
}

TEST(PcapngWriter, SpellsOutLinkErrorCounts) {
  const struct {
    Bytes frame;
    std::string comment;
  } cases[] = {
      {{0x01, 0x00, 0x02}, "link error counts: overrun 1, overflow 0, crc 2"},
      {{0xFF, 0x80, 0x00, 0x05}, "link error counts: overrun 255, overflow 128, crc 0"},
      {{0x07, 0x03}, "link error counts: overrun 7, overflow 3 (short frame of 2 bytes)"},
      {{0x07}, "link error counts: overrun 7 (short frame of 1 byte)"},
      {{}, "link error counts: none (empty frame)"},
  };
  // Byte 0 gives the overrun count, byte 1 the overflow count and byte 2 the crc count; a fourth
  // byte is not mentioned, and missing bytes are noted as a short or empty frame.
  for (const auto& c : cases) EXPECT_EQ(LinkErrorComment(c.frame), c.comment) << Hex(c.frame);
}

TEST(PcapngWriter, HandsOverWholeBlocksWhenTheBufferFills) {
  TMemorySink sink;
  TPcapngWriter writer(sink);
  writer.AddInterface("simulator", "simulator");
  const Bytes packet(200, 0x5A);
  int written = 0;
  // Writes 200-byte packets until the writer's first hand-over to the sink, bounded against an
  // endless loop.
  while (sink.writes == 0 && written < 10000) {
    ASSERT_TRUE(writer.WritePacket(Packet(packet, 1000 + written)));
    ++written;
  }
  ASSERT_EQ(sink.writes, 1) << "the buffer is handed over once it holds 64 KiB";
  bool whole = false;
  const auto lengths = BlockLengths(sink.bytes, &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(lengths.size(), 2u + written) << "section, interface, every packet so far";
  EXPECT_EQ(lengths.back(), 244u);  // 28 + 200 data + 8 flags + 4 end of options + 4
  EXPECT_EQ(writer.StoredPacketCount(), static_cast<uint64_t>(written));

  // After the hand-over the next packet waits in the buffer again until Flush.
  ASSERT_TRUE(writer.WritePacket(Packet(packet, 5)));
  EXPECT_EQ(sink.writes, 1);
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(BlockLengths(sink.bytes, &whole).size(), 3u + written);
  EXPECT_TRUE(whole);
  EXPECT_EQ(writer.StoredPacketCount(), static_cast<uint64_t>(written) + 1);
}

TEST(PcapngWriter, RefusesPacketsItCannotRecord) {
  TMemorySink sink;
  TPcapngWriter writer(sink);
  writer.AddInterface("simulator", "");
  // The largest accepted size and one byte more.
  const Bytes longest(TPcapngWriter::kMaxPacketBytes, 0x11);
  const Bytes tooLong(TPcapngWriter::kMaxPacketBytes + 1, 0x11);
  const Bytes small = {0x55, 0x01, 0x54};
  EXPECT_FALSE(writer.WritePacket(Packet(small, 1, 1))) << "interface 1 was never described";
  EXPECT_FALSE(writer.WritePacket(Packet(tooLong, 1)));
  EXPECT_TRUE(writer.WritePacket(Packet(longest, 1)));
  // Refused packets do not put the writer into the failed state.
  EXPECT_FALSE(writer.Failed());
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(writer.PacketCount(), 1u);
  bool whole = false;
  // Section header, interface and the one accepted packet.
  EXPECT_EQ(BlockLengths(sink.bytes, &whole).size(), 3u);
  EXPECT_TRUE(whole);
}

TEST(PcapngWriter, WriteErrorLeavesWholeBlocks) {
  // Blocks: section 48, interface 72, packets 52 each; flushed after every packet.
  const struct {
    size_t capacity;
    bool canCutBack;
    uint64_t storedBytes;
    uint64_t storedPackets;
    std::string error;
  } cases[] = {
      {0, true, 0, 0, "No space left on device"},
      {30, true, 0, 0, "No space left on device"},
      {120, true, 0, 0, "No space left on device"},  // section and interface go out with packet 1
      {171, true, 0, 0, "No space left on device"},
      {172, true, 172, 1, "No space left on device"},
      {300, true, 276, 3, "No space left on device"},
      {300, false, 276, 3, "No space left on device; the output may end in part of a block"},
  };
  // 120 header bytes and one 52-byte packet need 172, so capacity 171 stores nothing and 172 one
  // packet; 300 holds 120 + 3 × 52 = 276, as a fourth packet would need 328.
  for (const auto& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + (c.canCutBack ? "" : ", no cut back"));
    TMemorySink sink(c.capacity, c.canCutBack);
    TPcapngWriter writer(sink);
    WriteVersionReplies(writer, 10);
    ASSERT_TRUE(writer.Failed());
    EXPECT_EQ(writer.ErrorText(), c.error);
    EXPECT_EQ(writer.StoredBytes(), c.storedBytes);
    EXPECT_EQ(writer.StoredPacketCount(), c.storedPackets);
    // The writer asks exactly once to cut back, to the end of its last whole block.
    ASSERT_EQ(sink.cutBackTo.size(), 1u);
    EXPECT_EQ(sink.cutBackTo[0], c.storedBytes);
    if (c.canCutBack) {
      bool whole = false;
      BlockLengths(sink.bytes, &whole);
      EXPECT_TRUE(whole) << "the output ends in a whole block";
      EXPECT_EQ(sink.bytes.size(), c.storedBytes);
    }
    // Stopped for good: nothing more reaches the sink.
    const int writes = sink.writes;
    EXPECT_FALSE(writer.WritePacket(Packet({0x56, 0x01, 0x10, 0x00, 0x47}, 1)));
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(sink.writes, writes);
  }
}

TEST(PcapngWriter, ReportsAFullDevice) {
  // /dev/full opens normally and fails every write with ENOSPC, so each sink kind meets the error
  // at Flush.
  std::FILE* file = std::fopen("/dev/full", "wb");
  ASSERT_TRUE(file);
  std::ofstream stream("/dev/full", std::ios::binary);
  ASSERT_TRUE(stream.is_open());
  TFileSink byPath(std::filesystem::path("/dev/full"));
  TFileSink byCaller(file);
  TStreamSink byStream(stream);
  const struct {
    const char* what;
    TCaptureSink& sink;
  } sinks[] = {{"file opened by the sink", byPath}, {"stdio stream", byCaller}, {"output stream", byStream}};
  for (const auto& s : sinks) {
    SCOPED_TRACE(s.what);
    TPcapngWriter writer(s.sink);
    writer.AddInterface("simulator", "");
    // The packet only enters the buffer; the device is written at Flush.
    EXPECT_TRUE(writer.WritePacket(Packet({0x56, 0x01, 0x10, 0x00, 0x47}, 1)));
    EXPECT_FALSE(writer.Flush());
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.StoredPacketCount(), 0u);
    EXPECT_NE(writer.ErrorText().find("No space left on device"), std::string::npos) << writer.ErrorText();
  }
  std::fclose(file);
}

TEST(PcapngWriter, ReportsAFileThatCannotBeCreated) {
  TScratchFolder folder;
  // The parent folder "missing" does not exist, so the file cannot be created.
  TFileSink sink(folder / "missing" / "capture.pcapng");
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_NE(sink.ErrorText().find("No such file or directory"), std::string::npos) << sink.ErrorText();
  TPcapngWriter writer(sink);
  // A writer on a sink that never opened fails at its first Flush.
  EXPECT_FALSE(writer.Flush());
  EXPECT_TRUE(writer.Failed());
}

// A file size limit (RLIMIT_FSIZE) set in a child process stops the writes part-way through a
// block; the file must end with the last whole block and read back in full.
TEST(PcapngWriter, FileSizeLimitLeavesAReadableFile) {
  // 120 bytes of headers and 52 per packet: 1000 bytes end inside packet 17's block.
  constexpr rlim_t kLimit = 1000;
  // 952 bytes: the section and interface blocks plus 16 whole packets; packet 17 would end at
  // 1004.
  constexpr uint64_t kStoredBytes = 120 + 16 * 52;
  enum class Open { BySink, ByCaller };
  for (Open open : {Open::BySink, Open::ByCaller}) {
    SCOPED_TRACE(open == Open::BySink ? "file opened by the sink" : "stream opened by the caller");
    TScratchFolder folder;
    const auto path = folder / "limited.pcapng";
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The limit is set in a child so that the test process itself is not limited.
    if (pid == 0) {
      close(report[0]);
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
      // process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      std::string line;
      {
        std::FILE* file = nullptr;
        if (open == Open::ByCaller) {
          file = std::fopen(path.c_str(), "wb");
          if (!file) _exit(3);
          // Unbuffered, so the writer's bytes reach the file as they are written rather than at
          // fclose.
          std::setvbuf(file, nullptr, _IONBF, 0);
        }
        // The caller's stream comes with its path too; the expected error text names the path for
        // both sink kinds.
        TFileSink sink = open == Open::BySink ? TFileSink(path) : TFileSink(file, path);
        TPcapngWriter writer(sink);
        WriteVersionReplies(writer, 100);
        // The child reports its counts and error text as one line through the pipe, e.g. "16 952
        // <path>: File too large".
        line = std::to_string(writer.StoredPacketCount()) + " " + std::to_string(writer.StoredBytes()) + " " +
               writer.ErrorText();
        if (file) std::fclose(file);
      }
      if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
      _exit(0);
    }
    close(report[1]);
    std::string line;
    char chunk[256];
    // Reads until end of file, which comes once the child's write end is closed at exit.
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) line.append(chunk, n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit codes 2 to 4 mark a failed setrlimit, fopen or pipe write in the child.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(line, "16 " + std::to_string(kStoredBytes) + " " + path.string() + ": File too large");
    const Bytes image = ReadBytes(path);
    EXPECT_EQ(image.size(), kStoredBytes);
    bool whole = false;
    // Section, interface and the 16 stored packets.
    EXPECT_EQ(BlockLengths(image, &whole).size(), 18u);
    EXPECT_TRUE(whole);

    if (std::string(PROBAR_CAPINFOS).empty()) continue;
    const TRunResult info = RunProgram(PROBAR_CAPINFOS, {"-c", "-M", path.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Number of packets:   16\n"), std::string::npos) << info.out;
  }
}
