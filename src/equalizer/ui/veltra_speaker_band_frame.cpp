/*
 * One band's controls: a check box, a gain slider and steppers for frequency and quality
 * positions, each with a label showing its derived value. Every path that changes a position ends
 * in Refresh. Refresh converts the positions into F, Q and G, updates the labels and recomputes
 * the band's curve into the pen the owner set. It then calls the owner's handler and sets the
 * pending flag that the owner sends by. Setters called from code block the slider's signal, so
 * each operation refreshes only once.
 */
#include "equalizer/ui/veltra_speaker_band_frame.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "equalizer/band_filter.h"
#include "equalizer/ui/up_down.h"
#include "shell/ui/painter_canvas.h"
#include "platform/latin1_text.h"

namespace probar {

namespace {

// White, centred labels with a filled background, so the value text stands out on the grey frame.
QLabel* ValueLabel(QWidget* parent, const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(p);
  return label;
}

void SetBackground(QWidget* widget, const QColor& color) {
  widget->setAutoFillBackground(true);
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, color);
  widget->setPalette(p);
}


}  // namespace

TVeltraSpeakerBandFrame::TVeltraSpeakerBandFrame(QWidget* parent)
    : QFrame(parent),
      colorPanel_(new QWidget(this)),
      checkBox_(new QCheckBox(colorPanel_)),
      gLabel_(ValueLabel(this, "-0.0dB")),
      gTrkBar_(new QSlider(Qt::Vertical, this)),
      fLabel_(ValueLabel(this, "*******")),
      fUpDown_(new TUpDown(this)),
      qLabel_(ValueLabel(this, "*******")),
      qUpDown_(new TUpDown(this)) {
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  SetBackground(this, QColor(192, 192, 192));
  SetBackground(colorPanel_, QColor(192, 192, 192));
  // The owner lays the bands out by this design width; resizeEvent places the children by whatever
  // size the frame is actually given.
  resize(kDesignWidth, kDesignHeight);

  checkBox_->setChecked(true);
  gTrkBar_->setRange(kGainMinimum, kGainMaximum);
  gTrkBar_->setInvertedAppearance(true);  // the minimum (+6 dB) at the top
  // Inverted controls make the wheel and the keys move the slider in the direction it is drawn.
  gTrkBar_->setInvertedControls(true);
  gTrkBar_->setTickPosition(QSlider::TicksBothSides);
  gTrkBar_->setTickInterval(5);
  gTrkBar_->setPageStep(5);
  gTrkBar_->setValue(0);
  fUpDown_->SetRange(0, kFrequencyMaximum);
  qUpDown_->SetRange(0, kQualityMaximum);
  // Single-shot timer for the second refresh after the first click of a stepper series (see
  // StepperClick).
  upDownBugTimer_.setSingleShot(true);
  upDownBugTimer_.setInterval(100);

  connect(gTrkBar_, &QSlider::valueChanged, this, [this] { G_TrkBarChange(); });
  connect(fUpDown_, &TUpDown::clicked, this, [this] { F_UpDownClick(); });
  connect(qUpDown_, &TUpDown::clicked, this, [this] { Q_UpDownClick(); });
  connect(&upDownBugTimer_, &QTimer::timeout, this, [this] { UpDownBugTimerTimer(); });
  connect(checkBox_, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
}

TVeltraSpeakerBandFrame::~TVeltraSpeakerBandFrame() = default;

void TVeltraSpeakerBandFrame::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  colorPanel_->setGeometry(0, 0, w, 18);
  checkBox_->setGeometry(3, 1, w - 4, 16);
  gLabel_->setGeometry(2, 20, w - 4, 14);
  // The slider takes the height left between the gain label and the 74 pixels of labels and
  // steppers at the bottom, never below zero; at the design height that is 258 - 36 - 74 = 148
  // pixels.
  gTrkBar_->setGeometry(2, 36, w - 4, std::max(0, h - 36 - 74));
  fLabel_->setGeometry(2, h - 72, w - 4, 14);
  fUpDown_->setGeometry(2, h - 56, w - 4, 16);
  qLabel_->setGeometry(2, h - 38, w - 4, 14);
  qUpDown_->setGeometry(2, h - 22, w - 4, 16);
}

bool TVeltraSpeakerBandFrame::IsEnabled() const { return checkBox_->isChecked(); }
int TVeltraSpeakerBandFrame::GainPosition() const { return gTrkBar_->value(); }
int TVeltraSpeakerBandFrame::FrequencyPosition() const { return fUpDown_->Position(); }
int TVeltraSpeakerBandFrame::QualityPosition() const { return qUpDown_->Position(); }

TBandSettings TVeltraSpeakerBandFrame::Settings() const {
  return {IsEnabled(), FrequencyPosition(), QualityPosition(), GainPosition()};
}

void TVeltraSpeakerBandFrame::SetColor(TColor color) {
  color_ = color;
  SetBackground(colorPanel_, ToQColor(color));
}

void TVeltraSpeakerBandFrame::SetType(int type) {
  type_ = type;
  if (type == btPeaking || type == btHighPass || type == btLowPass) {
    checkBox_->setText(Latin1(BandTypeName(type)));
    gTrkBar_->setVisible(type == btPeaking);
    gLabel_->setVisible(type == btPeaking);
  }
  Refresh();
}

// Operations that set the slider refresh once at their end; the slider's own change event
// would only refresh the band once more.
void TVeltraSpeakerBandFrame::SetGainPositionQuietly(int position) {
  const QSignalBlocker block(gTrkBar_);
  gTrkBar_->setValue(position);
}

void TVeltraSpeakerBandFrame::Reset(int index, int divisions) {
  SetGainPositionQuietly(0);
  // Spreads frequency positions evenly over the stepper's range: index 3 of 7 divisions gives 120
  // * 3 / 7 = 51 by integer division, and 0 divisions puts the stepper at 0 instead of dividing by
  // zero.
  fUpDown_->SetPosition(divisions != 0 ? fUpDown_->Maximum() * index / divisions : 0);
  qUpDown_->SetPosition(qUpDown_->Maximum() / 2);
  Refresh();
}

void TVeltraSpeakerBandFrame::Flatten() {
  if (IsEnabled()) {
    // The gain is kept only while the band is enabled, so a disabled band keeps whatever an
    // earlier Flatten stored.
    undoGain_ = static_cast<float>(GainPosition());
    SetGainPositionQuietly(0);
  }
  Refresh();
}

void TVeltraSpeakerBandFrame::UndoFlatten() {
  if (IsEnabled()) SetGainPositionQuietly(static_cast<int>(undoGain_));
  Refresh();
}

void TVeltraSpeakerBandFrame::LoadBand(const TIniFile& ini, int index) { SetSettings(LoadBandSection(ini, index)); }

void TVeltraSpeakerBandFrame::SetSettings(const TBandSettings& band) {
  {
    // Blocking toggled keeps CheckBoxClick from refreshing before the positions are set;
    // UpdateControlsEnabled below then greys the controls as that click handler would.
    const QSignalBlocker block(checkBox_);
    checkBox_->setChecked(band.enabled);
  }
  UpdateControlsEnabled();
  // TUpDown::SetPosition emits nothing and clamps positions from a file into the stepper's range.
  fUpDown_->SetPosition(band.frequencyPosition);
  qUpDown_->SetPosition(band.qualityPosition);
  SetGainPositionQuietly(band.gainPosition);
  Refresh();
}

void TVeltraSpeakerBandFrame::SaveBand(TIniFile& ini, int index) const {
  SaveBandSection(ini, index, type_, Settings(), f_, q_, g_);
}

void TVeltraSpeakerBandFrame::Refresh() {
  f_ = FrequencyFromPosition(FrequencyPosition());
  q_ = QualityFromPosition(QualityPosition());
  g_ = GainFromPosition(GainPosition());
  fLabel_->setText(Latin1(FrequencyLabel(f_)));
  qLabel_->setText(Latin1(QualityLabel(q_)));
  // Only peaking bands show their gain label, so only they update it.
  if (type_ == btPeaking) gLabel_->setText(Latin1(GainLabel(g_)));
  CalcResponse(curve_, type_, f_, q_, g_, IsEnabled());
  if (changeHandler_) changeHandler_(this);
  // The flag stays set until the owner sends the band and calls ClearPending; further refreshes in
  // the meantime leave it set.
  pending_ = true;
}

void TVeltraSpeakerBandFrame::G_TrkBarChange() { Refresh(); }

void TVeltraSpeakerBandFrame::StepperClick() {
  Refresh();
  // The steppers refresh the band once more shortly after the first click of a series.
  if (!upDownBugTimer_.isActive()) upDownBugTimer_.start();
}

void TVeltraSpeakerBandFrame::F_UpDownClick() { StepperClick(); }
void TVeltraSpeakerBandFrame::Q_UpDownClick() { StepperClick(); }

void TVeltraSpeakerBandFrame::UpDownBugTimerTimer() {
  Refresh();
  upDownBugTimer_.stop();
}

void TVeltraSpeakerBandFrame::UpdateControlsEnabled() {
  // Only the slider and the steppers follow the check box; the box itself stays usable, so the
  // band can be switched on again.
  const bool on = IsEnabled();
  gTrkBar_->setEnabled(on);
  fUpDown_->setEnabled(on);
  qUpDown_->setEnabled(on);
}

void TVeltraSpeakerBandFrame::CheckBoxClick() {
  UpdateControlsEnabled();
  Refresh();
}

}  // namespace probar
