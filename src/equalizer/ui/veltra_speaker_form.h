#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

#include "equalizer/plotter.h"
#include "equalizer/speaker_equalizer.h"
#include "shell/ui/qprobar_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;

namespace probar {

class TPaperImage;
class TVeltraSpeakerBandFrame;

// The speaker equalizer: nine bands (one high-pass, eight peaking) with their responses and
// their sum plotted above them. Changed bands are sent to the speaker as filter coefficients,
// one per timer tick while the panel is active, or at once when the speaker (or the link's echo
// of the last band) acknowledges a band. Settings are kept in equalizer files (".vse").
class TVeltraSpeakerForm : public TQProbarForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 608;
  static constexpr int kClientHeight = 590;

  TVeltraSpeakerForm(QWidget* parent, SendCallback send);
  ~TVeltraSpeakerForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;

  // The band frames exist from the first showing on; nullptr before.
  TVeltraSpeakerBandFrame* Band(int index) const;
  TPlotter& Plotter() { return plotter_; }
  TPlotterPen* TotalCurve() const { return totalCurve_; }

  // Whether the panel is the active window of the main window: its sub-window is the MDI area's
  // current one (which it stays while another program has the focus); a panel on its own follows
  // its window's activation. Becoming active marks every band pending and sends the maximum
  // output.
  bool IsActive() const { return active_; }
  void SetActive(bool active);

  // Equalizer files without dialogs. SaveToFile throws std::runtime_error when writing fails.
  void LoadFromFile(const QString& path);
  void SaveToFile(const QString& path);

  // Handlers.
  void TxTimerTimer();
  void LoadButtonClick();
  void SaveButtonClick();
  void FlatButtonClick();
  void UndoButtonClick();
  void MaxOutputComboBoxChange();
  void BandChanged(TVeltraSpeakerBandFrame* band);
  // Sends the highest pending band, if any.
  void SendNextBand();
  void SendMaxOutput();

  // Controls.
  QPushButton* LoadButton() const { return loadButton_; }
  QPushButton* SaveButton() const { return saveButton_; }
  QLineEdit* NameEdit() const { return nameEdit_; }
  QComboBox* AdjustmentComboBox() const { return adjustmentComboBox_; }
  QComboBox* MaxOutputComboBox() const { return maxOutputComboBox_; }
  QPushButton* FlatButton() const { return flatButton_; }
  QPushButton* UndoButton() const { return undoButton_; }
  TPaperImage* Paper() const { return paper_; }
  QWidget* BandPanel() const { return bandPanel_; }
  QTimer& TxTimer() { return txTimer_; }
  // The file name the save dialog starts with (set by loading and saving).
  QString SaveFileName() const { return saveFileName_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormShow();
  void PaperResize();
  void DrawPlot();
  void WatchHost();
  void UpdateActive();
  void SetCaption(const QString& path);

  QPushButton* loadButton_;
  QPushButton* saveButton_;
  QLineEdit* nameEdit_;
  QComboBox* adjustmentComboBox_;
  QComboBox* maxOutputComboBox_;
  QPushButton* flatButton_;
  QPushButton* undoButton_;
  QWidget* panel1_;
  QWidget* panel2_;
  TPaperImage* paper_;
  QWidget* bandPanel_;
  QTimer txTimer_;

  TPlotter plotter_;
  TPlotterPen* totalCurve_ = nullptr;
  std::array<TVeltraSpeakerBandFrame*, kBandCount> bands_{};
  uint8_t txBuffer_[kBandPacketSize] = {};
  bool shown_ = false;
  bool active_ = false;
  QPointer<QMdiSubWindow> watchedHost_;
  QPointer<QMdiArea> watchedArea_;
  QString openFileName_;
  QString saveFileName_;
};

}  // namespace probar
