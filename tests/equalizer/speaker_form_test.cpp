/*
 * Drives the Veltra speaker equalizer panel end to end. Each fixture builds a shown
 * TVeltraSpeakerForm whose send callback records packets, stops its transmit timer, and calls
 * TxTimerTimer by hand so every tick is counted. The tests cover band setup, the pending-band
 * queue and acknowledgements, the total curve, Flat and Undo, files, filter import and export,
 * measurements, factory creation and MDI activation. The last tests route the form through a
 * TQComForm: over an echoing pseudo-terminal every pending band leaves in one tick, while over TCP
 * one band leaves per tick or per acknowledgement.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include "shell/ui/error_handler.h"
#include "shell/ui/panel_factory.h"
#include "support/test_support.h"

namespace probar {
namespace {

using Packet = std::vector<uint8_t>;

// Maximum output packets: 09 FF 09 14 and the volts.
const Packet kMaxOutput10V = {0x09, 0xFF, 0x09, 0x14, 0x0A};
// Each packet differs only in its last byte, the volts for that combo choice.
const Packet kMaxOutput14V = {0x09, 0xFF, 0x09, 0x14, 0x0E};
const Packet kMaxOutput15V = {0x09, 0xFF, 0x09, 0x14, 0x0F};
const Packet kMaxOutput22V = {0x09, 0xFF, 0x09, 0x14, 0x16};
const Packet kMaxOutput28V = {0x09, 0xFF, 0x09, 0x14, 0x1C};

// Band packets worked out from the band formulas: index, type, enabled, then c0..c3 least
// significant byte first.
// Band 8 as set up: PEAK 20000 Hz, Q 2.18, 0 dB: c0 858516672, c1 -1859775360, c2 0, c3 2^29.
const Packet kBand8AsSetUp = {0x09, 0xFF, 0x09, 0x10, 0x08, 0x00, 0x01, 0xC0, 0xEC, 0x2B, 0x33, 0x80, 0x14, 0x26,
                              0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20};
// Band 3, PEAK 86 Hz, Q 2.18, +0.1 dB: c0 2136419200, c1 2147347072, c2 0, c3 543087616.
const Packet kBand3PlusOneStep = {0x09, 0xFF, 0x09, 0x10, 0x03, 0x00, 0x01, 0x80, 0x2B, 0x57, 0x7F, 0x80,
                                  0xEA, 0xFD, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDC, 0x5E, 0x20};

// The band index of each band packet among the packets.
std::vector<int> BandIndexes(const std::vector<Packet>& packets) {
  // A packet counts as a band packet only if it is at least kBandPacketSize bytes long and has
  // 0x09 0x10 at bytes 2 and 3. Byte 4 is the band index, so maximum-output packets (0x14 at byte
  // 3) are skipped.
  std::vector<int> indexes;
  for (const Packet& p : packets)
    if (p.size() >= kBandPacketSize && p[2] == 0x09 && p[3] == 0x10) indexes.push_back(p[4]);
  return indexes;
}

// A shown equalizer on a link that only records what is sent (no echo, as on TCP).
class SpeakerFormTest : public testing::Test {
 protected:
  SpeakerFormTest() {
    // The callback copies the bytes into sent at once, so a recorded packet keeps its content
    // after the call returns.
    form = std::make_unique<TVeltraSpeakerForm>(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
    // Showing the form runs the first-show setup that FirstShowingSetsUpTheBands checks.
    form->show();
    form->TxTimer().stop();  // ticks are driven by the tests
  }
  // Sends every pending band, one tick each.
  void Drain() {
    // Draining forces the form active so ticks send. When it was inactive, activation marks every
    // band pending and sends maximum output, and the nine ticks below then empty the queue.
    const bool wasActive = form->IsActive();
    form->SetActive(true);
    for (int i = 0; i < kBandCount; ++i) form->TxTimerTimer();
    // The prior activity is put back and the recorded packets are dropped, so a test starts with
    // no band pending and an empty log.
    form->SetActive(wasActive);
    sent.clear();
  }
  // Returns and empties the log, so each check sees only the packets sent since the last call.
  std::vector<Packet> TakeSent() { return std::exchange(sent, {}); }

  std::vector<Packet> sent;
  std::unique_ptr<TVeltraSpeakerForm> form;
};

TEST_F(SpeakerFormTest, FirstShowingSetsUpTheBands) {
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer");
  EXPECT_EQ(form->minimumSize(), QSize(608, 590));
  // Ten curves: the white total at index 0, then one per band.
  EXPECT_EQ(form->Plotter().CurveCount(), 10);
  const TPlotterPen* total = form->TotalCurve();
  EXPECT_EQ(total->pen.color, (TColor{255, 255, 255}));
  EXPECT_EQ(total->pen.width, 3);
  EXPECT_EQ(total->pen.style, TPenStyle::Solid);

  // Frequency positions step by 17 from band 2 onward; band 8 sits at 120, and bands 0 and 1 both
  // start at 0.
  const int positions[kBandCount] = {0, 0, 17, 34, 51, 68, 85, 102, 120};
  const TColor colors[kBandCount] = {{128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                     {255, 255, 0}, {0, 0, 255},   {255, 0, 255}, {0, 255, 255}};
  for (int i = 0; i < kBandCount; ++i) {
    SCOPED_TRACE(i);
    const TVeltraSpeakerBandFrame* band = form->Band(i);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Type(), i == 0 ? btHighPass : btPeaking);
    // TBandSettings holds enabled, then the F, Q and G positions; every band starts at Q position
    // 31 and gain 0.
    EXPECT_EQ(band->Settings(), (TBandSettings{true, positions[i], 31, 0}));
    EXPECT_EQ(band->Color(), colors[i]);
    // Band frames sit side by side 67 pixels apart from x 2, each 66 wide and 323 high.
    EXPECT_EQ(band->geometry(), QRect(67 * i + 2, 1, 66, 323));
    EXPECT_EQ(band->objectName(), "VeltraSpeakerFormBand" + QString::number(i));
    // Band i draws plotter curve i + 1, because curve 0 is the total.
    EXPECT_EQ(band->Curve(), form->Plotter().Curve(i + 1));
    EXPECT_EQ(band->Curve()->pen.color, colors[i]);
    EXPECT_EQ(band->Curve()->pen.style, TPenStyle::Dot);
    // Every band starts pending, so the first active ticks send them all.
    EXPECT_TRUE(band->Pending());
  }
  EXPECT_EQ(form->Band(9), nullptr);
  // Flat starts disabled because no gain differs from 0.
  EXPECT_FALSE(form->FlatButton()->isEnabled());
  EXPECT_TRUE(form->UndoButton()->isEnabled());
  EXPECT_EQ(form->MaxOutputComboBox()->count(), 19);
  // The combo lists 10V..28V, and 10V (index 0) is chosen at first.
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

// Covers the send queue: nothing while inactive, maximum output on activation, then bands from the
// highest index down.
TEST_F(SpeakerFormTest, TimerSendsOneBandPerTickWhileActive) {
  form->TxTimerTimer();
  EXPECT_TRUE(TakeSent().empty()) << "inactive";

  // Activation sends the current maximum output at once, before any tick.
  form->SetActive(true);
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kMaxOutput10V});
  form->TxTimerTimer();
  // The first tick sends band 8, the highest pending band.
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kBand8AsSetUp});
  form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(TakeSent()), std::vector<int>{7});

  // An acknowledgement from the speaker sends the next band at once, active or not.
  form->SetActive(false);
  // The first two bytes differ from a sent packet, yet bytes 2 and 3 match the acknowledgement
  // rule.
  uint8_t ack[] = {0x09, 0x01, 0x09, 0x10, 0x11};
  form->ReceivePacket(ack, 5, 0.5);
  EXPECT_EQ(BandIndexes(TakeSent()), std::vector<int>{6});
  uint8_t tooShort[] = {0x09, 0x01, 0x09, 0x10};
  // A count of 3 ends before byte 3, so this is no acknowledgement, whatever the array holds.
  form->ReceivePacket(tooShort, 3, 0.5);
  uint8_t other[] = {0x09, 0xFF, 0x09, 0x14, 0x0A, 0x00};
  form->ReceivePacket(other, 6, 0.5);
  // Inactive again, the tick sends nothing, and bands 5..0 stay pending.
  form->TxTimerTimer();
  EXPECT_TRUE(TakeSent().empty());

  // Activation marks every band again: 8 down to 0, then nothing.
  form->SetActive(true);
  TakeSent();
  // Ten ticks for nine bands; the tenth finds nothing pending and sends nothing.
  for (int i = 0; i < 10; ++i) form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(TakeSent()), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(SpeakerFormTest, OneSliderStepSendsOnlyThatBand) {
  // Drain keeps the form active, so the ticks below send.
  form->SetActive(true);
  Drain();
  // A slider value of −1 means +0.1 dB (see kBand3PlusOneStep); negative slider values raise the
  // gain.
  form->Band(3)->G_TrkBar()->setValue(-1);
  form->TxTimerTimer();
  // Two ticks bring only one packet, because only band 3 was marked pending.
  form->TxTimerTimer();
  const auto packets = TakeSent();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], kBand3PlusOneStep);
  // Byte 6 is the enabled flag.
  EXPECT_EQ(packets[0][6], 0x01);
  // Any gain off 0 enables Flat.
  EXPECT_TRUE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFormTest, DisabledBandIsSentWithEnabledByteZero) {
  // −30 on the slider gives +3 dB for band 5.
  form->Band(5)->G_TrkBar()->setValue(-30);
  Drain();
  // Unchecking marks band 5 pending with its enabled flag off.
  form->Band(5)->CheckBox()->click();
  uint8_t ack[] = {0x09, 0x01, 0x09, 0x10, 0x11};
  form->ReceivePacket(ack, 5, 0.0);
  // The second acknowledgement finds nothing pending, so exactly one packet results.
  form->ReceivePacket(ack, 5, 0.0);
  const auto packets = TakeSent();
  ASSERT_EQ(packets.size(), 1u);
  // The coefficients are still those of the controls: PEAK 742 Hz, Q 2.18, +3 dB.
  const Packet expected = {0x09, 0xFF, 0x09, 0x10, 0x05, 0x00, 0x00};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packets[0].begin()));
  TCoefficients c{};
  // Copying the four coefficients straight into TCoefficients works only because the host byte
  // order matches the packet's least-significant-first order.
  std::memcpy(&c, packets[0].data() + 7, 16);  // little-endian host
  EXPECT_EQ(c.c0, 2054027520);
  EXPECT_EQ(c.c1, 2137353856);
  EXPECT_EQ(c.c2, 0);
  EXPECT_EQ(c.c3, 758350336);

  // The disabled band leaves the total: at 737 Hz (point 56) its +3 dB are gone, the other
  // bands add next to nothing there; at 10 Hz the high-pass alone gives 20 log10(2.1835).
  const TPlotterPen* total = form->TotalCurve();
  // Point 56 lies at 10 × 2000^(56/99) ≈ 736.63 Hz.
  EXPECT_NEAR(total->points[56].x, 736.630f, 1e-3);
  EXPECT_NEAR(total->points[56].y, 0.00143f, 1e-4);
  EXPECT_NEAR(total->points[0].y, 6.78319f, 1e-4);
  // Checking the band again restores its +3 dB in the total at once, without any tick.
  form->Band(5)->CheckBox()->click();
  EXPECT_NEAR(total->points[56].y, 2.99900f, 1e-4);
}

TEST_F(SpeakerFormTest, TotalIsTheSumOfEnabledBands) {
  form->Band(4)->G_TrkBar()->setValue(-40);  // +4 dB at 253 Hz
  form->Band(6)->G_TrkBar()->setValue(25);   // -2.5 dB at 2179 Hz
  // Worked out from the band formulas at the plot's points 10 Hz x 2000^(i/99).
  struct Point {
    int index;
    float frequency;
    float level;
  };
  // Point 42, for example, lies at 10 × 2000^(42/99) ≈ 251.44 Hz, close to band 4's 253 Hz, so it
  // shows about its +4 dB.
  const Point points[] = {{0, 10.0f, 6.78533f},     {42, 251.4415f, 4.00099f}, {53, 585.0838f, 0.29693f},
                          {59, 927.4286f, -0.06089f}, {70, 2158.0505f, -2.47716f}, {99, 20000.0f, -0.00836f}};
  const TPlotterPen* total = form->TotalCurve();
  // The total always has 100 points, matching the plot's spacing.
  ASSERT_EQ(total->count, 100);
  for (const Point& p : points) {
    SCOPED_TRACE(p.index);
    EXPECT_NEAR(total->points[p.index].x, p.frequency, 1e-3);
    EXPECT_NEAR(total->points[p.index].y, p.level, 1e-4);
  }
}

TEST_F(SpeakerFormTest, FlatAndUndo) {
  form->Band(2)->G_TrkBar()->setValue(-15);
  form->Band(7)->G_TrkBar()->setValue(33);
  form->Band(8)->CheckBox()->setChecked(false);
  form->Band(8)->G_TrkBar()->setValue(5);  // held by the disabled band
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  // Flat zeroes the gains of enabled bands only; band 8, unchecked, keeps its 5.
  form->FlatButton()->click();
  EXPECT_EQ(form->Band(2)->GainPosition(), 0);
  EXPECT_EQ(form->Band(7)->GainPosition(), 0);
  EXPECT_EQ(form->Band(8)->GainPosition(), 5);
  // Flat stays enabled because band 8's gain is still off 0.
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  form->Band(8)->G_TrkBar()->setValue(0);
  // Once every gain is 0, Flat turns off, whether or not a band is enabled.
  EXPECT_FALSE(form->FlatButton()->isEnabled());
  // Undo brings back the gains from before Flat, and so Flat lights up again.
  form->UndoButton()->click();
  EXPECT_EQ(form->Band(2)->GainPosition(), -15);
  EXPECT_EQ(form->Band(7)->GainPosition(), 33);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFormTest, MaxOutputChoiceIsSent) {
  // Index 5 is 15V. The test calls the change handler itself, and exactly one packet results.
  form->MaxOutputComboBox()->setCurrentIndex(5);
  form->MaxOutputComboBoxChange();
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kMaxOutput15V});
}

class SpeakerFileTest : public SpeakerFormTest {
 protected:
  // Files go into a temporary directory that is removed with the fixture.
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Bytes are written as given, with no encoding, so tests can plant Latin-1, UTF-8 or binary
  // content.
  void Write(const char* name, const std::string& text) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  QTemporaryDir dir;
};

TEST_F(SpeakerFileTest, SaveAndLoadRestoreTheSettings) {
  form->NameEdit()->setText(QStringLiteral("Living room \u00e9"));
  // Index 12 is 22V.
  form->MaxOutputComboBox()->setCurrentIndex(12);
  form->AdjustmentComboBox()->setEditText(QStringLiteral("Close to a Wall"));
  form->Band(0)->G_TrkBar()->setValue(-8);
  form->Band(3)->CheckBox()->setChecked(false);
  form->Band(5)->F_UpDown()->SetPosition(70);
  form->Band(5)->Q_UpDown()->SetPosition(12);
  form->Band(5)->G_TrkBar()->setValue(-30);
  const QString path = Path("room.vse");
  // A successful save puts the path into the window title.
  form->SaveToFile(path);
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer - " + path);

  const TIniFile file(path.toStdString());
  // Sections come in a fixed order: MAIN, then bands 0 to 8.
  EXPECT_EQ(file.SectionNames(), (std::vector<std::string>{"MAIN", "0", "1", "2", "3", "4", "5", "6", "7", "8"}));
  // é fits in Latin-1 and is written as the single byte \xE9.
  EXPECT_EQ(file.ReadString("MAIN", "NAME", ""), "Living room \xE9");
  EXPECT_EQ(file.ReadString("MAIN", "MAXV", ""), "22V");
  // The high-pass band is written as TYPE 1, and peaking bands as TYPE 0.
  EXPECT_EQ(file.ReadString("0", "TYPE", ""), "1");
  EXPECT_EQ(file.ReadString("5", "TYPE", ""), "0");

  // A second form records into the same log, so the next line drops whatever showing it sent.
  TVeltraSpeakerForm loaded(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
  loaded.show();
  TakeSent();
  loaded.LoadFromFile(path);
  // Loading sends the file's maximum output once.
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kMaxOutput22V});
  EXPECT_EQ(loaded.NameEdit()->text(), form->NameEdit()->text());
  EXPECT_EQ(loaded.MaxOutputComboBox()->currentText(), "22V");
  EXPECT_EQ(loaded.AdjustmentComboBox()->currentText(), "Close to a Wall");
  for (int i = 0; i < kBandCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.Band(i)->Settings(), form->Band(i)->Settings());
    // Band types stay fixed per band, whatever TYPE the file holds.
    EXPECT_EQ(loaded.Band(i)->Type(), i == 0 ? btHighPass : btPeaking);
  }
  EXPECT_EQ(loaded.windowTitle(), "Veltra Speaker Equalizer - " + path);
  // The high-pass band's hidden gain enables Flat; Flat puts it back to 0.
  EXPECT_TRUE(loaded.FlatButton()->isEnabled());
}

TEST_F(SpeakerFileTest, FileWithoutBandsGivesTheBandDefaults) {
  // Non-default values are set first, to show that loading replaces them.
  form->Band(0)->G_TrkBar()->setValue(-8);
  form->MaxOutputComboBox()->setCurrentIndex(3);
  Write("bare.vse", "[MAIN]\nNAME=Bare\n");
  form->LoadFromFile(Path("bare.vse"));
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kMaxOutput28V});  // MAXV missing: 28V
  EXPECT_EQ(form->AdjustmentComboBox()->currentText(), "No Adjustment");
  for (int i = 0; i < kBandCount; ++i) {
    // Missing band sections give enabled and all positions 0. These differ from the first-show
    // defaults (Q 31 and spread frequencies).
    EXPECT_EQ(form->Band(i)->Settings(), (TBandSettings{true, 0, 0, 0})) << i;
    // Position 0 means 10 Hz and Q 0.5.
    EXPECT_EQ(form->Band(i)->F(), 10.0f);
    EXPECT_EQ(form->Band(i)->Q(), 0.5f);
  }
  EXPECT_EQ(form->Band(0)->Type(), btHighPass);
  // Band 0's gain was reset to 0 by the load, so Flat is off.
  EXPECT_FALSE(form->FlatButton()->isEnabled());

  // A gain on the hidden high-pass slider enables Flat, and Flat clears it.
  Write("hp.vse", "[MAIN]\nMAXV=12V\n[0]\nG_POSITION=-20\n");
  form->LoadFromFile(Path("hp.vse"));
  EXPECT_EQ(form->Band(0)->GainPosition(), -20);
  EXPECT_TRUE(form->FlatButton()->isEnabled());
  // FlatButtonClick is the handler behind the button; it clears even the hidden high-pass gain.
  form->FlatButtonClick();
  EXPECT_EQ(form->Band(0)->GainPosition(), 0);
  EXPECT_FALSE(form->FlatButton()->isEnabled());
}

TEST_F(SpeakerFileTest, UnknownMaxOutputKeepsTheCurrentChoice) {
  // Index 4 is 14V.
  form->MaxOutputComboBox()->setCurrentIndex(4);
  TakeSent();
  // 14.5V is not in the list, so MaxOutputIndexOf rejects it.
  Write("odd.vse", "[MAIN]\nMAXV=14.5V\n");
  form->LoadFromFile(Path("odd.vse"));
  EXPECT_EQ(form->MaxOutputComboBox()->currentText(), "14V");
  // The unchanged choice is still sent once as part of the load.
  EXPECT_EQ(TakeSent(), std::vector<Packet>{kMaxOutput14V});
}

TEST_F(SpeakerFileTest, SaveFailureThrowsAndKeepsTheCaption) {
  // SaveToFile throws on failure and must not touch the title.
  EXPECT_THROW(form->SaveToFile(Path("missing/dir/x.vse")), std::runtime_error);
  EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer");
}

TEST_F(SpeakerFileTest, TextsBeyondLatin1KeepTheirCharacters) {
  form->NameEdit()->setText(QStringLiteral("Wohnzimmer 5 \u20ac"));
  form->AdjustmentComboBox()->setEditText(QStringLiteral("Ecke \u2013 links"));
  form->SaveToFile(Path("euro.vse"));
  const TIniFile file(Path("euro.vse").toStdString());
  // Characters outside Latin-1 make the whole text be written as UTF-8.
  EXPECT_EQ(file.ReadString("MAIN", "NAME", ""), "Wohnzimmer 5 \xE2\x82\xAC");  // as UTF-8
  EXPECT_EQ(file.ReadString("MAIN", "ADJUSTMENT", ""), "Ecke \xE2\x80\x93 links");

  TVeltraSpeakerForm loaded(nullptr, [](const uint8_t*, int) {});
  loaded.show();
  loaded.LoadFromFile(Path("euro.vse"));
  // Reading decodes that UTF-8 back into the same characters.
  EXPECT_EQ(loaded.NameEdit()->text(), QStringLiteral("Wohnzimmer 5 \u20ac"));
  EXPECT_EQ(loaded.AdjustmentComboBox()->currentText(), QStringLiteral("Ecke \u2013 links"));

  // Latin-1 bytes that happen to read as UTF-8 of a Latin-1 character stay Latin-1.
  Write("latin1.vse", "[MAIN]\nNAME=\xC3\xA9t\xE9\n");
  loaded.LoadFromFile(Path("latin1.vse"));
  EXPECT_EQ(loaded.NameEdit()->text(), QStringLiteral("\u00c3\u00a9t\u00e9"));
  // Without the stray byte, the text is valid UTF-8 for a Latin-1 character, and it is still read
  // as Latin-1.
  Write("latin1.vse", "[MAIN]\nNAME=\xC3\xA9t\n");
  loaded.LoadFromFile(Path("latin1.vse"));
  EXPECT_EQ(loaded.NameEdit()->text(), QStringLiteral("\u00c3\u00a9t"));
}

// Records the errors the panel reports instead of showing them.
class SpeakerExchangeTest : public SpeakerFileTest {
 protected:
  SpeakerExchangeTest() {
    // The error reporter is global, so the destructor sets it back to nullptr; otherwise later
    // code would call into a destroyed fixture.
    SetErrorReporter([this](const QString& message) { errors << message; });
    // The confirmation hook records each import report and answers with confirm, so tests can
    // accept or cancel an import.
    form->SetImportConfirmation([this](const QString& report) {
      reports << report;
      return confirm;
    });
  }
  ~SpeakerExchangeTest() override { SetErrorReporter(nullptr); }
  std::array<TBandSettings, kBandCount> Settings() const {
    std::array<TBandSettings, kBandCount> settings;
    for (int i = 0; i < kBandCount; ++i) settings[i] = form->Band(i)->Settings();
    return settings;
  }
  bool AnyPending() const {
    for (int i = 0; i < kBandCount; ++i)
      if (form->Band(i)->Pending()) return true;
    return false;
  }
  // An unreadable file gives an empty string rather than a failure.
  QString Read(const char* name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QStringList errors;
  QStringList reports;
  bool confirm = true;
};

TEST_F(SpeakerExchangeTest, FileWithoutEqualizerSettingsChangesNothing) {
  form->NameEdit()->setText(QStringLiteral("Kept"));
  form->Band(5)->G_TrkBar()->setValue(-30);
  // Drain leaves no band pending, so any pending flag or packet after a failed load would come
  // from the load.
  Drain();
  const auto before = Settings();
  struct Case {
    const char* name;
    std::string text;
  };
  // The binary case passes its length, so the embedded NUL bytes are kept. The last case is valid
  // INI but has neither MAIN nor band sections.
  const Case cases[] = {{"empty", ""},
                        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
                        {"text", "hello\nworld=1\n"},
                        {"another INI file", "[SETTINGS]\nNAME=Other\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    Write("junk.vse", c.text);
    // LoadFromFile throws, while LoadFile catches the failure, reports it and returns false. Each
    // case therefore logs exactly one error.
    EXPECT_THROW(form->LoadFromFile(Path("junk.vse")), std::runtime_error);
    EXPECT_FALSE(form->LoadFile(Path("junk.vse")));
    EXPECT_EQ(errors, QStringList{QStringLiteral("The file holds no equalizer settings.")});
    EXPECT_EQ(Settings(), before);
    EXPECT_FALSE(AnyPending());
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(form->NameEdit()->text(), "Kept");
    EXPECT_EQ(form->windowTitle(), "Veltra Speaker Equalizer");
  }
}

TEST_F(SpeakerExchangeTest, SaveErrorIsReported) {
  // SaveFile reports the failure through the error reporter and returns false instead of throwing.
  EXPECT_FALSE(form->SaveFile(Path("missing/dir/x.vse")));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cannot create file")) << errors[0].toStdString();
}

TEST_F(SpeakerExchangeTest, ContextMenuOffersTheExchange) {
  QStringList texts;
  // Separators are skipped, and disabled actions are tagged so their state is checked too; Clear
  // Measurement is off while no measurement is loaded.
  for (const QAction* action : form->ContextMenu()->actions())
    if (!action->isSeparator()) texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
  EXPECT_EQ(texts, (QStringList{"Import Filters (REW, Equalizer APO)...", "Export Filters as REW Text...",
                                "Export Filters as Equalizer APO Text...", "Load Measurement...",
                                "Clear Measurement (disabled)", "Export Total Response...", "Export Plot as PNG..."}));
}

TEST_F(SpeakerExchangeTest, ImportSetsTheBandsAndSendsThem) {
  form->SetActive(true);
  Drain();
  form->SetActive(true);
  // The form is active with nothing pending and an empty log, so the ticks below show only what
  // the import queued.
  TakeSent();
  // The file mixes decimal commas and points and has a line that is not a filter. The high-pass
  // filter carries no number.
  Write("apo.txt",
        "Preamp: -2 dB\n"
        "Filter 1: ON PK Fc 742,3 Hz Gain 3,0 dB Q 2,18\n"
        "Filter 2: OFF PK Fc 86.2 Hz Gain -2.0 dB Q 1.29\n"
        "Filter: ON HPQ Fc 40.3 Hz Q 0.70\n");
  ASSERT_TRUE(form->ImportFiltersFromFile(Path("apo.txt")));
  EXPECT_TRUE(errors.isEmpty());
  // The report lists what was not taken and which bands the file leaves unused; confirm is true,
  // so the import goes ahead.
  EXPECT_EQ(reports, QStringList{"Line 1: \"Preamp: -2 dB\" is not taken.\n"
                                 "Bands 3 to 8 are not used by the file and switched off."});
  // The high-pass filter lands in band 0, and the two peaking filters in bands 1 and 2. Bands 3 to
  // 8 keep their positions but are switched off.
  const TBandSettings expected[kBandCount] = {{true, 22, 7, 0},    {false, 34, 20, 20}, {true, 68, 31, -30},
                                              {false, 34, 31, 0},  {false, 51, 31, 0},  {false, 68, 31, 0},
                                              {false, 85, 31, 0},  {false, 102, 31, 0}, {false, 120, 31, 0}};
  for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(form->Band(i)->Settings(), expected[i]) << i;
  // The label shows the frequency as a whole number: 742.3 Hz becomes f=742Hz.
  EXPECT_EQ(form->Band(2)->F_Label()->text(), "f=742Hz");
  // A switched-off band's gain slider is disabled.
  EXPECT_FALSE(form->Band(4)->G_TrkBar()->isEnabled());

  // Every band changed, so every band goes out, as after any other change.
  for (int i = 0; i < 10; ++i) form->TxTimerTimer();
  const auto packets = TakeSent();
  ASSERT_EQ(BandIndexes(packets), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  // Band 8 switched off, its coefficients still those of its controls.
  EXPECT_EQ(packets[0], (Packet{0x09, 0xFF, 0x09, 0x10, 0x08, 0x00, 0x00, 0xC0, 0xEC, 0x2B, 0x33, 0x80,
                                0x14, 0x26, 0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20}));
  // PEAK 742 Hz, Q 2.18, +3 dB: c0 2054027520, c1 2137353856, c2 0, c3 758350336.
  EXPECT_EQ(packets[6], (Packet{0x09, 0xFF, 0x09, 0x10, 0x02, 0x00, 0x01, 0x00, 0xF9, 0x6D, 0x7A, 0x80,
                                0x6E, 0x65, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x82, 0x33, 0x2D}));
  // PEAK 86 Hz, Q 1.29, -2 dB, switched off: c0 2124051072, c1 2147347072, c2 0, c3 426451712.
  EXPECT_EQ(packets[7], (Packet{0x09, 0xFF, 0x09, 0x10, 0x01, 0x00, 0x00, 0x80, 0x72, 0x9A, 0x7E, 0x80,
                                0xEA, 0xFD, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0x6B, 0x19}));
  // HP 40 Hz, Q 0.70: c0 2131307008, c1 2147453824, c2 1, c3 2^30.
  EXPECT_EQ(packets[8], (Packet{0x09, 0xFF, 0x09, 0x10, 0x00, 0x01, 0x01, 0x00, 0x2A, 0x09, 0x7F, 0x80,
                                0x8B, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}));
}

TEST_F(SpeakerExchangeTest, CancelledOrBadImportChangesNothing) {
  form->Band(3)->G_TrkBar()->setValue(12);
  Drain();
  const auto before = Settings();
  auto unchanged = [&] {
    EXPECT_EQ(Settings(), before);
    EXPECT_FALSE(AnyPending());
    EXPECT_TRUE(TakeSent().empty());
  };

  // The user declines, so the reported snapping (120 → 118 Hz, Q 2.10 → 2.08) must not reach the
  // bands.
  confirm = false;
  Write("rew.txt", "Filter  1: ON  PK       Fc    120 Hz  Gain  -3.5 dB  Q  2.10\n");
  EXPECT_FALSE(form->ImportFiltersFromFile(Path("rew.txt")));
  EXPECT_EQ(reports, QStringList{"Line 1, band 1: Fc 120 Hz -> 118 Hz, Q 2.10 -> 2.08.\n"
                                 "Bands 0 and 2 to 8 are not used by the file and switched off."});
  EXPECT_TRUE(errors.isEmpty());
  unchanged();

  reports.clear();
  confirm = true;
  Write("bad.txt", "Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nFilter 2: ON PK Fc x Hz Gain 1 dB Q 1\n");
  EXPECT_FALSE(form->ImportFiltersFromFile(Path("bad.txt")));
  EXPECT_EQ(errors, QStringList{"Line 2 could not be read: \"Filter 2: ON PK Fc x Hz Gain 1 dB Q 1\"."});
  EXPECT_TRUE(reports.isEmpty());
  unchanged();

  errors.clear();
  // A missing file is reported, and nothing changes.
  EXPECT_FALSE(form->ImportFiltersFromFile(Path("missing.txt")));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cannot open file")) << errors[0].toStdString();
  unchanged();
}

TEST_F(SpeakerExchangeTest, ExportedFiltersImportToTheSamePositions) {
  form->NameEdit()->setText(QStringLiteral("Studio"));
  form->Band(0)->F_UpDown()->SetPosition(22);
  form->Band(0)->Q_UpDown()->SetPosition(7);
  form->Band(3)->CheckBox()->setChecked(false);
  form->Band(5)->F_UpDown()->SetPosition(70);
  form->Band(5)->Q_UpDown()->SetPosition(12);
  form->Band(5)->G_TrkBar()->setValue(-30);
  form->Band(8)->G_TrkBar()->setValue(47);
  form->Band(5)->Refresh();
  form->Band(0)->Refresh();
  for (const auto& [format, name] :
       {std::pair{TFilterFormat::Rew, "rew.txt"}, {TFilterFormat::EqualizerApo, "apo.txt"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->ExportFiltersToFile(Path(name), format));
    const QString text = Read(name);
    // The REW form pads its columns and the Equalizer APO form uses single spaces. Band 5 is
    // written as Filter 6 because numbers start at 1.
    EXPECT_TRUE(text.contains(format == TFilterFormat::Rew
                                  ? "Filter  6: ON  PK       Fc   842.6 Hz  Gain   3.0 dB  Q  0.88\n"
                                  : "Filter 6: ON PK Fc 842.6 Hz Gain 3.0 dB Q 0.88\n"))
        << text.toStdString();
    // The name from the edit appears in the exported text.
    EXPECT_TRUE(text.contains("Studio"));

    TVeltraSpeakerForm other(nullptr, [](const uint8_t*, int) {});
    other.show();
    other.SetImportConfirmation([this](const QString& report) {
      reports << report;
      return true;
    });
    ASSERT_TRUE(other.ImportFiltersFromFile(Path(name)));
    // An empty report means every band was found in the file and no value needed snapping to a
    // position.
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(other.Band(i)->Settings(), form->Band(i)->Settings()) << i;
  }
  // A failed export returns false and reports one error.
  EXPECT_FALSE(form->ExportFiltersToFile(Path("missing/dir/x.txt"), TFilterFormat::Rew));
  EXPECT_EQ(errors.size(), 1);
}

// Counts exact colour matches, so antialiased edge pixels do not count.
int CountPixels(const QImage& image, QColor color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == color) ++count;
  return count;
}

TEST_F(SpeakerExchangeTest, MeasurementAndPredictionFollowTheTotal) {
  // 85 dB everywhere: drawn at 0 dB, so the prediction is the total itself.
  Write("flat.txt", "* Freq(Hz) SPL(dB)\n10 85\n20000 85\n");
  ASSERT_TRUE(form->LoadMeasurementFromFile(Path("flat.txt")));
  EXPECT_TRUE(form->HasMeasurement());
  const TPlotterPen& measured = form->MeasuredCurve();
  const TPlotterPen& predicted = form->PredictedCurve();
  ASSERT_EQ(measured.count, 100);
  ASSERT_EQ(predicted.count, 100);
  // The measurement is resampled onto the plot's 100 points, from exactly 10 Hz.
  EXPECT_EQ(measured.points[0].x, 10.0f);
  EXPECT_NEAR(measured.points[56].x, 736.630f, 1e-3);
  for (int i : {0, 56, 99}) EXPECT_NEAR(measured.points[i].y, 0.0f, 1e-5) << i;
  // With a flat measurement, the prediction equals the total, here the high-pass band's 6.78 dB at
  // 10 Hz.
  EXPECT_NEAR(predicted.points[0].y, 6.78319f, 1e-4);
  EXPECT_NEAR(predicted.points[56].y, 0.00143f, 1e-4);
  form->Band(5)->G_TrkBar()->setValue(-30);  // +3 dB at 742 Hz
  // The prediction follows a band change at once.
  EXPECT_NEAR(predicted.points[56].y, 2.99900f, 1e-4);
  EXPECT_NEAR(predicted.points[0].y, 6.78335f, 1e-4);

  // A bad file leaves the measurement as it was.
  Write("junk.txt", "10 80\n100 81\njunk\n");
  // A single unreadable line rejects the whole file.
  EXPECT_FALSE(form->LoadMeasurementFromFile(Path("junk.txt")));
  EXPECT_EQ(errors, QStringList{"Line 3 could not be read: \"junk\"."});
  // The curve objects are the same as before and keep their old points.
  EXPECT_EQ(measured.count, 100);
  EXPECT_NEAR(measured.points[56].y, 0.0f, 1e-5);

  // From -6 dB at 10 Hz to +6 dB at 20 kHz: both curves show beside the total.
  Write("slope.txt", "10\t79\n20000\t91\n");
  ASSERT_TRUE(form->LoadMeasurementFromFile(Path("slope.txt")));
  EXPECT_NEAR(measured.points[0].y, -6.0f, 1e-4);
  EXPECT_NEAR(measured.points[99].y, 6.0f, 1e-4);
  // The prediction is the total plus the measurement: 6.78335 − 6 at 10 Hz.
  EXPECT_NEAR(predicted.points[0].y, 6.78335f - 6.0f, 1e-4);
  const QImage& bitmap = form->Paper()->Bitmap();
  // Both the measured and the predicted colours must show on the redrawn bitmap.
  EXPECT_GT(CountPixels(bitmap, QColor(160, 160, 160)), 50);
  EXPECT_GT(CountPixels(bitmap, QColor(255, 128, 0)), 50);

  // Clearing redraws the plot without either curve.
  form->ClearMeasurement();
  EXPECT_FALSE(form->HasMeasurement());
  EXPECT_EQ(CountPixels(bitmap, QColor(255, 128, 0)), 0);
  EXPECT_EQ(CountPixels(bitmap, QColor(160, 160, 160)), 0);
}

TEST_F(SpeakerExchangeTest, TotalResponseAndPlotAreExported) {
  ASSERT_TRUE(form->ExportTotalResponse(Path("total.txt")));
  // Splitting on the line end leaves one empty item after the final newline.
  const QStringList lines = Read("total.txt").split('\n');
  ASSERT_EQ(lines.size(), 102);  // a comment, 100 points, nothing after the last line end
  EXPECT_EQ(lines[0], "* Frequency (Hz)\tLevel (dB)");
  // Frequencies are written with two decimals and levels with three, separated by a tab.
  EXPECT_EQ(lines[1], "10.00\t6.783");
  // Point 1 lies at 10 × 2000^(1/99) ≈ 10.80 Hz.
  EXPECT_EQ(lines[2], "10.80\t6.987");
  EXPECT_EQ(lines[100], "20000.00\t0.000");
  EXPECT_EQ(lines[101], "");

  ASSERT_TRUE(form->ExportPlotImage(Path("plot.png")));
  const QImage image(Path("plot.png"));
  ASSERT_FALSE(image.isNull());
  // The PNG has the same size as the on-screen bitmap.
  EXPECT_EQ(image.size(), form->Paper()->Bitmap().size());
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));

  EXPECT_FALSE(form->ExportPlotImage(Path("missing/dir/plot.png")));
  EXPECT_FALSE(form->ExportTotalResponse(Path("missing/dir/total.txt")));
  // Each failed export reports exactly one error.
  EXPECT_EQ(errors.size(), 2);
}

TEST(SpeakerFormRegistration, CreatedByTheFactory) {
  // The factory creates the panel from its type name, with no parent and no arguments.
  std::unique_ptr<TQProbarForm> panel(PanelFactory().Create("TVeltraSpeakerForm", nullptr, {}));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->TypeName(), "TVeltraSpeakerForm");
  EXPECT_NE(dynamic_cast<TVeltraSpeakerForm*>(panel.get()), nullptr);
}

TEST(SpeakerFormActivation, FollowsTheActiveSubWindow) {
  QMdiArea area;
  area.resize(1400, 900);
  std::vector<Packet> sentA, sentB;
  // The forms are created with new because addSubWindow hands them to the QMdiArea, which deletes
  // them with itself.
  auto* a = new TVeltraSpeakerForm(nullptr, [&](const uint8_t* b, int n) { sentA.emplace_back(b, b + n); });
  auto* b = new TVeltraSpeakerForm(nullptr, [&](const uint8_t* b, int n) { sentB.emplace_back(b, b + n); });
  QMdiSubWindow* hostA = area.addSubWindow(a);
  QMdiSubWindow* hostB = area.addSubWindow(b);
  area.show();
  hostA->show();
  hostB->show();
  // IsActive follows the active sub-window: one form gains it as the other loses it.
  area.setActiveSubWindow(hostA);
  EXPECT_TRUE(a->IsActive());
  EXPECT_FALSE(b->IsActive());
  sentA.clear();
  area.setActiveSubWindow(hostB);
  EXPECT_FALSE(a->IsActive());
  EXPECT_TRUE(b->IsActive());
  // The form that becomes active sends its maximum output.
  EXPECT_EQ(sentB.back(), kMaxOutput10V);
  area.setActiveSubWindow(hostA);
  EXPECT_TRUE(a->IsActive());
  // On reactivation, form a sends only its maximum output at once. Its bands are marked pending
  // and wait for ticks.
  EXPECT_EQ(sentA, std::vector<Packet>{kMaxOutput10V});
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
    // The form's packets go out as frames through the connection manager.
    form = std::make_unique<TVeltraSpeakerForm>(nullptr, [this](const uint8_t* b, int n) { com.SendFrame(b, n); });
    com.SetReceiveCallback([this](const uint8_t* bytes, int count, int endFlag) {
      // Only callbacks with endFlag 0 are delivered and passed to the form.
      if (endFlag != 0) return;
      delivered.emplace_back(bytes, bytes + count);
      // ReceivePacket takes a mutable pointer, so the form gets its own copy rather than the
      // callback's const bytes.
      Packet copy(bytes, bytes + count);
      form->ReceivePacket(copy.data(), count, 0.0);
    });
    form->show();
    form->TxTimer().stop();
    // The fixture leaves the timer stopped and the form active, so ticks send.
    form->SetActive(true);
  }
};

// Band indexes of the band frames in frame text.
std::vector<int> FrameBandIndexes(const std::string& text) {
  std::vector<int> indexes;
  FrameDecoder decoder;
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int) {
    // A decoded band frame has kBandPacketSize + 1 bytes, with 0x10 at byte 3 and the band index
    // at byte 4.
    if (n == kBandPacketSize + 1 && b[3] == 0x10) indexes.push_back(b[4]);
  });
  decoder.Decode(text);
  return indexes;
}

TEST(SpeakerFormLink, SerialEchoSendsAllPendingBandsInOneBurst) {
  test::TPtyPair pty;
  LinkedSpeaker link;
  link.com.OpenSerial(pty.SlavePath());
  // Over the serial link, the manager echoes each sent frame back through the receive callback.
  ASSERT_TRUE(link.com.IsEchoing());
  link.form->SetActive(false);
  // Turning activity off and on marks every band pending and sends maximum output.
  link.form->SetActive(true);  // every band pending, maximum output sent

  // Each echoed band packet passes the acknowledgement rule, and an acknowledgement sends the next
  // band at once. The whole queue therefore empties inside this one tick.
  link.form->TxTimerTimer();
  // All nine bands left within this one tick, highest index first.
  for (int i = 0; i < kBandCount; ++i) EXPECT_FALSE(link.form->Band(i)->Pending()) << i;
  EXPECT_EQ(BandIndexes(link.delivered), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));

  std::string device;
  // Frames arrive on the pseudo-terminal over time, so the test polls until nine band frames have
  // been read.
  ASSERT_TRUE(test::WaitUntil([&] {
    device += pty.ReadAvailable();
    return FrameBandIndexes(device).size() >= 9;
  }));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  const Packet maxOutput = kMaxOutput10V;
  // rfind with position 0 only matches at the start, so the device output must begin with the
  // maximum-output frame.
  EXPECT_EQ(device.rfind(EncodeFrame(maxOutput.data(), 5), 0), 0u) << "maximum output first";

  // One changed band goes out alone.
  link.form->Band(4)->G_TrkBar()->setValue(-3);
  link.delivered.clear();
  link.form->TxTimerTimer();
  EXPECT_EQ(BandIndexes(link.delivered), std::vector<int>{4});
}

TEST(SpeakerFormLink, TcpSendsOneBandPerTickOrAcknowledgement) {
  QTcpServer server;
  // Port 0 lets the system pick a free port.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  LinkedSpeaker link;
  link.com.ConnectTcp(QStringLiteral("127.0.0.1"), server.serverPort());
  ASSERT_TRUE(test::WaitUntil([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  // Sending starts only after the manager reports the connection.
  ASSERT_TRUE(test::WaitUntil([&] { return !link.statuses.isEmpty() && link.statuses.last().startsWith("TCP/IP: Connected"); }));
  // TCP does not echo, so only a real acknowledgement from the peer sends the next band.
  ASSERT_FALSE(link.com.IsEchoing());
  // Bands are marked directly, without toggling activity, so no maximum-output frame goes ahead of
  // them.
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
  // One tick sends one band; band 7 is still waiting.
  EXPECT_TRUE(link.form->Band(7)->Pending());
  link.form->TxTimerTimer();
  ASSERT_TRUE(readDevice(2));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7}));

  // The speaker's acknowledgement sends the next band, even with the panel inactive.
  link.form->SetActive(false);
  // Four bytes are enough for the acknowledgement rule.
  const Packet ack = {0x09, 0x01, 0x09, 0x10};
  // The acknowledgement is framed as on the wire, so it passes through the manager's decoder into
  // ReceivePacket.
  peer->write(QByteArray::fromStdString(EncodeFrame(ack.data(), 4)));
  ASSERT_TRUE(readDevice(3));
  EXPECT_EQ(FrameBandIndexes(device), (std::vector<int>{8, 7, 6}));
  // One acknowledgement sends exactly one band, so band 5 is still pending.
  EXPECT_TRUE(link.form->Band(5)->Pending());
}

}  // namespace
}  // namespace probar
