/*
 * Wraps one protocol library instance for a panel, with an optional repeating timer whose timeouts
 * call Tick. Exec and Packet forward to the instance and return 0 or do nothing once it is gone.
 */
#include "emulators/ui/qlib_panel_library.h"

#include <QTimer>
#include <QWidget>

namespace probar {

TQLibPanelLibrary::TQLibPanelLibrary(QWidget* panel, TQLibApi* library, Handler handler, int tickInterval,
                                     intptr_t window, int32_t a, int32_t b) {
  if (tickInterval > 0) {
    timer_ = new QTimer(panel);
    timer_->setObjectName(QStringLiteral("QLibTimer"));
    timer_->setInterval(tickInterval);
    QObject::connect(timer_, &QTimer::timeout, panel, [this] { Tick(); });
    timer_->start();
  }
  // A null library selects ProtocolLibrary(). The handler is moved into the instance, so events
  // reach it from here on.
  instance_ = std::make_unique<TQLibInstance>(library ? *library : ProtocolLibrary(), window, a, b, std::move(handler));
}

TQLibPanelLibrary::~TQLibPanelLibrary() {
  // The timer is deleted before the instance is closed, so no timeout can tick an instance that is
  // going away.
  delete timer_;
  instance_.reset();
}

int32_t TQLibPanelLibrary::Exec(int32_t command, intptr_t p1, intptr_t p2) {
  return instance_ ? instance_->Exec(command, p1, p2) : 0;
}

void TQLibPanelLibrary::Packet(const uint8_t* bytes, int32_t length) {
  if (instance_) instance_->Packet(bytes, length);
}

void TQLibPanelLibrary::Tick() { Exec(qlib::cmdTick); }

}  // namespace probar
