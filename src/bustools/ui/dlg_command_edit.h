#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace probar {

// The modal editor for one terminal command: name, data string and sequencer wait. One
// instance serves every terminal; the caller fills the three fields, shows it and reads
// them back after OK.
class TDlgCommandEdit : public QDialog {
  Q_OBJECT
 public:
  // Modal results.
  enum { mrOk = 1, mrCancel = 2, mrSend = 4 };

  explicit TDlgCommandEdit(QWidget* parent = nullptr);

  void setVisible(bool visible) override;
  // Escape and closing the window otherwise give the Cancel result.
  void reject() override;
  void accept() override;

  void BtnDecimalClick();
  void BtnStringClick();
  void BtnClearClick();
  void Button1Click();

  QLineEdit* EdtName;
  QPushButton* BtnCancel;
  QPushButton* BtnOk;
  QGroupBox* Data;
  QLineEdit* EdtData;
  QPushButton* BtnDecimal;
  QPushButton* BtnString;
  QPushButton* BtnClear;
  QPushButton* Button1;
  QLineEdit* EdtWait;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts a pair of marks over the data field's selection, the caret between them.
  void InsertPair(const QString& pair);

  // The data field's selection as it was when the field last lost the focus: a line edit
  // drops its selection then, but the buttons act on it.
  bool dataLeft_ = false;
  int savedStart_ = 0;
  int savedLength_ = 0;
};

// The dialog shared by all terminals, created once at start-up (parent: the main window,
// which it is centred on). Creating it again returns the existing one.
TDlgCommandEdit* CreateCommandEditDialog(QWidget* parent = nullptr);
// The shared dialog; created on first use when start-up did not create it.
TDlgCommandEdit* CommandEditDialog();

}  // namespace probar
