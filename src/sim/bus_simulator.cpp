/*
 * Simulates an installation of devices on a serial bus, talking to the program through text
 * chunks. Write queues incoming text at its arrival time, and Pump advances a microsecond clock,
 * taking the earliest due item among outgoing text, incoming text and timers. Incoming text goes
 * to decoder_, which calls OnPacket for each frame. The handlers answer through Send and Emit,
 * which queue frames that reach the output handler when they fall due. Advance ties the clock to
 * the caller's milliseconds, and NextEventMs says when to call it next. When paced, each
 * direction's chunks follow one another at the configured baud rate; when not, everything is due
 * at once. Periodic jobs reschedule themselves after each run.
 */
#include "sim/bus_simulator.h"

#include <algorithm>
#include <limits>

#include "qlink/boot_packets.h"
#include "qlink/firmware_image.h"
#include "qlink/room_address.h"
#include "qlink/room_packets.h"
#include "sim/q310_screen.h"
#include "sim/sample_firmware.h"

namespace probar::sim {
namespace {

using namespace qlink;

// This marks an empty queue. It is larger than any real time, so it never wins a minimum.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The room a packet is addressed to (-1 for an address no room has).
int RoomOf(uint8_t address) { return FindRoomIndex(address).value_or(-1); }

}  // namespace

TSimConfig DefaultSimConfig() {
  TSimConfig c;
  c.devices = {
      {0x02, "K10+A 1.00 CD drive"},
      {0x03, "K11+B 2.03 amplifier"},
      {0x04, "K12+C 1.40 display"},
      {0x05, "K40-D 0.70 Q310 unit"},
  };
  c.bootSlot = 0x01;
  c.bootVersion = "K31*A 0.90 boot loader";
  c.rooms[0] = {2, "Main Room", false};
  c.rooms[1] = {1, "Kitchen", true};
  c.rooms[2] = {1, "Living Room", true};
  c.rooms[3] = {1, "Office", true};
  c.rooms[4] = {1, "Bedroom", true};
  c.rooms[9] = {1, "Garden", true};
  c.rooms[5] = {255, "Guest Room", false};
  c.rooms[6] = {255, "Bathroom", false};
  c.rooms[7] = {0, "Hall", false};
  c.sceneNames = {"Morning", "Dinner", "Party",   "Night",   "Garden",  "Work",
                  "Relax",   "Away",   "Scene 9", "Scene 10", "Scene 11", "Scene 12",
                  "Scene 13", "Scene 14", "Scene 15", "All Off"};
  // Scene s: bit 2s+1 marks a member room.
  auto member = [&](int room, int scene) { c.sceneWords[room] |= 3u << (2 * scene); };
  // Each membership sets both bits of the scene. Room 9 ends up in scenes 1, 2 and 4, giving a
  // word of 0xC | 0x30 | 0x300 = 0x33C.
  for (int room : {1, 2}) member(room, 0);
  for (int room : {1, 2, 9}) member(room, 1);
  for (int room : {1, 2, 3, 4, 5, 6, 9}) member(room, 2);
  for (int room : {4}) member(room, 3);
  for (int room : {9}) member(room, 4);
  for (int room : {3}) member(room, 5);
  return c;
}

TBusSimulator::TBusSimulator() : TBusSimulator(DefaultSimConfig()) {}

TBusSimulator::TBusSimulator(TSimConfig config) : config_(std::move(config)) {
  // A baud rate of zero or less falls back to kLineBaud, because LineTimeUs divides by it.
  if (config_.baudRate <= 0) config_.baudRate = kLineBaud;
  // A seed of zero becomes 1, because a xorshift state of zero would stay zero forever.
  random_ = config_.seed ? config_.seed : 1;
  reportAddress_ = config_.masterAddress;
  // The flash area starts erased, with every byte 0xFF.
  flash_.assign(static_cast<size_t>(AreaSize()), 0xFF);
  // A few errors the installation has already counted.
  counters_[0][0x11] = 3;
  counters_[2][0x12] = 1;
  counters_[1][0x20] = 7;
  decoder_.SetPacketHandler(
      [this](const uint8_t* bytes, int count, int endFlag) { OnPacket(bytes, count, endFlag); });
  // The first runs are scheduled on the simulated clock, which starts at zero and is tied to the
  // caller's time by the first Advance.
  StartPeriodic();
}

TBusSimulator::~TBusSimulator() = default;

void TBusSimulator::SetOutputHandler(OutputHandler handler) { output_ = std::move(handler); }

void TBusSimulator::SetPaced(bool paced) {
  config_.paced = paced;
  if (!paced) {
    // Turning pacing off makes chunks that are already waiting due now. Resetting the line-free
    // times keeps new chunks from queuing behind the old schedule.
    for (auto& chunk : outputQueue_) chunk.endUs = std::min(chunk.endUs, clockUs_);
    for (auto& chunk : input_) chunk.endUs = std::min(chunk.endUs, clockUs_);
    inputFreeUs_ = outputFreeUs_ = clockUs_;
  }
}

int64_t TBusSimulator::LineTimeUs(int64_t characters) const {
  const int64_t bits = characters * kBitsPerCharacter * 1000000;
  // The division rounds up, so a non-empty text never takes zero time on the line.
  return (bits + config_.baudRate - 1) / config_.baudRate;
}

int TBusSimulator::AreaSize() const {
  // A block size or block count of zero falls back to 128 or 256, which gives an area of 32768
  // bytes.
  const int blockSize = config_.blockSize ? config_.blockSize : 128;
  const int blockCount = config_.blockCount ? config_.blockCount : 256;
  return blockSize * blockCount;
}

std::string TBusSimulator::VersionAt(uint8_t slot) const {
  // Once a download has succeeded, the boot slot reports the application's version instead of the
  // boot loader's.
  if (config_.bootDevice && slot == config_.bootSlot)
    return bootRunsApp_ ? bootAppVersion_ : config_.bootVersion;
  for (const auto& device : config_.devices)
    if (device.slot == slot) return device.version;
  return {};
}

void TBusSimulator::Write(std::string_view text) {
  if (text.empty()) return;
  // Unpaced text arrives at once. Paced text starts when both the clock and the line are free, and
  // it ends one line time later.
  int64_t end = clockUs_;
  if (config_.paced) {
    const int64_t start = std::max(clockUs_, inputFreeUs_);
    end = start + LineTimeUs(static_cast<int64_t>(text.size()));
    inputFreeUs_ = end;
  }
  input_.push_back({std::string(text), end});
  // Pumping up to the current clock handles whatever is already due. When Write is called from
  // inside Pump (from an output handler), this call returns at once and the running loop picks the
  // text up.
  Pump(clockUs_);
}

void TBusSimulator::Advance(int64_t nowMs) {
  // The first call fixes the origin: that nowMs becomes simulated time 0.
  if (!started_) {
    started_ = true;
    originMs_ = nowMs;
  }
  // With an origin of 1000 ms and nowMs of 1250, the target is 250000 µs.
  const int64_t target = (nowMs - originMs_) * 1000;
  if (target > clockUs_) Pump(target);
}

int64_t TBusSimulator::NextEventMs() const {
  int64_t next = kNever;
  if (!outputQueue_.empty()) next = std::min(next, outputQueue_.front().endUs);
  if (!input_.empty()) next = std::min(next, input_.front().endUs);
  if (!timers_.empty()) next = std::min(next, timers_.begin()->first);
  if (next == kNever) return -1;
  // The result rounds up to whole milliseconds so the caller is never woken before an event is
  // due. A next event at 250001 µs gives origin + 251. The result is -1 when nothing is pending.
  return originMs_ + (next + 999) / 1000;
}

void TBusSimulator::Pump(int64_t untilUs) {
  // Output handlers may write; what they write is queued and handled by the loop below.
  if (pumping_) return;
  pumping_ = true;
  for (;;) {
    const int64_t out = outputQueue_.empty() ? kNever : outputQueue_.front().endUs;
    const int64_t in = input_.empty() ? kNever : input_.front().endUs;
    const int64_t timer = timers_.empty() ? kNever : timers_.begin()->first;
    // At equal times, output is handled first, then input, then timers. Equal-time timers run in
    // the order they were scheduled.
    const int64_t next = std::min({out, in, timer});
    if (next > untilUs) break;
    // The clock never goes back, even for a chunk that was due earlier.
    clockUs_ = std::max(clockUs_, next);
    if (next == out) {
      // The front item is taken out and popped before the handler runs, so what the handler queues
      // cannot disturb it.
      const std::string text = std::move(outputQueue_.front().text);
      outputQueue_.pop_front();
      if (output_) output_(text);
    } else if (next == in) {
      const std::string text = std::move(input_.front().text);
      input_.pop_front();
      decoder_.Decode(text);
    } else {
      // The timer is removed before its action runs, so the action can schedule new timers, even
      // for the same time.
      auto action = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      action();
    }
  }
  // The clock reaches untilUs even when no event lies that far ahead.
  clockUs_ = std::max(clockUs_, untilUs);
  pumping_ = false;
}

void TBusSimulator::Emit(std::string text) {
  int64_t end = clockUs_;
  if (config_.paced) {
    // Outgoing chunks are serialised on the line the same way incoming ones are.
    const int64_t start = std::max(clockUs_, outputFreeUs_);
    end = start + LineTimeUs(static_cast<int64_t>(text.size()));
    outputFreeUs_ = end;
  }
  outputQueue_.push_back({std::move(text), end});
}

void TBusSimulator::Send(std::initializer_list<uint8_t> bytes) {
  Emit(EncodeFrame(bytes.begin(), static_cast<int>(bytes.size())));
}

void TBusSimulator::Send(const std::vector<uint8_t>& bytes) {
  Emit(EncodeFrame(bytes.data(), static_cast<int>(bytes.size())));
}

// Timers sit in a multimap keyed by due time, so begin() is always the earliest.
void TBusSimulator::Schedule(int64_t atUs, std::function<void()> action) {
  timers_.emplace(atUs, std::move(action));
}

uint32_t TBusSimulator::Random() {
  // This is a 32-bit xorshift step, so a non-zero state never turns zero.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

void TBusSimulator::AddPeriodic(int64_t firstUs, std::function<int64_t()> job) {
  periodic_.push_back(std::move(job));
  // The job is captured by index rather than by reference, because adding later jobs may
  // reallocate periodic_.
  Schedule(firstUs, [this, index = periodic_.size() - 1] { RunPeriodic(index); });
}

void TBusSimulator::RunPeriodic(size_t index) {
  const int64_t intervalUs = periodic_[index]();
  // A job that returns zero or less is not scheduled again. Its function stays in periodic_
  // unused.
  if (intervalUs > 0) Schedule(clockUs_ + intervalUs, [this, index] { RunPeriodic(index); });
}

void TBusSimulator::StartPeriodic() {
  // Each job returns the time to its next run (0: no more runs); the first runs come a little
  // after the start.
  if (config_.linkErrorIntervalMs > 0) {
    // The first report comes one interval after the start.
    AddPeriodic(config_.linkErrorIntervalMs * 1000, [this] {
      SendLinkErrors();
      return config_.linkErrorIntervalMs * 1000;
    });
  }
  if (config_.streamRate > 0) {
    AddPeriodic(300000, [this] {
      const int characters = SendStreamPacket();
      // Never more than the line carries: the next packet waits at least until this one
      // has left.
      return std::max<int64_t>(static_cast<int64_t>(1e6 / config_.streamRate), LineTimeUs(characters));
    });
  }
  if (config_.roomSourceIntervalMs > 0) {
    AddPeriodic(200000, [this] {
      Send(BuildRoomListSource(config_.masterAddress));
      return config_.roomSourceIntervalMs * 1000;
    });
  }
  if (config_.roomTableFirstMs > 0) {
    AddPeriodic(config_.roomTableFirstMs * 1000, [this] {
      SendRoomTable();
      // An interval of zero or less gives 0, so the table is sent once only.
      return std::max<int64_t>(config_.roomTableIntervalMs, 0) * 1000;
    });
  }
}

void TBusSimulator::OnPacket(const uint8_t* bytes, int count, int endFlag) {
  // A device takes only whole frames whose check byte is right.
  if (endFlag != 0 || !HasRightCheck(bytes, count)) return;
  // Every whole frame with a right check byte is counted, even one too short to act on.
  ++packetsReceived_;
  if (DataLength(count) < 1) return;

  // Version and boot frames are told apart by their first byte before any room header is parsed.
  if (bytes[0] == kTypeVersion) {
    const auto query = ParseVersionQuery(bytes, count);
    // Only version queries for kVersionQuerySlot get answers. Other queries are ignored.
    if (query && query->slot == kVersionQuerySlot) HandleVersionQuery();
    return;
  }
  if (bytes[0] == kTypeBoot) {
    HandleBoot(bytes, count);
    return;
  }
  const auto header = ParseRoomHeader(bytes, count);
  if (!header) return;
  switch (header->command) {
    case kCmdRoomTableRequest:  // to the room list source
      // The table is sent for requests to the master, to all rooms or to all units.
      if (header->destination == config_.masterAddress || header->destination == kAllRooms ||
          header->destination == kAllUnits)
        SendRoomTable();
      break;
    case kCmdUnitService:
      HandleUnitService(bytes, count);
      break;
    case kCmdScreen: {
      const auto request = ParseScreenRequest(bytes, count);
      if (request && request->unit == config_.q310Address) SendScreen();
      break;
    }
    case kCmdScene:
      HandleSceneCommand(bytes, count);
      break;
    case kCmdReportRequest:
    case kCmdForward:
    case kCmdStatusRequest:
    case kCmdMessage:
      HandleRoomCommand(bytes, count);
      break;
    default:
      break;
  }
}

void TBusSimulator::HandleUnitService(const uint8_t* bytes, int count) {
  const auto sub = ParseSubCommand(bytes, count);
  if (!sub) return;
  if (bytes[0] == config_.speakerAddress && (*sub == kServiceSpeakerBand || *sub == kServiceSpeakerOutput)) {
    // The speaker acknowledges its band and output packets.
    std::vector<uint8_t> ack = {kAllUnits, config_.speakerAddress, kCmdUnitService, *sub};
    // The acknowledgement repeats the sub-command, and also the byte at index 4 when the data
    // length is at least 5.
    if (DataLength(count) >= 5) ack.push_back(bytes[4]);
    Send(ack);
  } else if (*sub == kServiceCounterRequest) {
    SendCounters();
  } else if (*sub == kServiceCounterClear) {
    // A clear request resets all three kinds of counters at once.
    for (auto& kind : counters_) kind.fill(0);
  }
}

void TBusSimulator::HandleVersionQuery() {
  // Every device answers from its slot, lowest slot first.
  std::vector<std::pair<uint8_t, std::string>> replies;
  // Configured devices come first and the boot device last. The stable sort keeps that order among
  // replies with the same slot.
  for (const auto& device : config_.devices) replies.emplace_back(device.slot, device.version);
  if (config_.bootDevice) replies.emplace_back(config_.bootSlot, VersionAt(config_.bootSlot));
  std::stable_sort(replies.begin(), replies.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [slot, text] : replies) Send(BuildVersionReply(slot, text));
}

void TBusSimulator::HandleBoot(const uint8_t* bytes, int count) {
  // Boot packets carry no slot: only the device that waits in its boot loader answers.
  if (!config_.bootDevice || bootRunsApp_ || config_.bootFaults.silent) return;
  if (IsGeometryRequest(bytes, count)) {
    // A new session: the area is erased and the writes are counted anew.
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    chunkWrites_ = 0;
    Send(BuildGeometryReply(config_.blockSize, config_.blockCount));
    return;
  }
  const auto chunk = ParseChunkWrite(bytes, count);
  if (!chunk) return;
  const int address = chunk->address;
  const int area = AreaSize();
  // Bytes that fall past the end of the area are dropped.
  for (int i = 0; i < kChunkSize; ++i)
    if (address + i < area) flash_[static_cast<size_t>(address + i)] = chunk->data[i];

  // This is the 0-based index of the write within the session, and each fault field is compared
  // with it. A fault value that matches no index has no effect.
  const int index = chunkWrites_++;
  const auto& faults = config_.bootFaults;
  int acked = address;
  // The wrong address points one chunk ahead and wraps to 16 bits.
  if (index == faults.wrongAddressAck) acked = (address + kChunkSize) & 0xFFFF;
  const std::vector<uint8_t> ack = BuildChunkAck(acked);
  if (index == faults.dropAck) {
    // lost on the way
  } else if (index == faults.delayAck) {
    // A delayed acknowledgement is sent from a timer. It captures its own copy of the bytes.
    Schedule(clockUs_ + faults.delayMs * 1000, [this, ack] { Send(ack); });
  } else {
    Send(ack);
  }
  // The area is checked even when this chunk's acknowledgement was dropped.
  if (address + kChunkSize >= area) CheckDownloadedArea();
}

void TBusSimulator::CheckDownloadedArea() {
  // The chunk that reaches the end of the area carries the CRC: a good area starts the
  // application whose version text the image holds.
  const int area = AreaSize();
  if (config_.bootVersion.size() < 5 || !ImageCrcRight(flash_.data(), area)) return;
  // The identifier is the first five characters of the boot version with the fourth set to '+', so
  // "K31*A" becomes "K31+A".
  std::string identifier = config_.bootVersion.substr(0, 5);
  identifier[3] = '+';
  std::string text = FindImageVersionText(flash_, identifier);
  // An image whose version text is not found leaves the boot loader running.
  if (text.empty()) return;
  bootAppVersion_ = std::move(text);
  bootRunsApp_ = true;
}

void TBusSimulator::SendRoomTable() {
  // The table has one entry per room, from 0 up to kMaxRoom inclusive.
  for (int room = 0; room <= kMaxRoom; ++room) {
    const auto& entry = config_.rooms[room];
    Send(BuildRoomEntry(config_.masterAddress, static_cast<uint8_t>(room), entry.type, entry.name));
  }
}

void TBusSimulator::SendCounters() {
  // This makes 15 packets. Block b carries the counters starting at b * kCountersPerBlock for each
  // kind.
  for (int block = 0; block < 5; ++block) {
    for (int kind = 0; kind < 3; ++kind) {
      Send(BuildCounterBlock(config_.masterAddress, static_cast<uint8_t>(block), static_cast<uint8_t>(kind),
                             counters_[kind].data() + block * kCountersPerBlock));
    }
  }
}

void TBusSimulator::SendScreen() {
  const auto& screen = Q310Screen();
  for (int page = 0; page < kQ310Pages; ++page) {
    for (int x = 0; x < kQ310Width; x += kScreenColumnsPerPacket) {
      uint8_t columns[kScreenColumnsPerPacket];
      for (int i = 0; i < kScreenColumnsPerPacket; ++i)
        columns[i] = x + i < kQ310Width ? screen[page * kQ310Width + x + i] : 0;
      Send(BuildScreenData(config_.q310Address, x, page, columns));
    }
  }
}

void TBusSimulator::SendSceneNames() {
  for (int scene = 0; scene < kSceneCount; ++scene)
    Send(BuildSceneName(config_.masterAddress, scene, config_.sceneNames[scene]));
}

void TBusSimulator::SendSceneWords() {
  for (int room = 0; room <= kMaxRoom; ++room)
    Send(BuildSceneWord(config_.masterAddress, RoomAddress(room), config_.sceneWords[room]));
}

void TBusSimulator::HandleSceneCommand(const uint8_t* bytes, int count) {
  const auto sub = ParseSubCommand(bytes, count);
  if (bytes[0] != kAllRooms || !sub) return;
  switch (*sub) {
    case kSceneStore: {
      const auto store = ParseSceneStore(bytes, count);
      if (!store || store->scene >= kSceneCount) return;
      for (int room = 0; room <= kMaxRoom; ++room) {
        // Storing a scene sets or clears both of its bits in each room's word, as the masks name
        // the room.
        const uint32_t bits = 3u << (2 * store->scene);
        uint32_t& word = config_.sceneWords[room];
        word = SceneMasksInclude(store->masks, room) ? (word | bits) : (word & ~bits);
      }
      break;
    }
    case kSceneRecall: {  // the rooms of the scene on, the others of this installation to standby
      const auto recall = ParseSceneRecall(bytes, count);
      if (!recall || recall->scene >= kSceneCount) return;
      // Room 0 is left out, and so are rooms not marked as played. The new power comes from bit
      // 2s+1: for room 9 and scene 1, 0x33C >> 3 & 1 gives 1.
      for (int room = 1; room <= kMaxRoom; ++room) {
        if (!config_.rooms[room].played) continue;
        const int power = (config_.sceneWords[room] >> (2 * recall->scene + 1)) & 1;
        // Status is sent only for rooms whose power actually changes.
        if (roomState_[room].power == power) continue;
        roomState_[room].power = power;
        SendStatus(room);
      }
      break;
    }
    case kSceneNameRequest:
      SendSceneNames();
      break;
    case kSceneWordRequest:
      SendSceneWords();
      break;
    default:
      break;
  }
}

void TBusSimulator::HandleRoomCommand(const uint8_t* bytes, int count) {
  const auto header = ParseRoomHeader(bytes, count);
  if (!header) return;
  // The action runs for each played room from 1 to kMaxRoom that the destination names, or for
  // every such room when the destination is kAllRooms.
  auto addressed = [&](auto&& action) {
    for (int room = 1; room <= kMaxRoom; ++room) {
      if (!config_.rooms[room].played) continue;
      if (header->destination == kAllRooms || RoomOf(header->destination) == room) action(room);
    }
  };
  switch (header->command) {
    case kCmdReportRequest:
      // The sender of a report request becomes the address for all later reports, including those
      // that status requests and commands trigger.
      reportAddress_ = header->source;
      addressed([&](int room) { SendReport(room); });
      break;
    case kCmdStatusRequest:
      addressed([&](int room) {
        SendStatus(room);
        SendReport(room);
      });
      break;
    case kCmdForward: {
      const auto forward = ParseForward(bytes, count);
      if (!forward) return;
      // Unlike the other commands, forwarding can also set room 0.
      for (int room = 0; room <= kMaxRoom; ++room)
        if (forward->Includes(room)) roomState_[room].forward = forward->forwardAddress;
      break;
    }
    case kCmdMessage: {
      const auto message = ParseCommandMessage(bytes, count);
      if (!message) return;
      const int room = RoomOf(message->destination);
      // An address that belongs to no room gives -1, so both it and room 0 are rejected here.
      if (room <= 0 || !config_.rooms[room].played) return;
      auto& state = roomState_[room];
      // The reply reflects the state before the command is applied. A report follows only when
      // ApplyCommandMessage returns true, but status is sent every time.
      if (const auto reply = BuildCommandReply(*message, RoomAddress(room), state.power == 1,
                                               static_cast<uint8_t>(state.forward)))
        Send(*reply);
      if (ApplyCommandMessage(*message, state.power, state.volume)) SendReport(room);
      SendStatus(room);
      break;
    }
    default:
      break;
  }
}

void TBusSimulator::SendStatus(int room) {
  const auto& state = roomState_[room];
  Send(BuildStatus(RoomAddress(room), state.power, state.volume));
}

void TBusSimulator::SendReport(int room) {
  Send(BuildReport(static_cast<uint8_t>(reportAddress_), RoomAddress(room), roomState_[room].power));
}

void TBusSimulator::SendLinkErrors() {
  // Mostly clean; now and then a character lost.
  const uint32_t r = Random();
  // An overrun appears when the low four bits are zero, about 1 time in 16. A CRC error appears
  // when bits 4 and 5 are zero, about 1 time in 4.
  const uint8_t overrun = (r & 0x0F) == 0 ? 1 : 0;
  const uint8_t overflow = 0;
  const uint8_t crc = (r & 0x30) == 0 ? 1 : 0;
  const uint8_t bytes[3] = {overrun, overflow, crc};
  std::string frame = EncodeFrame(bytes, 3);
  // The frame's last character is replaced by kEot and emitted directly, which marks it as a
  // link-error frame and not a packet.
  frame.back() = kEot;
  Emit(std::move(frame));
  // The installation counts errors on its slots as well.
  if (crc) {
    // The counted slot is the address of one of rooms 1 to 8.
    const int slot = RoomAddress(1 + static_cast<int>(Random() % 8));
    // The counter stops at 255 so it never wraps.
    if (counters_[2][slot] < 255) ++counters_[2][slot];
  }
}

int TBusSimulator::SendStreamPacket() {
  // A CD player at work: a controller polls the drive, the drive reports its state and time.
  if (config_.paced && outputFreeUs_ > clockUs_ + 500000) return 0;  // the line is full
  const size_t queued = outputQueue_.size();
  const int step = streamStep_++;
  // Two steps make one second of play, and tracks change every 180 s through 12 tracks. For
  // example, step 800 gives 400 s: track 3 at 0:40.
  const int seconds = step / 2;
  const uint8_t track = static_cast<uint8_t>(1 + (seconds / 180) % 12);
  const uint8_t minute = static_cast<uint8_t>((seconds % 180) / 60);
  const uint8_t second = static_cast<uint8_t>(seconds % 60);
  switch (step % 8) {
    case 0: Send({kTypeDriveCommand, 0x20, 0x00}); break;                     // AC_Get_State
    case 1: Send({kTypeDriveEvent, 0xA1, 0x00, 0x01}); break;                 // EV_State: playing
    case 2: Send({kTypeDriveCommand, 0x28, 0x00}); break;                     // AC_Get_Current_Time
    case 3: Send({kTypeDriveEvent, 0xAC, 0x00, track, minute, second}); break;  // EV_Current_Time
    case 4: Send({kTypeDriveCommand, 0x27, 0x00}); break;                     // AC_Get_Current_Track_Num
    case 5: Send({kTypeDriveEvent, 0xAB, 0x00, track}); break;                // EV_Current_Track_Num
    case 6: Send({kTypeDriveCommand, 0x2C, 0x00}); break;                     // AC_Get_BLER
    default:
      Send({kTypeDriveEvent, 0xB3, 0x00, 0x00, static_cast<uint8_t>(Random() % 8)});  // EV_BLER
      break;
  }
  // This is the size of the frame just queued, or 0 when nothing was added.
  return outputQueue_.size() > queued ? static_cast<int>(outputQueue_.back().text.size()) : 0;
}

}  // namespace probar::sim
