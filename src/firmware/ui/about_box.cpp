/*
 * Shows a fixed-size Qt dialog with the program version and, for each firmware folder, the folder
 * path followed by one report line per ".a90" entry. Each showing centres the dialog on its screen
 * and rebuilds the memo through FormShow, so files added while the dialog was closed appear the
 * next time it opens. image_ is a single buffer, reused for every file read. A double click passes
 * the credit line to creditHandler_ when one is set, and otherwise shows it in a message box.
 */
#include "firmware/ui/about_box.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "firmware/firmware_folder.h"
#include "firmware/hex_image.h"
#include "firmware/ui/ansi_text.h"
#include "platform/app_paths.h"
#include "platform/version_info.h"

namespace probar {
namespace {

constexpr int kClientWidth = 322;
constexpr int kClientHeight = 408;

QFont PixelFont(int pixels, bool fixed = false) {
  QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

// image_ is sized to kImageCapacity because LoadHexFile may fill the whole capacity.
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), image_(kImageCapacity) {
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(kClientWidth, kClientHeight);
  setSizeGripEnabled(false);

  label1_ = new QLabel(QStringLiteral("Veltra CD-Probar"), this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignCenter);
  label1_->setFont(PixelFont(13));
  label1_->setGeometry(8, 12, kClientWidth - 16, 20);

  versionLabel_ = new QLabel(QStringLiteral("Version 0.0"), this);
  versionLabel_->setObjectName(QStringLiteral("VersionLabel"));
  versionLabel_->setAlignment(Qt::AlignCenter);
  versionLabel_->setFont(PixelFont(13));
  versionLabel_->setGeometry(8, 36, kClientWidth - 16, 20);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setReadOnly(true);
  // A report line longer than the memo is wide goes on in the next row: the box is fixed in
  // width, and a horizontal scroll bar would hide the line's end.
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setFont(PixelFont(15, true));
  // The memo is 408 - 64 - 48 = 296 pixels high, which leaves room for the OK button at y = 370.
  memo_->setGeometry(8, 64, kClientWidth - 16, kClientHeight - 64 - 48);

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("OKButton"));
  okButton_->setDefault(true);
  // (322 - 75) / 2 = 123 centres the 75-pixel button horizontally.
  okButton_->setGeometry((kClientWidth - 75) / 2, kClientHeight - 38, 75, 25);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

QString TAboutBox::GetVersionText() const {
  const TVersionInfo v = ProgramVersion();
  return QString::fromStdString(FormatVersionText(v.major, v.minor, v.release, v.build));
}

QString TAboutBox::GetFirmwareVersions(const QString& path) {
  // encodeName gives the 8-bit file system bytes that the std::string API expects, and FromAnsi
  // turns the 8-bit report back into a QString.
  return FromAnsi(probar::GetFirmwareVersions(QFile::encodeName(path).toStdString(), image_.data()));
}

void TAboutBox::FormShow() {
  versionLabel_->setText(GetVersionText());
  memo_->clear();
  // Where the image files are looked for, so that the user knows where to put new ones.
  for (const QString& dir : FirmwareDirs()) memo_->appendPlainText(QStringLiteral("Firmware folder: ") + dir);
  for (const std::string& entry : FirmwareImageEntries(FirmwareDirNames())) {
    // decodeName reverses the encodeName done in GetFirmwareVersions, so each path reaches the
    // file system unchanged. Empty report lines, from unreadable images or images without texts,
    // are skipped.
    const QString line = GetFirmwareVersions(QFile::decodeName(QByteArray::fromStdString(entry)));
    if (!line.isEmpty()) memo_->appendPlainText(line);
  }
  okButton_->setFocus();
}

QString TAboutBox::CreditLine() {
  return QStringLiteral("Veltra CD-Probar was written by the Veltra service software team.");
}

void TAboutBox::FormDblClick() {
  // When a handler is set, the caller receives the text instead of a modal box.
  if (creditHandler_) {
    creditHandler_(CreditLine());
  } else {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), CreditLine(), QMessageBox::Ok, this);
    box.exec();
  }
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The base handler runs first, then the dialog is centred on its screen's available area;
  // FormShow comes last so the contents are rebuilt on every showing.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  FormShow();
}

void TAboutBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QDialog::mouseDoubleClickEvent(event);
  FormDblClick();
}

}  // namespace probar
