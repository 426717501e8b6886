#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "equalizer/filter_exchange.h"
#include "equalizer/measurement.h"
#include "equalizer/plotter.h"
#include "equalizer/speaker_equalizer.h"
#include "shell/ui/qprobar_form.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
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

  // Equalizer files without dialogs. Both throw std::runtime_error: LoadFromFile, changing
  // nothing, for a file that holds no equalizer settings; SaveToFile when writing fails.
  void LoadFromFile(const QString& path);
  void SaveToFile(const QString& path);
  // As the Load and Save buttons do once a file is chosen: an error is shown, not thrown.
  bool LoadFile(const QString& path);
  bool SaveFile(const QString& path);

  // Exchange with measurement tools, from the panel's context menu. Errors are shown (the
  // program's error message box) and false returned; nothing in the panel changes then.
  // A REW filter settings text or an Equalizer APO configuration sets the bands. When something
  // did not fit exactly, the report is shown first and the user may cancel (false, no change).
  bool ImportFiltersFromFile(const QString& path);
  bool ExportFiltersToFile(const QString& path, TFilterFormat format);
  // A measured response drawn under the curves, with the predicted result (measurement plus the
  // equalizer total). It is not part of the equalizer file.
  bool LoadMeasurementFromFile(const QString& path);
  void ClearMeasurement();
  bool HasMeasurement() const { return !measurement_.empty(); }
  const TPlotterPen& MeasuredCurve() const { return measuredCurve_; }
  const TPlotterPen& PredictedCurve() const { return predictedCurve_; }
  // The equalizer total as frequency and level columns, and the plot as a PNG image.
  bool ExportTotalResponse(const QString& path);
  bool ExportPlotImage(const QString& path);

  // Asked with the import report whether to go on; the default shows it with OK and Cancel.
  using ImportConfirmation = std::function<bool(const QString& report)>;
  void SetImportConfirmation(ImportConfirmation confirm) { confirmImport_ = std::move(confirm); }
  QMenu* ContextMenu() const { return contextMenu_; }

  // Handlers.
  void TxTimerTimer();
  void LoadButtonClick();
  void SaveButtonClick();
  void FlatButtonClick();
  void UndoButtonClick();
  void MaxOutputComboBoxChange();
  // Context menu commands: each asks for its file.
  void ImportFiltersClick();
  void ExportFiltersClick(TFilterFormat format);
  void LoadMeasurementClick();
  void ExportTotalResponseClick();
  void ExportPlotImageClick();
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
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormShow();
  void PaperResize();
  void DrawPlot();
  void WatchHost();
  void UpdateActive();
  void SetCaption(const QString& path);
  void BuildContextMenu();
  void UpdateMeasurementCurves();
  QString AskSaveFileName(const QString& title, const QString& filter, const QString& suffix);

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

  QMenu* contextMenu_ = nullptr;
  QAction* clearMeasurementAction_ = nullptr;
  ImportConfirmation confirmImport_;
  std::vector<TMeasurementPoint> measurement_;
  TPlotterPen measuredCurve_;
  TPlotterPen predictedCurve_;
  QString exchangeFolder_;  // where the last exchanged file was
};

}  // namespace probar
