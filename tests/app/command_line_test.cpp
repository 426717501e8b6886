// cd-probar's command line, read before any application object exists (as main() does it).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/command_line.h"

using namespace probar;
using TAction = TCommandLine::TAction;

namespace {

// One command line and the action ReadCommandLine must choose for it.
struct TCase {
  QStringList arguments;
  TAction action;
};

TEST(CommandLineTest, FindsHelpAndVersionBetweenQtsOwnOptions) {
  // Qt's own options with values are passed over when looking for help or version, so '-platform
  // offscreen --version' still gives kVersion.
  const TCase cases[] = {
      {{"cd-probar"}, TAction::kRun},
      {{"cd-probar", "--help"}, TAction::kHelp},
      {{"cd-probar", "-h"}, TAction::kHelp},
      {{"cd-probar", "--version"}, TAction::kVersion},
      {{"cd-probar", "-v"}, TAction::kVersion},
      {{"cd-probar", "-platform", "offscreen", "--version"}, TAction::kVersion},
      {{"cd-probar", "-style", "fusion", "-h"}, TAction::kHelp},
      // Qt's options are words, not short options run together ("-reverse" holds a "v", and
      // "-platformtheme" an "h").
      {{"cd-probar", "-reverse"}, TAction::kRun},
      {{"cd-probar", "-platformtheme", "gtk3"}, TAction::kRun},
      // Only QApplication knows which options are its own: they are judged after it.
      {{"cd-probar", "--no-such-option", "stray"}, TAction::kRun},
  };
  for (const TCase& c : cases) {
    // Labels each failure with the arguments joined by spaces.
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(ReadCommandLine(c.arguments).action, c.action);
  }
}

TEST(CommandLineTest, HelpNamesTheProgramAndItsOptions) {
  const QString help = ReadCommandLine({"cd-probar", "--help"}).text;
  // The help text starts with the usage line and lists each option indented by two spaces and
  // followed by a space.
  EXPECT_TRUE(help.startsWith("Usage: cd-probar [options]\n")) << help.toStdString();
  EXPECT_TRUE(help.contains("  -h, --help ")) << help.toStdString();
  EXPECT_TRUE(help.contains("  -v, --version ")) << help.toStdString();
  EXPECT_TRUE(help.contains("  -platform NAME ")) << help.toStdString();
}

TEST(CommandLineTest, VersionIsTheProgramsNameAndFourNumbers) {
  const QString version = ReadCommandLine({"cd-probar", "--version"}).text;
  // Exactly one line: the program name and four dot-separated numbers, ending in a newline.
  EXPECT_TRUE(QRegularExpression("^cd-probar [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\\n$").match(version).hasMatch())
      << version.toStdString();
}

TEST(CommandLineTest, WhatQtLeavesOverMustBeOurs) {
  struct TLeftover {
    QStringList arguments;
    TAction action;
    QString error;
  };
  // An unknown option is reported without its leading dashes, and a plain word counts as an
  // unexpected argument; with nothing left over the action is kRun and the text empty.
  const TLeftover cases[] = {
      {{"cd-probar"}, TAction::kRun, ""},
      {{"cd-probar", "--bogus"}, TAction::kError, "Unknown option 'bogus'."},
      {{"cd-probar", "-x"}, TAction::kError, "Unknown option 'x'."},
      {{"cd-probar", "workspace.ini"}, TAction::kError, "Unexpected argument 'workspace.ini'."},
  };
  for (const TLeftover& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // The first entry, the program name, is never reported.
    const TCommandLine line = CheckLeftoverArguments(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.text.toStdString(), c.error.toStdString());
  }
}

}  // namespace
