#pragma once

#include <QAbstractTableModel>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "bustools/capture_recorder.h"
#include "bustools/log_model.h"
#include "shell/ui/qprobar_form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QStatusBar;
class QTableView;
class QTimer;
class QToolButton;

namespace probar {

class TLoggerForm;

// Opens the file a log window records to, for the link `linkDescription` names; nullptr with
// the reason in `error` when the file cannot be written.
using CaptureFileOpener = std::function<std::unique_ptr<TCaptureFile>(
    const QString& path, const std::string& linkDescription, std::string& error)>;
// How log windows open capture files (pcapng files unless replaced); without one they offer
// no recording.
void SetCaptureFileOpener(CaptureFileOpener opener);
bool CanRecordCaptures();

// The log window's 200 lines as a table model over the core's ring. Display texts are the
// cell texts without their markers.
class TLogTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TLogTableModel(const TLogCore& core, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const TLogLine& Line(int row) const { return core_.Lines().Row(row); }
  // A cell's text laid out for drawing in font; kept until its line is rewritten, since a
  // line keeps its texts while it moves up the window.
  const QStaticText& CellText(int row, int column, const QFont& font) const;
  // Every row changed (a line was added and the others moved up, or all were emptied).
  void RowsMoved();

 private:
  struct TLaidOutLine {
    uint64_t serial = 0;
    std::array<QStaticText, kLogColumns> cells;
  };
  const TLogCore& core_;
  mutable std::array<TLaidOutLine, kLogRows> laidOut_;
};

// Paints a log cell: black background (gray when highlighted), the text in its marker's
// colour at the cell's top-left corner, clipped to the cell.
class TLogCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TLogCellDelegate(TLoggerForm& form);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  TLoggerForm& form_;
};

// The traffic log window.
class TLoggerForm : public TQProbarForm {
  Q_OBJECT
 public:
  TLoggerForm(QWidget* parent, SendCallback send);
  ~TLoggerForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  void ReceiveLinkErrors(const uint8_t* bytes, int count) override;
  void LoadFromIni(TIniFile& ini, int index) override;
  void SaveToIni(TIniFile& ini, int index) override;
  void ClearPanel() override;

  void MarkBoxChange();
  void SpeedButtonMarkClick();
  void FormResize();

  // The selected lines as text (tab-separated columns, one line each) to the clipboard.
  void CopySelection();
  // Writes the shown lines to a text file; throws std::runtime_error when it cannot.
  void SaveLinesToFile(const QString& path) const;
  // Asks for a file name, then SaveLinesToFile.
  void SaveAs();

  // Records every packet this window gets from now on, whatever its filters show, to a capture
  // file; the file is flushed every kFlushIntervalMs. False, with the error shown, when the
  // file cannot be written. A recording that is running is stopped first.
  bool StartRecording(const QString& path);
  void StopRecording();
  // Asks for a file name, then StartRecording.
  void RecordToFile();
  bool Recording() const { return recorder_ != nullptr; }
  // Packets recorded since the recording started.
  uint64_t RecordedCount() const { return recorder_ ? recorder_->Count() : 0; }
  static constexpr int kFlushIntervalMs = 1000;

  const TLogCore& Core() const { return core_; }
  // Mark entry chosen and "Mark" down: the highlight is on.
  int MarkEntry() const;
  bool MarkDown() const;

  QWidget* Panel;
  QCheckBox* TxCheckBox;
  QCheckBox* RxCheckBox;
  QComboBox* MarkBox;
  QToolButton* SpeedButtonMark;
  QTableView* StringGrid;
  QStatusBar* StatusBar;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCounters();
  void ShowRecording();
  // The file failed: the recording ends and the user is told, once the delivery is over.
  void RecordingFailed();
  void FlushTimerTimer();
  void ScrollToBottom();
  // Shows the lines added since the last refresh: the rows are repainted and the newest
  // line is scrolled into view.
  void RefreshLines();
  void RefreshTimerTimer();
  void ShowContextMenu(const QPoint& pos);
  QString SelectedLinesText() const;

  TLogCore core_;
  TLogTableModel* model_;
  QLabel* statusPanels_[4];
  QAction* copyAction_;
  QAction* saveAsAction_;
  QAction* recordAction_;
  QAction* stopRecordingAction_;
  std::unique_ptr<TCaptureRecorder> recorder_;
  QString recordPath_;
  QTimer* flushTimer_;
  // A fast stream of packets is shown at most every kRefreshInterval ms: the first line
  // after a quiet spell at once, the lines that follow it together when the timer runs out.
  QTimer* refreshTimer_;
  bool refreshPending_ = false;
};

}  // namespace probar
