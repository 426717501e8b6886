#pragma once

#include <QFrame>
#include <QTimer>
#include <functional>

#include "equalizer/speaker_equalizer.h"
#include "base/canvas.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace probar {

class TIniFile;
class TPlotterPen;
class TUpDown;

// The controls of one equalizer band: the enable box on a coloured strip, a vertical gain slider
// and steppers for frequency and quality, each with its value. Every change recomputes the band's
// values and curve, tells the owner, and marks the band as waiting to be sent.
class TVeltraSpeakerBandFrame : public QFrame {
  Q_OBJECT
 public:
  using ChangeHandler = std::function<void(TVeltraSpeakerBandFrame* band)>;

  static constexpr int kDesignWidth = 66;
  static constexpr int kDesignHeight = 258;

  explicit TVeltraSpeakerBandFrame(QWidget* parent = nullptr);
  ~TVeltraSpeakerBandFrame() override;

  // 0 peaking ("PEAK", gain shown), 1 high-pass ("HP"), 2 low-pass ("LP"), gain hidden for both;
  // another value changes neither caption nor visibility. Then Refresh.
  void SetType(int type);
  // Gain 0, frequency position 120 * index / divisions, quality position 31. Then Refresh.
  void Reset(int index, int divisions);
  // An enabled band keeps its gain position for UndoFlatten and goes to 0. Then Refresh.
  void Flatten();
  // An enabled band takes the gain position kept by Flatten (0 before any). Then Refresh.
  void UndoFlatten();
  void LoadBand(const TIniFile& ini, int index);
  // Sets the enable box (greying the controls as a click does) and the three positions, then
  // refreshes once.
  void SetSettings(const TBandSettings& band);
  void SaveBand(TIniFile& ini, int index) const;

  // Recomputes F, Q, G, the labels and the curve, calls the change handler, marks the band pending.
  void Refresh();

  int Type() const { return type_; }
  bool IsEnabled() const;
  int GainPosition() const;
  int FrequencyPosition() const;
  int QualityPosition() const;
  float F() const { return f_; }
  float Q() const { return q_; }
  float G() const { return g_; }
  TBandSettings Settings() const;
  bool Pending() const { return pending_; }
  void ClearPending() { pending_ = false; }
  void MarkPending() { pending_ = true; }

  void SetColor(TColor color);
  TColor Color() const { return color_; }
  void SetCurve(TPlotterPen* curve) { curve_ = curve; }
  TPlotterPen* Curve() const { return curve_; }
  void SetChangeHandler(ChangeHandler handler) { changeHandler_ = std::move(handler); }

  // Controls, for the owner and tests.
  QWidget* ColorPanel() const { return colorPanel_; }
  QCheckBox* CheckBox() const { return checkBox_; }
  QLabel* G_Label() const { return gLabel_; }
  QSlider* G_TrkBar() const { return gTrkBar_; }
  QLabel* F_Label() const { return fLabel_; }
  TUpDown* F_UpDown() const { return fUpDown_; }
  QLabel* Q_Label() const { return qLabel_; }
  TUpDown* Q_UpDown() const { return qUpDown_; }
  QTimer& UpDownBugTimer() { return upDownBugTimer_; }

  // Event handlers.
  void G_TrkBarChange();
  void F_UpDownClick();
  void Q_UpDownClick();
  void UpDownBugTimerTimer();
  void CheckBoxClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StepperClick();
  void UpdateControlsEnabled();
  void SetGainPositionQuietly(int position);

  QWidget* colorPanel_;
  QCheckBox* checkBox_;
  QLabel* gLabel_;
  QSlider* gTrkBar_;
  QLabel* fLabel_;
  TUpDown* fUpDown_;
  QLabel* qLabel_;
  TUpDown* qUpDown_;
  QTimer upDownBugTimer_;

  float g_ = 0.0f;
  float f_ = 0.0f;
  float q_ = 0.0f;
  float undoGain_ = 0.0f;
  int type_ = btPeaking;
  TPlotterPen* curve_ = nullptr;
  ChangeHandler changeHandler_;
  bool pending_ = false;
  TColor color_{192, 192, 192};
};

}  // namespace probar
