/*
 * Exposes TQLibEngine through C calls. QLIB_Open creates an engine and returns its pointer as the
 * handle, the other calls cast the handle back, and QLIB_Close deletes the engine.
 */
#include "emulators/qlib/qlib.h"

#include "emulators/qlib/qlib_engine.h"

using probar::TQLibEngine;

extern "C" {

intptr_t QLIB_Open(intptr_t window, QLIB_Callback callback, intptr_t context, int32_t a, int32_t b) {
  // A null callback turns every event into a no-op.
  auto events = [callback, context](uint32_t event, const uint8_t* data, int32_t value) {
    if (callback) callback(context, event, data, value);
  };
  auto* engine = new TQLibEngine(reinterpret_cast<probar::TQLibWindow*>(window), events, a != 0 && b != 0);
  return reinterpret_cast<intptr_t>(engine);
}

int32_t QLIB_Exec(intptr_t handle, int32_t command, intptr_t p1, intptr_t p2) {
  if (handle == 0) return 0;
  return reinterpret_cast<TQLibEngine*>(handle)->Exec(command, p1, p2);
}

void QLIB_Packet(intptr_t handle, const uint8_t* bytes, int32_t length) {
  if (handle == 0) return;
  reinterpret_cast<TQLibEngine*>(handle)->Packet(bytes, length);
}

// Handle 0 is harmless here, since deleting a null pointer does nothing.
void QLIB_Close(intptr_t handle) { delete reinterpret_cast<TQLibEngine*>(handle); }

}
