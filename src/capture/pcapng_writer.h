#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace probar {

// Where a capture's bytes go. The writer hands over whole blocks only, so an output that
// stored every call is a readable capture.
class TCaptureSink {
 public:
  virtual ~TCaptureSink() = default;
  // Appends `data` and passes it on to the file (no bytes may stay in a buffer of the sink);
  // false when not all of it was stored, with the reason in ErrorText().
  virtual bool Write(std::span<const uint8_t> data) = 0;
  // After a failed write: cuts the output back to its first `size` bytes, the end of the last
  // whole block. False when the output cannot be cut back (the default).
  virtual bool CutBack(uint64_t size);
  virtual std::string ErrorText() const = 0;
};

// A file on disk, as a stdio stream.
class TFileSink final : public TCaptureSink {
 public:
  // Creates (or empties) the file at `path` and owns it; IsOpen() and ErrorText() tell whether
  // that worked. A failed write is cut back to the last whole block.
  explicit TFileSink(const std::filesystem::path& path);
  // Writes to a stream the caller opened for writing and closes; every write is flushed, so an
  // unbuffered stream (setvbuf _IONBF before its first use) costs nothing. When `path` names the
  // same file, a failed write is cut back to the last whole block; otherwise the end of the file
  // may hold part of a block after a write error.
  explicit TFileSink(std::FILE* file, std::filesystem::path path = {});
  ~TFileSink() override;
  TFileSink(const TFileSink&) = delete;
  TFileSink& operator=(const TFileSink&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Closes a file the sink opened; false when closing reported an error.
  bool Close();

  bool Write(std::span<const uint8_t> data) override;
  bool CutBack(uint64_t size) override;
  std::string ErrorText() const override { return error_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::filesystem::path path_;
  std::string error_;
};

// An output stream the caller keeps (a file stream, a string stream). Streams are not cut back.
class TStreamSink final : public TCaptureSink {
 public:
  explicit TStreamSink(std::ostream& out) : out_(out) {}
  bool Write(std::span<const uint8_t> data) override;
  std::string ErrorText() const override { return error_; }

 private:
  std::ostream& out_;
  std::string error_;
};

enum class TCaptureDirection : uint8_t {
  Inbound,   // received from the link
  Outbound,  // the local echo of a packet sent
};

struct TCapturePacket {
  uint64_t timestampUs = 0;  // microseconds since 1970-01-01 00:00 UTC
  uint32_t interfaceId = 0;  // as AddInterface returned it
  TCaptureDirection direction = TCaptureDirection::Inbound;
  std::span<const uint8_t> bytes;  // as decoded, check byte included
  bool closedByEot = false;        // the frame ended with EOT: bytes 0..2 are link error counts
};

// Records packets as a pcapng file: one section, one interface per link (link type 147,
// DLT_USER0, microsecond timestamps), one enhanced packet block per packet with its direction
// in the flags, and a comment on frames closed by EOT that spells out their link error counts.
// All numbers are little-endian.
//
// Blocks collect in a buffer and go to the sink whole, when the buffer is full and on Flush():
// after every flush the file is a complete capture. The first write error stops the writer:
// the sink is cut back to the last whole block, every later call returns false and ErrorText()
// says what went wrong.
class TPcapngWriter {
 public:
  static constexpr uint16_t kLinkType = 147;

  // Starts the section; `application` goes into the section header (empty: none). The sink
  // must outlive the writer.
  explicit TPcapngWriter(TCaptureSink& sink, std::string_view application = "CD-Probar");
  // Flushes what is left; a write error there goes unreported: call Flush() first to learn it.
  ~TPcapngWriter();
  TPcapngWriter(const TPcapngWriter&) = delete;
  TPcapngWriter& operator=(const TPcapngWriter&) = delete;

  // Describes one link and returns its interface id, 0 for the first, 1 for the next...
  // `name`: "ttyUSB0", "127.0.0.1:10001", "simulator"; `description`: "serial ttyUSB0 57600 8N1",
  // "tcp 127.0.0.1:10001", "simulator". Either may be empty (then the option is left out).
  uint32_t AddInterface(std::string_view name, std::string_view description);

  // Adds one packet. False after a write error, for an interface id AddInterface did not
  // return, or for a packet longer than kMaxPacketBytes (nothing is written then).
  bool WritePacket(const TCapturePacket& packet);

  // Hands every block so far to the sink; false after a write error.
  bool Flush();

  bool Failed() const { return failed_; }
  const std::string& ErrorText() const { return error_; }
  // Packets accepted by WritePacket.
  uint64_t PacketCount() const { return packets_; }
  // Packets whose blocks reached the sink; after a write error, the packets the file holds.
  uint64_t StoredPacketCount() const { return storedPackets_; }
  // Bytes that reached the sink: the size of the file, every block whole.
  uint64_t StoredBytes() const { return storedBytes_; }

  // Longest packet accepted: a packet holds at most 256 bytes; the margin keeps whatever a
  // decoder passes on without cutting it.
  static constexpr size_t kMaxPacketBytes = 65535;
  // The buffer goes to the sink when it holds this much.
  static constexpr size_t kBufferBytes = 64 * 1024;

 private:
  bool Push();
  void Fail(std::string text);

  TCaptureSink& sink_;
  std::vector<uint8_t> buffer_;
  uint64_t bufferedPackets_ = 0;
  uint32_t interfaces_ = 0;
  uint64_t packets_ = 0;
  uint64_t storedPackets_ = 0;
  uint64_t storedBytes_ = 0;
  bool failed_ = false;
  std::string error_;
};

// The comment on a frame closed by EOT: "link error counts: overrun 1, overflow 0, crc 2"
// (bytes 0, 1 and 2, unsigned); a shorter frame names the counts it has and its length.
std::string LinkErrorComment(std::span<const uint8_t> bytes);

}  // namespace probar
