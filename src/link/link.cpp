#include "link/link.h"

namespace probar {

TLink::TLink(DeferFunction defer) : defer_(std::move(defer)) {
  decoder_.SetKeepAliveHandler([this] {
    if (transport_) transport_->KeepAlive();
  });
}

TLink::~TLink() {
  status_ = nullptr;
  lost_ = nullptr;
  openFailed_ = nullptr;
  Close();
  retired_.clear();
}

void TLink::SetReceiveCallback(FrameDecoder::PacketHandler callback) {
  decoder_.SetPacketHandler(callback);
  echoDecoder_.SetPacketHandler(std::move(callback));
}

void TLink::SetStatusCallback(StatusCallback callback) { status_ = std::move(callback); }

void TLink::SetLostCallback(LostCallback callback) { lost_ = std::move(callback); }

void TLink::SetOpenFailedCallback(AdviceCallback callback) { openFailed_ = std::move(callback); }

void TLink::SetOpenFailure(const std::string& advice) {
  openFailure_ = advice;
  if (openFailed_) openFailed_(advice);
}

void TLink::Open(std::unique_ptr<TTransport> transport) {
  Close();
  if (!openFailure_.empty()) SetOpenFailure({});
  transport_ = std::move(transport);
  if (!transport_) return;
  TTransport* owner = transport_.get();
  transport_->SetEvents({
      [this, owner](std::string_view text) {
        if (owner == transport_.get()) Receive(text);
      },
      [this, owner](const std::string& text) {
        if (owner != transport_.get()) return;
        statusText_ = text;
        if (status_) status_(text);
      },
      [this, owner](bool willReconnect) {
        if (owner == transport_.get() && lost_) lost_(willReconnect);
      },
      [this, owner](const std::string& advice) {
        if (owner == transport_.get()) SetOpenFailure(advice);
      },
  });
  transport_->Open();
}

void TLink::Close() {
  if (!transport_) return;
  transport_->SetEvents({});
  transport_->Close();
  Retire();
}

// The transport may be the caller further up the stack (a panel closes the link from inside a
// packet handler), so it is freed only once the present event is over.
void TLink::Retire() {
  retired_.push_back(std::move(transport_));
  if (!defer_) {
    retired_.clear();
    return;
  }
  defer_([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) retired_.clear();
  });
}

bool TLink::IsOpen() const { return transport_ && transport_->IsOpen(); }

bool TLink::IsEchoing() const { return IsOpen() && transport_->Echoes(); }

void TLink::SendFrame(const uint8_t* bytes, int count) {
  if (!IsOpen()) return;
  const std::string frame = EncodeFrame(bytes, count);
  const bool echoing = transport_->Echoes();
  transport_->Write(frame);
  if (!echoing) return;
  const std::string echo = EchoFrame(frame);
  // The echo has a decoder of its own, so a frame that is half received meanwhile stays whole.
  if (!echo.empty()) echoDecoder_.Decode(echo);
}

// Received text is decoded up to the first zero byte of its block.
void TLink::Receive(std::string_view text) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (!text.empty()) decoder_.Decode(text);
}

}  // namespace probar
