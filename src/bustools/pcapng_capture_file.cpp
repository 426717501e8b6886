/*
 * Records bus packets to a pcapng file with a single interface named after the link. Create opens
 * the file and flushes the headers, so a path that cannot be written is reported at once. Write
 * turns each recorded packet into a capture packet on that interface. Flush also checks that the
 * file still exists; once it has vanished, an error is latched that makes every later Write and
 * Flush fail.
 */
#include "bustools/pcapng_capture_file.h"

namespace probar {

std::string CaptureInterfaceName(std::string_view linkDescription) {
  const size_t first = linkDescription.find(' ');
  if (first == std::string_view::npos) return std::string(linkDescription);
  const std::string_view rest = linkDescription.substr(first + 1);
  return std::string(rest.substr(0, rest.find(' ')));
}

TPcapngCaptureFile::TPcapngCaptureFile(const std::filesystem::path& path, std::string_view linkDescription)
    : path_(path), sink_(path), writer_(sink_) {
  interface_ = writer_.AddInterface(CaptureInterfaceName(linkDescription), linkDescription);
}

std::unique_ptr<TPcapngCaptureFile> TPcapngCaptureFile::Create(const std::filesystem::path& path,
                                                               std::string_view linkDescription,
                                                               std::string& error) {
  // The constructor is private, hence new rather than make_unique.
  std::unique_ptr<TPcapngCaptureFile> file(new TPcapngCaptureFile(path, linkDescription));
  // The headers reach the file at once: a file that cannot be written is known now.
  if (!file->sink_.IsOpen() || !file->writer_.Flush()) {
    // A sink that failed to open reports its own error; otherwise the writer's flush error is
    // reported.
    error = file->sink_.IsOpen() ? file->writer_.ErrorText() : file->sink_.ErrorText();
    return nullptr;
  }
  return file;
}

bool TPcapngCaptureFile::Write(const TRecordedPacket& packet) {
  if (!removed_.empty()) return false;
  TCapturePacket out;
  out.timestampUs = packet.timestampUs;
  out.interfaceId = interface_;
  out.direction = packet.outbound ? TCaptureDirection::Outbound : TCaptureDirection::Inbound;
  out.bytes = packet.bytes;
  out.closedByEot = packet.closedByEot;
  return writer_.WritePacket(out);
}

bool TPcapngCaptureFile::Flush() {
  if (!removed_.empty() || !writer_.Flush()) return false;
  std::error_code ec;
  // With the error_code form a failed check counts as the file not existing rather than throwing.
  if (!std::filesystem::exists(path_, ec)) {
    removed_ = path_.string() + ": the file has been removed";
    return false;
  }
  return true;
}

std::string TPcapngCaptureFile::ErrorText() const {
  return removed_.empty() ? writer_.ErrorText() : removed_;
}

}  // namespace probar
