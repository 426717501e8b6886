/*
 * Runs the traffic log window: Tx/Rx filters and a mark selector above a fixed-row table, with
 * counter and recording panels below. Each packet goes first to the capture recorder, when one is
 * running, and then to the TLogCore. TLogTableModel exposes the core's lines to a QTableView, and
 * TLogCellDelegate paints them from layouts cached per line serial. A single-shot refresh timer
 * throttles repaints, and a second timer flushes the recording every kFlushIntervalMs. A write
 * failure tears the recorder down and reports it through a queued message box; the context menu
 * offers copy, save, and record or stop when a capture opener is installed.
 */
#include "bustools/ui/logger_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "bustools/pcapng_capture_file.h"
#include "shell/ui/error_handler.h"
#include "shell/ui/painter_canvas.h"
#include "platform/latin1_text.h"

namespace probar {
namespace {

// Row height in pixels; with ScrollPerItem, each scroll step moves one such row.
constexpr int kRowHeight = 14;
constexpr int kFontPixels = 13;
// Milliseconds between throttled refreshes; see ReceivePacket.
constexpr int kRefreshInterval = 20;
// Minimum width of a status panel; a panel is made wider when its measured sample text needs more.
constexpr int kPanelWidth = 100;
constexpr int kPanelPadding = 6;
constexpr int kMarkBoxVisibleItems = 20;
// Column widths in pixels; column 4's zero is never used, because FormResize gives that column
// whatever width is left.
constexpr int kFixedColumnWidths[kLogColumns] = {80, 16, 16, 16, 0, 176};

// A drop-down that shows no more than its visible-items count, in styles whose popups would
// otherwise show every entry that fits the screen.
class TShortPopupStyle : public QProxyStyle {
 public:
  // Returning 0 for SH_ComboBox_Popup makes the combo use a plain list popup, which respects
  // setMaxVisibleItems, instead of the style's menu-like popup.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Recordings are pcapng files unless a test puts another opener in place.
CaptureFileOpener& Opener() {
  // Built once on first use; SetCaptureFileOpener assigns over it, and an empty function turns
  // recording off for every log window. QFile::encodeName gives the path in the file system's
  // 8-bit encoding.
  static CaptureFileOpener opener = [](const QString& path, const std::string& linkDescription, std::string& error) {
    return std::unique_ptr<TCaptureFile>(
        TPcapngCaptureFile::Create(QFile::encodeName(path).toStdString(), linkDescription, error));
  };
  return opener;
}

// Wall-clock microseconds since the epoch, the timestamp passed to the recorder with each packet
// and each link-error report.
uint64_t NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

void SetCaptureFileOpener(CaptureFileOpener opener) { Opener() = std::move(opener); }
// True only while the opener holds a callable; checked before recording starts and before the menu
// shows the record items.
bool CanRecordCaptures() { return static_cast<bool>(Opener()); }

// ---- TLogTableModel ---------------------------------------------------------------------

TLogTableModel::TLogTableModel(const TLogCore& core, QObject* parent)
    : QAbstractTableModel(parent), core_(core) {}

int TLogTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent would be a cell, which has no children. The row count is fixed,
  // so empty lines still take rows.
  return parent.isValid() ? 0 : kLogRows;
}

int TLogTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLogColumns;
}

QVariant TLogTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Rows are mapped through the core's Lines() ring, so row 0 is the window's top line whichever
  // slot holds it.
  const TLogLine& line = Line(index.row());
  switch (role) {
    case Qt::DisplayRole: return Latin1(line.Text(index.column()));
    case Qt::UserRole: {
      const char marker = line.Marker(index.column());
      // UserRole carries the marker character alone, or an invalid variant when the marker is
      // zero.
      return marker ? QVariant(QString(QLatin1Char(marker))) : QVariant();
    }
    default: return {};
  }
}

const QStaticText& TLogTableModel::CellText(int row, int column, const QFont& font) const {
  const TLogLine& line = Line(row);
  // The cache is indexed by the ring slot rather than the row, so a line keeps its prepared texts
  // while it moves up through the rows.
  TLaidOutLine& laidOut = laidOut_[core_.Lines().Slot(row)];
  // A serial that differs from the cached one means the slot holds a new line; serial 0 is never
  // taken as cached, so such a line is laid out again on each call. All columns are prepared at
  // once, so the other cells of the row hit the cache.
  if (laidOut.serial != line.serial || laidOut.serial == 0) {
    for (int c = 0; c < kLogColumns; ++c) {
      QStaticText& text = laidOut.cells[c];
      text.setTextFormat(Qt::PlainText);
      text.setText(Latin1(line.Text(c)));
      text.prepare(QTransform(), font);
    }
    laidOut.serial = line.serial;
  }
  return laidOut.cells[column];
}

void TLogTableModel::RowsMoved() {
  // The whole table is signalled, for DisplayRole only, because the ring shift changes every row
  // at once; the delegate then fetches layouts through CellText as it repaints.
  emit dataChanged(index(0, 0), index(kLogRows - 1, kLogColumns - 1), {Qt::DisplayRole});
}

// ---- TLogCellDelegate -------------------------------------------------------------------

TLogCellDelegate::TLogCellDelegate(TLoggerForm& form) : QStyledItemDelegate(&form), form_(form) {}

void TLogCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // The cast holds because this delegate is installed only on StringGrid, whose model is a
  // TLogTableModel.
  const auto* model = static_cast<const TLogTableModel*>(index.model());
  const TLogLine& line = model->Line(index.row());
  const int column = index.column();
  const QRect& rect = option.rect;

  // The mark entry and button state are read at paint time, so MarkBoxChange and
  // SpeedButtonMarkClick need only repaint the viewport.
  const bool highlighted = LogCellHighlighted(line, column, form_.MarkEntry(), form_.MarkDown());
  painter->fillRect(rect, ToQColor(highlighted ? kLogHighlight : kLogBackground));

  // Empty cells get only their background, with no layout work.
  if (!line.Text(column).empty()) {
    const QStaticText& text = model->CellText(index.row(), column, option.font);
    painter->setFont(option.font);
    painter->setPen(ToQColor(LogTextColor(line.Marker(column), column)));
    // Clipping costs a save and a restore, so it is set only when the prepared text is larger than
    // the cell; for example, a 90-pixel text in the 80-pixel column 0 is cut at the cell's right
    // edge.
    const bool fits = text.size().width() <= rect.width() && text.size().height() <= rect.height();
    if (!fits) {
      painter->save();
      painter->setClipRect(rect, Qt::IntersectClip);
    }
    painter->drawStaticText(rect.topLeft(), text);
    if (!fits) painter->restore();
  }

  // The selected lines (for copying) get a dotted frame; their colours stay as they are.
  if (option.state & QStyle::State_Selected) {
    painter->save();
    painter->setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
    // Every cell draws its top and bottom edges; only the first column draws the left edge and
    // only the last draws the right one, so a selected row shows one frame.
    const int right = rect.right();
    const int bottom = rect.bottom();
    painter->drawLine(rect.left(), rect.top(), right, rect.top());
    painter->drawLine(rect.left(), bottom, right, bottom);
    if (column == 0) painter->drawLine(rect.left(), rect.top(), rect.left(), bottom);
    if (column == kLogColumns - 1) painter->drawLine(right, rect.top(), right, bottom);
    painter->restore();
  }
}

// ---- TLoggerForm ------------------------------------------------------------------------

TLoggerForm::TLoggerForm(QWidget* parent, SendCallback send)
    : TQProbarForm(parent, std::move(send)) {
  // The same title is set again in showEvent and MarkBoxChange.
  setWindowTitle(QStringLiteral("UART Log Window"));
  setMinimumSize(336, 205);
  SetMinimumOuterSize(344, 224);
  resize(336, 205);

  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  // The panel's height is fixed, so the layout gives all extra height to the grid.
  Panel->setFixedHeight(53);
  TxCheckBox = new QCheckBox(QStringLiteral("Tx"), Panel);
  TxCheckBox->setObjectName(QStringLiteral("TxCheckBox"));
  TxCheckBox->setGeometry(8, 6, 48, 20);
  // setChecked runs before the toggled slots are connected, so these starting states do not reach
  // core_ through them.
  TxCheckBox->setChecked(true);
  RxCheckBox = new QCheckBox(QStringLiteral("Rx"), Panel);
  RxCheckBox->setObjectName(QStringLiteral("RxCheckBox"));
  RxCheckBox->setGeometry(8, 28, 48, 20);
  RxCheckBox->setChecked(true);
  MarkBox = new QComboBox(Panel);
  MarkBox->setObjectName(QStringLiteral("MarkBox"));
  MarkBox->setEditable(false);
  auto* popupStyle = new TShortPopupStyle;
  // QWidget::setStyle does not take ownership, so the style is parented to the combo and deleted
  // with it.
  popupStyle->setParent(MarkBox);
  MarkBox->setStyle(popupStyle);
  MarkBox->setMaxVisibleItems(kMarkBoxVisibleItems);
  MarkBox->setGeometry(60, 14, 217, 25);
  // kMarkTable ends at an entry with an empty name. Items are added in table order, so a combo
  // index is the table index that MarkEntry returns.
  for (const TMarkEntry* e = kMarkTable; e->name[0] != '\0'; ++e)
    MarkBox->addItem(QString::fromLatin1(e->name));
  MarkBox->setCurrentIndex(0);
  SpeedButtonMark = new QToolButton(Panel);
  SpeedButtonMark->setObjectName(QStringLiteral("SpeedButtonMark"));
  SpeedButtonMark->setText(QStringLiteral("Mark"));
  SpeedButtonMark->setCheckable(true);
  SpeedButtonMark->setGeometry(284, 14, 44, 25);

  model_ = new TLogTableModel(core_, this);
  StringGrid = new QTableView(this);
  StringGrid->setObjectName(QStringLiteral("StringGrid"));
  StringGrid->setModel(model_);
  StringGrid->setItemDelegate(new TLogCellDelegate(*this));
  StringGrid->horizontalHeader()->hide();
  StringGrid->verticalHeader()->hide();
  // A minimum section size of 0 lets column 4 shrink to nothing in a narrow window; Fixed mode
  // stops the user dragging column edges.
  StringGrid->horizontalHeader()->setMinimumSectionSize(0);
  StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid->verticalHeader()->setMinimumSectionSize(kRowHeight);
  StringGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid->setShowGrid(false);
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  StringGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  StringGrid->setWordWrap(false);
  StringGrid->setTabKeyNavigation(false);
  QPalette palette = StringGrid->palette();
  palette.setColor(QPalette::Base, Qt::black);
  StringGrid->setPalette(palette);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kFontPixels);
  // The log's font is a bitmap face on the bench it comes from: no smoothing.
  font.setStyleStrategy(QFont::NoAntialias);
  StringGrid->setFont(font);
  // Right-clicks go to ShowContextMenu through customContextMenuRequested.
  StringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter catches the grid's resizes and the copy key; see eventFilter.
  StringGrid->installEventFilter(this);
  // The range changes when the grid's height does: the newest line stays in view.
  connect(StringGrid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int maximum) { StringGrid->verticalScrollBar()->setValue(maximum); });
  StringGrid->viewport()->setMouseTracking(false);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  // Panels side by side at fixed places, each wide enough for five-digit counts in this
  // platform's font; in a narrow window the last ones are cut off at the edge rather than
  // pushed over each other.
  int left = 0;
  // Each panel gets its own fixed geometry instead of going through the status bar's layout. Its
  // width is the widest of three sample texts plus frame, margin and padding: for example, an
  // 88-pixel text with a 1-pixel frame and no margin needs 88+2+0+6 = 96, so the 100 minimum wins.
  for (QLabel*& label : statusPanels_) {
    label = new QLabel(StatusBar);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    int text = 0;
    for (const char* widest : {"Overflow: 99999", "Overrun: 99999", "CRC-Error: 99999"})
      text = std::max(text, label->fontMetrics().horizontalAdvance(QLatin1String(widest)));
    const int needed = text + 2 * label->frameWidth() + 2 * label->margin() + kPanelPadding;
    label->setGeometry(left, 0, std::max(kPanelWidth, needed), label->sizeHint().height());
    left += label->width();
  }
  // The bar is 2 pixels taller than the panels; eventFilter keeps that difference when the bar is
  // resized.
  StatusBar->setFixedHeight(statusPanels_[0]->height() + 2);
  StatusBar->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel);
  layout->addWidget(StringGrid, 1);
  layout->addWidget(StatusBar);

  copyAction_ = new QAction(QStringLiteral("&Copy"), this);
  copyAction_->setShortcut(QKeySequence::Copy);
  // The shortcut is shown in the context menu; the key itself is caught on the grid by
  // eventFilter.
  copyAction_->setShortcutContext(Qt::WidgetShortcut);
  saveAsAction_ = new QAction(QStringLiteral("Save &As..."), this);
  recordAction_ = new QAction(QStringLiteral("Record to File..."), this);
  stopRecordingAction_ = new QAction(QStringLiteral("Stop Recording"), this);
  connect(copyAction_, &QAction::triggered, this, &TLoggerForm::CopySelection);
  connect(saveAsAction_, &QAction::triggered, this, &TLoggerForm::SaveAs);
  connect(recordAction_, &QAction::triggered, this, &TLoggerForm::RecordToFile);
  connect(stopRecordingAction_, &QAction::triggered, this, &TLoggerForm::StopRecording);
  connect(StringGrid, &QWidget::customContextMenuRequested, this, &TLoggerForm::ShowContextMenu);

  refreshTimer_ = new QTimer(this);
  // Single-shot: the timer is restarted only after a refresh, so it stops after a quiet interval
  // with nothing pending.
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(kRefreshInterval);
  connect(refreshTimer_, &QTimer::timeout, this, &TLoggerForm::RefreshTimerTimer);
  flushTimer_ = new QTimer(this);
  // Runs only while a recording is open; StartRecording starts it and the stop paths stop it.
  flushTimer_->setInterval(kFlushIntervalMs);
  connect(flushTimer_, &QTimer::timeout, this, &TLoggerForm::FlushTimerTimer);

  connect(TxCheckBox, &QCheckBox::toggled, this, [this](bool on) { core_.txEnabled = on; });
  connect(RxCheckBox, &QCheckBox::toggled, this, [this](bool on) { core_.rxEnabled = on; });
  connect(MarkBox, &QComboBox::currentIndexChanged, this, &TLoggerForm::MarkBoxChange);
  connect(SpeedButtonMark, &QToolButton::clicked, this, &TLoggerForm::SpeedButtonMarkClick);

  // Empties the core and sets the counter texts, so the status panels have text from the start.
  ClearPanel();
}

TLoggerForm::~TLoggerForm() {
  // Finishes a running recording; the result is not reported because the window is going away.
  if (recorder_) recorder_->Stop();
}

int TLoggerForm::MarkEntry() const { return MarkBox->currentIndex(); }
bool TLoggerForm::MarkDown() const { return SpeedButtonMark->isChecked(); }

void TLoggerForm::ReceivePacket(uint8_t* bytes, int count, double time) {
  // Recorded before the line restores an echo's type byte in place, so the echo is known.
  if (recorder_ && !recorder_->Packet(bytes, count, NowUs())) RecordingFailed();
  if (!core_.Receive(bytes, count, time)) return;
  // For example, with packets at 0, 5 and 12 ms, the first is shown at once and starts the 20 ms
  // timer. The next two only set refreshPending_ and are shown together when the timer fires at 20
  // ms, which starts it again.
  if (refreshTimer_->isActive()) {
    refreshPending_ = true;
    return;
  }
  RefreshLines();
  refreshTimer_->start();
}

void TLoggerForm::RefreshLines() {
  // Cleared first, so a refresh from ClearPanel or from the timer also covers anything pending.
  refreshPending_ = false;
  model_->RowsMoved();
  ScrollToBottom();
  ShowRecording();
}

void TLoggerForm::RefreshTimerTimer() {
  // If nothing arrived during the interval, the timer stays stopped and the next packet is shown
  // at once.
  if (!refreshPending_) return;
  RefreshLines();
  refreshTimer_->start();
}

void TLoggerForm::ReceiveLinkErrors(const uint8_t* bytes, int count) {
  // Link errors are recorded whatever the filters show, and the counters are updated at once
  // rather than throttled.
  if (recorder_ && !recorder_->LinkErrors(bytes, count, NowUs())) RecordingFailed();
  core_.ReceiveLinkErrors(bytes, count);
  ShowCounters();
}

void TLoggerForm::LoadFromIni(TIniFile& ini, int index) {
  const std::string section = std::to_string(index);
  // The section name is the window's index. A stored mark outside the combo's range falls back to
  // entry 0; missing TX and RX keys read as unchecked.
  int mark = ini.ReadInteger(section, "MARK", 0);
  if (mark < 0 || mark >= MarkBox->count()) mark = 0;
  MarkBox->setCurrentIndex(mark);
  TxCheckBox->setChecked(ini.ReadBool(section, "TX", false));
  RxCheckBox->setChecked(ini.ReadBool(section, "RX", false));
  LoadBounds(ini, index);
}

void TLoggerForm::SaveToIni(TIniFile& ini, int index) {
  const std::string section = std::to_string(index);
  ini.WriteInteger(section, "MARK", MarkBox->currentIndex());
  ini.WriteBool(section, "TX", TxCheckBox->isChecked());
  ini.WriteBool(section, "RX", RxCheckBox->isChecked());
  SaveBounds(ini, index);
}

void TLoggerForm::ClearPanel() {
  core_.Clear();
  ShowCounters();
  RefreshLines();
}

void TLoggerForm::MarkBoxChange() {
  // Repaints only when Mark is down, since the highlight depends on the entry only then.
  setWindowTitle(QStringLiteral("UART Log Window"));
  if (MarkDown()) StringGrid->viewport()->update();
}

void TLoggerForm::SpeedButtonMarkClick() { StringGrid->viewport()->update(); }

// Column 4 takes the width left after the other columns, less 24 pixels. For example, on a
// 400-pixel grid the others take 80+16+16+16+176 = 304, so column 4 gets 400-304-24 = 72; below
// 328 pixels it gets 0.
void TLoggerForm::FormResize() {
  QHeaderView* header = StringGrid->horizontalHeader();
  int others = 0;
  for (int c = 0; c < kLogColumns; ++c) {
    if (c == 4) continue;
    header->resizeSection(c, kFixedColumnWidths[c]);
    others += kFixedColumnWidths[c];
  }
  header->resizeSection(4, std::max(0, StringGrid->width() - others - 24));
  ScrollToBottom();
}

void TLoggerForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
  setWindowTitle(QStringLiteral("UART Log Window"));
  FormResize();
}

void TLoggerForm::ShowCounters() {
  const TLinkErrorCounters& counters = core_.Counters();
  // The first three panels show the link-error counters; the fourth shows the recording state.
  for (int i = 0; i < 3; ++i) statusPanels_[i]->setText(Latin1(counters.PanelText(i)));
}

void TLoggerForm::ShowRecording() {
  // The text is empty when nothing is recording. It is set only when it differs, because this runs
  // on every refresh and flush.
  const QString text = recorder_ ? QStringLiteral("REC %1").arg(recorder_->Count()) : QString();
  if (statusPanels_[3]->text() != text) statusPanels_[3]->setText(text);
}

void TLoggerForm::ScrollToBottom() {
  QScrollBar* bar = StringGrid->verticalScrollBar();
  // Scrolls only when not already at the bottom, so a refresh at the bottom does no scrolling
  // work.
  if (bar->value() != bar->maximum()) StringGrid->scrollToBottom();
}

QString TLoggerForm::SelectedLinesText() const {
  // selectedRows returns rows in selection order, so they are sorted to copy top to bottom. Empty
  // lines are skipped, and each kept line ends in a newline.
  QModelIndexList rows = StringGrid->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::string text;
  for (const QModelIndex& index : rows) {
    const std::string line = core_.RowText(index.row());
    if (line.empty()) continue;
    text += line;
    text += '\n';
  }
  return Latin1(text);
}

void TLoggerForm::CopySelection() {
  const QString text = SelectedLinesText();
  // An empty selection leaves the clipboard unchanged.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TLoggerForm::SaveLinesToFile(const QString& path) const {
  const std::string text = core_.AllLinesText();
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves any existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    throw std::runtime_error("Cannot write the file \"" + path.toStdString() +
                             "\": " + file.errorString().toStdString());
  }
}

void TLoggerForm::SaveAs() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save As"), QString(),
      QStringLiteral("Text files (*.txt);;All files (*)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  try {
    SaveLinesToFile(path);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromStdString(e.what()));
  }
}

bool TLoggerForm::StartRecording(const QString& path) {
  // A running recording is stopped first; if that stop fails, RecordingFailed reports it and the
  // new recording is still attempted.
  StopRecording();
  // Without an opener the call returns false and shows no message.
  if (!CanRecordCaptures()) return false;
  std::string error;
  std::unique_ptr<TCaptureFile> file = Opener()(path, LinkDescription(), error);
  if (!file) {
    ReportError(QStringLiteral("Cannot record to \"%1\": %2").arg(path, QString::fromLocal8Bit(error.c_str())));
    return false;
  }
  // The recorder is stored before the flush timer starts, so every flush finds it.
  recorder_ = std::make_unique<TCaptureRecorder>(std::move(file));
  recordPath_ = path;
  flushTimer_->start();
  ShowRecording();
  return true;
}

void TLoggerForm::StopRecording() {
  if (!recorder_) return;
  flushTimer_->stop();
  const bool ok = recorder_->Stop();
  // On failure, RecordingFailed resets the recorder and reports; otherwise the recorder is reset
  // here.
  if (!ok) {
    RecordingFailed();
    return;
  }
  recorder_.reset();
  ShowRecording();
}

void TLoggerForm::FlushTimerTimer() {
  // A failed flush ends the recording; otherwise the REC panel's packet count is brought up to
  // date once per flush interval.
  if (recorder_ && !recorder_->Flush()) {
    RecordingFailed();
    return;
  }
  ShowRecording();
}

void TLoggerForm::RecordingFailed() {
  // The guard means a failure hit again in the same delivery is reported once, since the recorder
  // is reset below.
  if (!recorder_) return;
  recorder_->Stop();
  // The error text and stored count are read before the recorder is released.
  QString message = QStringLiteral("Recording stopped: %1.").arg(QString::fromLocal8Bit(recorder_->ErrorText().c_str()));
  const uint64_t kept = recorder_->StoredCount();
  // For example, with 1 packet kept the message ends "The file keeps the 1 packet recorded
  // before."
  if (kept > 0)
    message += QStringLiteral(" The file keeps the %1 %2 recorded before.")
                   .arg(kept)
                   .arg(kept == 1 ? QStringLiteral("packet") : QStringLiteral("packets"));
  recorder_.reset();
  flushTimer_->stop();
  ShowRecording();
  // Packets are being handed out now; the message box waits until that is over.
  QTimer::singleShot(0, this, [message] { ReportError(message); });
}

void TLoggerForm::RecordToFile() {
  QFileDialog dialog(this, QStringLiteral("Record to File"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("pcapng captures (*.pcapng)"), QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("pcapng"));
  // A cancelled dialog or an empty selection starts nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  StartRecording(dialog.selectedFiles().first());
}

// The menu lives on the stack, while the actions belong to the form and are reused; their enabled
// states are set each time the menu opens.
void TLoggerForm::ShowContextMenu(const QPoint& pos) {
  QMenu menu(this);
  copyAction_->setEnabled(StringGrid->selectionModel()->hasSelection());
  menu.addAction(copyAction_);
  menu.addAction(saveAsAction_);
  // The record items appear only when a capture opener is installed.
  if (CanRecordCaptures()) {
    menu.addSeparator();
    recordAction_->setEnabled(!Recording());
    stopRecordingAction_->setEnabled(Recording());
    menu.addAction(recordAction_);
    menu.addAction(stopRecordingAction_);
  }
  // customContextMenuRequested from a scroll area gives pos in viewport coordinates, hence the
  // viewport's mapToGlobal.
  menu.exec(StringGrid->viewport()->mapToGlobal(pos));
}

bool TLoggerForm::eventFilter(QObject* watched, QEvent* event) {
  // Keeps each status panel 2 pixels shorter than the bar.
  if (watched == StatusBar && event->type() == QEvent::Resize)
    for (QLabel* label : statusPanels_) label->resize(label->width(), StatusBar->height() - 2);
  // The grid follows the window's size; its columns follow the grid.
  if (watched == StringGrid && event->type() == QEvent::Resize) FormResize();
  if (watched == StringGrid &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      event->accept();
      if (event->type() == QEvent::KeyPress) CopySelection();
      return true;
    }
  }
  return TQProbarForm::eventFilter(watched, event);
}

}  // namespace probar
