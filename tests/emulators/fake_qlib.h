#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emulators/qlib_api.h"

namespace probar::test {

// Stands in for the protocol library: records every call and lets the test raise events.
class TFakeQLib : public TQLibApi {
 public:
  struct TCall {
    int32_t command;
    intptr_t p1, p2;
    std::string text;  // command 19: the room name
    bool operator==(const TCall& o) const {
      return command == o.command && p1 == o.p1 && p2 == o.p2 && text == o.text;
    }
  };

  static constexpr intptr_t kHandle = 0x4711;

  std::vector<TCall> calls;
  std::vector<std::vector<uint8_t>> packets;
  QLIB_Callback callback = nullptr;
  intptr_t context = 0;
  intptr_t window = 0;
  int32_t openA = -1, openB = -1;
  int opens = 0, closes = 0;
  // The result of Exec (it may paint on command 26's canvas); 0 when unset.
  std::function<int32_t(int32_t command, intptr_t p1, intptr_t p2)> answer;

  intptr_t Open(intptr_t w, QLIB_Callback cb, intptr_t ctx, int32_t a, int32_t b) override {
    window = w;
    callback = cb;
    context = ctx;
    openA = a;
    openB = b;
    ++opens;
    return kHandle;
  }
  int32_t Exec(intptr_t handle, int32_t command, intptr_t p1, intptr_t p2) override {
    TCall call{command, p1, p2, {}};
    if (command == 19) {
      call.text = p1 ? reinterpret_cast<const char*>(p1) : "";
      call.p1 = 0;
    }
    if (command == 26) call.p1 = call.p2 = 0;  // pointers into the paint
    if (handle == kHandle) calls.push_back(call);
    return answer ? answer(command, p1, p2) : 0;
  }
  void Packet(intptr_t handle, const uint8_t* bytes, int32_t length) override {
    if (handle == kHandle) packets.emplace_back(bytes, bytes + length);
  }
  void Close(intptr_t handle) override {
    if (handle == kHandle) ++closes;
  }

  void Fire(uint32_t event, const std::string& text = {}, int32_t value = 0) {
    callback(context, event, reinterpret_cast<const uint8_t*>(text.c_str()), value);
  }
  void FirePacket(const std::vector<uint8_t>& bytes) {
    callback(context, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // The calls except painting, from index from on.
  std::vector<TCall> Actions(size_t from = 0) const {
    std::vector<TCall> out;
    for (size_t i = from; i < calls.size(); ++i) {
      if (calls[i].command != 26) out.push_back(calls[i]);
    }
    return out;
  }
};

}  // namespace probar::test
