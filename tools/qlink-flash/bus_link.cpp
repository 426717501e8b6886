#include "bus_link.h"

#include <QTimer>

namespace probar::flash {

TBusLink::TBusLink()
    : link_([this](std::function<void()> job) { QTimer::singleShot(0, &context_, std::move(job)); }) {
  link_.SetReceiveCallback([this](const uint8_t* bytes, int count, int endFlag) {
    if (endFlag == 0 && handler_) handler_(bytes, count);
  });
  link_.SetStatusCallback([this](const std::string& text) { Status(text); });
}

TBusLink::~TBusLink() { Close(); }

void TBusLink::Open(std::unique_ptr<TTransport> transport) {
  opened_ = false;
  failed_ = false;
  failureText_.clear();
  link_.Open(std::move(transport));
}

void TBusLink::Close() { link_.Close(); }

void TBusLink::Send(const uint8_t* bytes, int count) {
  if (!failed_) link_.SendFrame(bytes, count);
}

std::string TBusLink::Description() const {
  return link_.Transport() ? link_.Transport()->Description() : std::string();
}

void TBusLink::Status(const std::string& text) {
  if (failed_) return;
  if (link_.IsOpen()) {
    opened_ = true;
    return;
  }
  // Before the link is open, only an error ends it ("TCP/IP: Connecting to ..." comes first);
  // once it was open, any state but open is the end (a TCP link that reconnects has lost its
  // peer).
  if (!opened_ && text.find("Error") == std::string::npos) return;
  failed_ = true;
  failureText_ = text;
  // A serial port that would not open has told why (and what to do) just before.
  if (!opened_ && !link_.OpenFailure().empty()) failureText_ += " " + link_.OpenFailure();
  if (failure_) failure_();
}

}  // namespace probar::flash
