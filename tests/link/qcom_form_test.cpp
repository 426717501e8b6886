/*
 * Drives the connection manager TQComForm through its links. It covers serial over a
 * pseudo-terminal pair whose other end the test reads and writes, TCP against a local peer, and
 * the simulator entry of the port list. It also covers the texts for failed opens and the stored
 * settings. LinkFixture records every status text and every delivered packet with its end flag, so
 * each test can check what the form reported and in what order. Serial and simulator links report
 * that they echo and deliver each sent frame's echo. TCP does neither.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QLineEdit>
#include <QTcpSocket>
#include <sys/stat.h>
#include <termios.h>
#include <vector>

#include "qlink/frame_codec.h"
#include "link/ui/qcom_form.h"
#include "sim/io/simulator_transport.h"
#include "platform/settings_store.h"
#include "support/alive_peer.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::TPtyPair;
using probar::test::WaitUntil;

namespace {

struct Received {
  std::vector<uint8_t> bytes;
  int endFlag;
};

// The connection manager with its status texts and delivered packets recorded.
struct LinkFixture : ::testing::Test {
  TQComForm com;
  QStringList statuses;
  std::vector<Received> packets;

  LinkFixture() {
    com.SetClosePause(0);
    com.SetStatusCallback([this](const QString& s) { statuses << s; });
    com.SetReceiveCallback([this](const uint8_t* b, int n, int end) {
      packets.push_back({std::vector<uint8_t>(b, b + n), end});
    });
  }
  void Send(std::vector<uint8_t> bytes) { com.SendFrame(bytes.data(), static_cast<int>(bytes.size())); }
};

// The exact text the form should write for a packet, built with the codec itself.
std::string Frame(std::vector<uint8_t> bytes) { return EncodeFrame(bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace

TEST_F(LinkFixture, SerialPortOpensWithLineSettingsAndEchoesBeforeSendReturns) {
  TPtyPair pty;
  com.OpenSerial(pty.SlavePath());
  ASSERT_EQ(statuses.last(), "COM: Connected to " + pty.SlavePath());
  ASSERT_TRUE(com.IsEchoing());

  termios tio{};
  ASSERT_EQ(tcgetattr(pty.MasterFd(), &tio), 0);
  // Read back from the master side: 57600 baud, 8 data bits, no parity, one stop bit, no hardware
  // flow control.
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B57600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & PARENB);
  EXPECT_FALSE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);

  Send({0x56, 0x01, 0x00, 0x01, 0x10});
  // The echo arrived with the echo code in place of the type byte, before SendFrame returned.
  ASSERT_EQ(packets.size(), 1u);
  // The echo keeps the original check byte, 0x46, as its last byte.
  EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x01, 0x10, 0x46}));
  Send({0x55, 0xC0, 0x00, 0x02, 0x54});
  EXPECT_EQ(packets.size(), 1u) << "boot loader frames are not echoed";
}

TEST_F(LinkFixture, SerialFramesReachTheDeviceWholeAndInOrder) {
  TPtyPair pty;
  com.OpenSerial(pty.SlavePath());
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    // Packets run from 3 to 42 bytes (3 + i % 40), each filled with i and starting with 0x7F. The
    // other end must read their frames joined exactly, so none is cut, merged or reordered.
    std::vector<uint8_t> packet(3 + i % 40, static_cast<uint8_t>(i));
    packet[0] = 0x7F;
    Send(packet);
    expected += Frame(packet);
  }
  std::string got;
  ASSERT_TRUE(WaitUntil([&] {
    got += pty.ReadAvailable();
    // Reading goes on until at least the expected amount has come, then the whole text is
    // compared.
    return got.size() >= expected.size();
  }));
  EXPECT_EQ(got, expected);
}

TEST_F(LinkFixture, SerialReceiveDecodesFramesSplitAcrossReadsUpToZeroByte) {
  TPtyPair pty;
  com.OpenSerial(pty.SlavePath());
  pty.Write("\x02" "12 3");
  ASSERT_TRUE(WaitUntil([&] { return pty.PendingInput() == 0; }));  // the first half is read alone
  EXPECT_TRUE(packets.empty());
  pty.Write("4 26\x03");
  ASSERT_TRUE(WaitUntil([&] { return packets.size() == 1; }));
  EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{0x12, 0x34, 0x26}));

  // Text after a zero byte in the same block is not decoded.
  pty.Write(std::string("\x02" "01\x03", 4) + std::string(1, '\0') + "\x02" "02\x03");
  ASSERT_TRUE(WaitUntil([&] { return packets.size() == 2; }));
  pty.Write("\x02" "03 04 07\x04");
  // Waiting for this EOT frame proves the 02 frame was dropped: had it been decoded, the third
  // delivery would be {0x02}.
  ASSERT_TRUE(WaitUntil([&] { return packets.size() == 3; }));
  EXPECT_EQ(packets[1].bytes, (std::vector<uint8_t>{0x01}));
  EXPECT_EQ(packets[2].bytes, (std::vector<uint8_t>{0x03, 0x04, 0x07}));
  EXPECT_EQ(packets[2].endFlag, 1);
}

TEST_F(LinkFixture, LostSerialDeviceIsReportedAndClosed) {
  auto pty = std::make_unique<TPtyPair>();
  const QString path = pty->SlavePath();
  com.OpenSerial(path);
  ASSERT_TRUE(com.IsEchoing());
  pty.reset();  // the device side hangs up
  // IsEchoing turning false shows the form noticed the hang-up and closed the port.
  ASSERT_TRUE(WaitUntil([&] { return !com.IsEchoing(); }));
  EXPECT_EQ(statuses.last(), "COM Error: Connection to " + path + " lost.");
  Send({0x10, 0x20});  // dropped without a crash
  EXPECT_TRUE(packets.empty());
}

TEST_F(LinkFixture, UnopenablePortReportsTheDoubleBlankName) {
  // Index -1 leaves no port chosen, so the error text has an empty name and two blanks in a row.
  com.ComboBoxCOMPort()->setCurrentIndex(-1);
  com.RadioBtnCOMMode()->setChecked(true);
  com.OpenConnection();
  // The closed state is reported first, then the failure.
  ASSERT_EQ(statuses.size(), 2);
  EXPECT_EQ(statuses[0], "No connection established.");
  EXPECT_EQ(statuses[1], "COM Error: Unable to open  Port.");
  EXPECT_TRUE(com.LabelOpenFailure()->isHidden()) << "the empty port list says it all";
  Send({0x01});
  EXPECT_TRUE(packets.empty()) << "nothing is echoed without a link";
}

TEST_F(LinkFixture, APortThatWillNotOpenSaysWhyOncePerAttempt) {
  QStringList advice;
  com.SetOpenFailedCallback([&](const QString& text) { advice << text; });
  // locked gets mode 0 below. held is opened by a second form in this same process, so opening it
  // here finds it busy.
  TPtyPair locked;
  TPtyPair held;
  TQComForm holder;  // another program with the port open
  holder.SetClosePause(0);
  holder.OpenSerial(held.SlavePath());
  ASSERT_TRUE(holder.IsEchoing());
  // Root would pass the permissions and the other program's exclusive hold.
  test::TObeyFilePermissions obey;
  ASSERT_EQ(::chmod(locked.SlavePath().toLocal8Bit().constData(), 0), 0);

  struct TCase {
    QString port;
    QString advice;
  };
  const QString missing = QStringLiteral("/dev/cd-probar-no-such-port");
  const TCase cases[] = {
      {missing, missing + " does not exist: is the adapter plugged in, and is the name right?"},
      {locked.SlavePath(), "Permission denied on " + locked.SlavePath() +
                               ". Add your user to the group \"dialout\" (sudo usermod -aG dialout $USER), then log out and in again."},
      // The holder is this test program itself.
      {held.SlavePath(), held.SlavePath() + " is busy: another program holds it (test_link_ui, pid " +
                             QString::number(QCoreApplication::applicationPid()) +
                             "). Close that program; ModemManager takes USB ACM devices (ttyACM) as they appear: stop "
                             "it (sudo systemctl stop ModemManager) or tell it to leave the device alone."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.port.toStdString());
    advice.clear();
    com.OpenSerial(c.port);
    // The title's status text stays as it was; the reason comes beside it, once.
    EXPECT_EQ(statuses.last(), "COM Error: Unable to open " + c.port + " Port.");
    advice.removeAll(QString());  // the clearing at the start of each attempt
    // Each attempt gives exactly one reason, and the label beside the title shows the same text.
    EXPECT_EQ(advice, QStringList{c.advice});
    EXPECT_EQ(com.LabelOpenFailure()->text(), c.advice);
    EXPECT_FALSE(com.LabelOpenFailure()->isHidden());
  }

  // The next attempt that works takes the reason away.
  TPtyPair good;
  advice.clear();
  com.OpenSerial(good.SlavePath());
  ASSERT_TRUE(com.IsEchoing());
  // A working open only sends the empty text that clears the reason.
  EXPECT_EQ(advice, QStringList{QString()});
  EXPECT_TRUE(com.LabelOpenFailure()->isHidden());
}

// The keep-alive handler is called directly here; its timing has a test of its own against
// the TCP transport. The interval is long enough never to fire while a test runs.
constexpr int kKeepAliveMs = 600000;

TEST_F(LinkFixture, TcpConnectsSendsAndReceivesWithoutEcho) {
  test::TAlivePeer peer(50);
  com.ConnectTcp(QStringLiteral("127.0.0.1"), peer.Port());
  // Connecting is reported at once. Connected comes later from the event loop, so the test waits
  // for it.
  EXPECT_EQ(statuses.last(), QString("TCP/IP: Connecting to 127.0.0.1:%1").arg(peer.Port()));
  ASSERT_TRUE(WaitUntil([&] { return statuses.last().startsWith("TCP/IP: Connected"); }));
  EXPECT_EQ(statuses.last(), QString("TCP/IP: Connected to 127.0.0.1:%1").arg(peer.Port()));
  ASSERT_EQ(peer.Connections().size(), 1u);
  QTcpSocket* socket = peer.Connections()[0];
  EXPECT_FALSE(com.IsEchoing());

  // Frames go out on the socket, with no echo.
  Send({0x7F, 0xFF, 0x09, 0x09});
  ASSERT_TRUE(WaitUntil([&] { return socket->bytesAvailable() >= 13; }));
  EXPECT_EQ(socket->readAll().toStdString(), Frame({0x7F, 0xFF, 0x09, 0x09}));
  EXPECT_TRUE(packets.empty());

  // The leading '!' yields no packet. The last pair, 11, is the check byte 0xAA^0xBB and is
  // delivered with the rest.
  socket->write("!\x02" "AA BB 11\x03");
  ASSERT_TRUE(WaitUntil([&] { return !packets.empty(); }));
  EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{0xAA, 0xBB, 0x11}));
}

TEST_F(LinkFixture, TcpKeepAliveHandlerMakesTheConnectionAnew) {
  test::TAlivePeer peer(50);
  com.SetKeepAliveInterval(kKeepAliveMs);
  com.ConnectTcp(QStringLiteral("127.0.0.1"), peer.Port());
  ASSERT_NE(com.TimerKeepAlife(), nullptr);
  EXPECT_EQ(com.TimerKeepAlife()->interval(), kKeepAliveMs) << "the window's interval reaches the link";
  ASSERT_TRUE(WaitUntil([&] { return statuses.last().startsWith("TCP/IP: Connected"); }));

  // The slot makes the connection anew: the peer sees a second connection, and Connecting is
  // reported twice.
  com.TimerKeepAlifeTimer();
  ASSERT_TRUE(WaitUntil([&] { return peer.Connections().size() >= 2; }));
  EXPECT_EQ(peer.Connections().size(), 2u);
  EXPECT_EQ(statuses.filter("TCP/IP: Connecting to " + peer.HostPort()).size(), 2);
  ASSERT_TRUE(WaitUntil([&] { return statuses.last().startsWith("TCP/IP: Connected"); }));
  EXPECT_EQ(statuses.last(), "TCP/IP: Connected to " + peer.HostPort());
}

TEST_F(LinkFixture, RefusedTcpConnectIsAnErrorAndIsTriedAgain) {
  test::TAlivePeer peer(50);
  const quint16 port = peer.Port();
  // With the peer closed, nothing listens on the port, so the connect is refused.
  peer.Close();
  com.SetKeepAliveInterval(kKeepAliveMs);
  com.ConnectTcp(QStringLiteral("127.0.0.1"), port);
  const QString refused = QString("TCP/IP Error: Could not connect to 127.0.0.1:%1").arg(port);
  ASSERT_TRUE(WaitUntil([&] { return statuses.last().startsWith("TCP/IP Error"); }));
  EXPECT_EQ(statuses.last(), refused);
  EXPECT_FALSE(statuses.contains(QString("TCP/IP: Connected to 127.0.0.1:%1").arg(port)));
  // The keep-alive round starts a new attempt, which fails the same way.
  com.TimerKeepAlifeTimer();
  // The second Connecting is already recorded when the slot returns. The refusal comes later.
  EXPECT_EQ(statuses.filter("TCP/IP: Connecting").size(), 2);
  ASSERT_TRUE(WaitUntil([&] { return statuses.filter("TCP/IP Error").size() >= 2; }));
  EXPECT_EQ(statuses.last(), refused);
}

TEST_F(LinkFixture, KeepAliveTimerBelongsToTheTcpLinkOnly) {
  EXPECT_EQ(com.TimerKeepAlife(), nullptr) << "no link";
  TPtyPair pty;
  com.OpenSerial(pty.SlavePath());
  EXPECT_EQ(com.TimerKeepAlife(), nullptr) << "serial link";
  test::TAlivePeer peer(50);
  com.ConnectTcp(QStringLiteral("127.0.0.1"), peer.Port());
  ASSERT_NE(com.TimerKeepAlife(), nullptr);
  // 3000 ms is the interval when none was set.
  EXPECT_EQ(com.TimerKeepAlife()->interval(), 3000);
  com.CloseConnection();
  EXPECT_EQ(com.TimerKeepAlife(), nullptr);
}

TEST_F(LinkFixture, SettingsRoundTripAndDefaultsOnAFreshMachine) {
  // The stored values under this organisation and application are cleared first, so LoadSettings
  // finds none.
  QSettings(QStringLiteral("VELTRA"), QStringLiteral("KDX-PROBAR")).clear();
  TSettingsStore store;
  com.LoadSettings(store);  // nothing stored: serial, no port, no error
  EXPECT_TRUE(com.RadioBtnCOMMode()->isChecked());
  EXPECT_TRUE(com.ComboBoxCOMPort()->currentText().isEmpty());
  // Even with nothing stored, the port list offers the simulator entry.
  EXPECT_NE(com.ComboBoxCOMPort()->findText(kSimulatorPort), -1);

  com.RadioBtnTCPMode()->setChecked(true);
  com.EditTCPHost()->setText(QStringLiteral("127.0.0.3"));
  com.EditTCPPort()->setValue(4001);
  com.ComboBoxCOMPort()->setEditText(QStringLiteral("/dev/pts/99"));
  com.SaveSettings(store);

  // A connection manager made later holds the stored choice from its creation on.
  TQComForm other;
  EXPECT_TRUE(other.RadioBtnTCPMode()->isChecked());
  EXPECT_EQ(other.EditTCPHost()->text(), "127.0.0.3");
  EXPECT_EQ(other.EditTCPPort()->value(), 4001);
  EXPECT_EQ(other.ComboBoxCOMPort()->currentText(), "/dev/pts/99");
  // The -5 defaults show both keys were written: COM reads 0 after TCP was chosen, and COMPort
  // reads -1 for the typed port.
  EXPECT_EQ(store.ReadInteger(QStringLiteral("COM"), -5), 0);
  EXPECT_EQ(store.ReadInteger(QStringLiteral("COMPort"), -5), -1);
}

TEST_F(LinkFixture, SimulatorEntryConnectsThroughTheEchoingPath) {
  com.RefreshPortList();
  // RefreshPortList fills the list, so the simulator entry can be found and chosen by its text.
  com.ComboBoxCOMPort()->setCurrentIndex(com.ComboBoxCOMPort()->findText(kSimulatorPort));
  com.RadioBtnCOMMode()->setChecked(true);
  com.OpenConnection();
  EXPECT_EQ(statuses.last(), "SIM: Connected to Simulator");
  ASSERT_TRUE(com.IsEchoing());
  Send({0x56, 0x01, 0x00, 0x01, 0x10});
  ASSERT_FALSE(packets.empty());
  // The first delivery is the echo, with echo code 0x02 where 0x56 was.
  EXPECT_EQ(packets[0].bytes[0], 0x02);
}
