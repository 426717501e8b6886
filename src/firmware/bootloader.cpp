#include "firmware/bootloader.h"

#include <cstring>

#include "firmware/hex_image.h"

namespace probar {

TBootLoader::TBootLoader(StatusCallback status, SendCallback send, MessageCallback message)
    : status_(std::move(status)),
      send_(std::move(send)),
      message_(std::move(message)),
      image_(kImageCapacity, 0xFF) {}

TBootLoader::TState TBootLoader::State() const { return state_; }

bool TBootLoader::IsRunning() const {
  return state_ == lsConnect || state_ == lsProgram || state_ == lsVerify;
}

void TBootLoader::Enter(TState state) {
  state_ = state;
  retries_ = kRetries;
  if (status_) status_(state, 0);
}

void TBootLoader::Start(const std::string& path, uint8_t slot) {
  slot_ = slot;
  int size = kImageCapacity;
  const std::string message = LoadHexFile(path, image_.data(), size);
  imageEnd_ = size;
  if (imageEnd_ > 0) {
    Enter(lsConnect);  // the first geometry request goes out at the next tick
    return;
  }
  // A download that was still running has lost its image: it must not go on sending it.
  if (IsRunning()) state_ = lsError;
  if (message_) message_(message + " " + path);
  if (status_) status_(lsError, 0);
}

void TBootLoader::Tick() {
  if (!IsRunning()) return;
  SendRequest();
  if (retries_ == 0)
    Enter(lsError);
  else
    --retries_;
}

void TBootLoader::SendRequest() {
  switch (state_) {
    case lsConnect: SendGeometryRequest(); break;
    case lsProgram: SendChunk(); break;
    case lsVerify: SendVersionQuery(); break;
    default: break;
  }
}

void TBootLoader::SendGeometryRequest() {
  static constexpr uint8_t kRequest[] = {0x55, 0xC0, 0x00, 0x02, 'T', 'G'};
  std::memcpy(out_, kRequest, sizeof kRequest);
  if (send_) send_(out_, sizeof kRequest);
}

void TBootLoader::SendChunk() {
  out_[0] = 0x55;
  out_[1] = 0xC2;
  out_[2] = 0x00;
  out_[3] = 0x12;
  out_[4] = static_cast<uint8_t>(address_ >> 8);
  out_[5] = static_cast<uint8_t>(address_ & 0xFF);
  std::memcpy(out_ + 6, image_.data() + address_, 16);
  if (send_) send_(out_, 22);
}

void TBootLoader::SendVersionQuery() {
  static constexpr uint8_t kQuery[] = {0x56, 0x01, 0x00, 0x01, 0x10};
  std::memcpy(out_, kQuery, sizeof kQuery);
  if (send_) send_(out_, sizeof kQuery);
}

void TBootLoader::Receive(const uint8_t* bytes, int count) {
  if (!bytes || count < 2) return;
  if (bytes[0] == 0x55 && bytes[1] == 0xC3 && state_ == lsProgram) {
    if (count > 5) Acknowledged(bytes[4] * 256 + bytes[5]);
  } else if (bytes[0] == 0x55 && bytes[1] == 0xC1 && state_ == lsConnect) {
    if (count > 5) GeometryReply(bytes[4], bytes[5]);
  } else if (count > 7 && bytes[0] == 0x56 && bytes[1] == slot_ && bytes[2] == 0x10 &&
             state_ == lsVerify) {
    // Only the device being updated counts, and only once its application runs.
    if (bytes[7] == '+') Enter(lsDone);
  }
}

void TBootLoader::GeometryReply(uint8_t blockSize, uint8_t blockCount) {
  blockSize_ = blockSize ? blockSize : 128;
  blockCount_ = blockCount ? blockCount : 256;
  areaSize_ = blockSize_ * blockCount_;
  if (areaSize_ < 3) {
    // An area without room for the CRC behind its data cannot be programmed.
    Enter(lsError);
    return;
  }
  SetImageCrc(image_.data(), areaSize_);
  if (areaSize_ < imageEnd_) imageEnd_ = areaSize_;
  address_ = 0;
  Enter(lsProgram);
  --retries_;  // the first chunk goes out at once, as a tick would send it
  SendChunk();
}

void TBootLoader::Acknowledged(int address) {
  if (address != address_) return;
  const int percent = static_cast<int>((100.0 / areaSize_) * address);
  bool erased = address % blockSize_ == 0;
  for (int i = 0; erased && i < blockSize_; ++i) erased = image_[address + i] == 0xFF;
  address_ = erased ? address + blockSize_ : address + 16;
  retries_ = kRetries;
  if (address_ >= imageEnd_) {
    Enter(lsVerify);
    return;
  }
  // Report before sending: a device that answers from inside the send then finds the engine
  // settled, and the reports stay in order.
  if (status_) status_(lsProgram, percent);
  SendChunk();
}

}  // namespace probar
