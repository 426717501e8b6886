#pragma once

#include <cstdint>
#include <functional>

#include "emulators/qlib/qlib.h"

namespace probar {

// The four library calls as the panels make them; tests put a recording fake in the place of
// the library.
class TQLibApi {
 public:
  virtual ~TQLibApi() = default;
  virtual intptr_t Open(intptr_t window, QLIB_Callback callback, intptr_t context, int32_t a, int32_t b) = 0;
  virtual int32_t Exec(intptr_t handle, int32_t command, intptr_t p1, intptr_t p2) = 0;
  virtual void Packet(intptr_t handle, const uint8_t* bytes, int32_t length) = 0;
  virtual void Close(intptr_t handle) = 0;
};

// The library itself (the QLIB_ functions).
TQLibApi& ProtocolLibrary();

// One opened library instance: opened on construction, closed on destruction; the library's
// events go to the handler.
class TQLibInstance {
 public:
  using Handler = std::function<void(uint32_t event, const uint8_t* data, int32_t value)>;

  TQLibInstance(TQLibApi& api, intptr_t window, int32_t a, int32_t b, Handler handler);
  ~TQLibInstance();
  TQLibInstance(const TQLibInstance&) = delete;
  TQLibInstance& operator=(const TQLibInstance&) = delete;

  int32_t Exec(int32_t command, intptr_t p1 = 0, intptr_t p2 = 0);
  void Packet(const uint8_t* bytes, int32_t length);
  intptr_t Handle() const { return handle_; }

 private:
  static void Callback(intptr_t context, uint32_t event, const uint8_t* data, int32_t value);

  TQLibApi& api_;
  Handler handler_;
  intptr_t handle_ = 0;
};

}  // namespace probar
