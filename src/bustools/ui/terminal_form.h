#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>

#include "bustools/sequencer.h"
#include "shell/ui/qprobar_form.h"

class QPushButton;
class QTableView;
class QTimer;

namespace probar {

class TDlgCommandEdit;

// The terminal's command rows as a table: column 0 the row number, then name, data, wait.
class TCommandTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TCommandTableModel(TCommandTable<QString>& table, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Command rows first..last (1 to 30) changed.
  void RowsChanged(int first, int last);

 private:
  TCommandTable<QString>& table_;
};

// The terminal and sequencer: 30 named packets, sent one at a time or as a timed sequence.
class TTerminalForm : public TQProbarForm, private TSequencerHost {
  Q_OBJECT
 public:
  // Shows the command edit dialog modally and gives its modal result.
  using DialogRunner = std::function<int(TDlgCommandEdit& dialog)>;
  // Shows a data string error.
  using ErrorReporter = std::function<void(const QString& text)>;

  TTerminalForm(QWidget* parent, SendCallback send);
  ~TTerminalForm() override;

  void LoadFromIni(TIniFile& ini, int index) override;
  void SaveToIni(TIniFile& ini, int index) override;

  void ButtonInsertClick();
  void ButtonCopyClick();
  void BtnDeleteClick();
  void BtnEditClick();
  void BtnSendClick();
  void SpeedButtonSequencerClick();
  void SequencerTimerTimer();
  void StringGridDblClick();
  void FormResize();

  // Parses a data string and sends its bytes; an empty one sends nothing. On a data string
  // error the message is shown, nothing is sent and the result is false.
  bool SendDataString(const QString& data);

  // The selected command row (1 to 30).
  int SelectedRow() const;
  void SelectCommandRow(int row);
  const TCommandTable<QString>& Commands() const { return table_; }
  void SetCommand(int row, const QString& name, const QString& data, const QString& wait);

  void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }
  void SetErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }

  QTableView* StringGrid;
  QPushButton* ButtonInsert;
  QPushButton* ButtonCopy;
  QPushButton* BtnDelete;
  QPushButton* BtnEdit;
  QPushButton* SpeedButtonSequencer;
  QPushButton* BtnSend;
  QTimer* SequencerTimer;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The command edit dialog for a row: Send results send and show it again, OK writes back.
  void EditRow(int row);

  bool SequencerDown() const override;
  void ReleaseSequencer() override;
  void StopSequencerTimer() override;
  void StartSequencerTimer(int interval) override;
  void SelectRow(int row) override;
  bool RowDataEmpty(int row) const override;
  bool SendRow(int row) override;
  int RowWait(int row) const override;

  TCommandTable<QString> table_;
  TCommandTableModel* model_;
  TSequencer sequencer_;
  DialogRunner runDialog_;
  ErrorReporter reportError_;
};

}  // namespace probar
