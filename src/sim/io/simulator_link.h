#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace probar {
namespace sim {
class TBusSimulator;
}

// The in-process bus simulator as a link: frames written to it reach the simulator at once;
// what the simulated devices send is queued and handed to the receiver from the event loop,
// never from inside a write.
class TSimulatorLink : public QObject {
  Q_OBJECT
 public:
  using Receiver = std::function<void(std::string_view text)>;

  explicit TSimulatorLink(Receiver receiver, QObject* parent = nullptr);
  ~TSimulatorLink() override;

  void Write(std::string_view text);
  sim::TBusSimulator& Simulator() { return *simulator_; }

 private:
  void Tick();
  void Flush();

  Receiver receiver_;
  std::unique_ptr<sim::TBusSimulator> simulator_;
  std::string pending_;
  QElapsedTimer clock_;
  QTimer tick_;
  bool flushQueued_ = false;
};

}  // namespace probar
