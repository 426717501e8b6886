#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <string_view>

#include "link/transport.h"

namespace probar {
namespace sim {
class TBusSimulator;
}

// The name under which the port list offers the built-in simulator.
inline const QString kSimulatorPort = QStringLiteral("Simulator");

// Offers the simulator in the port list of every connection set-up (called once at start-up).
void RegisterSimulatorTransport();

// The in-process bus simulator as a link: frames written to it reach the simulator at once;
// what the simulated devices send is queued and handed on from the event loop, never from
// inside a write. Sent frames come back as the local echo, as on a serial port.
class TSimulatorTransport : public QObject, public TTransport {
  Q_OBJECT
 public:
  explicit TSimulatorTransport(QObject* parent = nullptr);
  ~TSimulatorTransport() override;

  void Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Echoes() const override { return true; }
  void Write(std::string_view text) override;
  std::string Description() const override { return "simulator"; }

  sim::TBusSimulator& Simulator() { return *simulator_; }

 private:
  void Tick();
  void Flush();

  std::unique_ptr<sim::TBusSimulator> simulator_;
  std::string pending_;
  QElapsedTimer clock_;
  QTimer tick_;
  bool flushQueued_ = false;
  bool open_ = false;
};

}  // namespace probar
