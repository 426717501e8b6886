#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "fake_qlib.h"
#include "support/bus_packet.h"

namespace probar::test {

// One control emulator panel on the stand-in library, with every packet it sends recorded.
template <class TForm>
class TPanelFixture : public ::testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TForm>(nullptr, sent.Callback(), &lib); }

  template <class TChild>
  TChild* Child(const char* name) const {
    return form->template findChild<TChild*>(QString::fromLatin1(name));
  }
  // A packet as the link delivers it: its check byte added.
  void Receive(const Bytes& bytes) {
    Bytes packet = WithCheck(bytes);
    form->ReceivePacket(packet.data(), static_cast<int>(packet.size()), 0.5);
  }

  TFakeQLib lib;
  TSent sent;
  std::unique_ptr<TForm> form;
};

}  // namespace probar::test
