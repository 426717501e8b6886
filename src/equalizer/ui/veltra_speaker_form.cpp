/*
 * A panel that edits nine speaker equalizer bands, plots their combined response and sends band
 * and maximum-output settings to the speaker. It also saves and loads settings files and, through
 * a context menu, exchanges filters, measurements, responses and images with measurement tools.
 * The bands and curves are created on the first show, so many operations check shown_ or
 * totalCurve_ first. Each band change reaches BandChanged, which recomputes the total and the
 * overlays and redraws. While the panel is active, a timer and each speaker acknowledgement send
 * the highest pending band.
 */
#include "equalizer/ui/veltra_speaker_form.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "equalizer/band_filter.h"
#include "equalizer/ui/paper_image.h"
#include "equalizer/ui/veltra_speaker_band_frame.h"
#include "base/ini_file.h"
#include "base/text_encoding.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/painter_canvas.h"
#include "platform/latin1_text.h"

namespace probar {

namespace {

// Fixed heights of the top strip of buttons and of the strip holding the band frames; the plot
// takes whatever height is left.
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

// The curves under the equalizer's: the measurement thin and grey, the predicted result orange.
constexpr TCurvePen kMeasuredPen{{160, 160, 160}, TPenStyle::Solid, 1};
constexpr TCurvePen kPredictedPen{{255, 128, 0}, TPenStyle::Solid, 2};

// Files exchanged with measurement tools are read whole; anything larger is no such file.
constexpr qint64 kMaxExchangeFileSize = 64 * 1024 * 1024;

// Encodes the path as the file system expects, so names with non-ASCII characters reach TIniFile
// as usable bytes.
std::string FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Texts in equalizer files are Latin-1 like the rest of the file, or UTF-8 where Latin-1
// cannot hold them, so that they come back as typed rather than with "?" in their place.
std::string FileText(const QString& text) { return StoredText(text.toStdString()); }

// Undoes the storage form chosen by StoredText, so a text saved from the panel reads back as it
// was typed.
QString FromFileText(const std::string& value) { return QString::fromStdString(TextFromStored(value)); }

// Returns the whole file or throws runtime_error naming the path and the reason; the callers run
// it inside RunGuarded.
std::string ReadExchangeFile(const QString& path) {
  QFile file(path);
  const std::string failure = "Cannot open file \"" + path.toStdString() + "\".";
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(failure + " " + file.errorString().toStdString());
  // The size is checked before readAll, so an oversized file is never read into memory.
  if (file.size() > kMaxExchangeFileSize) throw std::runtime_error(failure + " The file is larger than 64 MB.");
  const QByteArray bytes = file.readAll();
  // A read error after a successful open is reported as well, instead of returning partial text.
  if (file.error() != QFileDevice::NoError) throw std::runtime_error(failure + " " + file.errorString().toStdString());
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void WriteExchangeFile(const QString& path, std::string_view text) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file as it was.
  QSaveFile file(path);
  const qint64 size = static_cast<qint64>(text.size());
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), size) != size || !file.commit())
    throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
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
      bandPanel_(new QWidget),
      measuredCurve_(kMeasuredPen, TPlotter::kCurvePoints),
      predictedCurve_(kPredictedPen, TPlotter::kCurvePoints) {
  setWindowTitle(kCaption);
  QFont f = font();
  f.setPixelSize(10);
  setFont(f);
  // Starts at the client design size; FormShow later makes the size at first show the minimum.
  resize(kClientWidth, kClientHeight);

  auto* strip = new QHBoxLayout(panel1_);
  strip->setContentsMargins(4, 4, 4, 4);
  strip->setSpacing(4);
  for (QPushButton* b : {loadButton_, saveButton_, flatButton_, undoButton_}) b->setFixedWidth(44);
  nameEdit_->setFixedWidth(110);
  // Editable, so the user can type an adjustment of their own; the current text, not an index, is
  // what gets saved.
  adjustmentComboBox_->setEditable(true);
  adjustmentComboBox_->addItems({QStringLiteral("No Adjustment"), QStringLiteral("In the Corner(s)"),
                                 QStringLiteral("Close to a Wall")});
  adjustmentComboBox_->setEditText(QStringLiteral("No Adjustment"));
  adjustmentComboBox_->setFixedWidth(112);
  for (int i = 0; i < kMaxOutputItems; ++i) maxOutputComboBox_->addItem(Latin1(MaxOutputItemText(i)));
  maxOutputComboBox_->setCurrentIndex(0);
  maxOutputComboBox_->setFixedWidth(56);
  // Flat starts disabled because every band starts at gain position 0; BandChanged enables it once
  // some gain is nonzero.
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

  // Plot axes run from 10 Hz to 20 kHz and from -6 to +6 dB.
  plotter_.SetRanges(10.0f, 20000.0f, -6.0f, 6.0f);
  paper_->SetResizeHandler([this] { PaperResize(); });

  connect(loadButton_, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  connect(flatButton_, &QPushButton::clicked, this, [this] { FlatButtonClick(); });
  connect(undoButton_, &QPushButton::clicked, this, [this] { UndoButtonClick(); });
  // activated fires only for a choice made by the user, not for setCurrentIndex in LoadFromFile,
  // which sends the maximum output itself.
  connect(maxOutputComboBox_, &QComboBox::activated, this, [this] { MaxOutputComboBoxChange(); });

  BuildContextMenu();

  // The timer runs for the panel's whole life; TxTimerTimer does nothing while the panel is
  // inactive.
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
  // Null for an index out of range, and for bands not yet created.
  return index >= 0 && index < kBandCount ? bands_[index] : nullptr;
}

void TVeltraSpeakerForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
  // Bands and curves are built once, on the first show; every show checks again which sub-window
  // hosts the panel.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  WatchHost();
}

void TVeltraSpeakerForm::FormShow() {
  // The total curve is added first, so the plotter draws it before the band curves added after it,
  // which then lie on top.
  totalCurve_ = plotter_.AddPen({255, 255, 255}, TPenStyle::Solid, 3);
  QString name = objectName();
  if (name.isEmpty()) name = QStringLiteral("VeltraSpeakerForm");
  for (int i = 0; i < kBandCount; ++i) {
    auto* band = new TVeltraSpeakerBandFrame(bandPanel_);
    band->setObjectName(name + QStringLiteral("Band") + QString::number(i));
    // Bands stand side by side one pixel apart from x = 2: with a width of 66 they start at x = 2,
    // 69, 136 and so on, each 323 pixels tall.
    band->setGeometry((band->width() + 1) * i + 2, 1, band->width(), kBandPanelHeight - 3);
    band->SetColor(kBandColors[i]);
    band->SetCurve(plotter_.AddPen(kBandColors[i], TPenStyle::Dot, 1));
    band->SetChangeHandler([this](TVeltraSpeakerBandFrame* b) { BandChanged(b); });
    // The band is stored before SetType and Reset, whose refreshes call BandChanged while later
    // entries are still unset; BandChanged skips null entries for that reason.
    bands_[i] = band;
    // Band 0 is a high-pass at frequency position 0 (Reset(0, 1)); bands 1 to 8 are peaking
    // filters at 0/7 up to 7/7 of the range, so band 8 sits at position 120.
    if (i == 0) {
      band->SetType(btHighPass);
      band->Reset(0, 1);
    } else {
      band->SetType(btPeaking);
      band->Reset(i - 1, 7);
    }
    band->show();
  }
  // The panel cannot be made smaller than its size at first show.
  setMinimumSize(size());
  PaperResize();
}

void TVeltraSpeakerForm::PaperResize() {
  const QSize size = paper_->size();
  // An empty size, such as a paper of zero height, leaves the old bitmap and skips drawing.
  if (size.isEmpty()) return;
  // The bitmap is recreated only when its size differs; DrawPlot repaints all of it either way.
  if (paper_->Bitmap().size() != size) paper_->Bitmap() = QImage(size, QImage::Format_RGB32);
  DrawPlot();
}

void TVeltraSpeakerForm::DrawPlot() {
  QImage& bitmap = paper_->Bitmap();
  if (bitmap.isNull()) return;
  {
    // The canvas wraps a painter on the stack, so the plotter holds it only during Draw and is
    // cleared before the painter ends; the block closes painting before update asks for a repaint.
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
      // Room for every band; during FormShow only the bands created so far are summed.
      const TPlotterPen* curves[kBandCount];
      int count = 0;
      for (TVeltraSpeakerBandFrame* b : bands_)
        if (b) curves[count++] = b->Curve();
      CalcTotal(*totalCurve_, curves, count);
      // The measurement overlays are derived from the total, so they are recomputed after it.
      UpdateMeasurementCurves();
    }
    DrawPlot();
  }
  // Flat is enabled whenever some band has a nonzero gain position, checked again after every
  // change.
  bool anyGain = false;
  for (TVeltraSpeakerBandFrame* b : bands_)
    if (b && b->GainPosition() != 0) anyGain = true;
  flatButton_->setEnabled(anyGain);
}

void TVeltraSpeakerForm::SetActive(bool active) {
  // Only a change of state acts; becoming active marks every band pending, so the timer and the
  // acknowledgements send all nine again, and sends the maximum output at once.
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
    // Connections to the previous host and its area are dropped, so a window the panel has left no
    // longer calls UpdateActive.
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
  // Inside an MDI area the panel is active while its sub-window is the current one; a sub-window
  // without an area uses its own window-active state.
  SetActive(area ? area->currentSubWindow() == host : host->windowState().testFlag(Qt::WindowActive));
}

bool TVeltraSpeakerForm::event(QEvent* event) {
  // Reparenting after the first show can move the panel into another sub-window or out of one, so
  // the host is watched again.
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
  // The timestamp is not used; an acknowledgement, or the echo of a band packet just sent, sends
  // the next band at once instead of waiting for the timer.
  if (IsBandAcknowledge(bytes, count)) SendNextBand();
}

void TVeltraSpeakerForm::SendNextBand() {
  std::array<bool, kBandCount> pending{};
  // Bands not yet created count as not pending.
  for (int i = 0; i < kBandCount; ++i) pending[i] = bands_[i] && bands_[i]->Pending();
  const int index = HighestPendingBand(pending);
  if (index < 0) return;
  TVeltraSpeakerBandFrame* band = bands_[index];
  // The flag is cleared before Send because the echo handled inside Send calls SendNextBand again,
  // which must then pick the next lower band rather than this one.
  band->ClearPending();
  // Coefficients come from F, Q and G as of the band's last Refresh.
  const TCoefficients c = CalcCoefficients(band->Type(), band->F(), band->Q(), band->G(), kSampleRate);
  BuildBandPacket(txBuffer_, index, band->Type(), band->IsEnabled(), c);
  // On an echoing link the echo of this packet sends the next band before Send returns; the
  // link is done with the buffer by then.
  Send(txBuffer_, kBandPacketSize);
}

void TVeltraSpeakerForm::SendMaxOutput() {
  const int index = maxOutputComboBox_->currentIndex();
  if (index < 0) return;  // no choice, no volts to name
  // Index i names i + 10 volts, so index 18 sends 28.
  BuildMaxOutputPacket(txBuffer_, index + kMaxOutputFirstVolts);
  Send(txBuffer_, kMaxOutputPacketSize);
}

void TVeltraSpeakerForm::MaxOutputComboBoxChange() { SendMaxOutput(); }

void TVeltraSpeakerForm::FlatButtonClick() {
  // Each Flatten refreshes its band, so every band reports through BandChanged and becomes
  // pending.
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->Flatten();
}

void TVeltraSpeakerForm::UndoButtonClick() {
  // As with Flatten, every band refreshes, reports and becomes pending.
  for (TVeltraSpeakerBandFrame* band : bands_)
    if (band) band->UndoFlatten();
}

void TVeltraSpeakerForm::SetCaption(const QString& path) {
  setWindowTitle(kCaption + QStringLiteral(" - ") + QFileInfo(path).absoluteFilePath());
}

void TVeltraSpeakerForm::LoadFromFile(const QString& path) {
  const TIniFile ini(FilePath(path));
  // Checked first, so a file without equalizer sections changes nothing in the panel.
  if (!HoldsEqualizerSettings(ini)) throw std::runtime_error("The file holds no equalizer settings.");
  const TEqualizerMain main = LoadEqualizerMain(ini);
  nameEdit_->setText(FromFileText(main.name));
  // A maximum output that names none of the choices keeps the current one; it is sent again so
  // that the speaker and the panel agree.
  if (const auto index = MaxOutputIndexOf(main.maxOutput)) maxOutputComboBox_->setCurrentIndex(*index);
  SendMaxOutput();
  adjustmentComboBox_->setEditText(FromFileText(main.adjustment));
  // Each LoadBand refreshes its band, so all loaded bands become pending and are sent again.
  for (int i = 0; i < kBandCount; ++i)
    if (bands_[i]) bands_[i]->LoadBand(ini, i);
  SetCaption(path);
}

void TVeltraSpeakerForm::SaveToFile(const QString& path) {
  TIniFile ini;
  // MAXV holds the choice's text, such as "28V", which is the form MaxOutputIndexOf matches on
  // load.
  SaveEqualizerMain(ini, {FileText(nameEdit_->text()), FileText(maxOutputComboBox_->currentText()),
                          FileText(adjustmentComboBox_->currentText())});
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
  // saveFileName_ follows a load only when it succeeds, so Save proposes the file last loaded.
  if (LoadFile(openFileName_)) saveFileName_ = openFileName_;
}

bool TVeltraSpeakerForm::LoadFile(const QString& path) {
  return RunGuarded([&] { LoadFromFile(path); });
}

bool TVeltraSpeakerForm::SaveFile(const QString& path) {
  return RunGuarded([&] { SaveToFile(path); });
}

void TVeltraSpeakerForm::SaveButtonClick() {
  QFileDialog dialog(this, QStringLiteral("Save As"), QString(), kFileFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("vse"));
  if (!saveFileName_.isEmpty()) dialog.selectFile(saveFileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // The name is remembered before saving, whether or not the save succeeds.
  saveFileName_ = path;
  SaveFile(path);
}

// ---- Exchange with measurement tools ------------------------------------------------------

void TVeltraSpeakerForm::BuildContextMenu() {
  contextMenu_ = new QMenu(this);
  contextMenu_->addAction(QStringLiteral("Import Filters (REW, Equalizer APO)..."), this,
                          [this] { ImportFiltersClick(); });
  contextMenu_->addAction(QStringLiteral("Export Filters as REW Text..."), this,
                          [this] { ExportFiltersClick(TFilterFormat::Rew); });
  contextMenu_->addAction(QStringLiteral("Export Filters as Equalizer APO Text..."), this,
                          [this] { ExportFiltersClick(TFilterFormat::EqualizerApo); });
  contextMenu_->addSeparator();
  contextMenu_->addAction(QStringLiteral("Load Measurement..."), this, [this] { LoadMeasurementClick(); });
  clearMeasurementAction_ =
      contextMenu_->addAction(QStringLiteral("Clear Measurement"), this, [this] { ClearMeasurement(); });
  // Clear Measurement is enabled only while a measurement is loaded.
  clearMeasurementAction_->setEnabled(false);
  contextMenu_->addSeparator();
  contextMenu_->addAction(QStringLiteral("Export Total Response..."), this, [this] { ExportTotalResponseClick(); });
  contextMenu_->addAction(QStringLiteral("Export Plot as PNG..."), this, [this] { ExportPlotImageClick(); });
}

void TVeltraSpeakerForm::contextMenuEvent(QContextMenuEvent* event) {
  // The bands and the plot exist from the first showing on.
  if (shown_) contextMenu_->exec(event->globalPos());
  event->accept();
}

bool TVeltraSpeakerForm::ImportFiltersFromFile(const QString& path) {
  // There are no bands to import into before the first show.
  if (!shown_) return false;
  TFilterImport plan;
  // Reading, parsing and planning all run guarded; a failure in any of them leaves the bands
  // unchanged.
  if (!RunGuarded([&] { plan = PlanFilterImport(ParseFilterText(ReadExchangeFile(path))); })) return false;
  // An empty report means every filter fitted exactly, and the bands are set without asking.
  if (!plan.report.empty()) {
    QStringList lines;
    for (const std::string& line : plan.report)
      lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const QString report = lines.join(QLatin1Char('\n'));
    bool proceed;
    // A confirmImport_ handler, when set, takes the place of the question box.
    if (confirmImport_) {
      proceed = confirmImport_(report);
    } else {
      QMessageBox box(QMessageBox::Question, QStringLiteral("Import Filters"),
                      QStringLiteral("Not everything in the file fits the bands exactly:\n\n") + report +
                          QStringLiteral("\n\nOK sets the bands as listed, Cancel leaves them as they are."),
                      QMessageBox::Ok | QMessageBox::Cancel, this);
      box.setTextFormat(Qt::PlainText);  // lines of the file are quoted as they stand
      proceed = box.exec() == QMessageBox::Ok;
    }
    if (!proceed) return false;
  }
  // Each band refreshes, and so is sent, as after any other change.
  for (int i = 0; i < kBandCount; ++i) {
    TBandSettings settings = bands_[i]->Settings();
    if (plan.bands[i]) {
      settings = *plan.bands[i];
    } else {
      // A band the file does not use keeps its positions but is switched off.
      settings.enabled = false;  // a band the file does not use
    }
    bands_[i]->SetSettings(settings);
  }
  return true;
}

bool TVeltraSpeakerForm::ExportFiltersToFile(const QString& path, TFilterFormat format) {
  if (!shown_) return false;
  std::vector<TExportBand> bands;
  // Once shown_ is true all nine entries of bands_ exist.
  for (const TVeltraSpeakerBandFrame* band : bands_)
    bands.push_back({band->Type(), band->IsEnabled(), band->F(), band->Q(), band->G()});
  // The name goes into the exported text as UTF-8.
  const QByteArray name = nameEdit_->text().toUtf8();
  return RunGuarded([&] {
    WriteExchangeFile(
        path, WriteFilterText(format, bands, std::string_view(name.constData(), static_cast<size_t>(name.size()))));
  });
}

bool TVeltraSpeakerForm::LoadMeasurementFromFile(const QString& path) {
  if (!shown_) return false;
  std::vector<TMeasurementPoint> points;
  if (!RunGuarded([&] { points = ParseMeasurementText(ReadExchangeFile(path)); })) return false;
  // The previous measurement is replaced only after the new one has been read and parsed.
  measurement_ = std::move(points);
  // Both overlays are drawn before the plotter's own curves, the measured one first and the
  // predicted one over it.
  plotter_.SetUnderlays({&measuredCurve_, &predictedCurve_});
  clearMeasurementAction_->setEnabled(true);
  UpdateMeasurementCurves();
  DrawPlot();
  return true;
}

void TVeltraSpeakerForm::ClearMeasurement() {
  measurement_.clear();
  // Setting the counts to zero empties the overlays while the form keeps owning both pens.
  measuredCurve_.count = 0;
  predictedCurve_.count = 0;
  plotter_.SetUnderlays({});
  clearMeasurementAction_->setEnabled(false);
  DrawPlot();
}

void TVeltraSpeakerForm::UpdateMeasurementCurves() {
  // Nothing is computed without a measurement or before the total curve exists.
  if (measurement_.empty() || !totalCurve_) return;
  CalcMeasurementCurves(measurement_, *totalCurve_, measuredCurve_, predictedCurve_);
}

bool TVeltraSpeakerForm::ExportTotalResponse(const QString& path) {
  if (!totalCurve_) return false;
  return RunGuarded([&] { WriteExchangeFile(path, WriteResponseText(*totalCurve_)); });
}

bool TVeltraSpeakerForm::ExportPlotImage(const QString& path) {
  return RunGuarded([&] {
    const QImage& bitmap = paper_->Bitmap();
    // Before the first sized draw the bitmap is null, and the export fails with the same message
    // as a failed save.
    if (bitmap.isNull() || !bitmap.save(path, "PNG"))
      throw std::runtime_error("Cannot create file \"" + path.toStdString() + "\".");
  });
}

QString TVeltraSpeakerForm::AskSaveFileName(const QString& title, const QString& filter, const QString& suffix) {
  QFileDialog dialog(this, title, exchangeFolder_, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().first();
  // The folder of each chosen file becomes the start folder of the next exchange dialog.
  exchangeFolder_ = QFileInfo(path).absolutePath();
  return path;
}

void TVeltraSpeakerForm::ImportFiltersClick() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Import Filters"), exchangeFolder_,
      QStringLiteral("REW filter settings or Equalizer APO configuration (*.txt *.cfg);;All files (*)"));
  if (path.isEmpty()) return;
  exchangeFolder_ = QFileInfo(path).absolutePath();
  ImportFiltersFromFile(path);
}

void TVeltraSpeakerForm::ExportFiltersClick(TFilterFormat format) {
  const bool rew = format == TFilterFormat::Rew;
  const QString path = AskSaveFileName(
      rew ? QStringLiteral("Export Filters as REW Text") : QStringLiteral("Export Filters as Equalizer APO Text"),
      rew ? QStringLiteral("REW filter settings (*.txt);;All files (*)")
          : QStringLiteral("Equalizer APO configuration (*.txt);;All files (*)"),
      QStringLiteral("txt"));
  if (!path.isEmpty()) ExportFiltersToFile(path, format);
}

void TVeltraSpeakerForm::LoadMeasurementClick() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load Measurement"), exchangeFolder_,
                                                    QStringLiteral("Measurements (*.txt *.frd *.csv);;All files (*)"));
  if (path.isEmpty()) return;
  exchangeFolder_ = QFileInfo(path).absolutePath();
  LoadMeasurementFromFile(path);
}

void TVeltraSpeakerForm::ExportTotalResponseClick() {
  const QString path = AskSaveFileName(QStringLiteral("Export Total Response"),
                                       QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("txt"));
  if (!path.isEmpty()) ExportTotalResponse(path);
}

void TVeltraSpeakerForm::ExportPlotImageClick() {
  const QString path = AskSaveFileName(QStringLiteral("Export Plot as PNG"), QStringLiteral("PNG images (*.png)"),
                                       QStringLiteral("png"));
  if (!path.isEmpty()) ExportPlotImage(path);
}

}  // namespace probar
