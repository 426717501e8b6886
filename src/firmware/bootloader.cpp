#include "firmware/bootloader.h"

#include "firmware/hex_image.h"
#include "qlink/boot_packets.h"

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

void TBootLoader::Abort() {
  if (IsRunning()) Enter(lsError);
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

void TBootLoader::SendGeometryRequest() { qlink::SendPacket(send_, qlink::BuildGeometryRequest()); }

void TBootLoader::SendChunk() { qlink::SendPacket(send_, qlink::BuildChunkWrite(address_, image_.data() + address_)); }

void TBootLoader::SendVersionQuery() { qlink::SendPacket(send_, qlink::BuildVersionQuery()); }

void TBootLoader::Receive(const uint8_t* bytes, int count) {
  if (state_ == lsProgram) {
    if (const auto ack = qlink::ParseChunkAck(bytes, count)) Acknowledged(ack->address);
  } else if (state_ == lsConnect) {
    if (const auto reply = qlink::ParseGeometryReply(bytes, count)) GeometryReply(*reply);
  } else if (state_ == lsVerify) {
    const auto reply = qlink::ParseVersionReply(bytes, count);
    // Only the device being updated counts, and only once its application runs.
    if (reply && reply->slot == slot_ && reply->code == qlink::kVersionCode && reply->Kind() == '+')
      Enter(lsDone);
  }
}

void TBootLoader::GeometryReply(const qlink::TGeometryReply& reply) {
  blockSize_ = reply.BlockSize();
  blockCount_ = reply.BlockCount();
  areaSize_ = reply.AreaSize();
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
  address_ = erased ? address + blockSize_ : address + qlink::kChunkSize;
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
