/*
 * Wraps TBootManager in a Qt panel. The model shows the manager's cells, the delegate paints each
 * cell through the manager's DrawCell, and the form forwards every button, grid, timer and link
 * event to the manager before calling Refresh. Refresh is where the view catches up: it compares
 * the manager's Revision with the last one shown and only then syncs the model, selection and
 * enabled states. Hooks route the manager's sends, messages, programmer launches and status
 * reports back into the form.
 */
#include "firmware/ui/boot_manager_form.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include "firmware/ui/ansi_text.h"
#include "platform/app_paths.h"
#include "platform/locale_compare.h"
#include "platform/programmer_launcher.h"

namespace probar {

// The table as the view sees it: the manager's cells, row 0 being the headings.
class TBootTableModel : public QAbstractTableModel {
 public:
  // rows_ caches the row count so Sync can tell a change in count from a change in contents.
  explicit TBootTableModel(const TBootManager& manager, QObject* parent)
      : QAbstractTableModel(parent), manager_(manager), rows_(manager.RowCount()) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : TBootManager::kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // The manager keeps each device's state typed; its text is made here, as it is shown.
    return FromAnsiOrPath(manager_.Cell(index.row(), index.column()));
  }

  // A changed count resets the whole model, since rows may have come or gone anywhere. Otherwise
  // one dataChanged covers every cell; with 3 rows it spans (0,0) to (2, kColumns - 1). With zero
  // rows and no change nothing is emitted, because index(-1, ...) would be invalid.
  void Sync() {
    if (manager_.RowCount() != rows_) {
      beginResetModel();
      rows_ = manager_.RowCount();
      endResetModel();
    } else if (rows_ > 0) {
      emit dataChanged(index(0, 0), index(rows_ - 1, TBootManager::kColumns - 1));
    }
  }

 private:
  const TBootManager& manager_;
  int rows_;
};

namespace {

// Every cell is painted by the manager's drawing rules.
class TBootCellDelegate : public QStyledItemDelegate {
 public:
  TBootCellDelegate(const TBootManager& manager, QObject* parent) : QStyledItemDelegate(parent), manager_(manager) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Save and restore keep the canvas's font and pen changes from leaking into the next cell's
    // painting.
    painter->save();
    TAnsiPainterCanvas canvas(*painter);
    canvas.SetFont(11, false, true);  // 8 points of a fixed-width face
    const QRect r = option.rect;
    // DrawCell takes the column before the row, and a rectangle as left, top, right, bottom where
    // right is left + width, one past QRect::right().
    manager_.DrawCell(canvas, index.column(), index.row(), {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    painter->restore();
  }

 private:
  const TBootManager& manager_;
};

// Height of the band below the grid; both buttons are centred vertically in it.
constexpr int kButtonStrip = 46;
constexpr int kButtonWidth = 97;
constexpr int kButtonHeight = 34;
constexpr int kMinimumHeight = 200;
constexpr int kDesignHeight = 168;

}  // namespace

TBootManagerForm::TBootManagerForm(QWidget* parent, SendCallback send) : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Boot Manager"));

  TBootManager::THooks hooks;
  hooks.send = [this](const uint8_t* b, int n) { Send(b, n); };
  // Both texts are decoded as Windows Western before the locale comparison, so the order follows
  // characters rather than raw byte values.
  hooks.compare = [](const std::string& a, const std::string& b) { return LocaleCompareText(FromAnsi(a), FromAnsi(b)); };
  hooks.firmwareDirs = [] { return FirmwareDirNames(); };
  hooks.message = [this](const std::string& text) { ShowMessage(FromAnsiOrPath(text)); };
  // A launcher set through SetProgrammerLauncher replaces the real launch entirely, message
  // included. The message appears only when a real launch returns None.
  hooks.launchProgrammer = [this](const std::string& text) {
    if (launcher_) {
      launcher_(text);
    } else if (LaunchProgrammer(text) == TProgrammerLaunch::None) {
      ShowMessage(QStringLiteral("No programmer application could be started for %1: none is running, "
                                 "and none is set up on this computer.")
                      .arg(FromAnsi(text)));
    }
  };
  hooks.statusReported = [this](TBootLoader::TState state, int percent) { StatusReported(state, percent); };
  manager_ = std::make_unique<TBootManager>(std::move(hooks));

  // The model and delegate hold references to *manager_, so the manager is built first and must
  // outlive the grid.
  model_ = new TBootTableModel(*manager_, this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("StringGrid"));
  grid_->setModel(model_);
  grid_->setItemDelegate(new TBootCellDelegate(*manager_, grid_));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  // Rows are fixed at the manager's row height, so the grid's cells match the manager's drawing
  // rules.
  grid_->verticalHeader()->setMinimumSectionSize(TBootManager::kRowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(TBootManager::kRowHeight);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setShowGrid(true);
  grid_->setWordWrap(false);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(8);
  grid_->setFont(font);
  QPalette palette = grid_->palette();
  palette.setColor(QPalette::Base, QColor(128, 128, 128));
  grid_->setPalette(palette);
  // Fixed column widths, with no horizontal scroll bar, are what the fixed window width below is
  // made to fit.
  for (int c = 0; c < TBootManager::kColumns; ++c) grid_->setColumnWidth(c, TBootManager::kColumnWidths[c]);

  buttonScan_ = new QPushButton(QStringLiteral("Scan Version"), this);
  buttonScan_->setObjectName(QStringLiteral("ButtonScan"));
  buttonProgramm_ = new QPushButton(QStringLiteral("Update Selected"), this);
  buttonProgramm_->setObjectName(QStringLiteral("ButtonProgramm"));
  connect(buttonScan_, &QPushButton::clicked, this, [this] { ButtonScanClick(); });
  connect(buttonProgramm_, &QPushButton::clicked, this, [this] { ButtonProgrammClick(); });
  connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { StringGridDblClick(index.row()); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { GridCurrentRowChanged(current.row()); });

  // The window's width is fixed to the columns plus the scroll bar.
  setMinimumWidth(TBootManager::kWindowWidth);
  setMaximumWidth(TBootManager::kWindowWidth);
  setMinimumHeight(kMinimumHeight);
  // The larger of the design and minimum heights is used: with 168 and 200, the form opens 200
  // high.
  resize(TBootManager::kWindowWidth, std::max(kDesignHeight, kMinimumHeight));
  LayOut();

  // The manager ticks every 2 s, and version rows are resolved one at a time every 100 ms.
  bootLoaderTimer_.setInterval(2000);
  connect(&bootLoaderTimer_, &QTimer::timeout, this, [this] { BootLoaderTimerTimer(); });
  checkVersionTableTimer_.setInterval(100);
  connect(&checkVersionTableTimer_, &QTimer::timeout, this, [this] { CheckVersionTableTimerTimer(); });
  bootLoaderTimer_.start();
  checkVersionTableTimer_.start();
  // shownRevision_ starts at the largest uint64 value, so this Refresh syncs for any smaller
  // revision.
  Refresh();
}

TBootManagerForm::~TBootManagerForm() {
  // Timers stop first so that no tick reaches the manager while the form is torn down.
  bootLoaderTimer_.stop();
  checkVersionTableTimer_.stop();
  // The grid paints and reports through the manager: it goes first.
  delete grid_;
  // With grid_ null, Refresh's guard returns at once if a hook calls back during the rest of the
  // teardown.
  grid_ = nullptr;
}

void TBootManagerForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
  // The hosting window keeps the width too, whatever its frame adds.
  if (QMdiSubWindow* host = Host()) {
    const QMargins frame = host->contentsMargins();
    // With 4-pixel frame margins on each side, the host's fixed width is kWindowWidth + 8.
    const int width = TBootManager::kWindowWidth + frame.left() + frame.right();
    host->setMinimumWidth(width);
    host->setMaximumWidth(width);
  }
  // FormShow runs on the first show only; later shows just renew the host's width.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TBootManagerForm::resizeEvent(QResizeEvent* event) {
  TQProbarForm::resizeEvent(event);
  LayOut();
}

void TBootManagerForm::LayOut() {
  const int w = width();
  const int h = height();
  // The grid fills everything above the button band; max keeps its height from going negative on a
  // very short form.
  grid_->setGeometry(0, 0, w, std::max(0, h - kButtonStrip));
  // With h = 200 the grid is 154 high and the buttons' top is 154 + 6 = 160.
  const int top = h - kButtonStrip + (kButtonStrip - kButtonHeight) / 2;
  // The buttons keep their designed width unless the system font needs more for the caption.
  const int scanWidth = std::max(kButtonWidth, buttonScan_->sizeHint().width());
  const int programWidth = std::max(kButtonWidth, buttonProgramm_->sizeHint().width());
  buttonScan_->setGeometry(8, top, scanWidth, kButtonHeight);
  // The update button is right-aligned with an 8-pixel margin, mirroring the scan button on the
  // left.
  buttonProgramm_->setGeometry(w - 8 - programWidth, top, programWidth, kButtonHeight);
}

void TBootManagerForm::FormShow() {
  manager_->FormShow();
  Refresh();
}

void TBootManagerForm::ShowMessage(const QString& message) {
  // A handler set through SetMessageHandler replaces the modal box entirely.
  if (messageHandler_) {
    messageHandler_(message);
  } else {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
  }
}

void TBootManagerForm::ReceivePacket(uint8_t* bytes, int count, double) {
  manager_->Receive(bytes, count);
  Refresh();
}

void TBootManagerForm::LinkLost(bool willReconnect) {
  if (willReconnect) return;
  manager_->LinkLost();
  Refresh();
}

// Each event handler here calls the manager's handler of the same name and then Refresh, which
// does nothing if the revision did not change.
void TBootManagerForm::ButtonScanClick() {
  manager_->ButtonScanClick();
  Refresh();
}

void TBootManagerForm::ButtonProgrammClick() {
  manager_->ButtonProgrammClick();
  Refresh();
}

void TBootManagerForm::StringGridDblClick(int row) {
  manager_->StringGridDblClick(row);
  Refresh();
}

void TBootManagerForm::BootLoaderTimerTimer() {
  manager_->Tick();
  Refresh();
}

void TBootManagerForm::CheckVersionTableTimerTimer() {
  // A negative result means nothing was resolved, so the frequent timer leaves an idle view alone.
  if (manager_->ResolveNextRow() >= 0) Refresh();
}

void TBootManagerForm::GridCurrentRowChanged(int row) {
  // Refresh's own setCurrentIndex fires currentRowChanged; syncingSelection_ stops that from
  // echoing back into SelectRow. Row -1 comes from a cleared current index.
  if (syncingSelection_ || row < 0) return;
  manager_->SelectRow(row);
  Refresh();
}

void TBootManagerForm::StatusReported(TBootLoader::TState state, int percent) {
  bootLoaderTimer_.start();  // the next tick comes a full interval after this report
  Refresh();
  emit BootStatusReported(state, percent);
}

void TBootManagerForm::Refresh() {
  // model_ and grid_ are null until the constructor creates them, and grid_ is null again after
  // the destructor, so hooks firing then change nothing.
  if (!model_ || !grid_ || manager_->Revision() == shownRevision_) return;
  shownRevision_ = manager_->Revision();
  model_->Sync();
  syncingSelection_ = true;
  const QModelIndex current = model_->index(manager_->SelectedRow(), 0);
  // Setting the selection only when the rows differ avoids needless selection signals.
  if (grid_->currentIndex().row() != current.row())
    grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  syncingSelection_ = false;
  buttonProgramm_->setEnabled(manager_->ButtonProgrammEnabled());
  grid_->setEnabled(manager_->GridEnabled());
  // The whole viewport is repainted because each cell's look comes from the manager through the
  // delegate, not only from the model's text.
  grid_->viewport()->update();
}

}  // namespace probar
