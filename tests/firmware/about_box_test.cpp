/*
 * Tests the about box: its fixed size and texts, a version label filled from the build's numbers
 * once shown, and a memo report that names each firmware folder and then gives one line per image
 * file. The helpers build image files from texts placed at addresses and strip the report down to
 * its sorted per-file lines. The cases cover which files are listed, rescanning on every show, a
 * per-user folder that shadows the program's own copy, wrapping of long lines, and the credit text
 * shown on a double-click.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "firmware/ui/about_box.h"
#include "firmware_test_util.h"
#include "platform/app_paths.h"
#include "platform/version_info.h"
#include "support/test_support.h"

namespace probar {
namespace {

// Each text goes into one byte map at its address, and the map is written as test::HexText under
// the given name in the firmware directory.
void WriteImage(const QString& name, const std::vector<std::pair<int, std::string>>& texts) {
  std::map<int, uint8_t> bytes;
  for (auto& [address, text] : texts) test::PutBytes(bytes, address, text, true);
  std::ofstream(QDir(FirmwareDir()).filePath(name).toStdString(), std::ios::binary) << test::HexText(bytes);
}

const QString kFolderLine = QStringLiteral("Firmware folder: ");

// The image files' lines of the report, sorted.
QStringList Lines(const TAboutBox& box) {
  // Empty lines and folder lines are dropped so only per-file lines remain; sorting makes the
  // comparison independent of the order in which the directory lists its files.
  QStringList lines = box.Memo()->toPlainText().split(QLatin1Char('\n'));
  lines.removeAll(QString());
  lines.removeIf([](const QString& line) { return line.startsWith(kFolderLine); });
  lines.sort();
  return lines;
}

TEST(AboutBox, ShapeAndVersionLine) {
  test::TTempExecutableDir exeDir;
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
  // Equal minimum and maximum sizes mean the box cannot be resized.
  EXPECT_EQ(box.size(), QSize(322, 408));
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_EQ(box.Label1()->text(), QStringLiteral("Veltra CD-Probar"));
  EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Version 0.0"));
  EXPECT_TRUE(box.Memo()->isReadOnly());
  EXPECT_TRUE(box.OKButton()->isDefault());
  EXPECT_EQ(box.OKButton()->text(), QStringLiteral("OK"));

  // Until shown the label reads "Version 0.0"; showing fills in the build numbers checked below.
  box.show();
  // The four numbers come from the build; the words and marks around them are fixed.
  const QRegularExpressionMatch version =
      QRegularExpression(QStringLiteral("^Version (\\d+)\\.(\\d+)\\.(\\d+), Build (\\d+)$")).match(box.VersionLabel()->text());
  ASSERT_TRUE(version.hasMatch()) << box.VersionLabel()->text().toStdString();
  const TVersionInfo v = ProgramVersion();
  EXPECT_EQ(version.captured(1).toInt(), v.major);
  EXPECT_EQ(version.captured(2).toInt(), v.minor);
  EXPECT_EQ(version.captured(3).toInt(), v.release);
  EXPECT_EQ(version.captured(4).toInt(), v.build);
  // No firmware folder yet: the report only says where it belongs.
  EXPECT_EQ(box.Memo()->toPlainText(), kFolderLine + exeDir.Path() + QStringLiteral("/Firmware"));
  // After showing, the OK button holds the focus, so Enter closes the box.
  EXPECT_EQ(box.focusWidget(), box.OKButton());

  bool closed = false;
  QObject::connect(&box, &QDialog::accepted, [&] { closed = true; });
  box.OKButton()->click();
  EXPECT_TRUE(closed);
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(AboutBox, ReportsEveryImageFileAnewAtEachShowing) {
  test::TTempExecutableDir exeDir;
  QDir().mkpath(FirmwareDir());
  WriteImage(QStringLiteral("K12-4.a90"), {{0x100, "K12+4 1.05"}, {0x800, "K12*4 0.90"}});
  WriteImage(QStringLiteral("K30-1.A90"), {{0x100, "K30*1 0.50"}});
  WriteImage(QStringLiteral("empty.a90"), {{0x100, "no text here"}});
  WriteImage(QStringLiteral("other.hex"), {{0x100, "K99+9 9.99"}});
  QDir(FirmwareDir()).mkdir(QStringLiteral("folder.a90"));

  TAboutBox box;
  box.show();
  // The K30-1.A90 image has only a boot text, so its line begins with an empty application part
  // and two spaces. The file with no version text reports "File not found". The .hex file and the
  // directory named folder.a90 produce no line, and the upper-case extension is still matched.
  EXPECT_EQ(Lines(box), (QStringList{QStringLiteral("  Boot: K30*1 0.50"), QStringLiteral("App: K12+4 1.05  Boot: K12*4 0.90"),
                                     QStringLiteral("File not found")}));
  box.hide();
  // A file added while the box is hidden shows up at the next show, which brings the count from 3
  // to 4.
  WriteImage(QStringLiteral("K40-2.a90"), {{0x10, "K40-2 2.00"}});
  box.show();
  EXPECT_EQ(Lines(box).size(), 4);
  EXPECT_TRUE(Lines(box).contains(QStringLiteral("App: K40-2 2.00")));
  // A path that does not exist gets the same answer as an image without any version text.
  EXPECT_EQ(box.GetFirmwareVersions(QDir(FirmwareDir()).filePath(QStringLiteral("none.a90"))),
            QStringLiteral("File not found"));
}

TEST(AboutBox, AnInstalledProgramReportsThePerUserFolderFirst) {
  test::TTempExecutableDir exeDir;
  QDir().mkpath(FirmwareDir());
  WriteImage(QStringLiteral("K12-4.a90"), {{0x100, "K12+4 1.00"}});
  WriteImage(QStringLiteral("K30-1.a90"), {{0x100, "K30+1 3.00"}});
  const QString userFirmware = exeDir.UserDataPath() + QStringLiteral("/Firmware");
  QDir().mkpath(userFirmware);
  // The user's newer copy, under another spelling of the name, stands in front of the program's.
  std::map<int, uint8_t> bytes;
  test::PutBytes(bytes, 0x100, "K12+4 2.00", true);
  // The name differs from the program's copy only in letter case, yet it still replaces that copy
  // in the report.
  std::ofstream((userFirmware + QStringLiteral("/k12-4.A90")).toStdString(), std::ios::binary) << test::HexText(bytes);

  test::TObeyFilePermissions obey;
  // With the program folder made read-only, the box reports the per-user folder first and the
  // program folder second.
  QFile::setPermissions(exeDir.Path(), QFile::ReadOwner | QFile::ExeOwner);
  TAboutBox box;
  box.show();
  const QStringList report = box.Memo()->toPlainText().split(QLatin1Char('\n'));
  ASSERT_GE(report.size(), 2);
  EXPECT_EQ(report[0], kFolderLine + userFirmware);
  EXPECT_EQ(report[1], kFolderLine + exeDir.Path() + QStringLiteral("/Firmware"));
  // Only one K12+4 line appears, and it is the user's 2.00; the program's 1.00 copy is not listed.
  EXPECT_EQ(Lines(box), (QStringList{QStringLiteral("App: K12+4 2.00"), QStringLiteral("App: K30+1 3.00")}));
}

TEST(AboutBox, LongReportLinesWrapWithoutAHorizontalScrollBar) {
  test::TTempExecutableDir exeDir;
  QDir().mkpath(FirmwareDir());
  // Application and boot loader texts of full length: the line is wider than the memo.
  WriteImage(QStringLiteral("K12-4.a90"), {{0x100, "K12+4 1.05 2024-06-30 rel"}, {0x800, "K12*4 0.90 2023-01-15 boot"}});
  TAboutBox box;
  box.show();
  const QString line = QStringLiteral("App: K12+4 1.05 2024-06-30 rel  Boot: K12*4 0.90 2023-01-15 boot");
  EXPECT_EQ(box.Memo()->toPlainText(), kFolderLine + FirmwareDir() + QLatin1Char('\n') + line);
  // The line is wider than the viewport, so the checks below can only pass if the memo wraps it.
  ASSERT_GT(box.Memo()->fontMetrics().horizontalAdvance(line), box.Memo()->viewport()->width());
  EXPECT_FALSE(box.Memo()->horizontalScrollBar()->isVisible());
  EXPECT_EQ(box.Memo()->horizontalScrollBar()->maximum(), 0) << "nothing of the line lies beyond the right edge";
  EXPECT_TRUE(box.Memo()->verticalScrollBar()->isVisible());
  // The one report line takes more than one row in the memo.
  const QTextBlock block = box.Memo()->document()->lastBlock();
  ASSERT_NE(block.layout(), nullptr);
  EXPECT_GE(block.layout()->lineCount(), 2);
}

TEST(AboutBox, DoubleClickOnTheBoxShowsTheCreditLine) {
  test::TTempExecutableDir exeDir;
  TAboutBox box;
  QStringList shown;
  box.SetCreditHandler([&](const QString& text) { shown << text; });
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // Between the version line and the memo nothing but the box itself.
  const QPoint freeArea(box.width() / 2, 60);
  ASSERT_EQ(box.childAt(freeArea), nullptr);
  // The double-click therefore reaches the box itself, which passes the credit text to the handler
  // once.
  QTest::mouseDClick(&box, Qt::LeftButton, {}, freeArea);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Veltra CD-Probar was written by the Veltra service software team.")});
}

}  // namespace
}  // namespace probar
