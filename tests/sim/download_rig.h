#pragma once

// The boot loader engine of the workbench wired to the bus simulator, with the boot manager's
// timer: 2000 ms ticks, restarted at every status report.
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/bootloader.h"
#include "qlink/frame_codec.h"
#include "sim/bus_simulator.h"

namespace probar::sim::test {

class TDownloadRig {
 public:
  static constexpr int64_t kTickMs = 2000;

  explicit TDownloadRig(TSimConfig config)
      : sim(std::move(config)),
        loader([this](TBootLoader::TState s, int percent) { OnStatus(s, percent); },
               [this](const uint8_t* b, int n) { OnSend(b, n); },
               [this](const std::string& text) { messages.push_back(text); }) {
    decoder.SetPacketHandler([this](const uint8_t* b, int n, int endFlag) {
      ++packetsToWorkbench;
      if (n > 1 && b[0] == 0x55 && b[1] == 0xC1 && geometryAtUs < 0) geometryAtUs = sim.NowUs();
      if (n > 1 && b[0] == 0x55 && b[1] == 0xC3) lastAckAtUs = sim.NowUs();
      if (endFlag == 0) loader.Receive(b, n);
    });
    sim.SetOutputHandler([this](std::string_view text) {
      charactersIn += static_cast<int64_t>(text.size());
      if (queued) {
        pending_.append(text);
      } else {
        decoder.Decode(text);
      }
    });
    sim.Advance(0);
  }

  void Start(const std::string& path, uint8_t slot) {
    startMs = nowMs;
    nextTickMs = nowMs + kTickMs;
    loader.Start(path, slot);
  }

  // Runs simulated time in steps of stepMs until the download ends or limitMs pass.
  void Run(int64_t limitMs) {
    const int64_t end = nowMs + limitMs;
    while (nowMs < end && loader.State() != TBootLoader::lsDone && loader.State() != TBootLoader::lsError) {
      nowMs += stepMs;
      sim.Advance(nowMs);
      if (!pending_.empty()) {
        std::string text;
        text.swap(pending_);
        decoder.Decode(text);
      }
      if (nowMs >= nextTickMs) {
        nextTickMs = nowMs + kTickMs;
        loader.Tick();
      }
    }
  }

  // How often a packet with this type and header byte 1 (and, for chunk writes, address) left.
  int SentCount(uint8_t type, uint8_t command, int address = -1) const {
    int count = 0;
    for (const auto& p : sent)
      if (p.size() > 1 && p[0] == type && p[1] == command &&
          (address < 0 || (p.size() > 5 && p[4] * 256 + p[5] == address)))
        ++count;
    return count;
  }

  // 1: the devices' text is decoded as it leaves the line (the workbench answers at once).
  // queued with stepMs 10: as the in-app link does it, decoded after each 10 ms Advance.
  int64_t stepMs = 1;
  bool queued = false;

  TBusSimulator sim;
  FrameDecoder decoder;
  TBootLoader loader;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<TBootLoader::TState> states;
  std::vector<std::string> messages;
  int64_t nowMs = 0;
  int64_t startMs = 0;
  int64_t nextTickMs = 0;
  int64_t doneMs = -1;
  int64_t geometryAtUs = -1;
  int64_t lastAckAtUs = -1;
  int64_t charactersIn = 0;
  int64_t charactersOut = 0;
  int packetsToWorkbench = 0;

 private:
  std::string pending_;
  void OnStatus(TBootLoader::TState s, int) {
    if (states.empty() || states.back() != s) states.push_back(s);
    nextTickMs = nowMs + kTickMs;
    if (s == TBootLoader::lsDone) doneMs = nowMs;
  }
  void OnSend(const uint8_t* b, int n) {
    sent.emplace_back(b, b + n);
    const std::string frame = EncodeFrame(b, n);
    charactersOut += static_cast<int64_t>(frame.size());
    sim.Write(frame);
  }
};

}  // namespace probar::sim::test
