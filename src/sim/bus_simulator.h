#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qlink/frame_codec.h"
#include "qlink/protocol.h"

namespace probar::sim {

// Characters per second on the service link: 57600 baud, 10 bits per character.
constexpr int kLineBaud = 57600;
constexpr int kBitsPerCharacter = 10;

// A device that answers the version query from its slot.
struct TSimDevice {
  uint8_t slot = 0;
  std::string version;
};

// One entry of the installation's room table (command 83).
struct TSimRoom {
  uint8_t type = 0;     // 255 emulated by default, 0 free to emulate, others fixed units
  std::string name;
  bool played = false;  // the simulator itself answers as this room's unit
};

// Faults of the boot loader device. Chunk writes are counted from 0 after each geometry
// request (a repeated write counts again); -1 switches a fault off.
struct TBootFaults {
  int dropAck = -1;          // this write is stored but never acknowledged
  int delayAck = -1;         // this write is acknowledged delayMs later
  int64_t delayMs = 0;
  int wrongAddressAck = -1;  // this write is acknowledged with the address of the next chunk
  bool silent = false;       // the boot loader answers no boot packet at all
};

struct TSimConfig {
  // Devices that run their application (kind "+" or "-").
  std::vector<TSimDevice> devices;
  // The device that waits in its boot loader; it answers the boot packets.
  bool bootDevice = true;
  uint8_t bootSlot = 0x01;
  std::string bootVersion;
  // Geometry as the reply carries it: block size (0 stands for 128) and count (0 for 256).
  uint8_t blockSize = 0x80;
  uint8_t blockCount = 0x00;
  TBootFaults bootFaults;

  // Pace both directions at the line rate (output released as the characters would leave
  // the wire, written frames taken in as they would arrive).
  bool paced = false;
  int baudRate = kLineBaud;

  // Interface link error counts (EOT frames); 0 switches them off.
  int64_t linkErrorIntervalMs = 7000;
  // CD drive command and event packets per second; 0 switches the stream off. Never more
  // than the line carries.
  double streamRate = 0.5;

  // Room bus.
  uint8_t masterAddress = 0x05;          // room list source, announced with F6
  int64_t roomSourceIntervalMs = 5000;   // F6 announcements; 0 off
  // The room table unrequested: first at roomTableFirstMs (0: only on request), then every
  // roomTableIntervalMs (0: once). Each table makes a multiroom emulator reset its selection,
  // so it is not repeated by default.
  int64_t roomTableFirstMs = 1000;
  int64_t roomTableIntervalMs = 0;
  std::array<TSimRoom, 33> rooms;
  std::array<std::string, 16> sceneNames;
  std::array<uint32_t, 33> sceneWords{};
  uint8_t q310Address = qlink::kQ310Address;
  uint8_t speakerAddress = qlink::kSpeakerAddress;

  uint32_t seed = 0x5EED1234;
};

// The configuration the program and the in-app entry use: four application devices (one of
// the second kind), one device in its boot loader, a small installation of rooms and scenes.
TSimConfig DefaultSimConfig();

// The devices' side of the bus: takes the frame text the workbench writes and answers with
// frame text of its own.
class TBusSimulator {
 public:
  using OutputHandler = std::function<void(std::string_view text)>;

  TBusSimulator();
  explicit TBusSimulator(TSimConfig config);
  ~TBusSimulator();
  TBusSimulator(const TBusSimulator&) = delete;
  TBusSimulator& operator=(const TBusSimulator&) = delete;

  // Where the devices' text goes. It may be called from inside Write and Advance; the caller
  // queues the text and decodes it later. It may also call Write itself.
  void SetOutputHandler(OutputHandler handler);
  // Text the workbench writes to the link; frames may be split anywhere.
  void Write(std::string_view text);
  // Moves simulated time on to nowMs (milliseconds from any fixed origin; the first call sets
  // the origin). Everything due by then happens in time order.
  void Advance(int64_t nowMs);

  // When the next thing happens (in the caller's milliseconds, rounded up): a link can time
  // its next Advance by it instead of polling. -1 when nothing is pending.
  int64_t NextEventMs() const;

  void SetPaced(bool paced);
  const TSimConfig& Config() const { return config_; }
  // Simulated time since the origin, in microseconds.
  int64_t NowUs() const { return clockUs_; }
  // Time the line takes for a number of characters, in microseconds.
  int64_t LineTimeUs(int64_t characters) const;

  // The boot loader device.
  int AreaSize() const;
  const std::vector<uint8_t>& Flash() const { return flash_; }
  bool BootDeviceRunsApplication() const { return bootRunsApp_; }
  // The version text the device on a slot answers with; empty when no device is there.
  std::string VersionAt(uint8_t slot) const;

  // Room bus state, for tests and views.
  int RoomPower(int room) const { return roomState_[room].power; }
  int RoomVolume(int room) const { return roomState_[room].volume; }
  uint32_t SceneWord(int room) const { return config_.sceneWords[room]; }
  uint8_t ErrorCounter(int slot, int kind) const { return counters_[kind][slot]; }

  // Packets handled so far that came from the workbench (check byte right).
  int PacketsReceived() const { return packetsReceived_; }

 private:
  struct TChunk {
    std::string text;
    int64_t endUs = 0;
  };
  struct TRoomState {
    int power = 0;
    int volume = 20;
    int forward = 0;
  };

  void Pump(int64_t untilUs);
  void Emit(std::string text);
  void Send(std::initializer_list<uint8_t> bytes);
  void Send(const std::vector<uint8_t>& bytes);
  void Schedule(int64_t atUs, std::function<void()> action);
  void StartPeriodic();
  void AddPeriodic(int64_t firstUs, std::function<int64_t()> job);
  void RunPeriodic(size_t index);
  void OnPacket(const uint8_t* bytes, int count, int endFlag);

  void HandleVersionQuery();
  void HandleBoot(const uint8_t* bytes, int count);
  void HandleUnitService(const uint8_t* bytes, int count);
  void CheckDownloadedArea();
  void SendRoomTable();
  void SendCounters();
  void SendScreen();
  void SendSceneNames();
  void SendSceneWords();
  // bytes: a received packet with its check byte, count included.
  void HandleSceneCommand(const uint8_t* bytes, int count);
  void HandleRoomCommand(const uint8_t* bytes, int count);
  void SendStatus(int room);
  void SendReport(int room);
  void SendLinkErrors();
  int SendStreamPacket();  // the characters it queued
  uint32_t Random();

  TSimConfig config_;
  OutputHandler output_;
  FrameDecoder decoder_;

  bool started_ = false;
  int64_t originMs_ = 0;
  int64_t clockUs_ = 0;
  bool pumping_ = false;
  std::deque<TChunk> input_;
  std::deque<TChunk> outputQueue_;
  int64_t inputFreeUs_ = 0;
  int64_t outputFreeUs_ = 0;
  std::multimap<int64_t, std::function<void()>> timers_;
  std::vector<std::function<int64_t()>> periodic_;

  // Boot loader device.
  std::vector<uint8_t> flash_;
  bool bootRunsApp_ = false;
  std::string bootAppVersion_;
  int chunkWrites_ = 0;

  std::array<TRoomState, 33> roomState_;
  int reportAddress_ = 0x05;
  std::array<std::array<uint8_t, 80>, 3> counters_{};
  int streamStep_ = 0;
  uint32_t random_ = 1;
  int packetsReceived_ = 0;
};

}  // namespace probar::sim
