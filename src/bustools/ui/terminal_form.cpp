/*
 * Edits and sends a fixed list of kCommandRows command rows (name, data string, wait), kept in a
 * TCommandTable<QString> and shown through a four-column model whose first column is the row
 * number. Rows are 1-based in the table and form methods and 0-based in the model, so each
 * crossing adds or subtracts one. Sending parses a row's data string into bytes and passes them to
 * Send. A parse failure reports an error and, from the Send button, opens the edit dialog. The
 * sequencer button and timer hand off to sequencer_, which calls back through the small accessors
 * at the end. Rows are stored in an INI section named after the form's index.
 */
#include "bustools/ui/terminal_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>

#include "bustools/data_string.h"
#include "bustools/ui/dlg_command_edit.h"
#include "base/text_encoding.h"

namespace probar {
namespace {

// The number column plus the three command fields.
constexpr int kColumns = 4;

// Single-byte text of a data string; nullopt when a character has no Latin-1 code.
std::optional<std::string> SingleByteText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(c.unicode()));
  }
  return bytes;
}

// Workspace text of a cell: Latin-1 like the rest of the file, or UTF-8 where Latin-1 cannot
// hold it, so that it comes back as typed (and a data string keeps its error).
std::string WorkspaceText(const QString& text) { return StoredText(text.toStdString()); }

// Inverse of WorkspaceText, used when loading.
QString FromWorkspaceText(const std::string& value) { return QString::fromStdString(TextFromStored(value)); }

}  // namespace

// ---- TCommandTableModel -----------------------------------------------------------------

TCommandTableModel::TCommandTableModel(TCommandTable<QString>& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int TCommandTableModel::rowCount(const QModelIndex& parent) const {
  // A fixed row count, whether or not rows are empty.
  return parent.isValid() ? 0 : kCommandRows;
}

int TCommandTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TCommandTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Model row 0 is table row 1.
  const int row = index.row() + 1;
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return QString::number(row);
    // The number column is painted in the application's button colours, like a row header.
    if (role == Qt::BackgroundRole) return QApplication::palette().button();
    if (role == Qt::ForegroundRole) return QApplication::palette().buttonText();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
  }
  // Model columns 1 to 3 map to table fields 0 to 2.
  if (role == Qt::DisplayRole) return table_.Cell(row, index.column() - 1);
  return {};
}

QVariant TCommandTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    static const char* const kTitles[kColumns] = {"#", "Name", "Data", "Wait"};
    // Sections outside the titles fall back to the base class.
    if (section >= 0 && section < kColumns) return QString::fromLatin1(kTitles[section]);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TCommandTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The number column is fixed: it never shows as selected.
  if (index.column() == 0) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TCommandTableModel::RowsChanged(int first, int last) {
  // Converts the 1-based range; e.g. RowsChanged(5, 30) refreshes model rows 4 to 29 in all
  // columns.
  emit dataChanged(index(first - 1, 0), index(last - 1, kColumns - 1), {Qt::DisplayRole});
}

// ---- TTerminalForm ----------------------------------------------------------------------

TTerminalForm::TTerminalForm(QWidget* parent, SendCallback send)
    : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Terminal/Sequencer"));
  setMinimumSize(328, 213);
  SetMinimumOuterSize(336, 232);
  resize(360, 320);

  model_ = new TCommandTableModel(table_, this);
  StringGrid = new QTableView(this);
  StringGrid->setObjectName(QStringLiteral("StringGrid"));
  StringGrid->setModel(model_);
  StringGrid->verticalHeader()->hide();
  // The minimum is set before the default so 16-pixel rows are accepted.
  StringGrid->verticalHeader()->setMinimumSectionSize(16);
  StringGrid->verticalHeader()->setDefaultSectionSize(16);
  StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid->horizontalHeader()->setMinimumSectionSize(0);
  StringGrid->horizontalHeader()->setHighlightSections(false);
  StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid->setWordWrap(false);
  StringGrid->setTabKeyNavigation(false);
  // The filter catches the grid's own resize, so the column widths follow the grid.
  StringGrid->installEventFilter(this);

  // The buttons take no focus and never become default, so keyboard focus stays in the grid.
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
  };
  ButtonInsert = button("ButtonInsert", "Insert");
  ButtonCopy = button("ButtonCopy", "Copy");
  BtnDelete = button("BtnDelete", "Delete");
  BtnEdit = button("BtnEdit", "Edit");
  SpeedButtonSequencer = button("SpeedButtonSequencer", "Sequencer");
  // Its checked state is what SequencerDown reports and ReleaseSequencer clears.
  SpeedButtonSequencer->setCheckable(true);
  BtnSend = button("BtnSend", "Send");

  SequencerTimer = new QTimer(this);
  SequencerTimer->setObjectName(QStringLiteral("SequencerTimer"));

  auto* strip = new QGridLayout;
  strip->addWidget(ButtonInsert, 0, 0);
  strip->addWidget(ButtonCopy, 0, 1);
  // The stretch column pushes Sequencer and Send to the right edge.
  strip->setColumnStretch(2, 1);
  strip->addWidget(SpeedButtonSequencer, 0, 3);
  strip->addWidget(BtnDelete, 1, 0);
  strip->addWidget(BtnEdit, 1, 1);
  strip->addWidget(BtnSend, 1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(4);
  layout->addWidget(StringGrid, 1);
  layout->addLayout(strip);

  connect(ButtonInsert, &QPushButton::clicked, this, &TTerminalForm::ButtonInsertClick);
  connect(ButtonCopy, &QPushButton::clicked, this, &TTerminalForm::ButtonCopyClick);
  connect(BtnDelete, &QPushButton::clicked, this, &TTerminalForm::BtnDeleteClick);
  connect(BtnEdit, &QPushButton::clicked, this, &TTerminalForm::BtnEditClick);
  connect(BtnSend, &QPushButton::clicked, this, &TTerminalForm::BtnSendClick);
  connect(SpeedButtonSequencer, &QPushButton::clicked, this,
          &TTerminalForm::SpeedButtonSequencerClick);
  connect(SequencerTimer, &QTimer::timeout, this, &TTerminalForm::SequencerTimerTimer);
  connect(StringGrid, &QTableView::doubleClicked, this, &TTerminalForm::StringGridDblClick);

  // Defaults: a modal exec of the dialog and a message box for errors.
  runDialog_ = [](TDlgCommandEdit& dialog) { return dialog.exec(); };
  reportError_ = [this](const QString& text) {
    QMessageBox::critical(this, QStringLiteral("Error"), text, QMessageBox::Ok);
  };

  // Row 1 starts as current, so SelectedRow and the buttons have a row at once.
  SelectCommandRow(1);
  FormResize();
}

TTerminalForm::~TTerminalForm() = default;

void TTerminalForm::LoadFromIni(TIniFile& ini, int index) {
  LoadBounds(ini, index);
  const std::string section = std::to_string(index);
  static const char* const kKeys[3] = {"NAME", "DATA", "WAIT"};
  for (int r = 1; r <= kCommandRows; ++r) {
    for (int f = 0; f < 3; ++f) {
      std::string value = ini.ReadString(section, kKeys[f] + std::to_string(r), "");
      // Drops the first character, the '#' that SaveToIni writes, e.g. "#ping" becomes "ping"; a
      // missing key stays empty.
      if (!value.empty()) value.erase(0, 1);
      table_.SetCell(r, f, FromWorkspaceText(value));
    }
  }
  // Every row may have changed, so all are refreshed.
  model_->RowsChanged(1, kCommandRows);
  SelectCommandRow(1);
}

void TTerminalForm::SaveToIni(TIniFile& ini, int index) {
  SaveBounds(ini, index);
  const std::string section = std::to_string(index);
  static const char* const kKeys[3] = {"NAME", "DATA", "WAIT"};
  for (int r = 1; r <= kCommandRows; ++r) {
    for (int f = 0; f < 3; ++f) {
      // Keys are field plus row, e.g. "DATA7" in section "2". An empty cell is stored as "#".
      ini.WriteString(section, kKeys[f] + std::to_string(r), "#" + WorkspaceText(table_.Cell(r, f)));
    }
  }
}

int TTerminalForm::SelectedRow() const {
  const QModelIndex current = StringGrid->currentIndex();
  // Without a current index, the buttons act on row 1.
  return current.isValid() ? current.row() + 1 : 1;
}

void TTerminalForm::SelectCommandRow(int row) {
  // Out-of-range rows are ignored.
  if (!TCommandTable<QString>::ValidRow(row)) return;
  // Column 1 is used because column 0 is not selectable.
  const QModelIndex index = model_->index(row - 1, 1);
  StringGrid->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  StringGrid->scrollTo(index);
}

void TTerminalForm::SetCommand(int row, const QString& name, const QString& data,
                               const QString& wait) {
  if (!TCommandTable<QString>::ValidRow(row)) return;
  table_.SetRow(row, {name, data, wait});
  model_->RowsChanged(row, row);
}

bool TTerminalForm::SendDataString(const QString& data) {
  // An empty data string sends nothing and counts as success, so blank rows raise no error.
  if (data.isEmpty()) return true;
  std::optional<std::vector<uint8_t>> bytes;
  // Text with a character above 0xFF never reaches the parser; bytes stays empty and is reported
  // as an error.
  if (const auto text = SingleByteText(data)) bytes = ParseDataString(*text);
  if (!bytes) {
    reportError_(QStringLiteral("Error in data string."));
    return false;
  }
  // A string that parses to no bytes still calls Send, with count 0 and a valid pointer, because
  // an empty vector's data() may be null.
  static const uint8_t kNoBytes[1] = {0};
  Send(bytes->empty() ? kNoBytes : bytes->data(), static_cast<int>(bytes->size()));
  return true;
}

void TTerminalForm::EditRow(int row) {
  if (!TCommandTable<QString>::ValidRow(row)) return;
  TDlgCommandEdit* dialog = CommandEditDialog();
  // There is one shared dialog; while it is already open, another edit is refused.
  if (dialog->isVisible()) return;
  dialog->EdtName->setText(table_.Cell(row, cfName));
  dialog->EdtData->setText(table_.Cell(row, cfData));
  dialog->EdtWait->setText(table_.Cell(row, cfWait));
  // The modal dialog runs an event loop, so the form may be deleted meanwhile; every step after it
  // checks alive first.
  QPointer<TTerminalForm> alive(this);
  for (;;) {
    const int result = runDialog_(*dialog);
    if (!alive) return;
    // Send transmits the dialog's current data without storing it, then reopens the dialog with
    // the edits kept.
    if (result == TDlgCommandEdit::mrSend) {
      SendDataString(dialog->EdtData->text());
      if (!alive) return;
      continue;
    }
    if (result == TDlgCommandEdit::mrOk) {
      // Only OK writes the row; any other result discards the edits.
      table_.SetRow(row, {dialog->EdtName->text(), dialog->EdtData->text(), dialog->EdtWait->text()});
      model_->RowsChanged(row, row);
    }
    return;
  }
}

void TTerminalForm::BtnSendClick() {
  const int row = SelectedRow();
  // A data string that fails to parse opens that row's editor so it can be corrected.
  if (!SendDataString(table_.Cell(row, cfData))) EditRow(row);
  StringGrid->setFocus();
}

void TTerminalForm::StringGridDblClick() { BtnSendClick(); }

void TTerminalForm::BtnEditClick() {
  EditRow(SelectedRow());
  StringGrid->setFocus();
}

void TTerminalForm::BtnDeleteClick() {
  const int row = SelectedRow();
  // Deleting shifts the rows below, so everything from this row to the end is refreshed.
  table_.Delete(row);
  model_->RowsChanged(row, kCommandRows);
  StringGrid->setFocus();
}

void TTerminalForm::ButtonInsertClick() {
  const int row = SelectedRow();
  table_.Insert(row);
  // Inserting shifts the rows below, so everything from this row to the end is refreshed.
  model_->RowsChanged(row, kCommandRows);
  StringGrid->setFocus();
}

void TTerminalForm::ButtonCopyClick() {
  const int row = SelectedRow();
  // Row 30 has no row below for the copy: the list stays as it is.
  if (!table_.Copy(row)) {
    QApplication::beep();
    StringGrid->setFocus();
    return;
  }
  model_->RowsChanged(row, kCommandRows);
  // The copy lands in the next row, which becomes current and opens in the editor.
  SelectCommandRow(row + 1);
  EditRow(row + 1);
  StringGrid->setFocus();
}

// sequencer_ drives the form through the accessor methods below.
void TTerminalForm::SpeedButtonSequencerClick() { sequencer_.ButtonPressed(*this); }

void TTerminalForm::SequencerTimerTimer() { sequencer_.Step(*this); }

void TTerminalForm::FormResize() {
  QHeaderView* header = StringGrid->horizontalHeader();
  // The number column is 18 pixels wide, or as wide as the grid's font needs for "30"
  // (with the item margins) where that font is larger.
  const int numbers =
      std::max(18, StringGrid->fontMetrics().horizontalAdvance(QStringLiteral("30")) + 8);
  header->resizeSection(0, numbers);
  header->resizeSection(1, 80);
  header->resizeSection(3, 40);
  // The data column takes the rest less 18 more pixels; e.g. a 360-pixel grid with an 18-pixel
  // number column gives 360 - 18 - 80 - 40 - 18 = 204, never below 0.
  header->resizeSection(2, std::max(0, StringGrid->width() - numbers - 80 - 40 - 18));
}

void TTerminalForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
}

bool TTerminalForm::eventFilter(QObject* watched, QEvent* event) {
  // The grid follows the window's size; its columns follow the grid.
  if (watched == StringGrid && event->type() == QEvent::Resize) FormResize();
  // The event is not consumed, so the grid still handles its resize.
  return TQProbarForm::eventFilter(watched, event);
}

// Sequencer state is the checked state of its button.
bool TTerminalForm::SequencerDown() const { return SpeedButtonSequencer->isChecked(); }
void TTerminalForm::ReleaseSequencer() { SpeedButtonSequencer->setChecked(false); }
void TTerminalForm::StopSequencerTimer() { SequencerTimer->stop(); }
void TTerminalForm::StartSequencerTimer(int interval) { SequencerTimer->start(interval); }
void TTerminalForm::SelectRow(int row) { SelectCommandRow(row); }
// Used by the sequencer to tell rows with no data string.
bool TTerminalForm::RowDataEmpty(int row) const { return table_.Cell(row, cfData).isEmpty(); }
bool TTerminalForm::SendRow(int row) { return SendDataString(table_.Cell(row, cfData)); }

int TTerminalForm::RowWait(int row) const {
  // toLatin1 turns characters it cannot encode into '?' before ParseWait reads the text.
  const QByteArray text = table_.Cell(row, cfWait).toLatin1();
  return ParseWait(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

}  // namespace probar
