#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace probar {

namespace qlink {
struct TGeometryReply;
}

// Downloads one firmware image into a device whose boot loader listens on the bus: reads the
// image file, asks for the flash geometry, writes the image CRC into the image, sends it in
// 16-byte chunks (each acknowledged, erased blocks skipped) and queries the version text until
// the application reports that it runs. Unanswered requests are repeated at every Tick.
class TBootLoader {
 public:
  enum TState { lsIdle = 0, lsDone = 1, lsError = 2, lsConnect = 3, lsProgram = 4, lsVerify = 5 };
  using StatusCallback = std::function<void(TState state, int percent)>;
  using SendCallback = std::function<void(const uint8_t* bytes, int count)>;
  // The text of the message box that Start shows when the image cannot be read.
  using MessageCallback = std::function<void(const std::string& text)>;

  TBootLoader(StatusCallback status, SendCallback send, MessageCallback message = {});

  void Start(const std::string& path, uint8_t slot);
  // bytes: a received packet of any type; count may include the check byte.
  void Receive(const uint8_t* bytes, int count);
  void Tick();
  // Ends a running download in lsError at once (the link to the device is gone).
  void Abort();
  TState State() const;

  // True while a download waits for the device (lsConnect, lsProgram, lsVerify).
  bool IsRunning() const;
  uint8_t Slot() const { return slot_; }
  int CurrentAddress() const { return address_; }
  int ImageEnd() const { return imageEnd_; }
  int AreaSize() const { return areaSize_; }
  int BlockSize() const { return blockSize_; }
  // The memory image as it is sent (the CRC is in it once the geometry is known).
  const uint8_t* Image() const { return image_.data(); }

  static constexpr int kRetries = 10;

 private:
  void Enter(TState state);
  void SendRequest();
  void SendGeometryRequest();
  void SendChunk();
  void SendVersionQuery();
  void Acknowledged(int address);
  void GeometryReply(const qlink::TGeometryReply& reply);

  StatusCallback status_;
  SendCallback send_;
  MessageCallback message_;
  std::vector<uint8_t> image_;
  int address_ = 0;
  int imageEnd_ = 0;
  int blockSize_ = 128;
  int blockCount_ = 256;
  int areaSize_ = 0;
  uint8_t slot_ = 0;
  int retries_ = 0;
  TState state_ = lsIdle;
};

}  // namespace probar
