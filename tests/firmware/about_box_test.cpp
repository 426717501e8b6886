#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "firmware/ui/about_box.h"
#include "firmware_test_util.h"
#include "platform/app_paths.h"
#include "platform/version_info.h"
#include "support/test_support.h"

namespace probar {
namespace {

void WriteImage(const QString& name, const std::vector<std::pair<int, std::string>>& texts) {
  std::map<int, uint8_t> bytes;
  for (auto& [address, text] : texts) test::PutBytes(bytes, address, text, true);
  std::ofstream(QDir(FirmwareDir()).filePath(name).toStdString(), std::ios::binary) << test::HexText(bytes);
}

QStringList Lines(const TAboutBox& box) {
  QStringList lines = box.Memo()->toPlainText().split(QLatin1Char('\n'));
  lines.removeAll(QString());
  lines.sort();
  return lines;
}

TEST(AboutBox, ShapeAndVersionLine) {
  test::TTempExecutableDir exeDir;
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(box.size(), QSize(322, 408));
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_EQ(box.Label1()->text(), QStringLiteral("Veltra CD-Probar"));
  EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Version 0.0"));
  EXPECT_TRUE(box.Memo()->isReadOnly());
  EXPECT_TRUE(box.OKButton()->isDefault());
  EXPECT_EQ(box.OKButton()->text(), QStringLiteral("OK"));

  box.show();
  const TVersionInfo v = ProgramVersion();
  EXPECT_EQ(box.VersionLabel()->text(),
            QStringLiteral("Version %1.%2.%3, Build %4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+, Build \\d+$"))
                  .match(box.VersionLabel()->text())
                  .hasMatch());
  EXPECT_TRUE(box.Memo()->toPlainText().isEmpty());  // no firmware folder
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
  EXPECT_EQ(Lines(box), (QStringList{QStringLiteral("  Boot: K30*1 0.50"), QStringLiteral("App: K12+4 1.05  Boot: K12*4 0.90"),
                                     QStringLiteral("File not found")}));
  box.hide();
  WriteImage(QStringLiteral("K40-2.a90"), {{0x10, "K40-2 2.00"}});
  box.show();
  EXPECT_EQ(Lines(box).size(), 4);
  EXPECT_TRUE(Lines(box).contains(QStringLiteral("App: K40-2 2.00")));
  EXPECT_EQ(box.GetFirmwareVersions(QDir(FirmwareDir()).filePath(QStringLiteral("none.a90"))),
            QStringLiteral("File not found"));
}

TEST(AboutBox, DoubleClickShowsTheCreditLine) {
  test::TTempExecutableDir exeDir;
  TAboutBox box;
  QStringList shown;
  box.SetCreditHandler([&](const QString& text) { shown << text; });
  box.FormDblClick();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_FALSE(shown[0].isEmpty());
}

}  // namespace
}  // namespace probar
