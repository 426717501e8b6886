/*
 * Connects the panels to the QLIB_ functions. The library object forwards each of the four calls
 * unchanged. An instance opens one handle and passes its own address as the context, so the static
 * callback can send the library's events to that instance's handler.
 */
#include "emulators/qlib_api.h"

namespace probar {

namespace {

class TProtocolLibrary : public TQLibApi {
 public:
  intptr_t Open(intptr_t window, QLIB_Callback callback, intptr_t context, int32_t a, int32_t b) override {
    return QLIB_Open(window, callback, context, a, b);
  }
  int32_t Exec(intptr_t handle, int32_t command, intptr_t p1, intptr_t p2) override {
    return QLIB_Exec(handle, command, p1, p2);
  }
  void Packet(intptr_t handle, const uint8_t* bytes, int32_t length) override {
    QLIB_Packet(handle, bytes, length);
  }
  void Close(intptr_t handle) override { QLIB_Close(handle); }
};

}  // namespace

TQLibApi& ProtocolLibrary() {
  // Created on the first call and shared by every caller after it.
  static TProtocolLibrary library;
  return library;
}

TQLibInstance::TQLibInstance(TQLibApi& api, intptr_t window, int32_t a, int32_t b, Handler handler)
    : api_(api), handler_(std::move(handler)) {
  // handler_ is already set when Open runs, so events raised during Open reach it; handle_ stays 0
  // until Open returns.
  handle_ = api_.Open(window, &TQLibInstance::Callback, reinterpret_cast<intptr_t>(this), a, b);
}

TQLibInstance::~TQLibInstance() {
  // With the handler cleared first, Callback drops any event the library raises while closing.
  handler_ = nullptr;
  api_.Close(handle_);
}

int32_t TQLibInstance::Exec(int32_t command, intptr_t p1, intptr_t p2) {
  return api_.Exec(handle_, command, p1, p2);
}

void TQLibInstance::Packet(const uint8_t* bytes, int32_t length) { api_.Packet(handle_, bytes, length); }

void TQLibInstance::Callback(intptr_t context, uint32_t event, const uint8_t* data, int32_t value) {
  auto* self = reinterpret_cast<TQLibInstance*>(context);
  if (self && self->handler_) self->handler_(event, data, value);
}

}  // namespace probar
