#include "equalizer/ui/veltra_speaker_form.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "equalizer/band_filter.h"
#include "equalizer/ui/paper_image.h"
#include "equalizer/ui/veltra_speaker_band_frame.h"
#include "base/ini_file.h"
#include "shell/ui/painter_canvas.h"
#include "platform/latin1_text.h"

namespace probar {

namespace {

constexpr int kPanel1Height = 41;
constexpr int kBandPanelHeight = 326;

const QString kCaption = QStringLiteral("Veltra Speaker Equalizer");
const QString kFileFilter = QStringLiteral("Veltra Speaker Equalizer File (*.vse)");

// Strip and curve colour of each band.
constexpr TColor kBandColors[kBandCount] = {
    {128, 128, 0},  // olive
    {128, 0, 128},  // purple
    {0, 128, 128},  // teal
    {255, 0, 0},    // red
    {0, 255, 0},    // lime
    {255, 255, 0},  // yellow
    {0, 0, 255},    // blue
    {255, 0, 255},  // fuchsia
    {0, 255, 255},  // aqua
};

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }
std::string FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void ShowError(QWidget* parent, const std::exception& error) {
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), QString::fromLocal8Bit(error.what()));
}

}  // namespace

TVeltraSpeakerForm::TVeltraSpeakerForm(QWidget* parent, SendCallback send)
    : TQProbarForm(parent, std::move(send)),
      loadButton_(new QPushButton(QStringLiteral("Load"))),
      saveButton_(new QPushButton(QStringLiteral("Save"))),
      nameEdit_(new QLineEdit),
      adjustmentComboBox_(new QComboBox),
      maxOutputComboBox_(new QComboBox),
      flatButton_(new QPushButton(QStringLiteral("Flat"))),
      undoButton_(new QPushButton(QStringLiteral("Undo"))),
      panel1_(new QWidget),
      panel2_(new QWidget),
      paper_(new TPaperImage),
      bandPanel_(new QWidget) {
  setWindowTitle(kCaption);
  QFont f = font();
  f.setPixelSize(10);
  setFont(f);
  resize(kClientWidth, kClientHeight);

  auto* strip = new QHBoxLayout(panel1_);
  strip->setContentsMargins(4, 4, 4, 4);
  strip->setSpacing(4);
  for (QPushButton* b : {loadButton_, saveButton_, flatButton_, undoButton_}) b->setFixedWidth(44);
  nameEdit_->setFixedWidth(110);
  adjustmentComboBox_->setEditable(true);
  adjustmentComboBox_->addItems({QStringLiteral("No Adjustment"), QStringLiteral("In the Corner(s)"),
                                 QStringLiteral("Close to a Wall")});
  adjustmentComboBox_->setEditText(QStringLiteral("No Adjustment"));
  adjustmentComboBox_->setFixedWidth(112);
  for (int i = 0; i < kMaxOutputItems; ++i) maxOutputComboBox_->addItem(Latin1(MaxOutputItemText(i)));
  maxOutputComboBox_->setCurrentIndex(0);
  maxOutputComboBox_->setFixedWidth(56);
  flatButton_->setEnabled(false);
  strip->addWidget(loadButton_);
  strip->addWidget(saveButton_);
  strip->addSpacing(4);
  strip->addWidget(new QLabel(QStringLiteral("Name:")));
  strip->addWidget(nameEdit_);
  strip->addWidget(adjustmentComboBox_);
  strip->addSpacing(4);
  strip->addWidget(new QLabel(QStringLiteral("Max. Output:")));
  strip->addWidget(maxOutputComboBox_);
  strip->addStretch(1);
  strip->addWidget(flatButton_);
  strip->addWidget(undoButton_);
  panel1_->setFixedHeight(kPanel1Height);

  auto* middle = new QVBoxLayout(panel2_);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(paper_);
  bandPanel_->setFixedHeight(kBandPanelHeight);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(panel1_);
  column->addWidget(panel2_, 1);
  column->addWidget(bandPanel_);

  plotter_.SetRanges(10.0f, 20000.0f, -6.0f, 6.0f);
  paper_->SetResizeHandler([this] { PaperResize(); });

  connect(loadButton_, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  connect(flatButton_, &QPushButton::clicked, this, [this] { FlatButtonClick(); });
  connect(undoButton_, &QPushButton::clicked, this, [this] { UndoButtonClick(); });
  connect(maxOutputComboBox_, &QComboBox::activated, this, [this] { MaxOutputComboBoxChange(); });

  txTimer_.setInterval(100);
  connect(&txTimer_, &QTimer::timeout, this, [this] { TxTimerTimer(); });
  txTimer_.start();
}

TVeltraSpeakerForm::~TVeltraSpeakerForm() {
  // The bands report to this panel while they are destroyed with it; they have nothing to say.
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->SetChangeHandler({});
}

TVeltraSpeakerBandFrame* TVeltraSpeakerForm::Band(int index) const {
  return index >= 0 && index < kBandCount ? bands_[index] : nullptr;
}

void TVeltraSpeakerForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  WatchHost();
}

void TVeltraSpeakerForm::FormShow() {
  totalCurve_ = plotter_.AddPen({255, 255, 255}, TPenStyle::Solid, 3);
  QString name = objectName();
  if (name.isEmpty()) name = QStringLiteral("VeltraSpeakerForm");
  for (int i = 0; i < kBandCount; ++i) {
    auto* band = new TVeltraSpeakerBandFrame(bandPanel_);
    band->setObjectName(name + QStringLiteral("Band") + QString::number(i));
    band->setGeometry((band->width() + 1) * i + 2, 1, band->width(), kBandPanelHeight - 3);
    band->SetColor(kBandColors[i]);
    band->SetCurve(plotter_.AddPen(kBandColors[i], TPenStyle::Dot, 1));
    band->SetChangeHandler([this](TVeltraSpeakerBandFrame* b) { BandChanged(b); });
    bands_[i] = band;
    if (i == 0) {
      band->SetType(btHighPass);
      band->Reset(0, 1);
    } else {
      band->SetType(btPeaking);
      band->Reset(i - 1, 7);
    }
    band->show();
  }
  setMinimumSize(size());
  PaperResize();
}

void TVeltraSpeakerForm::PaperResize() {
  const QSize size = paper_->size();
  if (size.isEmpty()) return;
  if (paper_->Bitmap().size() != size) paper_->Bitmap() = QImage(size, QImage::Format_RGB32);
  DrawPlot();
}

void TVeltraSpeakerForm::DrawPlot() {
  QImage& bitmap = paper_->Bitmap();
  if (bitmap.isNull()) return;
  {
    QPainter painter(&bitmap);
    painter.setFont(font());
    TPainterCanvas canvas(painter);
    plotter_.SetCanvas(&canvas);
    plotter_.Draw(bitmap.width(), bitmap.height());
    plotter_.SetCanvas(nullptr);
  }
  paper_->update();
}

void TVeltraSpeakerForm::BandChanged(TVeltraSpeakerBandFrame* band) {
  if (band) {
    if (totalCurve_) {
      const TPlotterPen* curves[kBandCount];
      int count = 0;
      for (TVeltraSpeakerBandFrame* b : bands_)
        if (b) curves[count++] = b->Curve();
      CalcTotal(*totalCurve_, curves, count);
    }
    DrawPlot();
  }
  bool anyGain = false;
  for (TVeltraSpeakerBandFrame* b : bands_)
    if (b && b->GainPosition() != 0) anyGain = true;
  flatButton_->setEnabled(anyGain);
}

void TVeltraSpeakerForm::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!active) return;
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->MarkPending();
  SendMaxOutput();
}

void TVeltraSpeakerForm::WatchHost() {
  QMdiSubWindow* host = Host();
  if (host != watchedHost_) {
    if (watchedHost_) disconnect(watchedHost_, nullptr, this, nullptr);
    if (watchedArea_) disconnect(watchedArea_, nullptr, this, nullptr);
    watchedHost_ = host;
    watchedArea_ = host ? host->mdiArea() : nullptr;
    if (host) connect(host, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateActive(); });
    if (watchedArea_) connect(watchedArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateActive(); });
  }
  UpdateActive();
}

void TVeltraSpeakerForm::UpdateActive() {
  QMdiSubWindow* host = watchedHost_;
  if (!host) return;
  QMdiArea* area = host->mdiArea();
  SetActive(area ? area->currentSubWindow() == host : host->windowState().testFlag(Qt::WindowActive));
}

bool TVeltraSpeakerForm::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && shown_) WatchHost();
  return TQProbarForm::event(event);
}

void TVeltraSpeakerForm::changeEvent(QEvent* event) {
  // A panel on its own (not in the main window) is active with its window.
  if (event->type() == QEvent::ActivationChange && !Host()) SetActive(isActiveWindow());
  TQProbarForm::changeEvent(event);
}

void TVeltraSpeakerForm::TxTimerTimer() {
  if (active_) SendNextBand();
}

void TVeltraSpeakerForm::ReceivePacket(uint8_t* bytes, int count, double) {
  if (IsBandAcknowledge(bytes, count)) SendNextBand();
}

void TVeltraSpeakerForm::SendNextBand() {
  std::array<bool, kBandCount> pending{};
  for (int i = 0; i < kBandCount; ++i) pending[i] = bands_[i] && bands_[i]->Pending();
  const int index = HighestPendingBand(pending);
  if (index < 0) return;
  TVeltraSpeakerBandFrame* band = bands_[index];
  band->ClearPending();
  const TCoefficients c = CalcCoefficients(band->Type(), band->F(), band->Q(), band->G(), kSampleRate);
  BuildBandPacket(txBuffer_, index, band->Type(), band->IsEnabled(), c);
  // On an echoing link the echo of this packet sends the next band before Send returns; the
  // link is done with the buffer by then.
  Send(txBuffer_, kBandPacketSize);
}

void TVeltraSpeakerForm::SendMaxOutput() {
  const int index = maxOutputComboBox_->currentIndex();
  if (index < 0) return;  // no choice, no volts to name
  BuildMaxOutputPacket(txBuffer_, index + kMaxOutputFirstVolts);
  Send(txBuffer_, kMaxOutputPacketSize);
}

void TVeltraSpeakerForm::MaxOutputComboBoxChange() { SendMaxOutput(); }

void TVeltraSpeakerForm::FlatButtonClick() {
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->Flatten();
}

void TVeltraSpeakerForm::UndoButtonClick() {
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->UndoFlatten();
}

void TVeltraSpeakerForm::SetCaption(const QString& path) {
  setWindowTitle(kCaption + QStringLiteral(" - ") + QFileInfo(path).absoluteFilePath());
}

void TVeltraSpeakerForm::LoadFromFile(const QString& path) {
  const TIniFile ini(FilePath(path));
  const TEqualizerMain main = LoadEqualizerMain(ini);
  nameEdit_->setText(Latin1(main.name));
  // A maximum output that names none of the choices keeps the current one; it is sent again so
  // that the speaker and the panel agree.
  if (const auto index = MaxOutputIndexOf(main.maxOutput)) maxOutputComboBox_->setCurrentIndex(*index);
  SendMaxOutput();
  adjustmentComboBox_->setEditText(Latin1(main.adjustment));
  for (int i = 0; i < kBandCount; ++i)
    if (bands_[i]) bands_[i]->LoadBand(ini, i);
  SetCaption(path);
}

void TVeltraSpeakerForm::SaveToFile(const QString& path) {
  TIniFile ini;
  SaveEqualizerMain(ini, {ToLatin1(nameEdit_->text()), ToLatin1(maxOutputComboBox_->currentText()),
                          ToLatin1(adjustmentComboBox_->currentText())});
  for (int i = 0; i < kBandCount; ++i)
    if (bands_[i]) bands_[i]->SaveBand(ini, i);
  ini.SaveToFile(FilePath(path));
  SetCaption(path);
}

void TVeltraSpeakerForm::LoadButtonClick() {
  QFileDialog dialog(this, QStringLiteral("Open"), QString(), kFileFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("vse"));
  if (!openFileName_.isEmpty()) dialog.selectFile(openFileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  openFileName_ = dialog.selectedFiles().first();
  try {
    LoadFromFile(openFileName_);
  } catch (const std::exception& e) {
    ShowError(this, e);
    return;
  }
  saveFileName_ = openFileName_;
}

void TVeltraSpeakerForm::SaveButtonClick() {
  QFileDialog dialog(this, QStringLiteral("Save As"), QString(), kFileFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("vse"));
  if (!saveFileName_.isEmpty()) dialog.selectFile(saveFileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  saveFileName_ = path;
  try {
    SaveToFile(path);
  } catch (const std::exception& e) {
    ShowError(this, e);
  }
}

}  // namespace probar
