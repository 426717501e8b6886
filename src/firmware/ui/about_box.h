#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace probar {

// The about box: the program's name and version and one report line per firmware image file,
// rebuilt each time the box is shown.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  ~TAboutBox() override;

  // "Version 1.0.0, Build 57" from the program's build.
  QString GetVersionText() const;
  // The report line of one image file; possibly empty.
  QString GetFirmwareVersions(const QString& path);
  void FormShow();
  void FormDblClick();

  QLabel* Label1() const { return label1_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* OKButton() const { return okButton_; }

  // Shows the credit line (a message box unless a test records it).
  void SetCreditHandler(std::function<void(const QString&)> handler) { creditHandler_ = std::move(handler); }
  static QString CreditLine();

 protected:
  void showEvent(QShowEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QLabel* label1_;
  QLabel* versionLabel_;
  QPlainTextEdit* memo_;
  QPushButton* okButton_;
  std::vector<uint8_t> image_;
  std::function<void(const QString&)> creditHandler_;
};

}  // namespace probar
