#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/link.h"

namespace probar::flash {

// The link as a command-line run needs it: opened once, and any failure to open it or loss of
// it afterwards is final (the run ends with the transport's status text).
class TBusLink {
 public:
  using PacketHandler = std::function<void(const uint8_t* bytes, int count)>;

  TBusLink();
  ~TBusLink();
  TBusLink(const TBusLink&) = delete;
  TBusLink& operator=(const TBusLink&) = delete;

  void SetPacketHandler(PacketHandler handler) { handler_ = std::move(handler); }
  // Called when the link fails to open or is lost.
  void SetFailureHandler(std::function<void()> handler) { failure_ = std::move(handler); }

  void Open(std::unique_ptr<TTransport> transport);
  void Close();
  void Send(const uint8_t* bytes, int count);

  bool IsOpen() const { return link_.IsOpen(); }
  bool WasOpened() const { return opened_; }
  bool Failed() const { return failed_; }
  // The status text that ended the link ("COM Error: Connection to ttyUSB0 lost."), followed
  // by the reason when a serial port would not open.
  const std::string& FailureText() const { return failureText_; }
  std::string Description() const;

 private:
  void Status(const std::string& text);

  QObject context_;
  TLink link_;
  PacketHandler handler_;
  std::function<void()> failure_;
  bool opened_ = false;
  bool failed_ = false;
  std::string failureText_;
};

}  // namespace probar::flash
