#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace probar {

// One way to reach the bus: a serial port, a TCP connection, the built-in simulator. A
// transport carries frame text both ways and reports every change of its state as a status
// text ("COM: Connected to ttyUSB0", "TCP/IP Error: Could not connect to ...").
class TTransport {
 public:
  struct TEvents {
    std::function<void(std::string_view text)> received;
    std::function<void(const std::string& text)> status;
    // The link broke without being asked to close (the device vanished, the peer hung up);
    // willReconnect when the transport makes the connection anew by itself.
    std::function<void(bool willReconnect)> lost;
    // Why an Open() failed and what the user can do, told once for that Open(); the status
    // text says that it failed.
    std::function<void(const std::string& advice)> openFailed;
  };

  // The most a transport hands on in one go; more waits for the next turn of the event loop,
  // so that a flooding peer cannot keep the window from answering.
  static constexpr int kMaxReadBlock = 65535;

  virtual ~TTransport() = default;

  void SetEvents(TEvents events) { events_ = std::move(events); }

  // Starts opening; success or failure arrives as a status text, now or later.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // True when the link decodes every sent frame again as its local echo (serial port and
  // simulator; a TCP peer echoes nothing).
  virtual bool Echoes() const = 0;
  virtual void Write(std::string_view frame) = 0;
  // A "!" arrived from the peer.
  virtual void KeepAlive() {}
  // What this link is, for a capture or a report: "serial ttyUSB0 57600 8N1", "tcp host:port".
  virtual std::string Description() const = 0;

 protected:
  void Received(std::string_view text) const {
    if (events_.received) events_.received(text);
  }
  void Status(const std::string& text) const {
    if (events_.status) events_.status(text);
  }
  void Lost(bool willReconnect) const {
    if (events_.lost) events_.lost(willReconnect);
  }
  void OpenFailed(const std::string& advice) const {
    if (events_.openFailed) events_.openFailed(advice);
  }

 private:
  TEvents events_;
};

}  // namespace probar
