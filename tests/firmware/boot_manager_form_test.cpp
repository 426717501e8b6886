/*
 * Tests the boot manager's Qt panel from outside: the fixture builds the form with hooks that
 * collect every sent packet, every message and every programmer launch, then stops both of its
 * timers. Tests feed version replies as checked bus packets and drive the two timer handlers
 * themselves. They read results back as the grid model's display text or as pixels grabbed from
 * the viewport. Firmware images are written as hex text into FirmwareDir before the rows are
 * resolved. The default locale is pinned first, because the update words depend on locale
 * collation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QHeaderView>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "firmware/ui/ansi_text.h"
#include "firmware/ui/boot_manager_form.h"
#include "firmware_test_util.h"
#include "platform/app_paths.h"
#include "shell/ui/panel_factory.h"
#include "support/bus_packet.h"
#include "support/test_support.h"

namespace probar {
namespace {

using Packet = std::vector<uint8_t>;
using M = TBootManager;

// The user's locale is fixed so that the comparisons do not depend on the machine.
class TFixedLocale {
 public:
  // The current default is saved before it is replaced. As the fixture's first member, it is set
  // before the form is built and restored only after every other member is destroyed.
  TFixedLocale() : previous_(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~TFixedLocale() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

// The QString path goes back through toStdString, which is UTF-8, so non-ASCII folder names
// survive the round trip.
std::string FirmwarePath(const std::string& name) { return QDir(FirmwareDir()).filePath(QString::fromStdString(name)).toStdString(); }

// Texts land at 0x100, 0x200 and so on, one page apart. A later call with the same name replaces
// the whole file.
void WriteFirmware(const std::string& name, const std::vector<std::string>& texts) {
  std::map<int, uint8_t> bytes;
  int address = 0x100;
  for (const std::string& t : texts) {
    test::PutBytes(bytes, address, t, true);
    address += 0x100;
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // any later lookup reads it.
  std::ofstream(FirmwarePath(name), std::ios::binary) << test::HexText(bytes);
}

struct TFormFixture : ::testing::Test {
  TFixedLocale locale;
  test::TTempExecutableDir exeDir;
  std::vector<Packet> sent;
  QStringList messages;
  std::vector<std::string> launched;
  std::unique_ptr<TBootManagerForm> form;

  TFormFixture() {
    // std::ofstream does not create folders, so the folder must exist before WriteFirmware runs.
    QDir().mkpath(FirmwareDir());
    // Each outgoing packet is copied in full, so tests can compare exact byte sequences.
    form = std::make_unique<TBootManagerForm>(nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); });
    form->SetMessageHandler([this](const QString& text) { messages << text; });
    form->SetProgrammerLauncher([this](const std::string& text) { launched.push_back(text); });
    // The tests tick by hand.
    form->BootLoaderTimer().stop();
    form->CheckVersionTableTimer().stop();
  }

  // The length byte counts the trailing NUL, so "K12+4 1.00" gives 11. WithCheck then appends the
  // check, which the form's receiver needs to accept the packet.
  void Reply(uint8_t slot, const std::string& text) {
    Packet p = {0x56, slot, 0x10, static_cast<uint8_t>(text.size() + 1)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    p = test::WithCheck(std::move(p));
    form->ReceivePacket(p.data(), static_cast<int>(p.size()), 0.5);
  }
  // Reading through the model returns the text the grid displays, not the manager's internal
  // storage.
  QString Shown(int row, int column) const {
    return form->StringGrid()->model()->index(row, column).data().toString();
  }
  // Each tick resolves at most one row, as the test at the top shows, so 20 ticks cover any table
  // of up to 20 devices.
  void ResolveAll() {
    for (int i = 0; i < 20; ++i) form->CheckVersionTableTimerTimer();
  }
  QRect CellRect(int row, int column) const { return form->StringGrid()->visualRect(form->StringGrid()->model()->index(row, column)); }
  // visualRect is in viewport coordinates, which match the grabbed image, so the offset is
  // measured from the cell's top-left corner.
  QColor Pixel(int row, int column, QPoint offset) {
    const QImage image = form->StringGrid()->viewport()->grab().toImage();
    return image.pixelColor(CellRect(row, column).topLeft() + offset);
  }
};

// This panel comes from the factory, not from the fixture, so its timers are still running. The
// six column widths add up to 606 pixels inside the fixed width of 624.
TEST_F(TFormFixture, IsARegisteredPanelOfFixedWidth) {
  std::unique_ptr<TQProbarForm> panel(PanelFactory().Create(QStringLiteral("TBootManagerForm"), nullptr, {}));
  ASSERT_TRUE(panel);
  ASSERT_TRUE(qobject_cast<TBootManagerForm*>(panel.get()));
  EXPECT_EQ(panel->TypeName(), QStringLiteral("TBootManagerForm"));
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Boot Manager"));
  EXPECT_EQ(panel->minimumWidth(), 624);
  EXPECT_EQ(panel->maximumWidth(), 624);
  EXPECT_GE(panel->minimumHeight(), 200);
  panel->resize(900, 400);
  EXPECT_EQ(panel->width(), 624);

  auto* bm = static_cast<TBootManagerForm*>(panel.get());
  EXPECT_EQ(bm->BootLoaderTimer().interval(), 2000);
  EXPECT_EQ(bm->CheckVersionTableTimer().interval(), 100);
  EXPECT_TRUE(bm->BootLoaderTimer().isActive());
  EXPECT_TRUE(bm->CheckVersionTableTimer().isActive());
  const int widths[] = {60, 120, 120, 120, 60, 126};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(bm->StringGrid()->columnWidth(c), widths[c]);
  EXPECT_EQ(bm->StringGrid()->rowHeight(0), 16);
  EXPECT_EQ(bm->ButtonScan()->text(), QStringLiteral("Scan Version"));
  EXPECT_EQ(bm->ButtonProgramm()->text(), QStringLiteral("Update Selected"));
  EXPECT_EQ(bm->ButtonScan()->size(), QSize(97, 34));
}

// The empty send hook is enough because nothing here talks to the bus. Resizing the host both
// wider and narrower must leave the panel at 624, and the host at 624 plus its frame.
TEST_F(TFormFixture, HostingWindowCannotChangeTheWidth) {
  QMdiArea area;
  area.resize(1200, 800);
  auto* panel = new TBootManagerForm(nullptr, {});
  QMdiSubWindow* host = area.addSubWindow(panel);
  area.show();
  host->show();
  const QMargins frame = host->contentsMargins();
  for (int width : {1000, 300}) {
    host->resize(width, 400);
    EXPECT_EQ(panel->width(), 624);
    EXPECT_EQ(host->width(), 624 + frame.left() + frame.right());
  }
}

// The query goes out only on the first show. Replies arrive as $20 and then $05, but the rows are
// kept in slot order, so $05 is row 1 and $20 is row 2. Row 0 holds the headings.
TEST_F(TFormFixture, ShowingSendsTheQueryAndRepliesFillTheGrid) {
  form->show();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Packet{0x56, 0x01, 0x00, 0x01, 0x10}));
  form->hide();
  form->show();  // shown once
  EXPECT_EQ(sent.size(), 1u);

  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Reply(0x20, "K12+4 1.00");
  Reply(0x05, "K77+1 1.00");
  EXPECT_EQ(form->StringGrid()->model()->rowCount(), 3);
  EXPECT_EQ(Shown(0, 4), QStringLiteral("Update"));
  EXPECT_EQ(Shown(1, 0), QStringLiteral("$05"));
  EXPECT_EQ(Shown(2, 2), QStringLiteral("Wait..."));
  // The first tick resolves only row 1 (K77, which has no file); row 2 waits for the second tick.
  form->CheckVersionTableTimerTimer();
  EXPECT_EQ(Shown(1, 2), QStringLiteral("Unknown"));
  EXPECT_EQ(Shown(2, 2), QStringLiteral("Wait..."));
  form->CheckVersionTableTimerTimer();
  EXPECT_EQ(Shown(2, 2), QStringLiteral("K12-4.a90"));
  EXPECT_EQ(Shown(2, 3), QStringLiteral("K12+4 1.05"));
  EXPECT_EQ(Shown(2, 4), QStringLiteral("YES"));

  // Scan leaves only the headings row and sends the query a second time.
  form->ButtonScan()->click();
  EXPECT_EQ(form->StringGrid()->model()->rowCount(), 1);
  EXPECT_EQ(sent.size(), 2u);
}

// en_US collation: a blank sorts below the euro sign, which sorts below letters; case is ignored.
TEST_F(TFormFixture, VersionsCompareByTheUsersLocaleIgnoringCase) {
  WriteFirmware("K12-4.a90", {"K12+4 1.00"});
  WriteFirmware("K13-4.a90", {"K13+4 1.05A"});
  struct TCase {
    uint8_t slot;
    const char* device;
    const char* update;
  } cases[] = {
      {1, "K12+4 1.00 b", "YES"},  // against "K12+4 1.00" + euro sign
      {2, "K12+4 1.00b", "NO"},
      {3, "K12+4 0.99", "YES"},
      {4, "K13+4 1.05a", "NO"},  // equal but for case
      {5, "K13+4 1.05", "YES"},
  };
  // Rows 1 to 5 hold slots 1 to 5, so each case's slot is also its row.
  for (const TCase& c : cases) Reply(c.slot, c.device);
  ResolveAll();
  for (const TCase& c : cases) EXPECT_EQ(Shown(c.slot, 4), QString::fromLatin1(c.update)) << c.device;
  EXPECT_EQ(Shown(1, 3), QStringLiteral("K12+4 1.00"));  // the cell keeps the ten characters

  // The words compare the same way, and "NO " is not "NO".
  WriteFirmware("K14-4.a90", {"K14-4 1.00"});
  Reply(6, "K14-4 1.00");
  ResolveAll();
  ASSERT_EQ(Shown(6, 4), QStringLiteral("NO "));
  // A double-click toggles only "YES" and "NO". Row 6's "NO " stays as it is, while row 2's "NO"
  // becomes "YES".
  form->StringGridDblClick(6);
  EXPECT_EQ(Shown(6, 4), QStringLiteral("NO "));
  form->StringGridDblClick(2);
  EXPECT_EQ(Shown(2, 4), QStringLiteral("YES"));
}

// A YES, a NO and a selected row are painted, then a download bar. Colours are sampled from real
// pixels, so this test depends on the delegate's painting.
TEST_F(TFormFixture, RowsArePaintedByTheirUpdateWord) {
  form->show();  // showing clears the table
  form->resize(624, 300);
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Reply(1, "K12+4 1.00");  // YES
  Reply(2, "K12+4 1.05");  // NO
  Reply(3, "K12+4 1.01");  // YES, to be selected
  ResolveAll();
  // A click on the view must reach the manager's selection.
  QTest::mouseClick(form->StringGrid()->viewport(), Qt::LeftButton, {}, CellRect(3, 1).center());
  EXPECT_EQ(form->Manager().SelectedRow(), 3);
  // Sampled right of the texts.
  const QPoint free(110, 12);
  EXPECT_EQ(Pixel(0, 1, free), QColor(160, 160, 164));
  EXPECT_EQ(Pixel(1, 1, free), QColor(0, 255, 0));
  EXPECT_EQ(Pixel(2, 1, free), QColor(128, 128, 128));
  EXPECT_EQ(Pixel(3, 1, free), QColor(255, 255, 255));

  // Progress of a download shows as a green bar over the row's yellow.
  form->Manager().UpdateRow(2);
  ASSERT_EQ(Shown(2, 4), QStringLiteral("WAIT"));
  form->Manager().BootStatus(TBootLoader::lsProgram, 50);
  const QRect bar = CellRect(2, 5);
  // The bar's frame sits 2 pixels inside the cell, so x=2 hits black, x=5 lies in the green half
  // at 50 percent, and width-6 lies in the yellow remainder.
  EXPECT_EQ(Pixel(2, 5, {5, bar.height() / 2}), QColor(0, 128, 0));
  EXPECT_EQ(Pixel(2, 5, {bar.width() - 6, bar.height() / 2}), QColor(255, 255, 0));
  EXPECT_EQ(Pixel(2, 5, {2, bar.height() / 2}), QColor(0, 0, 0));  // the frame
}

// Row 2's K77 has no file, so it has no word and the Update button stays disabled. Row 1's YES
// enables it.
TEST_F(TFormFixture, ClicksSelectToggleAndEnableUpdate) {
  form->show();
  form->resize(624, 300);
  WriteFirmware("K12-4.a90", {"K12+4 1.05", "K12-4 1.05"});
  Reply(1, "K12+4 1.00");
  Reply(2, "K77+7 1.00");
  Reply(3, "K12-4 1.00");
  ResolveAll();
  QWidget* viewport = form->StringGrid()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CellRect(2, 1).center());
  EXPECT_FALSE(form->ButtonProgramm()->isEnabled());  // no word: nothing to update
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CellRect(1, 1).center());
  EXPECT_TRUE(form->ButtonProgramm()->isEnabled());

  QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellRect(1, 1).center());
  EXPECT_EQ(Shown(1, 4), QStringLiteral("NO"));
  // Further double-clicks go to the handler: synthetic double-clicks in a row need real pauses.
  form->StringGridDblClick(0);
  EXPECT_EQ(Shown(1, 4), QStringLiteral("YES"));
  EXPECT_EQ(Shown(3, 4), QStringLiteral("PROG"));
  form->StringGridDblClick(3);
  EXPECT_EQ(launched, std::vector<std::string>{"K12-4 1.00"});
}

TEST_F(TFormFixture, ProgRowWithoutAnyProgrammerSaysSo) {
  // The real launcher: no programmer runs and none is set up in this test's settings.
  form->SetProgrammerLauncher({});
  WriteFirmware("K12-4.a90", {"K12-4 1.05"});
  Reply(0x05, "K12-4 1.00");
  ResolveAll();
  ASSERT_EQ(Shown(1, 4), QStringLiteral("PROG"));
  form->StringGridDblClick(1);
  EXPECT_EQ(messages, QStringList{"No programmer application could be started for K12-4 1.00: none is running, "
                                  "and none is set up on this computer."});
}

// Update Selected starts even on a NO row. Selection moves to the headings, and only Scan stays
// usable. Nothing is sent until the engine ticks, and after ten unanswered ticks the row turns to
// ERROR and the controls come back.
TEST_F(TFormFixture, UpdateSelectedStartsTheDownloadAndRestartsTheEngineTimer) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Reply(0x11, "K12+4 1.05");
  ResolveAll();
  ASSERT_EQ(Shown(1, 4), QStringLiteral("NO"));
  form->Manager().SelectRow(1);
  sent.clear();
  QTest::mouseClick(form->ButtonProgramm(), Qt::LeftButton);
  EXPECT_EQ(Shown(1, 4), QStringLiteral("WAIT"));
  EXPECT_EQ(form->Manager().SelectedRow(), 0);
  EXPECT_EQ(form->StringGrid()->currentIndex().row(), 0);
  EXPECT_FALSE(form->ButtonProgramm()->isEnabled());
  EXPECT_FALSE(form->StringGrid()->isEnabled());
  EXPECT_TRUE(form->ButtonScan()->isEnabled());
  EXPECT_TRUE(form->BootLoaderTimer().isActive());  // started again by the report
  EXPECT_TRUE(sent.empty());
  form->BootLoaderTimerTimer();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Packet{0x55, 0xC0, 0x00, 0x02, 'T', 'G'}));
  for (int i = 0; i < 10; ++i) form->BootLoaderTimerTimer();
  EXPECT_EQ(Shown(1, 4), QStringLiteral("ERROR"));
  EXPECT_TRUE(form->ButtonProgramm()->isEnabled());
  EXPECT_TRUE(form->StringGrid()->isEnabled());
}

TEST_F(TFormFixture, UnreadableImageShowsTheEnginesMessage) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Reply(1, "K12+4 1.00");
  ResolveAll();
  // The record is rewritten after the lookup, with the extra argument 1, so reading fails only at
  // download time.
  std::ofstream(FirmwarePath("K12-4.a90"), std::ios::binary) << test::HexRecord(0, 0, {0x80}, 1);
  form->Manager().SelectRow(1);
  form->ButtonProgrammClick();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("CRC Error (1) ") + QString::fromStdString(FirmwarePath("K12-4.a90")));
  EXPECT_EQ(Shown(1, 4), QStringLiteral("ERROR"));
}

// Device and image texts are Windows Western; paths are the file system's UTF-8.
TEST(BootManagerText, ShowsAnsiTextsAndPaths) {
  // Each case pairs raw bytes with the text that must be shown. Single high bytes such as 0x80 and
  // 0xE9 read as Windows Western, while the UTF-8 sequences in paths and messages keep their
  // letters.
  const std::pair<std::string, QString> cases[] = {
      {"K12+4 1.00", QStringLiteral("K12+4 1.00")},
      {"K12+4 1.00\x80", QStringLiteral("K12+4 1.00\u20AC")},
      {"K12+4 \xE9t\xE9", QStringLiteral("K12+4 \u00E9t\u00E9")},
      {"/tmp/J\xC3\xBCrgen/K12-4.a90", QStringLiteral("/tmp/J\u00FCrgen/K12-4.a90")},
      {"CRC Error (1) /tmp/\xE2\x82\xAC/K12-4.a90", QStringLiteral("CRC Error (1) /tmp/\u20AC/K12-4.a90")},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(FromAnsiOrPath(bytes), shown) << bytes;

  // The cells are painted with the same reading, not as Latin-1.
  auto paint = [](const std::function<void(QPainter&)>& draw) {
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
  };
  for (const auto& [bytes, shown] : cases) {
    const QImage painted = paint([&](QPainter& p) {
      TAnsiPainterCanvas canvas(p);
      canvas.SetFont(11, false, true);
      canvas.SetTextColor({0, 0, 0});
      canvas.TextOut(2, 2, bytes);
    });
    const QImage expected = paint([&](QPainter& p) {
      QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setPixelSize(11);
      p.setFont(font);
      p.setPen(Qt::black);
      // The baseline is placed at y + ascent, so the canvas's TextOut y is the top of the text.
      p.drawText(QPoint(2, 2 + QFontMetrics(font).ascent()), shown);
    });
    EXPECT_EQ(painted, expected) << bytes;
  }
}

TEST_F(TFormFixture, PathsInCellsAndMessagesKeepTheirLetters) {
  // The executable folder gets a name with ü and a euro sign, and FirmwareDir is derived from it
  // here. The folder is created again because the firmware folder moved.
  SetExecutableDir(exeDir.Path() + QStringLiteral("/J\u00FCrgen \u20AC"));
  QDir().mkpath(FirmwareDir());
  // This file holds no version text, so the file-version cell falls back to the file's path.
  std::ofstream(FirmwarePath("K12-4.a90"), std::ios::binary) << test::HexRecord(0, 0, {1});  // no text
  Reply(1, "K12+4 1.00");
  ResolveAll();
  EXPECT_EQ(Shown(1, 3), QDir(FirmwareDir()).filePath(QStringLiteral("K12-4.a90")));
  // The rewritten file fails at download time, and the message must carry the same non-ASCII path.
  std::ofstream(FirmwarePath("K12-4.a90"), std::ios::binary) << test::HexRecord(0, 0, {1}, 1);
  form->Manager().SelectRow(1);
  form->ButtonProgrammClick();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("CRC Error (1) ") + QDir(FirmwareDir()).filePath(QStringLiteral("K12-4.a90")));
}

}  // namespace
}  // namespace probar
