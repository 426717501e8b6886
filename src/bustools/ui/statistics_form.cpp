/*
 * Shows a TStatisticsTable in a table view. The table owns all data and decides the row order; the
 * model here only maps view rows to table slots and notifies the view. Each packet goes to the
 * table, and the change bits it returns choose the form's reaction: stop the room-list timer,
 * reorder rows, or repaint cells. A reorder runs BeginReorder and EndReorder so the selection and
 * current row move with their slots. A delegate and a header subclass paint every cell with styles
 * from the table on a 17-pixel row pitch. A 3-second timer drives the table's room-list ticks
 * until the table reports them inactive.
 */
#include "bustools/ui/statistics_form.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/ui/painter_canvas.h"

namespace probar {

namespace {

// Height of the painted cell; the grid line drawn below it is not included.
constexpr int kRowHeight = 16;
// Each row is followed by its horizontal grid line.
constexpr int kRowPitch = kRowHeight + 1;
const QColor kLineColor(192, 192, 192);

// Fills only the top 16 pixels, draws the grid line on pixel 17, and clips the text to the cell so
// long text cannot cover the line or the next column; textOffset moves the text's left edge.
void PaintCell(QPainter* painter, const QRect& rect, const TStatisticsTable::TCellStyle& style,
               const QString& text, const QFont& font) {
  // The view shares one painter across all cells, so pen, font and clip changes are undone at the
  // end.
  painter->save();
  const QRect cell(rect.left(), rect.top(), rect.width(), kRowHeight);
  painter->fillRect(cell, ToQColor(style.background));
  painter->setPen(kLineColor);
  painter->drawLine(rect.left(), rect.top() + kRowHeight, rect.right(), rect.top() + kRowHeight);
  painter->setClipRect(cell);
  painter->setFont(font);
  painter->setPen(ToQColor(style.text));
  painter->drawText(cell.adjusted(style.textOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    text);
  painter->restore();
}

}  // namespace

// The grid's store: the table's cells in its current row order.
class TStatisticsModel : public QAbstractTableModel {
 public:
  TStatisticsModel(const TStatisticsTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: only the invisible root has children, and always kSlotCount rows, whether or
    // not a slot holds data.
    return parent.isValid() ? 0 : TStatisticsTable::kSlotCount;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : TStatisticsTable::kColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // The view row is first turned into a slot through the table's current order, then that slot's
    // text is decoded as Latin-1.
    return QString::fromLatin1(table_.CellText(table_.SlotAtRow(index.row()), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(TStatisticsTable::HeaderText(section));
  }

  // One signal covers the whole table, so any name or counter change repaints every cell.
  void CellsChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

  // Moves rows to the table's new order; selection and current row follow their slots.
  void BeginReorder() {
    // Slots are read from slotOfRow_, the order the view last showed, not from the table. This
    // keeps them correct even when the table has already reordered, as happens in ReceivePacket.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    oldPersistent_ = persistentIndexList();
    oldSlots_.clear();
    for (const QModelIndex& i : oldPersistent_) oldSlots_.push_back(slotOfRow_[i.row()]);
  }
  void EndReorder() {
    QModelIndexList moved;
    // Each saved index moves to its slot's new row and keeps its column; e.g. a current row 2
    // holding slot 7 becomes row 5 if the table now puts slot 7 there.
    for (int k = 0; k < oldPersistent_.size(); ++k)
      moved.push_back(index(table_.RowOfSlot(oldSlots_[k]), oldPersistent_[k].column()));
    changePersistentIndexList(oldPersistent_, moved);
    oldPersistent_.clear();
    // The next reorder must start from the order the view now shows.
    RememberOrder();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  void RememberOrder() {
    // Snapshot of the table's row-to-slot mapping.
    for (int row = 0; row < TStatisticsTable::kSlotCount; ++row) slotOfRow_[row] = table_.SlotAtRow(row);
  }

 private:
  const TStatisticsTable& table_;
  // Matches the table's order as of the last layoutChanged. It starts all zeros, so RememberOrder
  // must run before the first reorder.
  int slotOfRow_[TStatisticsTable::kSlotCount] = {};
  QModelIndexList oldPersistent_;
  // Parallel to oldPersistent_: entry k is the slot that index k showed.
  std::vector<int> oldSlots_;
};

namespace {

// Draws every cell itself: black cells, red non-zero counters; no selection highlight.
class TStatisticsDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The style is chosen from the column and the displayed text, so colour follows the value
    // shown.
    const QString text = index.data().toString();
    PaintCell(painter, option.rect, TStatisticsTable::CellStyle(index.column(), text.toStdString()), text,
              option.font);
    // The current row gets the focus outline while the grid has the focus.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The outline is drawn as dotted white lines on the first and last pixel rows of the 16-pixel
    // cell, in every column of the current row.
    if (view && view->hasFocus() && view->currentIndex().row() == index.row()) {
      painter->save();
      QPen pen(Qt::white, 1, Qt::DotLine);
      painter->setPen(pen);
      const QRect r = option.rect;
      painter->drawLine(r.left(), r.top(), r.right(), r.top());
      painter->drawLine(r.left(), r.top() + kRowHeight - 1, r.right(), r.top() + kRowHeight - 1);
      painter->restore();
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The height is forced to the pitch so rows line up with the header and with PaintCell's grid
    // lines.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowPitch};
  }
};

// The header row: grey with white text, plus a small mark on the column the rows are sorted by.
class TStatisticsHeader : public QHeaderView {
 public:
  TStatisticsHeader(const TStatisticsTable& table, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), table_(table) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    // Invalid rectangles are skipped.
    if (!rect.isValid()) return;
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    PaintCell(painter, rect, TStatisticsTable::HeaderStyle(), text, font());
    // Only the sort column gets the mark.
    if (table_.SortColumn() == logicalIndex) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->setPen(Qt::NoPen);
      painter->setBrush(Qt::white);
      // After the heading's text where there is room, else at the cell's right edge.
      const int x = std::min(rect.left() + fontMetrics().horizontalAdvance(text) + 4, rect.right() - 9);
      const int y = rect.top() + 5;
      QPolygon mark;
      // A triangle 7 wide and 5 high, 5 pixels below the top: pointing down for descending, up for
      // ascending.
      if (table_.SortDescending())
        mark << QPoint(x, y) << QPoint(x + 7, y) << QPoint(x + 3, y + 5);
      else
        mark << QPoint(x + 3, y) << QPoint(x + 7, y + 5) << QPoint(x, y + 5);
      painter->drawPolygon(mark);
      painter->restore();
    }
  }

 private:
  const TStatisticsTable& table_;
};

}  // namespace

TStatisticsForm::TStatisticsForm(QWidget* parent, SendCallback send)
    : TQProbarForm(parent, send), table_(SendFunction()) {
  setWindowTitle(QStringLiteral("Q-Link Error Statistics"));
  resize(420, 400);
  setMinimumSize(336, 232);
  SetMinimumOuterSize(336, 232);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("StringGrid"));
  model_ = new TStatisticsModel(table_, this);
  // Must run before any reorder, since slotOfRow_ starts all zeros.
  model_->RememberOrder();
  auto* header = new TStatisticsHeader(table_, grid_);
  header->setObjectName(QStringLiteral("StringGridHeader"));
  grid_->setHorizontalHeader(header);
  grid_->setModel(model_);
  grid_->setItemDelegate(new TStatisticsDelegate(grid_));
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  // Widths are fixed here and set by FormResize instead.
  header->setSectionResizeMode(QHeaderView::Fixed);
  // The header uses the same pitch as the rows.
  header->setFixedHeight(kRowPitch);
  header->setMinimumSectionSize(0);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The minimum is lowered before the default is set, so a larger minimum cannot hold back the
  // 17-pixel rows.
  grid_->verticalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setDefaultSectionSize(kRowPitch);
  // Qt's grid is off because PaintCell draws its own lines.
  grid_->setShowGrid(false);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setWordWrap(false);
  QPalette pal = grid_->palette();
  // Black base fills the area below the last row, matching the black cells.
  pal.setColor(QPalette::Base, Qt::black);
  grid_->setPalette(pal);
  connect(header, &QHeaderView::sectionClicked, this, &TStatisticsForm::StringGridHeaderClick);

  buttonRefresh_ = new QPushButton(QStringLiteral("Refresh"), this);
  buttonRefresh_->setObjectName(QStringLiteral("ButtonRefresh"));
  buttonClear_ = new QPushButton(QStringLiteral("Clear"), this);
  buttonClear_->setObjectName(QStringLiteral("ButtonClear"));
  connect(buttonRefresh_, &QPushButton::clicked, this, &TStatisticsForm::ButtonRefreshClick);
  connect(buttonClear_, &QPushButton::clicked, this, &TStatisticsForm::ButtonClearClick);

  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(8, 8, 8, 8);
  strip->addWidget(buttonRefresh_);
  strip->addWidget(buttonClear_);
  strip->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(grid_, 1);
  layout->addLayout(strip);

  // Default confirmation dialog; SetConfirmation replaces it.
  confirm_ = [this](const QString& text) {
    return QMessageBox::question(this, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TimerRequestRoomList"));
  // Fires every 3 seconds from construction until TimerRequestRoomListTimer or a chTimerStopped
  // packet stops it.
  timer_->setInterval(3000);
  connect(timer_, &QTimer::timeout, this, &TStatisticsForm::TimerRequestRoomListTimer);
  timer_->start();
  // Sets the initial column widths from the current bounds.
  FormResize();
}

TStatisticsForm::~TStatisticsForm() = default;

void TStatisticsForm::ReceivePacket(uint8_t* bytes, int count, double) {
  // The result is a bitmask, and one packet can set several bits; each is handled below in turn.
  const int change = table_.ReceivePacket(bytes, count);
  if (change & TStatisticsTable::chTimerStopped) timer_->stop();
  if (change & TStatisticsTable::chOrder) {
    // Begin and End run back to back because the table has already reordered itself. slotOfRow_
    // still holds the old order, so the persistent indexes move correctly.
    model_->BeginReorder();
    model_->EndReorder();
    // Keeps the current row in view after it moved.
    if (grid_->currentIndex().isValid()) grid_->scrollTo(grid_->currentIndex());
  }
  // Any name or counter change repaints the whole grid.
  if (change & (TStatisticsTable::chNames | TStatisticsTable::chCounters)) model_->CellsChanged();
}

void TStatisticsForm::ButtonRefreshClick() { table_.RequestCounters(); }

void TStatisticsForm::ButtonClearClick() {
  // An unset confirmation counts as No. The table gets the answer either way.
  const bool confirmed = confirm_ && confirm_(QStringLiteral("Are you shure?"));
  table_.ClearCounters(confirmed);
}

void TStatisticsForm::TimerRequestRoomListTimer() {
  table_.RoomListTimerTick();
  // The tick runs first, then the timer stops once the table reports it inactive.
  if (!table_.RoomListTimerActive()) timer_->stop();
}

void TStatisticsForm::StringGridHeaderClick(int column) {
  // Here Begin runs before the table changes its order; both sequences work because Begin reads
  // slotOfRow_.
  model_->BeginReorder();
  const bool moved = table_.HeaderClicked(column);
  model_->EndReorder();
  // Repaints the header so the sort mark moves to the clicked column.
  grid_->horizontalHeader()->viewport()->update();
  // Scrolls only when the order actually changed.
  if (moved && grid_->currentIndex().isValid()) grid_->scrollTo(grid_->currentIndex());
}

QSize TStatisticsForm::sizeHint() const { return {420, 400}; }

void TStatisticsForm::FormResize() {
  // Every column gets the same width, which the table derives from the form's width.
  const int width = TStatisticsTable::ColumnWidth(Bounds().width());
  for (int column = 0; column < TStatisticsTable::kColumnCount; ++column) grid_->setColumnWidth(column, width);
}

void TStatisticsForm::resizeEvent(QResizeEvent* event) {
  // Column widths follow each resize after the base class has handled it.
  TQProbarForm::resizeEvent(event);
  FormResize();
}

// Recomputed on show as well.
void TStatisticsForm::showEvent(QShowEvent* event) {
  TQProbarForm::showEvent(event);
  FormResize();
}

}  // namespace probar
