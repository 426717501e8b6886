/*
 * Drives a TVeltraSpeakerBandFrame through its widgets and checks its labels, the curve it draws
 * into and how often it calls its change handler. The fixture attaches a 100-point pen with
 * SetCurve and counts handler calls, so each test can tell how many refreshes one action caused.
 * Pending marks a band as changed since ClearPending; tests that check an action sets Pending
 * clear it first. Settings go out to, and come back from, a TIniFile section named by the band
 * number.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include "equalizer/plotter.h"
#include "equalizer/ui/up_down.h"
#include "equalizer/ui/veltra_speaker_band_frame.h"
#include "base/ini_file.h"

namespace probar {
namespace {

// A band frame with a curve attached and its refreshes counted.
class BandFrameTest : public testing::Test {
 protected:
  BandFrameTest() : curve({}, 100) {
    band.SetCurve(&curve);
    // Each call must pass this same frame and counts as one refresh.
    band.SetChangeHandler([this](TVeltraSpeakerBandFrame* b) {
      EXPECT_EQ(b, &band);
      ++refreshes;
    });
  }
  // Returns the count so far and starts counting again from zero.
  int TakeRefreshes() { return std::exchange(refreshes, 0); }

  TPlotterPen curve;
  TVeltraSpeakerBandFrame band;
  int refreshes = 0;
};

TEST_F(BandFrameTest, ResetShowsTheValues) {
  EXPECT_TRUE(band.IsEnabled());
  EXPECT_EQ(band.size(), QSize(66, 258));
  band.SetType(btPeaking);
  // Reset sets Q to 31 and gain to 0 and refreshes twice, and the curve it leaves is flat.
  band.Reset(4, 7);
  EXPECT_EQ(band.FrequencyPosition(), 68);
  EXPECT_EQ(band.QualityPosition(), 31);
  EXPECT_EQ(band.GainPosition(), 0);
  EXPECT_EQ(band.CheckBox()->text(), "PEAK");
  EXPECT_EQ(band.F_Label()->text(), "f=742Hz");
  EXPECT_EQ(band.Q_Label()->text(), "Q=2.18");
  EXPECT_EQ(band.G_Label()->text(), "-0.00dB");
  EXPECT_TRUE(band.Pending());
  EXPECT_EQ(TakeRefreshes(), 2);
  EXPECT_EQ(curve.points[99].x, 20000.0f);
  EXPECT_EQ(curve.points[50].y, 0.0f);

  band.Reset(1, 1);
  EXPECT_EQ(band.FrequencyPosition(), 120);
  EXPECT_EQ(band.F_Label()->text(), "f=20000Hz");
}

TEST_F(BandFrameTest, TypeSetsCaptionAndGainVisibility) {
  // Position -20 is 2 dB. The label takes that value before the slider is hidden, and it is not
  // updated while hidden.
  band.G_TrkBar()->setValue(-20);
  band.SetType(btHighPass);
  EXPECT_EQ(band.CheckBox()->text(), "HP");
  EXPECT_TRUE(band.G_TrkBar()->isHidden());
  EXPECT_TRUE(band.G_Label()->isHidden());
  EXPECT_EQ(band.G_Label()->text(), "2.00dB");
  band.G_TrkBar()->setValue(10);  // hidden: the text stays as it was
  EXPECT_EQ(band.G_Label()->text(), "2.00dB");

  band.SetType(btLowPass);
  EXPECT_EQ(band.CheckBox()->text(), "LP");
  // Type 9 is stored as given, but the caption and visibility of the previous type stay.
  band.SetType(9);  // unknown: caption and visibility stay
  EXPECT_EQ(band.Type(), 9);
  EXPECT_EQ(band.CheckBox()->text(), "LP");
  EXPECT_TRUE(band.G_TrkBar()->isHidden());
  band.SetType(btPeaking);
  EXPECT_FALSE(band.G_TrkBar()->isHidden());
  // Showing the gain again brings the label up to the value set while hidden: position 10, shown
  // as -1.00dB.
  EXPECT_EQ(band.G_Label()->text(), "-1.00dB");
}

TEST_F(BandFrameTest, SliderStepRefreshesOnce) {
  band.SetType(btPeaking);
  band.ClearPending();
  TakeRefreshes();
  band.G_TrkBar()->setValue(-1);
  EXPECT_EQ(TakeRefreshes(), 1);
  EXPECT_TRUE(band.Pending());
  EXPECT_EQ(band.G_Label()->text(), "0.10dB");
  EXPECT_FLOAT_EQ(band.G(), 0.1f);
}

TEST_F(BandFrameTest, StepperRefreshesAgainAfterTheFirstClickOfASeries) {
  // The first stepper click starts the 100 ms UpDownBugTimer. Later clicks refresh once each, and
  // UpDownBugTimerTimer gives one more refresh and stops the timer.
  band.F_UpDown()->StepUp();
  EXPECT_EQ(band.FrequencyPosition(), 1);
  EXPECT_EQ(TakeRefreshes(), 1);
  EXPECT_TRUE(band.UpDownBugTimer().isActive());
  EXPECT_EQ(band.UpDownBugTimer().interval(), 100);
  band.Q_UpDown()->StepUp();
  band.Q_UpDown()->StepUp();
  EXPECT_EQ(band.QualityPosition(), 2);
  EXPECT_EQ(TakeRefreshes(), 2);
  band.UpDownBugTimerTimer();
  EXPECT_EQ(TakeRefreshes(), 1);
  EXPECT_FALSE(band.UpDownBugTimer().isActive());

  // The ends of the ranges hold.
  band.F_UpDown()->StepDown();
  // Stepping below 0, or setting 200, stops at the range ends 0 and 63.
  band.F_UpDown()->StepDown();
  EXPECT_EQ(band.FrequencyPosition(), 0);
  band.Q_UpDown()->SetPosition(200);
  EXPECT_EQ(band.QualityPosition(), 63);
  band.Refresh();
  EXPECT_EQ(band.Q_Label()->text(), "Q=10.00");
  EXPECT_EQ(band.F_Label()->text(), "f=10Hz");
}

TEST_F(BandFrameTest, UncheckingDisablesControlsAndCurve) {
  band.ClearPending();
  band.CheckBox()->click();
  EXPECT_FALSE(band.IsEnabled());
  EXPECT_FALSE(band.G_TrkBar()->isEnabled());
  EXPECT_FALSE(band.F_UpDown()->isEnabled());
  EXPECT_FALSE(band.Q_UpDown()->isEnabled());
  EXPECT_FALSE(curve.enabled);
  EXPECT_TRUE(band.Pending());
  band.CheckBox()->click();
  EXPECT_TRUE(band.G_TrkBar()->isEnabled());
  EXPECT_TRUE(curve.enabled);
}

TEST_F(BandFrameTest, FlattenAndUndo) {
  // With no earlier Flatten there is no kept gain, so UndoFlatten sets 0.
  band.UndoFlatten();  // nothing kept yet: gain 0
  EXPECT_EQ(band.GainPosition(), 0);
  band.G_TrkBar()->setValue(-25);
  band.Flatten();
  EXPECT_EQ(band.GainPosition(), 0);
  band.G_TrkBar()->setValue(7);
  // UndoFlatten restores the gain Flatten kept, -25 or 2.5 dB, even though the slider moved in
  // between.
  band.UndoFlatten();
  EXPECT_EQ(band.GainPosition(), -25);
  EXPECT_EQ(band.G_Label()->text(), "2.50dB");

  // A disabled band keeps its gain, but is refreshed (and so sent again).
  band.CheckBox()->setChecked(false);
  band.ClearPending();
  TakeRefreshes();
  // On a disabled band, Flatten leaves the gain as it is but still refreshes. Together with
  // UndoFlatten that makes two refreshes.
  band.Flatten();
  EXPECT_EQ(band.GainPosition(), -25);
  EXPECT_TRUE(band.Pending());
  band.UndoFlatten();
  EXPECT_EQ(TakeRefreshes(), 2);
}

TEST_F(BandFrameTest, LoadAndSaveBand) {
  band.SetType(btHighPass);
  band.Reset(3, 7);
  band.G_TrkBar()->setValue(12);
  band.CheckBox()->setChecked(false);
  TIniFile ini;
  // Position 12 is -1.2 dB. G is stored from the float value, so the written double shows its
  // single-precision rounding.
  band.SaveBand(ini, 4);
  EXPECT_EQ(ini.ReadString("4", "TYPE", ""), "1");
  EXPECT_EQ(ini.ReadString("4", "ENABLED", ""), "0");
  EXPECT_EQ(ini.ReadString("4", "F_POSITION", ""), "51");
  EXPECT_EQ(ini.ReadString("4", "G_POSITION", ""), "12");
  EXPECT_EQ(ini.ReadString("4", "G", ""), "-1.20000004768372");  // the single-precision value

  TVeltraSpeakerBandFrame other;
  other.CheckBox()->setChecked(true);
  // LoadBand reads the enabled state and the positions, and ENABLED 0 also disables the controls.
  // Type is not read, so the new frame keeps its default type.
  other.LoadBand(ini, 4);
  EXPECT_EQ(other.Settings(), (TBandSettings{false, 51, 31, 12}));
  EXPECT_FALSE(other.F_UpDown()->isEnabled());
  EXPECT_EQ(other.Type(), btPeaking);  // the type is not read
  EXPECT_EQ(other.F_Label()->text(), "f=253Hz");

  // A section without position keys gives 10 Hz, Q 0.5, 0 dB, enabled.
  band.ClearPending();
  // Section 7 has no keys, so the positions fall back to 0 and enabled to true, and the band is
  // marked pending.
  band.LoadBand(ini, 7);
  EXPECT_EQ(band.Settings(), (TBandSettings{true, 0, 0, 0}));
  EXPECT_TRUE(band.G_TrkBar()->isEnabled());
  EXPECT_EQ(band.F_Label()->text(), "f=10Hz");
  EXPECT_EQ(band.Q_Label()->text(), "Q=0.50");
  EXPECT_TRUE(band.Pending());

  // Positions beyond the controls' ranges are held to them.
  TIniFile wild;
  // Values beyond the ranges are clamped: 500 becomes 120, -3 becomes 0 and -99 becomes -60.
  wild.LoadFromText("[0]\nF_POSITION=500\nQ_POSITION=-3\nG_POSITION=-99\n");
  band.LoadBand(wild, 0);
  EXPECT_EQ(band.Settings(), (TBandSettings{true, 120, 0, -60}));
}

}  // namespace
}  // namespace probar
