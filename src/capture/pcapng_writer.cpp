/*
 * Writes a pcapng capture into a sink the caller supplies. TPcapngWriter builds each block (the
 * section header in its constructor, then interface descriptions and enhanced packet blocks) at
 * the end of an in-memory buffer, using the local TBlock builder. Push hands the whole buffer to a
 * TCaptureSink once it reaches kBufferBytes, or on Flush. TFileSink writes through to a stdio file
 * and TStreamSink to an ostream, flushing on every write. On the first failed write the writer
 * asks the sink to cut its output back to storedBytes_, keeps the error and refuses all later
 * work, so the stored counters cover whole blocks only.
 */
#include "capture/pcapng_writer.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>
#include <utility>

namespace probar {

namespace {

// Block type codes and the byte-order magic of the pcapng format; the magic is written
// little-endian like every other number here.
constexpr uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescriptionBlock = 0x00000001;
constexpr uint32_t kEnhancedPacketBlock = 0x00000006;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;

// Option codes: end-of-options and comment are common to all blocks, while the rest depend on the
// block they appear in, which is why kIfName and kEpbFlags can share the value 2.
constexpr uint16_t kOptEndOfOptions = 0;
constexpr uint16_t kOptComment = 1;
constexpr uint16_t kShbUserApplication = 4;
constexpr uint16_t kIfName = 2;
constexpr uint16_t kIfDescription = 3;
constexpr uint16_t kIfTimestampResolution = 9;
constexpr uint16_t kEpbFlags = 2;

// Direction values for the flags option of an enhanced packet block.
constexpr uint32_t kFlagInbound = 1;
constexpr uint32_t kFlagOutbound = 2;

// Options and their values are at most 65535 bytes long.
constexpr size_t kMaxOptionValue = 65535;

// Callers read errno right after the failing call, before anything else can change it.
std::string SystemError(int code) { return std::strerror(code); }

// Builds one block at the end of a buffer: the type and a placeholder for the length, the body,
// then Finish() pads to 32 bits and writes the length at both ends.
class TBlock {
 public:
  // Remembers where this block starts, so Pad and Finish measure from here; the zero length is
  // overwritten by Finish.
  TBlock(std::vector<uint8_t>& out, uint32_t type) : out_(out), start_(out.size()) {
    U32(type);
    U32(0);
  }

  // Numbers go out low byte first whatever the host's byte order; U32 and U64 are built from U16.
  void U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  // Zero-pads to a multiple of 4 counted from the block start: a block holding 13 bytes gets (4 -
  // 13 % 4) % 4 = 3 bytes, and the outer % 4 makes an aligned size add nothing.
  void Pad() { out_.resize(out_.size() + (4 - (out_.size() - start_) % 4) % 4, 0); }

  // The length field holds the unpadded size; values longer than 65535 bytes are cut so that the
  // size fits the 16-bit field.
  void Option(uint16_t code, const void* value, size_t size) {
    if (size > kMaxOptionValue) size = kMaxOptionValue;
    U16(code);
    U16(static_cast<uint16_t>(size));
    Bytes(value, size);
    Pad();
  }
  // An empty text adds no option at all, so an empty name or description leaves its option out.
  void TextOption(uint16_t code, std::string_view text) {
    if (!text.empty()) Option(code, text.data(), text.size());
  }
  // Low byte first, so the flags value reads the same on any host.
  void U32Option(uint16_t code, uint32_t v) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Option(code, bytes, 4);
  }
  // Closes the option list with a zero code and a zero length.
  void EndOfOptions() {
    U16(kOptEndOfOptions);
    U16(0);
  }

  // Pads the body, appends the total length as the trailing field and copies it into the
  // placeholder at start_ + 4. The + 4 counts that trailing field: type, length and a 4-byte body
  // make 12 bytes, so the length is 16.
  void Finish() {
    Pad();
    const size_t length = out_.size() - start_ + 4;
    U32(static_cast<uint32_t>(length));
    for (int i = 0; i < 4; ++i) out_[start_ + 4 + i] = static_cast<uint8_t>(length >> (8 * i));
  }

 private:
  // Only one TBlock may be building on a buffer at a time, from construction until Finish.
  std::vector<uint8_t>& out_;
  size_t start_;
};

}  // namespace

// The base sink cannot shrink its output, so Push adds a note that the output may end in part of a
// block.
bool TCaptureSink::CutBack(uint64_t) { return false; }

// Mode "wb" creates or truncates the file. On failure file_ stays null with the errno text kept,
// so every later Write fails with that reason.
TFileSink::TFileSink(const std::filesystem::path& path) : owned_(true), path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error_ = "cannot create " + path.string() + ": " + SystemError(errno);
    return;
  }
  // The writer buffers whole blocks itself; every write goes straight to the file.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

// A null stream sets the error at once. owned_ stays false, so Close and the destructor leave the
// caller's stream open.
TFileSink::TFileSink(std::FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {
  if (!file_) error_ = "no file to write to";
}

TFileSink::~TFileSink() { Close(); }

// Closing twice, or closing a borrowed stream, does nothing and reports success. file_ is reset
// even when fclose fails, because the stream is no longer usable. An earlier error text is kept.
bool TFileSink::Close() {
  if (!file_ || !owned_) return true;
  const bool ok = std::fclose(file_) == 0;
  if (!ok && error_.empty()) error_ = SystemError(errno);
  file_ = nullptr;
  return ok;
}

bool TFileSink::Write(std::span<const uint8_t> data) {
  if (!file_) {
    if (error_.empty()) error_ = "the file is not open";
    return false;
  }
  // errno is cleared first because fwrite and fflush need not set it. The generic text then covers
  // a failure that left no code, and the path is prefixed when it is known.
  errno = 0;
  const size_t written = std::fwrite(data.data(), 1, data.size(), file_);
  if (written == data.size() && std::fflush(file_) == 0) return true;
  const int code = errno;
  error_ = code ? SystemError(code) : "write error";
  if (!path_.empty()) error_ = path_.string() + ": " + error_;
  return false;
}

bool TFileSink::CutBack(uint64_t size) {
  // This needs both an open stream and a path that names a regular file.
  if (!file_ || path_.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path_, ec)) return false;
  // Clears the error flag left by the failed write, truncates the file on disk and moves the
  // stream position to the cut, so the next write continues there.
  std::clearerr(file_);
  std::filesystem::resize_file(path_, size, ec);
  if (ec) return false;
  return std::fseek(file_, static_cast<long>(size), SEEK_SET) == 0;
}

bool TStreamSink::Write(std::span<const uint8_t> data) {
  // Flushes after every write, so true means the bytes left the stream's buffer. A stream in a
  // failed state stays failed, so every later Write returns false.
  errno = 0;
  out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out_.flush();
  if (out_) return true;
  const int code = errno;
  error_ = code ? SystemError(code) : "write error on the output stream";
  return false;
}

TPcapngWriter::TPcapngWriter(TCaptureSink& sink, std::string_view application) : sink_(sink) {
  // Room for a full buffer plus 1024 bytes, reserved before the section header is built.
  buffer_.reserve(kBufferBytes + 1024);
  TBlock block(buffer_, kSectionHeaderBlock);
  block.U32(kByteOrderMagic);
  block.U16(1);  // version 1.0
  block.U16(0);
  block.U64(~uint64_t{0});  // section length not given
  // Without an application name the header has no options and no end-of-options marker.
  if (!application.empty()) {
    block.TextOption(kShbUserApplication, application);
    block.EndOfOptions();
  }
  block.Finish();
}

TPcapngWriter::~TPcapngWriter() { Flush(); }

uint32_t TPcapngWriter::AddInterface(std::string_view name, std::string_view description) {
  // After a failure nothing is written, but ids keep counting; WritePacket rejects every packet
  // anyway because failed_ is set.
  if (failed_) return interfaces_++;
  TBlock block(buffer_, kInterfaceDescriptionBlock);
  block.U16(kLinkType);
  block.U16(0);  // reserved
  // The timestamp resolution option value 6 means 10^-6 s, matching the microsecond timestamps of
  // TCapturePacket.
  block.U32(0);  // no snapshot length: every byte is kept
  block.TextOption(kIfName, name);
  block.TextOption(kIfDescription, description);
  const uint8_t microseconds = 6;
  block.Option(kIfTimestampResolution, &microseconds, 1);
  block.EndOfOptions();
  block.Finish();
  return interfaces_++;
}

bool TPcapngWriter::WritePacket(const TCapturePacket& packet) {
  if (failed_) return false;
  // A rejected packet leaves the buffer and both packet counters unchanged.
  if (packet.interfaceId >= interfaces_ || packet.bytes.size() > kMaxPacketBytes) return false;

  // The size check above keeps this cast exact; the captured and original lengths are equal
  // because nothing is truncated.
  const auto size = static_cast<uint32_t>(packet.bytes.size());
  TBlock block(buffer_, kEnhancedPacketBlock);
  block.U32(packet.interfaceId);
  // The 64-bit timestamp goes out as high word then low word, each little-endian:
  // 0x0000000100000002 is written as 1, then 2.
  block.U32(static_cast<uint32_t>(packet.timestampUs >> 32));
  block.U32(static_cast<uint32_t>(packet.timestampUs));
  block.U32(size);  // captured
  block.U32(size);  // original
  block.Bytes(packet.bytes.data(), size);
  // The packet data is padded on its own so that the options start on a 32-bit boundary.
  block.Pad();
  block.U32Option(kEpbFlags, packet.direction == TCaptureDirection::Inbound ? kFlagInbound : kFlagOutbound);
  if (packet.closedByEot) block.TextOption(kOptComment, LinkErrorComment(packet.bytes));
  block.EndOfOptions();
  block.Finish();

  // bufferedPackets_ moves into storedPackets_ only when a Push succeeds.
  ++packets_;
  ++bufferedPackets_;
  // A packet can be accepted and counted while the call still returns false, when the push it
  // triggers fails.
  return buffer_.size() < kBufferBytes || Push();
}

// After a failure the buffer is already empty and Push would report success, so failed_ is checked
// first.
bool TPcapngWriter::Flush() { return !failed_ && Push(); }

bool TPcapngWriter::Push() {
  if (buffer_.empty()) return true;
  if (!sink_.Write(buffer_)) {
    std::string text = sink_.ErrorText();
    if (text.empty()) text = "write error";
    // storedBytes_ is the end of the last block stored whole; cutting back to it leaves a readable
    // capture.
    if (!sink_.CutBack(storedBytes_)) text += "; the output may end in part of a block";
    Fail(std::move(text));
    return false;
  }
  // The counters move only after a complete write, so storedBytes_ always matches the whole blocks
  // the sink took.
  storedBytes_ += buffer_.size();
  storedPackets_ += bufferedPackets_;
  buffer_.clear();
  bufferedPackets_ = 0;
  return true;
}

void TPcapngWriter::Fail(std::string text) {
  failed_ = true;
  error_ = std::move(text);
  buffer_.clear();
  // The buffer's memory is released as well; packets still buffered are lost and never reach
  // StoredPacketCount.
  buffer_.shrink_to_fit();
  bufferedPackets_ = 0;
}

// Names at most the first three bytes: {7, 3} gives "link error counts: overrun 7, overflow 3
// (short frame of 2 bytes)", and any bytes after the third are ignored.
std::string LinkErrorComment(std::span<const uint8_t> bytes) {
  static constexpr const char* kNames[] = {"overrun", "overflow", "crc"};
  std::string text = "link error counts:";
  if (bytes.empty()) return text + " none (empty frame)";
  for (size_t i = 0; i < 3 && i < bytes.size(); ++i) {
    text += i ? ", " : " ";
    text += kNames[i];
    text += ' ';
    text += std::to_string(bytes[i]);
  }
  if (bytes.size() < 3) text += " (short frame of " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte)" : " bytes)");
  return text;
}

}  // namespace probar
