#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/transport.h"
#include "qlink/frame_codec.h"

namespace probar {

// The link to the bus, without any window: owns one transport, encodes what is sent, decodes
// what arrives, gives an echoing link its local echo and passes the transport's status texts on.
class TLink {
 public:
  using StatusCallback = std::function<void(const std::string& text)>;
  using LostCallback = std::function<void(bool willReconnect)>;
  using AdviceCallback = std::function<void(const std::string& advice)>;
  // Runs a job once the event being handled is over (the event loop's zero-delay timer). A
  // transport that is replaced from inside its own callback is freed that way; without it,
  // at once.
  using DeferFunction = std::function<void(std::function<void()> job)>;

  explicit TLink(DeferFunction defer = {});
  ~TLink();
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  void SetReceiveCallback(FrameDecoder::PacketHandler callback);
  void SetStatusCallback(StatusCallback callback);
  // Told when the link breaks by itself (see TTransport::TEvents::lost).
  void SetLostCallback(LostCallback callback);
  // Told why an Open() failed (see TTransport::TEvents::openFailed), and with an empty text
  // when a new Open() begins.
  void SetOpenFailedCallback(AdviceCallback callback);

  // Closes the present transport and opens this one.
  void Open(std::unique_ptr<TTransport> transport);
  void Close();

  // Encodes a packet (the check byte is added), writes it and, on an echoing link, decodes its
  // echo before returning. Nothing happens while no transport is open.
  void SendFrame(const uint8_t* bytes, int count);

  bool IsOpen() const;
  bool IsEchoing() const;
  TTransport* Transport() const { return transport_.get(); }
  // The last status text reported.
  const std::string& StatusText() const { return statusText_; }
  // Why the latest Open() failed; empty when it did not (yet).
  const std::string& OpenFailure() const { return openFailure_; }

 private:
  void Receive(std::string_view text);
  void Retire();
  void SetOpenFailure(const std::string& advice);

  DeferFunction defer_;
  std::unique_ptr<TTransport> transport_;
  std::vector<std::unique_ptr<TTransport>> retired_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  FrameDecoder decoder_;      // received text
  FrameDecoder echoDecoder_;  // the local echo of sent frames
  StatusCallback status_;
  LostCallback lost_;
  AdviceCallback openFailed_;
  std::string statusText_;
  std::string openFailure_;
};

}  // namespace probar
