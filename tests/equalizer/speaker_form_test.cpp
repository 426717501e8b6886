#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

#include "equalizer/band_filter.h"
#include "equalizer/ui/paper_image.h"
#include "equalizer/ui/up_down.h"
#include "equalizer/ui/veltra_speaker_band_frame.h"
#include "equalizer/ui/veltra_speaker_form.h"
#include "qlink/frame_codec.h"
#include "link/ui/qcom_form.h"
#include "base/ini_file.h"
#include "shell/ui/panel_factory.h"
#include "support/test_support.h"

namespace probar {
namespace {

using Packet = std::vector<uint8_t>;

Packet MaxOutputPacket(int volts) { return {0x09, 0xFF, 0x09, 0x14, static_cast<uint8_t>(volts)}; }

Packet BandPacket(TVeltraSpeakerForm& form, int index) {
  const TVeltraSpeakerBandFrame* band = form.Band(index);
  Packet p(kBandPacketSize);
  BuildBandPacket(p.data(), index, band->Type(), band->IsEnabled(),
                  CalcCoefficients(band->Type(), band->F(), band->Q(), band->G(), 48000.0f));
  return p;
}

// The band index of each band packet among the packets.
std::vector<int> BandIndexes(const std::vector<Packet>& packets) {
  std::vector<int> indexes;
  for (const Packet& p : packets)
    if (p.size() >= kBandPacketSize && p[2] == 0x09 && p[3] == 0x10) indexes.push_back(p[4]);
  return indexes;
}

// A shown equalizer on a link that only records what is sent (no echo, as on TCP).
class SpeakerFormTest : public testing::Test {
 protected:
  SpeakerFormTest() {
    form = std::make_unique<TVeltraSpeakerForm>(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
    form->show();
    form->TxTimer().stop();  // ticks are driven by the tests
  }
  // Sends every pending band, one tick each.
  void Drain() {
    const bool wasActive = form->IsActive();
    form->SetActive(true);
    for (int i = 0; i < kBandCount; ++i) form->TxTimerTimer();
    form->SetActive(wasActive);
    sent.clear();
  }
  std::vector<Packet> TakeSent() { return std::exchange(sent, {}); }

  std::vector<Packet> sent;
  std::unique_ptr<TVeltraSpeakerForm> form;
};

TEST_F(SpeakerFormTest, FirstShowingSetsUpTheBands) {
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer");
  EXPECT_EQ(form->minimumSize(), QSize(608, 590));
  EXPECT_EQ(form->Plotter().CurveCount(), 10);
  const TPlotterPen* total = form->TotalCurve();
  EXPECT_EQ(total->pen.color, (TColor{255, 255, 255}));
  EXPECT_EQ(total->pen.width, 3);
  EXPECT_EQ(total->pen.style, TPenStyle::Solid);

  const int positions[kBandCount] = {0, 0, 17, 34, 51, 68, 85, 102, 120};
  const TColor colors[kBandCount] = {{128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                     {255, 255, 0}, {0, 0, 255},   {255, 0, 255}, {0, 255, 255}};
  for (int i = 0; i < kBandCount; ++i) {
    SCOPED_TRACE(i);
    const TVeltraSpeakerBandFrame* band = form->Band(i);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Type(), i == 0 ? btHighPass : btPeaking);
    EXPECT_EQ(band->Settings(), (TBandSettings{true, positions[i], 31, 0}));
    EXPECT_EQ(band->Color(), colors[i]);
    EXPECT_EQ(band->geometry(), QRect(67 * i + 2, 1, 66, 323));
    EXPECT_EQ(band->objectName(), "VeltraSpeakerFormBand" + QString::number(i));
    EXPECT_EQ(band->Curve(), form->Plotter().Curve(i + 1));
    EXPECT_EQ(band->Curve()->pen.color, colors[i]);
    EXPECT_EQ(band->Curve()->pen.style, TPenStyle::Dot);
    EXPECT_TRUE(band->Pending());
  }
  EXPECT_EQ(form->Band(9), nullptr);
  EXPECT_FALSE(form->FlatButton()->isEnabled());
  EXPECT_TRUE(form->UndoButton()->isEnabled());
  EXPECT_EQ(form->MaxOutputComboBox()->count(), 19);
  EXPECT_EQ(form->MaxOutputComboBox()->currentText(), "10V");
  EXPECT_EQ(form->MaxOutputComboBox()->itemText(18), "28V");
  EXPECT_EQ(form->AdjustmentComboBox()->currentText(), "No Adjustment");
  EXPECT_TRUE(form->TxTimer().interval() == 100);

  // The plot was drawn: a black background with the white total curve on the 0 dB line.
  const QImage& bitmap = form->Paper()->Bitmap();
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(bitmap.size(), form->Paper()->size());
  EXPECT_EQ(bitmap.pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(SpeakerFormTest, TimerSendsOneBandPerTickWhileActive) {
  form->TxTimerTimer();
  EXPECT_TRUE(TakeSent().empty()) << "inactive";

  form->SetActive(true);
  EXPECT_EQ(TakeSent(), std::vector<Packet>{MaxOutputPacket(10)});
  form->TxTimerTimer();
  EXPECT_EQ(TakeSent(), std::vector<Packet>{BandPacket(*form, 8)});
  form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(TakeSent()), std::vector<int>{7});

  // An acknowledgement from the speaker sends the next band at once, active or not.
  form->SetActive(false);
  uint8_t ack[] = {0x09, 0x01, 0x09, 0x10, 0x11};
  form->ReceivePacket(ack, 5, 0.5);
  EXPECT_EQ(BandIndexes(TakeSent()), std::vector<int>{6});
  uint8_t tooShort[] = {0x09, 0x01, 0x09, 0x10};
  form->ReceivePacket(tooShort, 3, 0.5);
  uint8_t other[] = {0x09, 0xFF, 0x09, 0x14, 0x0A, 0x00};
  form->ReceivePacket(other, 6, 0.5);
  form->TxTimerTimer();
  EXPECT_TRUE(TakeSent().empty());

  // Activation marks every band again: 8 down to 0, then nothing.
  form->SetActive(true);
  TakeSent();
  for (int i = 0; i < 10; ++i) form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(TakeSent()), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(SpeakerFormTest, OneSliderStepSendsOnlyThatBand) {
  form->SetActive(true);
  Drain();
  form->Band(3)->G_TrkBar()->setValue(-1);
  form->TxTimerTimer();
  form->TxTimerTimer();
  const auto packets = TakeSent();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], BandPacket(*form, 3));
  EXPECT_EQ(packets[0][6], 0x01);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFormTest, DisabledBandIsSentWithEnabledByteZero) {
  form->Band(5)->G_TrkBar()->setValue(-30);
  Drain();
  form->Band(5)->CheckBox()->click();
  uint8_t ack[] = {0x09, 0x01, 0x09, 0x10, 0x11};
  form->ReceivePacket(ack, 5, 0.0);
  form->ReceivePacket(ack, 5, 0.0);
  const auto packets = TakeSent();
  ASSERT_EQ(packets.size(), 1u);
  // The coefficients are still those of the controls: PEAK 742 Hz, Q 2.18, +3 dB.
  const Packet expected = {0x09, 0xFF, 0x09, 0x10, 0x05, 0x00, 0x00};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packets[0].begin()));
  TCoefficients c{};
  std::memcpy(&c, packets[0].data() + 7, 16);  // little-endian host
  EXPECT_EQ(c.c0, 2054027520);
  EXPECT_EQ(c.c1, 2137353856);
  EXPECT_EQ(c.c2, 0);
  EXPECT_EQ(c.c3, 758350336);

  // The disabled band leaves the total.
  const TPlotterPen* total = form->TotalCurve();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(total->points[i].y, form->Band(0)->Curve()->points[i].y);
}

TEST_F(SpeakerFormTest, TotalIsTheSumOfEnabledBands) {
  form->Band(4)->G_TrkBar()->setValue(-40);
  form->Band(6)->G_TrkBar()->setValue(25);
  const TPlotterPen* total = form->TotalCurve();
  for (int i = 0; i < 100; ++i) {
    float sum = 0.0f;
    for (int b = 0; b < kBandCount; ++b) sum += form->Band(b)->Curve()->points[i].y;
    EXPECT_FLOAT_EQ(total->points[i].y, sum);
    EXPECT_EQ(total->points[i].x, form->Band(0)->Curve()->points[i].x);
  }
}

TEST_F(SpeakerFormTest, FlatAndUndo) {
  form->Band(2)->G_TrkBar()->setValue(-15);
  form->Band(7)->G_TrkBar()->setValue(33);
  form->Band(8)->CheckBox()->setChecked(false);
  form->Band(8)->G_TrkBar()->setValue(5);  // held by the disabled band
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  form->FlatButton()->click();
  EXPECT_EQ(form->Band(2)->GainPosition(), 0);
  EXPECT_EQ(form->Band(7)->GainPosition(), 0);
  EXPECT_EQ(form->Band(8)->GainPosition(), 5);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  form->Band(8)->G_TrkBar()->setValue(0);
  EXPECT_FALSE(form->FlatButton()->isEnabled());
  form->UndoButton()->click();
  EXPECT_EQ(form->Band(2)->GainPosition(), -15);
  EXPECT_EQ(form->Band(7)->GainPosition(), 33);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFormTest, MaxOutputChoiceIsSent) {
  form->MaxOutputComboBox()->setCurrentIndex(5);
  form->MaxOutputComboBoxChange();
  EXPECT_EQ(TakeSent(), std::vector<Packet>{MaxOutputPacket(15)});
}

class SpeakerFileTest : public SpeakerFormTest {
 protected:
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void Write(const char* name, const std::string& text) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  QTemporaryDir dir;
};

TEST_F(SpeakerFileTest, SaveAndLoadRestoreTheSettings) {
  form->NameEdit()->setText(QStringLiteral("Living room \u00e9"));
  form->MaxOutputComboBox()->setCurrentIndex(12);
  form->AdjustmentComboBox()->setEditText(QStringLiteral("Close to a Wall"));
  form->Band(0)->G_TrkBar()->setValue(-8);
  form->Band(3)->CheckBox()->setChecked(false);
  form->Band(5)->F_UpDown()->SetPosition(70);
  form->Band(5)->Q_UpDown()->SetPosition(12);
  form->Band(5)->G_TrkBar()->setValue(-30);
  const QString path = Path("room.vse");
  form->SaveToFile(path);
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer - " + path);

  const TIniFile file(path.toStdString());
  EXPECT_EQ(file.SectionNames(), (std::vector<std::string>{"MAIN", "0", "1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(file.ReadString("MAIN", "NAME", ""), "Living room \xE9");
  EXPECT_EQ(file.ReadString("MAIN", "MAXV", ""), "22V");
  EXPECT_EQ(file.ReadString("0", "TYPE", ""), "1");
  EXPECT_EQ(file.ReadString("5", "TYPE", ""), "0");

  TVeltraSpeakerForm loaded(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
  loaded.show();
  TakeSent();
  loaded.LoadFromFile(path);
  EXPECT_EQ(TakeSent(), std::vector<Packet>{MaxOutputPacket(22)});
  EXPECT_EQ(loaded.NameEdit()->text(), form->NameEdit()->text());
  EXPECT_EQ(loaded.MaxOutputComboBox()->currentText(), "22V");
  EXPECT_EQ(loaded.AdjustmentComboBox()->currentText(), "Close to a Wall");
  for (int i = 0; i < kBandCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.Band(i)->Settings(), form->Band(i)->Settings());
    EXPECT_EQ(loaded.Band(i)->Type(), i == 0 ? btHighPass : btPeaking);
  }
  EXPECT_EQ(loaded.windowTitle(), "Veltra Speaker Equalizer - " + path);
  // The high-pass band's hidden gain enables Flat; Flat puts it back to 0.
  EXPECT_TRUE(loaded.FlatButton()->isEnabled());
}

TEST_F(SpeakerFileTest, FileWithoutBandsGivesTheBandDefaults) {
  form->Band(0)->G_TrkBar()->setValue(-8);
  form->MaxOutputComboBox()->setCurrentIndex(3);
  Write("bare.vse", "[MAIN]\nNAME=Bare\n");
  form->LoadFromFile(Path("bare.vse"));
  EXPECT_EQ(TakeSent(), std::vector<Packet>{MaxOutputPacket(28)});  // MAXV missing: 28V
  EXPECT_EQ(form->AdjustmentComboBox()->currentText(), "No Adjustment");
  for (int i = 0; i < kBandCount; ++i) {
    EXPECT_EQ(form->Band(i)->Settings(), (TBandSettings{true, 0, 0, 0})) << i;
    EXPECT_EQ(form->Band(i)->F(), 10.0f);
    EXPECT_EQ(form->Band(i)->Q(), 0.5f);
  }
  EXPECT_EQ(form->Band(0)->Type(), btHighPass);
  EXPECT_FALSE(form->FlatButton()->isEnabled());

  // A gain on the hidden high-pass slider enables Flat, and Flat clears it.
  Write("hp.vse", "[MAIN]\nMAXV=12V\n[0]\nG_POSITION=-20\n");
  form->LoadFromFile(Path("hp.vse"));
  EXPECT_EQ(form->Band(0)->GainPosition(), -20);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  form->FlatButtonClick();
  EXPECT_EQ(form->Band(0)->GainPosition(), 0);
  EXPECT_FALSE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFileTest, UnknownMaxOutputKeepsTheCurrentChoice) {
  form->MaxOutputComboBox()->setCurrentIndex(4);
  TakeSent();
  Write("odd.vse", "[MAIN]\nMAXV=14.5V\n");
  form->LoadFromFile(Path("odd.vse"));
  EXPECT_EQ(form->MaxOutputComboBox()->currentText(), "14V");
  EXPECT_EQ(TakeSent(), std::vector<Packet>{MaxOutputPacket(14)});
}

TEST_F(SpeakerFileTest, SaveFailureThrowsAndKeepsTheCaption) {
  EXPECT_THROW(form->SaveToFile(Path("missing/dir/x.vse")), std::runtime_error);
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer");
}

TEST(SpeakerFormRegistration, CreatedByTheFactory) {
  std::unique_ptr<TQProbarForm> panel(PanelFactory().Create("TVeltraSpeakerForm", nullptr, {}));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->TypeName(), "TVeltraSpeakerForm");
  EXPECT_NE(dynamic_cast<TVeltraSpeakerForm*>(panel.get()), nullptr);
}

TEST(SpeakerFormActivation, FollowsTheActiveSubWindow) {
  QMdiArea area;
  area.resize(1400, 900);
  std::vector<Packet> sentA, sentB;
  auto* a = new TVeltraSpeakerForm(nullptr, [&](const uint8_t* b, int n) { sentA.emplace_back(b, b + n); });
  auto* b = new TVeltraSpeakerForm(nullptr, [&](const uint8_t* b, int n) { sentB.emplace_back(b, b + n); });
  QMdiSubWindow* hostA = area.addSubWindow(a);
  QMdiSubWindow* hostB = area.addSubWindow(b);
  area.show();
  hostA->show();
  hostB->show();
  area.setActiveSubWindow(hostA);
  EXPECT_TRUE(a->IsActive());
  EXPECT_FALSE(b->IsActive());
  sentA.clear();
  area.setActiveSubWindow(hostB);
  EXPECT_FALSE(a->IsActive());
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(sentB.back(), MaxOutputPacket(10));
  area.setActiveSubWindow(hostA);
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(sentA, std::vector<Packet>{MaxOutputPacket(10)});
  for (int i = 0; i < kBandCount; ++i) EXPECT_TRUE(a->Band(i)->Pending());
}

// The equalizer behind the connection manager: every packet received or echoed goes to it.
struct LinkedSpeaker {
  TQComForm com;
  QStringList statuses;
  std::vector<Packet> delivered;
  std::unique_ptr<TVeltraSpeakerForm> form;

  LinkedSpeaker() {
    com.SetClosePause(0);
    com.SetStatusCallback([this](const QString& s) { statuses << s; });
    form = std::make_unique<TVeltraSpeakerForm>(nullptr, [this](const uint8_t* b, int n) { com.SendFrame(b, n); });
    com.SetReceiveCallback([this](const uint8_t* bytes, int count, int endFlag) {
      if (endFlag != 0) return;
      delivered.emplace_back(bytes, bytes + count);
      Packet copy(bytes, bytes + count);
      form->ReceivePacket(copy.data(), count, 0.0);
    });
    form->show();
    form->TxTimer().stop();
    form->SetActive(true);
  }
};

// Band indexes of the band frames in frame text.
std::vector<int> FrameBandIndexes(const std::string& text) {
  std::vector<int> indexes;
  FrameDecoder decoder;
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int) {
    if (n == kBandPacketSize + 1 && b[3] == 0x10) indexes.push_back(b[4]);
  });
  decoder.Decode(text);
  return indexes;
}

TEST(SpeakerFormLink, SerialEchoSendsAllPendingBandsInOneBurst) {
  test::TPtyPair pty;
  LinkedSpeaker link;
  link.com.OpenSerial(pty.SlavePath());
  ASSERT_TRUE(link.com.IsEchoing());
  link.form->SetActive(false);
  link.form->SetActive(true);  // every band pending, maximum output sent

  link.form->TxTimerTimer();
  // All nine bands left within this one tick, highest index first.
  for (int i = 0; i < kBandCount; ++i) EXPECT_FALSE(link.form->Band(i)->Pending()) << i;
  EXPECT_EQ(BandIndexes(link.delivered), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));

  std::string device;
  ASSERT_TRUE(test::WaitUntil([&] {
    device += pty.ReadAvailable();
    return FrameBandIndexes(device).size() >= 9;
  }));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  const Packet maxOutput = MaxOutputPacket(10);
  EXPECT_EQ(device.rfind(EncodeFrame(maxOutput.data(), 5), 0), 0u) << "maximum output first";

  // One changed band goes out alone.
  link.form->Band(4)->G_TrkBar()->setValue(-3);
  link.delivered.clear();
  link.form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(link.delivered), std::vector<int>{4});
}

TEST(SpeakerFormLink, TcpSendsOneBandPerTickOrAcknowledgement) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  LinkedSpeaker link;
  link.com.ConnectTcp(QStringLiteral("127.0.0.1"), server.serverPort());
  ASSERT_TRUE(test::WaitUntil([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(test::WaitUntil([&] { return !link.statuses.isEmpty() && link.statuses.last().startsWith("TCP/IP: Connected"); }));
  ASSERT_FALSE(link.com.IsEchoing());
  for (int i = 0; i < kBandCount; ++i) link.form->Band(i)->MarkPending();

  std::string device;
  auto readDevice = [&](size_t bands) {
    return test::WaitUntil([&] {
      device += peer->readAll().toStdString();
      return FrameBandIndexes(device).size() >= bands;
    });
  };
  link.form->TxTimerTimer();
  ASSERT_TRUE(readDevice(1));
  EXPECT_EQ(FrameBandIndexes(device), std::vector<int>{8});
  EXPECT_TRUE(link.form->Band(7)->Pending());
  link.form->TxTimerTimer();
  ASSERT_TRUE(readDevice(2));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7}));

  // The speaker's acknowledgement sends the next band, even with the panel inactive.
  link.form->SetActive(false);
  const Packet ack = {0x09, 0x01, 0x09, 0x10};
  peer->write(QByteArray::fromStdString(EncodeFrame(ack.data(), 4)));
  ASSERT_TRUE(readDevice(3));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7, 6}));
  EXPECT_TRUE(link.form->Band(5)->Pending());
}

}  // namespace
}  // namespace probar
