/*
 * Drives three bus-tool panels through the panel factory and checks what they show and send: the
 * error statistics grid, the Q310 screen picture and the multiroom emulator list. Each test builds
 * a form with Create, which hands the factory the TSent callback so every packet a form sends
 * lands in sent.packets. It then feeds bus packets in through Receive and inspects widgets,
 * grabbed images or the sent list. Timer slots are called directly instead of waiting on the
 * timers, so results do not depend on timing. Pixel checks go through ColoursIn, which sorts
 * pixels into coarse colour classes rather than comparing exact colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "support/bus_packet.h"
#include "bustools/ui/multiroom_form.h"
#include "bustools/ui/q310_form.h"
#include "bustools/ui/statistics_form.h"
#include "shell/ui/panel_factory.h"

namespace probar {
namespace {

using test::Bytes;
using test::WithCheck;

using test::TSent;

// Builds a panel by its registered type name and checks both its class and the name it reports.
// EXPECT is used instead of ASSERT because gtest's fatal assertions only work in functions
// returning void; a failed cast yields a null pointer, which callers stop on with ASSERT_TRUE.
template <class Form>
std::unique_ptr<Form> Create(const char* type, TSent& sent) {
  TQProbarForm* panel = PanelFactory().Create(QString::fromLatin1(type), nullptr, sent.Callback());
  auto* form = qobject_cast<Form*>(panel);
  EXPECT_NE(form, nullptr) << type;
  if (form) {
    EXPECT_EQ(form->TypeName(), QString::fromLatin1(type));
  }
  return std::unique_ptr<Form>(form);
}

// Feeds a whole packet to the form as if it came off the bus; the size is narrowed to int to match
// ReceivePacket.
void Receive(TQProbarForm& form, Bytes packet) { form.ReceivePacket(packet.data(), static_cast<int>(packet.size()), 0.5); }

// Builds a packet from the given head bytes, then the text, then a terminating zero byte, all
// passed through WithCheck. For example Text({0x05, 0x10, 0x83, 9, 0}, "Hall") gives the five head
// bytes, the four letters and a 0 before WithCheck.
Bytes Text(std::initializer_list<int> head, const std::string& text) {
  Bytes bytes;
  for (int b : head) bytes.push_back(static_cast<uint8_t>(b));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return WithCheck(std::move(bytes));
}

// Colours found inside a rectangle of an image.
struct TColours {
  bool red = false, white = false, grey = false, other = false;
};
// Scans every pixel in the rectangle with inclusive bounds, since QRect::bottom and right are the
// last row and column. The checks run in order: strong red (R above 200, G and B below 60), then
// near-white (all above 200), then exactly 128 grey. Any other colour except pure black counts as
// other, so a black background sets no flag.
TColours ColoursIn(const QImage& image, const QRect& rect) {
  TColours c;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (p.red() > 200 && p.green() < 60 && p.blue() < 60) c.red = true;
      else if (p.red() > 200 && p.green() > 200 && p.blue() > 200) c.white = true;
      else if (p == QColor(128, 128, 128)) c.grey = true;
      else if (p != QColor(0, 0, 0)) c.other = true;
    }
  return c;
}

// ---- statistics ---------------------------------------------------------------------------

class StatisticsFormTest : public ::testing::Test {
 protected:
  // At 424 pixels wide each of the five grid columns is 80 pixels; ColumnsFollowThePanelWidth
  // shows that 100 more pixels add 20 to each column.
  void SetUp() override {
    form = Create<TStatisticsForm>("TStatisticsForm", sent);
    ASSERT_TRUE(form);
    form->resize(424, 500);
    form->show();
  }
  QString Cell(int row, int column) const {
    return form->StringGrid()->model()->index(row, column).data().toString();
  }
  // Builds a counter packet from a block number, a counter kind and one byte per slot. The tests
  // expect block b to fill the 16 rows from b*16 (block 2 gives 0x20..0x2F, block 4 gives
  // 0x40..0x4F), with kind 1 landing in column 3 and kind 2 in column 4.
  static Bytes Counters(int block, int kind, std::vector<int> values) {
    Bytes bytes = {0x7F, 0xFF, 0x09, 0x0A, uint8_t(block), uint8_t(kind)};
    for (int v : values) bytes.push_back(uint8_t(v));
    return WithCheck(std::move(bytes));
  }

  TSent sent;
  std::unique_ptr<TStatisticsForm> form;
};

TEST_F(StatisticsFormTest, GridShowsSlotsNamesAndCounters) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Q-Link Error Statistics"));
  QTableView* grid = form->StringGrid();
  ASSERT_EQ(grid->model()->rowCount(), 80);
  ASSERT_EQ(grid->model()->columnCount(), 5);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0x00"));
  EXPECT_EQ(Cell(79, 0), QStringLiteral("0x4F"));
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Overruns"));
  for (int column = 0; column < 5; ++column) EXPECT_EQ(grid->columnWidth(column), 80);

  // The fourth head byte picks the row (room 9 lands in row 0x20, room 1 in row 0x10); a last head
  // byte of 255 appends " *" to the name, and 0 leaves it bare.
  Receive(*form, Text({0x05, 0x10, 0x83, 9, 255}, "Living"));
  EXPECT_EQ(Cell(0x20, 1), QStringLiteral("Living *"));
  Receive(*form, Text({0x05, 0x10, 0x83, 9, 0}, "Living"));
  EXPECT_EQ(Cell(0x20, 1), QStringLiteral("Living"));
  // The literal is split so that \xFC does not swallow the hex digits c and e that follow it; the
  // test expects the single byte 0xFC to appear as ü.
  Receive(*form, Text({0x05, 0x10, 0x83, 1, 0}, "K\xFC"
                                                  "che"));
  EXPECT_EQ(Cell(0x10, 1), QString::fromUtf8("Küche"));
}

TEST_F(StatisticsFormTest, CounterCellsAreDrawnRedUnlessZero) {
  std::vector<int> values;
  // Sixteen counters 0..15 go to slots 0x20..0x2F, so slot 0x20 holds the only zero.
  for (int i = 0; i < 16; ++i) values.push_back(i);
  Receive(*form, Counters(2, 1, values));
  QTableView* grid = form->StringGrid();
  EXPECT_EQ(Cell(0x20, 3), QStringLiteral("0"));
  EXPECT_EQ(Cell(0x2F, 3), QStringLiteral("15"));

  // Brings rows 0x20 and 0x21 into view and lets pending paints finish before the viewport is
  // grabbed.
  grid->scrollTo(grid->model()->index(0x21, 3));
  QApplication::processEvents();
  const QImage image = grid->viewport()->grab().toImage();
  const QRect zero = grid->visualRect(grid->model()->index(0x20, 3));
  const QRect one = grid->visualRect(grid->model()->index(0x21, 3));
  const QRect slot = grid->visualRect(grid->model()->index(0x21, 0));
  ASSERT_TRUE(image.rect().contains(zero) && image.rect().contains(one));
  // Text only from 20 pixels into the cell; the selected row is not highlighted either.
  grid->selectRow(0x21);
  // The bottom 2 pixels are also left out of the sample. A zero count is drawn in white, any other
  // count in red.
  const TColours zeroColours = ColoursIn(image, zero.adjusted(20, 0, 0, -2));
  EXPECT_TRUE(zeroColours.white);
  EXPECT_FALSE(zeroColours.red);
  const TColours oneColours = ColoursIn(image, one.adjusted(20, 0, 0, -2));
  EXPECT_TRUE(oneColours.red);
  EXPECT_FALSE(oneColours.white);
  // Left of the text area, the cell background stays black.
  EXPECT_EQ(image.pixelColor(one.left() + 5, one.top() + 8), QColor(0, 0, 0));
  EXPECT_TRUE(ColoursIn(image, slot.adjusted(0, 0, 0, -2)).white);
  EXPECT_FALSE(ColoursIn(image, slot.adjusted(0, 0, 0, -2)).red);

  QHeaderView* header = grid->horizontalHeader();
  const QImage headerImage = header->grab().toImage();
  // Only the first section's top 16 rows are sampled, and both grey and white must appear there.
  const TColours headerColours = ColoursIn(headerImage, QRect(0, 0, header->sectionSize(0), 16));
  EXPECT_TRUE(headerColours.grey);
  EXPECT_TRUE(headerColours.white);
}

TEST_F(StatisticsFormTest, RoomListRequestsAndTheirTimer) {
  EXPECT_TRUE(form->TimerRequestRoomList()->isActive());
  EXPECT_EQ(form->TimerRequestRoomList()->interval(), 3000);
  // A tick before the packet below arrives sends nothing; only after that packet does a tick send
  // the room list request.
  form->TimerRequestRoomListTimer();
  EXPECT_TRUE(sent.packets.empty());
  Receive(*form, WithCheck({0x00, 0x21, 0xF6}));
  form->TimerRequestRoomListTimer();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x21, 0xFF, 0x34}}));
  Receive(*form, Text({0x05, 0x10, 0x83, 3, 0}, "Hall"));
  // A room name reply stops the timer, so requests stop once a name has arrived.
  EXPECT_FALSE(form->TimerRequestRoomList()->isActive());
}

TEST_F(StatisticsFormTest, ClearAsksFirstAndRefreshes) {
  QStringList asked;
  bool answer = false;
  // The confirmation hook replaces the dialog. The lambda records each prompt and returns whatever
  // answer holds at that moment.
  form->SetConfirmation([&](const QString& text) {
    asked << text;
    return answer;
  });
  form->findChild<QPushButton*>(QStringLiteral("ButtonClear"))->click();
  EXPECT_EQ(asked, QStringList{QStringLiteral("Are you shure?")});
  // Declining still sends the refresh request; only a yes adds the clear packet in front of it.
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x09}}));
  sent.packets.clear();
  answer = true;
  form->ButtonClearClick();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x0B}, {0x7F, 0xFF, 0x09, 0x09}}));
  sent.packets.clear();
  form->findChild<QPushButton*>(QStringLiteral("ButtonRefresh"))->click();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x09}}));
}

TEST_F(StatisticsFormTest, SortingKeepsTheSelectedSlotSelectedAndInView) {
  QTableView* grid = form->StringGrid();
  std::vector<int> values(16, 1);
  values[7] = 50;  // slot 0x47
  Receive(*form, Counters(4, 2, values));
  grid->setCurrentIndex(grid->model()->index(0x47, 0));
  grid->selectRow(0x47);

  form->StringGridHeaderClick(4);  // CRC Errors, largest first
  // Slot 0x47 holds the only 50 among ones, so largest-first puts it in row 0, and the current
  // index and the single selected row move with it.
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0x47"));
  EXPECT_EQ(Cell(0, 4), QStringLiteral("50"));
  EXPECT_EQ(grid->currentIndex().row(), 0);
  ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grid->selectionModel()->selectedRows().front().row(), 0);

  form->StringGridHeaderClick(4);  // smallest first: slot 0x47 is the last known counter
  // Smallest first, the fifteen slots holding 1 come first in slot order from 0x40, then 0x47 at
  // row 15; slots without counters follow.
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0x40"));
  EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("0x47"));
  EXPECT_EQ(grid->currentIndex().row(), 15);

  // New counters move the rows; the selection and the view follow slot 0x47.
  grid->scrollToBottom();
  // Block 0 adds sixteen counts of 100 in slots 0x00..0x0F. Slot 0x47's 50 still sorts before
  // them, so it keeps row 15.
  std::vector<int> block0(16, 100);
  Receive(*form, Counters(0, 2, block0));
  // The first click flips to largest first and the second click flips back to smallest first.
  form->StringGridHeaderClick(4);
  form->StringGridHeaderClick(4);  // smallest first again
  EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("0x47"));
  EXPECT_EQ(grid->currentIndex().row(), 15);
  grid->scrollToBottom();
  // With block 4 now at 200 and 250 at slot 0x47, smallest first gives 16×100 in rows 0..15,
  // 15×200 in rows 16..30 and 0x47 in row 31. The grid re-sorts when the packet arrives and must
  // keep the current index, the selection and the view on that slot.
  values.assign(16, 200);
  values[7] = 250;
  Receive(*form, Counters(4, 2, values));
  EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("0x47"));
  EXPECT_EQ(grid->currentIndex().row(), 31);
  EXPECT_EQ(grid->selectionModel()->selectedRows().front().row(), 31);
  QApplication::processEvents();
  const QRect shown = grid->visualRect(grid->currentIndex());
  EXPECT_TRUE(grid->viewport()->rect().contains(shown));

  // Slot heading: back to slot order; nothing was sent.
  form->StringGridHeaderClick(0);
  EXPECT_EQ(Cell(0x47, 0), QStringLiteral("0x47"));
  EXPECT_EQ(grid->currentIndex().row(), 0x47);
  EXPECT_TRUE(sent.packets.empty());
}

TEST_F(StatisticsFormTest, ColumnsFollowThePanelWidth) {
  form->resize(524, 400);
  QApplication::processEvents();
  for (int column = 0; column < 5; ++column) EXPECT_EQ(form->StringGrid()->columnWidth(column), 100);
}

// ---- Q310 -----------------------------------------------------------------------------------

Bytes ScreenData(int x, int page, std::vector<int> columns) {
  // Each column byte is an 8-pixel vertical strip at x plus its index, on rows page*8 to page*8+7,
  // with bit 0 at the top. For example, x 8, page 2 and the byte 0x81 blacken (8,16) and (8,23).
  Bytes bytes = {0x60, 0x00, 0x49, uint8_t(x), uint8_t(page)};
  for (int c : columns) bytes.push_back(uint8_t(c));
  return WithCheck(std::move(bytes));
}

// These are exact-colour checks; any other shade fails both.
bool Black(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(0, 0, 0); }
bool White(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(255, 255, 255); }

TEST(Q310FormTest, ScreenDataPaintsThePicture) {
  TSent sent;
  auto form = Create<TQ310Form>("TQ310Form", sent);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Q310"));
  EXPECT_TRUE(form->HasFixedBorder());
  // At zoom 1 the fixed frame is 25 pixels wider and 79 pixels taller than the 120 by 80 picture.
  EXPECT_EQ(form->size(), QSize(145, 159));
  EXPECT_EQ(form->Picture().size(), QSize(120, 80));
  // Samples every seventh pixel to confirm the picture starts all white.
  for (int y = 0; y < 80; y += 7)
    for (int x = 0; x < 120; x += 7) ASSERT_TRUE(White(form->Picture(), x, y));

  // A full black strip is sent first and then the same place is rewritten. This shows that new
  // data replaces the old bits instead of adding to them: only the two bits of 0x81 in column 0
  // stay black, and columns 1..15 go back to white.
  Receive(*form, ScreenData(8, 2, std::vector<int>(16, 0xFF)));
  std::vector<int> columns(16, 0);
  columns[0] = 0x81;
  Receive(*form, ScreenData(8, 2, columns));
  const QImage& picture = form->Picture();
  for (int y = 16; y <= 23; ++y)
    for (int x = 8; x <= 23; ++x) {
      const bool black = x == 8 && (y == 16 || y == 23);
      EXPECT_TRUE(black ? Black(picture, x, y) : White(picture, x, y)) << x << "," << y;
    }

  // Another command, or rows beyond the picture, change nothing.
  Bytes other = ScreenData(8, 2, std::vector<int>(16, 0xFF));
  // The command byte is changed and the final byte dropped, then WithCheck rebuilds the packet;
  // the form ignores it. Page 10 starts at row 80, past the 80-row picture, so that packet is
  // ignored too.
  other[2] = 0x48;
  Receive(*form, WithCheck(Bytes(other.begin(), other.end() - 1)));
  Receive(*form, ScreenData(0, 10, std::vector<int>(16, 0xFF)));
  int blackPixels = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) blackPixels += Black(form->Picture(), x, y);
  // Only (8,16) and (8,23) remain black.
  EXPECT_EQ(blackPixels, 2);

  // The shown picture is the same.
  const QImage shown = form->findChild<QLabel*>(QStringLiteral("Image"))->pixmap().toImage();
  // At zoom 1 the label shows the picture unscaled.
  EXPECT_EQ(shown.size(), QSize(120, 80));
  EXPECT_TRUE(Black(shown, 8, 23));

  form->findChild<QPushButton*>(QStringLiteral("RefreshButton"))->click();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x0E, 0xFF, 0x49, 0x49, 0x60}}));
}

TEST(Q310FormTest, ZoomCopyAndSave) {
  TSent sent;
  auto form = Create<TQ310Form>("TQ310Form", sent);
  ASSERT_TRUE(form);
  std::vector<int> columns(16, 0);
  columns[0] = 0x01;
  Receive(*form, ScreenData(0, 0, columns));

  // Zoom 3 makes the label's pixmap 360 by 240 and the window 385 by 319 (the same 25 and 79 pixel
  // frame). Equal minimum and maximum sizes pin the window at that size.
  form->SetZoom(3);
  EXPECT_EQ(form->size(), QSize(385, 319));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const QImage shown = form->findChild<QLabel*>(QStringLiteral("Image"))->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(360, 240));
  // Sharp pixels: picture pixel (0, 0) is a 3 x 3 black block, (1, 0) white.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_TRUE(Black(shown, x, y));
  EXPECT_TRUE(White(shown, 3, 0));
  EXPECT_TRUE(White(shown, 0, 3));

  // Copy and save both use the unscaled 120 by 80 picture, not the zoomed pixmap.
  form->CopyButtonClick();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(120, 80));
  EXPECT_TRUE(Black(copied, 0, 0));
  EXPECT_TRUE(White(copied, 1, 0));

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("screen.png"));
  ASSERT_TRUE(form->SavePicture(path));
  QImage saved(path);
  ASSERT_EQ(saved.size(), QSize(120, 80));
  EXPECT_TRUE(Black(saved, 0, 0));
  EXPECT_TRUE(White(saved, 0, 1));
  // Saving returns false when the target directory does not exist.
  EXPECT_FALSE(form->SavePicture(dir.filePath(QStringLiteral("missing/screen.png"))));

  // A zoom above the range is clamped to 4. Back at zoom 1, the window returns to its first size.
  form->SetZoom(9);
  EXPECT_EQ(form->Zoom(), 4);
  form->SetZoom(1);
  EXPECT_EQ(form->size(), QSize(145, 159));
}

// ---- multiroom ------------------------------------------------------------------------------

class MultiroomFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TMultiroomForm>("TMultiroomForm", sent);
    ASSERT_TRUE(form);
  }
  // Sends entries for rooms 0..32: room 1 has type 255, room 3 type 7, and the rest 0. The tests
  // expect type 255 to start checked, type 7 to disable its item, and room 0 to appear as a
  // disabled Main Room.
  void SendTable() {
    for (int room = 0; room <= 32; ++room) {
      const int type = room == 1 ? 255 : room == 3 ? 7 : 0;
      Receive(*form, Text({0x7F, 0x05, 0x83, room, type}, "Room " + std::to_string(room)));
    }
  }
  TSent sent;
  std::unique_ptr<TMultiroomForm> form;
};

TEST_F(MultiroomFormTest, CheckListShowsTheRoomTable) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Multiroom Emulator"));
  EXPECT_EQ(form->size(), QSize(330, 200));
  EXPECT_TRUE(form->HasFixedBorder());
  EXPECT_TRUE(form->TimerRoomTask()->isActive());
  EXPECT_EQ(form->TimerRoomTask()->interval(), 50);
  QListWidget* list = form->RoomCheckListBox();
  EXPECT_EQ(list->count(), 0);

  SendTable();
  ASSERT_EQ(list->count(), 33);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Main Room"));
  EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
  EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(list->item(3)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(list->item(32)->text(), QStringLiteral("Room 32"));
  EXPECT_TRUE(sent.packets.empty());

  // Ticking an item emulates the room and tells the master.
  list->item(2)->setCheckState(Qt::Checked);
  EXPECT_TRUE(form->Emulator().IsEmulated(2));
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x05, 0xFF, 0x33}}));
  sent.packets.clear();

  // None and All each send the same single packet as ticking an item. All checks only enabled
  // items, so Main Room and room 3 stay clear.
  form->findChild<QPushButton*>(QStringLiteral("ButtonNone"))->click();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x05, 0xFF, 0x33}}));
  for (int row = 0; row < 33; ++row) EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked) << row;
  sent.packets.clear();
  form->findChild<QPushButton*>(QStringLiteral("ButtonAll"))->click();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x05, 0xFF, 0x33}}));
  for (int row = 0; row < 33; ++row)
    EXPECT_EQ(list->item(row)->checkState(), row == 0 || row == 3 ? Qt::Unchecked : Qt::Checked) << row;

  // A second entry 32 resets the checks to the room types.
  Receive(*form, Text({0x7F, 0x05, 0x83, 32, 0}, "Room 32"));
  for (int row = 0; row < 33; ++row) EXPECT_EQ(list->item(row)->checkState(), row == 1 ? Qt::Checked : Qt::Unchecked);
}

TEST_F(MultiroomFormTest, RoomTaskAnswersOnePacketPerTick) {
  SendTable();
  // This packet gets no immediate answer. Replies leave only on room task ticks, and three ticks
  // here produce exactly these two packets, in this order.
  Receive(*form, WithCheck({0x10, 0x05, 0x23}));
  EXPECT_TRUE(sent.packets.empty());
  form->TimerRoomTaskTimer();
  form->TimerRoomTaskTimer();
  form->TimerRoomTaskTimer();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0xFF, 0x10, 0xA3, 0x10, 0, 0, 20, 0, 0, 0, 0, 0},
                                              {0x05, 0x10, 0x2F, 0x10, 0, 0xFF}}));
}

}  // namespace
}  // namespace probar
