/*
 * Tests TLoggerForm, the log window, both alone and hosted in a TMainForm. Its table shows
 * TLogCore's lines, with each cell's text as display data and its marker under Qt::UserRole, and a
 * status bar of four labels shows the link error counts. Packets arrive through ReceivePacket or,
 * in a main window, through ReceiveCallback, which hands them to each open log window in turn. The
 * first window restores an echo's type byte and so is the only one that shows it as sent. Further
 * tests cover the delayed repaint, the gray highlight, copying and saving lines, workspace keys
 * and sizing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QScrollBar>
#include <QStyle>
#include <QAbstractItemView>
#include <memory>
#include <vector>

#include "bustools/ui/logger_form.h"
#include "bustools/ui/terminal_form.h"
#include "link/ui/qcom_form.h"
#include "shell/ui/main_form.h"
#include "base/ini_file.h"
#include "shell/ui/panel_factory.h"
#include "support/test_support.h"

using namespace probar;

namespace {

// Noon as a fraction of the day, so every line starts with 12:00:00.00.
constexpr double kNoon = 0.5;

class LogFormTest : public ::testing::Test {
 protected:
  // Built with no parent, outside any main window.
  std::unique_ptr<TLoggerForm> form = std::make_unique<TLoggerForm>(nullptr, SendCallback());

  // Takes the bytes by value, so the echo restoration inside the form changes only this copy.
  void Receive(std::vector<uint8_t> bytes, TLoggerForm* target = nullptr) {
    (target ? target : form.get())->ReceivePacket(bytes.data(), static_cast<int>(bytes.size()), kNoon);
  }
  QString Cell(int row, int column, TLoggerForm* target = nullptr) const {
    QAbstractItemModel* model = (target ? target : form.get())->StringGrid->model();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
  }
  // The marker character is kept apart from the shown text: '!' for column 0, and '<', '>' or '%'
  // for the byte columns.
  QString Marker(int row, int column) const {
    QAbstractItemModel* model = form->StringGrid->model();
    return model->data(model->index(row, column), Qt::UserRole).toString();
  }
  // One label per status panel, in the order Overflow, Overrun, CRC-Error and an empty fourth one.
  QStringList StatusTexts() const {
    QStringList texts;
    for (QLabel* label : form->StatusBar->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
};

// The newest line is in the last row.
constexpr int kLast = kLogRows - 1;

}  // namespace

TEST_F(LogFormTest, StartsEmptyWithBothFiltersAndNoMarking) {
  EXPECT_EQ(form->windowTitle(), "UART Log Window");
  EXPECT_TRUE(form->TxCheckBox->isChecked());
  EXPECT_TRUE(form->RxCheckBox->isChecked());
  ASSERT_EQ(form->MarkBox->count(), 54);
  EXPECT_EQ(form->MarkBox->currentIndex(), 0);
  EXPECT_EQ(form->MarkBox->itemText(0), "No Marking");
  EXPECT_EQ(form->MarkBox->itemText(53), "EV_Loader_Type_Ok");
  EXPECT_FALSE(form->SpeedButtonMark->isChecked());
  EXPECT_EQ(form->StringGrid->model()->rowCount(), 200);
  EXPECT_EQ(form->StringGrid->model()->columnCount(), 6);
  EXPECT_EQ(StatusTexts(), (QStringList{"Overflow: 0", "Overrun: 0", "CRC-Error: 0", ""}));
  EXPECT_EQ(form->size(), QSize(336, 205));
}

TEST_F(LogFormTest, ReceivedAndEchoedLines) {
  Receive({0x56, 0x01, 0x00, 0x01, 0x10, 0x46});
  EXPECT_EQ(Cell(kLast, 0), "12:00:00.00 Rx: ");
  EXPECT_EQ(Cell(kLast, 1), "56");
  EXPECT_EQ(Cell(kLast, 4), "01 10 46 ");
  EXPECT_EQ(Cell(kLast, 5), "   F");
  // The display text carries no marker, so the marker is read through Marker instead.
  EXPECT_EQ(Marker(kLast, 0), "!");
  EXPECT_EQ(Marker(kLast, 1), "<");

  // Passed directly rather than through Receive, so the test can see byte 0 turned from 02 into
  // 56.
  std::vector<uint8_t> echo = {0x02, 0x01, 0x00, 0x01, 0x10, 0x46};
  form->ReceivePacket(echo.data(), 6, kNoon);
  EXPECT_EQ(echo[0], 0x56) << "later panels see the restored type byte";
  EXPECT_EQ(Cell(kLast, 0), "12:00:00.00 Tx: ");
  EXPECT_EQ(Cell(kLast, 1), "56");
  EXPECT_EQ(Marker(kLast, 1), ">");
  // The earlier line has moved up one row.
  EXPECT_EQ(Cell(kLast - 1, 0), "12:00:00.00 Rx: ");

  Receive({0x56, 0x01, 0x00, 0x01, 0x10, 0x47});
  EXPECT_EQ(Marker(kLast, 5), "%");
  // A one-byte packet leaves columns 2 and 3 empty.
  Receive({0x56});
  EXPECT_EQ(Cell(kLast, 1), "56");
  EXPECT_EQ(Cell(kLast, 2), "");
  EXPECT_EQ(Cell(kLast, 3), "");
}

TEST_F(LogFormTest, FiltersAndLinkErrorCounters) {
  form->RxCheckBox->click();
  ASSERT_FALSE(form->RxCheckBox->isChecked());
  Receive({0x56, 0x01, 0x00, 0x57});
  EXPECT_EQ(Cell(kLast, 0), "");
  const uint8_t eot[] = {0x01, 0x00, 0x02};
  form->ReceiveLinkErrors(eot, 3);
  // The 3-byte frame adds overrun 1 and CRC 2, and the 1-byte frame adds only another overrun,
  // giving Overrun 2 and CRC-Error 2. Both are counted even though Rx is off.
  form->ReceiveLinkErrors(eot, 1);  // a short EOT frame counts only what it has
  EXPECT_EQ(StatusTexts(), (QStringList{"Overflow: 0", "Overrun: 2", "CRC-Error: 2", ""}));
  EXPECT_EQ(Cell(kLast, 0), "");

  form->TxCheckBox->click();
  std::vector<uint8_t> echo = {0x02, 0x01, 0x00, 0x55};
  form->ReceivePacket(echo.data(), 4, kNoon);
  EXPECT_EQ(echo[0], 0x02) << "a filtered echo stays as it came";
  EXPECT_EQ(Cell(kLast, 0), "");

  form->ClearPanel();
  EXPECT_EQ(StatusTexts(), (QStringList{"Overflow: 0", "Overrun: 0", "CRC-Error: 0", ""}));
}

TEST_F(LogFormTest, OnlyTheFirstLogWindowShowsTheEchoAsSent) {
  TLoggerForm second(nullptr, SendCallback());
  std::vector<uint8_t> echo = {0x02, 0x01, 0x00, 0x01, 0x10, 0x46};
  // Both windows get the same buffer in turn; the first rewrites 02 to 56 before the second reads
  // it.
  for (TLoggerForm* panel : {form.get(), &second}) panel->ReceivePacket(echo.data(), 6, kNoon);
  EXPECT_EQ(Cell(kLast, 0), "12:00:00.00 Tx: ");
  EXPECT_EQ(Cell(kLast, 0, &second), "12:00:00.00 Rx: ");
  EXPECT_EQ(Cell(kLast, 1, &second), "56");
}

TEST_F(LogFormTest, The201stPacketPushesTheFirstOut) {
  // Packet i shows i in column 2, and 200 in hex is C8.
  for (int i = 0; i < 201; ++i) Receive({0x56, static_cast<uint8_t>(i), 0x00});
  EXPECT_EQ(Cell(0, 2), "01");
  EXPECT_EQ(Cell(kLast, 2), "C8");
  form->ClearPanel();
  EXPECT_EQ(Cell(0, 2), "");
  EXPECT_EQ(Cell(kLast, 2), "");
}

TEST_F(LogFormTest, BurstOfPacketsIsShownOnceTheRefreshIsDue) {
  // Each dataChanged signal is one repaint the model asks for.
  QSignalSpy refreshes(form->StringGrid->model(), &QAbstractItemModel::dataChanged);
  Receive({0x56, 0x01, 0x00, 0x57});
  EXPECT_EQ(refreshes.count(), 1) << "the first line after a quiet spell shows at once";
  for (int i = 0; i < 30; ++i) Receive({0x56, 0x02, 0x00, 0x54});
  EXPECT_EQ(Cell(kLast, 2), "02") << "the lines are there before they are painted";
  EXPECT_EQ(refreshes.count(), 1) << "the burst waits for the refresh";
  // The refresh that falls due after the burst shows all 30 lines with a single signal.
  EXPECT_TRUE(test::WaitUntil([&] { return refreshes.count() == 2; }));
}

TEST_F(LogFormTest, HighlightIsDrawnGray) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Receive({0x00, 0x11, 0x00, 0x52});        // echo of AC_Play sent as 43 11 00
  Receive({0x53, 0x12, 0x00, 0x41});        // another command
  Receive({0x56, 0x01, 0x00, 0x01, 0x10, 0x46});  // received, check right
  const QHeaderView* columns = form->StringGrid->horizontalHeader();
  EXPECT_EQ(columns->sectionSize(0), 80);
  EXPECT_EQ(columns->sectionSize(3), 16);
  EXPECT_EQ(columns->sectionSize(5), 176);
  // Columns 0, 3 and 5 have fixed widths, and column 4 takes what the grid's width leaves.
  EXPECT_EQ(columns->sectionSize(4), form->StringGrid->width() - 328);

  auto cellRect = [&](int row, int column) {
    return form->StringGrid->visualRect(form->StringGrid->model()->index(row, column));
  };
  auto backgroundAt = [&](const QImage& image, int row, int column) {
    const QRect r = cellRect(row, column);
    // Samples a pixel at the cell's bottom-right edge, away from its text, to read the background.
    return QColor(image.pixel(r.right() - 1, r.bottom())).rgb() & 0xFFFFFF;
  };
  auto hasColour = [&](const QImage& image, int row, int column, QRgb colour) {
    const QRect r = cellRect(row, column).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == colour) return true;
    return false;
  };
  constexpr QRgb kBlack = 0x000000, kGray = 0x808080;

  form->MarkBox->setCurrentIndex(3);  // "AC_Play"
  QImage image = form->StringGrid->viewport()->grab().toImage();
  // Choosing an entry highlights nothing while the Mark button is up.
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(backgroundAt(image, kLast - 2, column), kBlack) << "Mark is up, column " << column;

  form->SpeedButtonMark->click();
  ASSERT_TRUE(form->SpeedButtonMark->isChecked());
  image = form->StringGrid->viewport()->grab().toImage();
  // With the button down, only the line whose byte 1 matches, the AC_Play echo, turns gray, and
  // never in the time column.
  EXPECT_EQ(backgroundAt(image, kLast - 2, 0), kBlack);
  for (int column = 1; column < 6; ++column) {
    EXPECT_EQ(backgroundAt(image, kLast - 2, column), kGray) << "column " << column;
    EXPECT_EQ(backgroundAt(image, kLast - 1, column), kBlack) << "column " << column;
    EXPECT_EQ(backgroundAt(image, kLast, column), kBlack) << "column " << column;
  }
  // Text colours: gray time, yellow/olive for the sent line, lime/green for the received one.
  EXPECT_TRUE(hasColour(image, kLast - 2, 0, kGray));
  EXPECT_TRUE(hasColour(image, kLast - 2, 1, 0xFFFF00));
  EXPECT_TRUE(hasColour(image, kLast - 2, 5, 0x808000));
  EXPECT_TRUE(hasColour(image, kLast, 1, 0x00FF00));
  EXPECT_TRUE(hasColour(image, kLast, 4, 0x00FF00));
  EXPECT_TRUE(hasColour(image, kLast, 5, 0x008000));
  EXPECT_FALSE(hasColour(image, kLast, 1, 0x008000));

  // Going back to No Marking removes the highlight even with the button down.
  form->MarkBox->setCurrentIndex(0);
  image = form->StringGrid->viewport()->grab().toImage();
  EXPECT_EQ(backgroundAt(image, kLast - 2, 2), kBlack);

  // The newest line stays at the bottom of the visible area.
  const QRect bottom = cellRect(kLast, 0);
  EXPECT_TRUE(form->StringGrid->viewport()->rect().contains(bottom));
  // The last row's bottom lies within one 14-pixel row of the viewport's bottom edge.
  EXPECT_GT(bottom.bottom() + 14, form->StringGrid->viewport()->height());
}

TEST_F(LogFormTest, WorkspaceKeys) {
  form->MarkBox->setCurrentIndex(5);
  form->TxCheckBox->setChecked(false);
  TIniFile ini;
  form->SaveToIni(ini, 3);
  // Keys go into the section named by the panel number, here 3.
  EXPECT_EQ(ini.ReadInteger("3", "MARK", -1), 5);
  EXPECT_FALSE(ini.ReadBool("3", "TX", true));
  EXPECT_TRUE(ini.ReadBool("3", "RX", false));
  const std::string text = ini.ToText();
  EXPECT_LT(text.find("MARK="), text.find("TX="));
  EXPECT_LT(text.find("TX="), text.find("RX="));
  // MARK, TX and RX are written in this order, ahead of LEFT.
  EXPECT_LT(text.find("RX="), text.find("LEFT="));

  TLoggerForm other(nullptr, SendCallback());
  other.LoadFromIni(ini, 3);
  EXPECT_EQ(other.MarkBox->currentIndex(), 5);
  EXPECT_FALSE(other.TxCheckBox->isChecked());
  EXPECT_TRUE(other.RxCheckBox->isChecked());

  TIniFile bare;
  bare.WriteInteger("1", "MARK", 99);
  // A MARK outside the list falls back to No Marking, and missing TX and RX keys read as
  // unchecked.
  other.LoadFromIni(bare, 1);
  EXPECT_EQ(other.MarkBox->currentIndex(), 0);
  EXPECT_FALSE(other.TxCheckBox->isChecked());
  EXPECT_FALSE(other.RxCheckBox->isChecked());
}

TEST_F(LogFormTest, CopyAndSaveLines) {
  Receive({0x56, 0x01, 0x00, 0x01, 0x10, 0x46});
  Receive({0x53, 0x12, 0x00, 0x41});
  Receive({0x56, 0x02, 0x00, 0x54});
  QItemSelectionModel* selection = form->StringGrid->selectionModel();
  QAbstractItemModel* model = form->StringGrid->model();
  selection->select(model->index(kLast - 2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(model->index(kLast, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Row 0 is empty and adds nothing. The copy lists the selected rows top to bottom and leaves out
  // the unselected middle line.
  selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // empty
  QApplication::clipboard()->clear();
  form->StringGrid->setFocus();
  QTest::keyClick(form->StringGrid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "12:00:00.00 Rx: \t56\t01\t00\t01 10 46 \t   F\n"
            "12:00:00.00 Rx: \t56\t02\t00\t54 \t T\n");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("log.txt");
  // Saves every non-empty line, selected or not, oldest first.
  form->SaveLinesToFile(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(),
            "12:00:00.00 Rx: \t56\t01\t00\t01 10 46 \t   F\n"
            "12:00:00.00 Rx: \t53\t12\t00\t41 \t A\n"
            "12:00:00.00 Rx: \t56\t02\t00\t54 \t T\n");
  // A path inside a directory that does not exist makes SaveLinesToFile throw std::runtime_error.
  EXPECT_THROW(form->SaveLinesToFile(dir.filePath("missing/log.txt")), std::runtime_error);
}

TEST(LogWindowInMainWindow, TheFirstLogWindowInDeliveryOrderShowsTheEcho) {
  test::TTempExecutableDir exeDir;
  TQComForm com;
  TMainForm main(&com);
  // Stops the main window's start timer so its handler does not run during the test.
  main.StartTimer().stop();
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* older = qobject_cast<TLoggerForm*>(main.OpenPanel("TLoggerForm"));
  auto* newer = qobject_cast<TLoggerForm*>(main.OpenPanel("TLoggerForm"));
  ASSERT_TRUE(older && newer);
  auto cell = [](TLoggerForm* log, int column) {
    QAbstractItemModel* model = log->StringGrid->model();
    return model->data(model->index(kLast, column)).toString();
  };

  const uint8_t echo[] = {0x02, 0x01, 0x00, 0x01, 0x10, 0x46};
  // The newer window is served first and shows the echo as sent; the older one then sees 56 as
  // received.
  main.ReceiveCallback(echo, 6, 0);
  EXPECT_TRUE(cell(newer, 0).endsWith("Tx: "));
  EXPECT_TRUE(cell(older, 0).endsWith("Rx: "));
  EXPECT_EQ(cell(older, 1), "56");

  // Making the older window the active sub-window puts it first, and the roles swap.
  main.MdiArea()->setActiveSubWindow(older->Host());
  main.ReceiveCallback(echo, 6, 0);
  EXPECT_TRUE(cell(older, 0).endsWith("Tx: "));
  EXPECT_TRUE(cell(newer, 0).endsWith("Rx: "));

  const uint8_t eot[] = {0x01, 0x00, 0x02};
  // A third argument of 1 delivers the bytes as link error counts, which reach both log windows
  // alike.
  main.ReceiveCallback(eot, 3, 1);
  for (TLoggerForm* log : {older, newer}) {
    EXPECT_EQ(log->Core().Counters().overrun, 1);
    EXPECT_EQ(log->Core().Counters().crcError, 2);
  }
  // Clears the older window's lines and its counters.
  main.WindowClearExecute();
  EXPECT_EQ(cell(older, 0), "");
  EXPECT_EQ(older->Core().Counters().overrun, 0);
  main.CloseAll();
}

TEST(LogWindowInMainWindow, LogAndTerminalKeepTheirSmallestOuterSize) {
  test::TTempExecutableDir exeDir;
  TQComForm com;
  TMainForm main(&com);
  main.StartTimer().stop();
  main.resize(800, 600);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  const struct {
    const char* type;
    QSize smallest;
  } cases[] = {{"TLoggerForm", {344, 224}}, {"TTerminalForm", {336, 232}}};
  for (const auto& c : cases) {
    TQProbarForm* panel = main.OpenPanel(c.type);
    ASSERT_TRUE(panel) << c.type;
    // A workspace with bounds below the smallest size, then exactly that size.
    panel->SetBounds(0, 0, 10, 10);
    // Bounds below the smallest size are raised to it.
    EXPECT_EQ(panel->Bounds().size(), c.smallest) << c.type;
    panel->SetBounds(0, 0, c.smallest.width() + 40, c.smallest.height() + 40);
    panel->SetBounds(0, 0, c.smallest.width(), c.smallest.height());
    EXPECT_EQ(panel->Bounds().size(), c.smallest) << c.type;
    // The host sub-window must not ask for more height than the panel's smallest.
    EXPECT_LE(panel->Host()->minimumSizeHint().height(), c.smallest.height()) << c.type;
  }
  main.CloseAll();
}

TEST(BustoolsPanels, FactoryKnowsLogAndTerminal) {
  for (const char* type : {"TLoggerForm", "TTerminalForm"}) {
    // The factory builds a panel from its type name, and TypeName gives the same name back.
    std::unique_ptr<TQProbarForm> panel(PanelFactory().Create(type, nullptr, SendCallback()));
    ASSERT_TRUE(panel) << type;
    EXPECT_EQ(panel->TypeName(), type);
  }
}

// The log window in a main window, as the user sizes it.
struct HostedLogTest : ::testing::Test {
  test::TTempExecutableDir exeDir;
  TQComForm com;
  TMainForm main{&com};
  TLoggerForm* log = nullptr;

  void SetUp() override {
    main.StartTimer().stop();
    main.resize(800, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    log = qobject_cast<TLoggerForm*>(main.OpenPanel("TLoggerForm"));
    ASSERT_TRUE(log);
  }
  void TearDown() override { main.CloseAll(); }

  // An end argument of 0 delivers an ordinary packet.
  void Deliver(std::vector<uint8_t> bytes) { main.ReceiveCallback(bytes.data(), static_cast<int>(bytes.size()), 0); }
  // The newest line's rectangle in the grid's visible area.
  QRect LastRow() const { return log->StringGrid->visualRect(log->StringGrid->model()->index(kLast, 0)); }
  int VisibleHeight() const { return log->StringGrid->viewport()->height(); }
};

TEST_F(HostedLogTest, TheNewestLineSitsWholeAtTheBottomAtEveryHeight) {
  // Outer heights from the smallest on, not all of them whole rows of 14 pixels.
  for (int height : {224, 230, 237, 245, 251, 262, 300, 333, 417}) {
    // Width 344 is the smallest; only the height changes.
    log->SetBounds(0, 0, 344, height);
    QCoreApplication::processEvents();
    log->StringGrid->verticalScrollBar()->setValue(0);  // the user looked at older lines
    Deliver({0x56, 0x01, 0x00, 0x57});
    // A packet soon after the last one is shown when the refresh is due.
    test::WaitUntil([&] { return LastRow().bottom() == VisibleHeight() - 1; });
    EXPECT_EQ(LastRow().bottom(), VisibleHeight() - 1) << "height " << height;
    // Rows are 14 pixels high, so whatever height is left over, the last row must be shown whole
    // and flush with the bottom edge.
    EXPECT_EQ(LastRow().height(), 14) << "height " << height;
  }
}

TEST_F(HostedLogTest, ASizeChangeScrollsToTheBottomWithoutANewPacket) {
  log->SetBounds(0, 0, 344, 417);
  QCoreApplication::processEvents();
  Deliver({0x56, 0x01, 0x00, 0x57});
  QCoreApplication::processEvents();
  // Smaller by less than a row, by many rows, then larger again.
  for (int height : {411, 240, 224, 300, 417}) {
    log->SetBounds(0, 0, 344, height);
    QCoreApplication::processEvents();
    // A resize alone must bring the last row back to the bottom edge, since no packet arrives in
    // this loop.
    EXPECT_EQ(LastRow().bottom(), VisibleHeight() - 1) << "height " << height;
  }
}

TEST_F(LogFormTest, MarkBoxShowsTwentyEntriesWhenOpened) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->MarkBox->showPopup();
  QAbstractItemView* view = form->MarkBox->view();
  ASSERT_TRUE(test::WaitUntil([&] { return view->isVisible(); }));
  const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
  ASSERT_GT(rowHeight, 0);
  // The popup shows exactly 20 whole rows of the entries.
  EXPECT_EQ(view->viewport()->height() / rowHeight, 20);
  form->MarkBox->hidePopup();
}

TEST_F(HostedLogTest, CountersOfFiveDigitsFitTheirPanels) {
  // 392 * 255 + 39 = 99999 of each kind.
  const uint8_t most[] = {255, 255, 255};
  const uint8_t rest[] = {39, 39, 39};
  // Each call adds at most 255 to each counter, so reaching five digits takes many calls.
  for (int i = 0; i < 392; ++i) log->ReceiveLinkErrors(most, 3);
  log->ReceiveLinkErrors(rest, 3);
  QCoreApplication::processEvents();
  const QList<QLabel*> panels = log->StatusBar->findChildren<QLabel*>();
  ASSERT_EQ(panels.size(), 4);
  const QStringList texts = {"Overflow: 99999", "Overrun: 99999", "CRC-Error: 99999"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(panels[i]->text(), texts[i]);
    EXPECT_GE(panels[i]->contentsRect().width(), panels[i]->fontMetrics().horizontalAdvance(texts[i]))
        << texts[i].toStdString();
    EXPECT_GE(panels[i]->width(), 100) << "at least the 100 pixels of the original panels";
    // Each panel must end before the next one begins.
    EXPECT_LE(panels[i]->geometry().right(), panels[i + 1]->geometry().left()) << "panel " << i << " overlaps the next";
  }
  // The fourth panel is wide enough for a text such as REC 99999.
  EXPECT_GE(panels[3]->contentsRect().width(), panels[3]->fontMetrics().horizontalAdvance("REC 99999"));
}
