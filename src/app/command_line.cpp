/*
 * Parses the command line in two passes, each with a fresh parser set up the same way. The first
 * pass runs on the raw arguments before the application object exists and lets unknown options
 * through, since they may be Qt's. The second runs on what QApplication leaves, where any parse
 * error or positional argument is an error. Both passes turn --help or --version into an action
 * carrying the text to print, and FinishCommandLine turns any action into output and an exit
 * status.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>

#include "platform/version_info.h"

namespace probar {

namespace {

constexpr char kProgram[] = "cd-probar";

// Qt's options are single-dash words ("-reverse", "-platform"): read as compacted short options
// they would spell "-v" and friends, so every word is read as one option.
void SetUp(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("Service and diagnostic workbench for the Tavo CD player and its Q-Link multiroom bus."));
  parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")});
  parser.addOption({{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version and exit.")});
}

QString HelpText(const QCommandLineParser& parser) {
  // The parser's usage line names the running executable, or none before the application exists.
  QString options = parser.helpText();
  // Drops the parser's own first line, its usage line, so the line built below with the fixed
  // program name replaces it; with no newline indexOf gives -1 and remove(0, 0) keeps the text
  // whole.
  options.remove(0, options.indexOf(QLatin1Char('\n')) + 1);
  return QStringLiteral("Usage: %1 [options]\n").arg(QLatin1String(kProgram)) + options +
         QStringLiteral(
             "\n"
             "Qt's own options are passed on to Qt, for example:\n"
             "  -platform NAME  The window system plug-in: xcb, wayland, offscreen.\n"
             "  -style NAME     The widget style: fusion, windows.\n"
             "  -reverse        Lay the windows out right to left.\n");
}

TCommandLine Asked(const QCommandLineParser& parser) {
  // Help is tested before version, so when both are given only the help is printed.
  if (parser.isSet(QStringLiteral("help"))) return {TCommandLine::TAction::kHelp, HelpText(parser)};
  if (parser.isSet(QStringLiteral("version")))
    return {TCommandLine::TAction::kVersion,
            QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QString::fromStdString(ProgramVersionText()))};
  // A default TCommandLine means kRun with empty text.
  return {};
}

}  // namespace

QStringList ArgumentList(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

TCommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  SetUp(parser);
  parser.parse(arguments);  // unknown options may be Qt's: they are judged after QApplication
  return Asked(parser);
}

TCommandLine CheckLeftoverArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  SetUp(parser);
  // By now Qt has taken its own options out, so any option the parser does not know is rejected
  // with the parser's error text.
  if (!parser.parse(arguments)) return {TCommandLine::TAction::kError, parser.errorText()};
  if (!parser.positionalArguments().isEmpty())
    return {TCommandLine::TAction::kError,
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())};
  return Asked(parser);
}

int FinishCommandLine(const TCommandLine& line) {
  switch (line.action) {
    case TCommandLine::TAction::kRun:
      return 0;
    case TCommandLine::TAction::kHelp:
    case TCommandLine::TAction::kVersion:
      std::fputs(line.text.toLocal8Bit().constData(), stdout);
      return 0;
    case TCommandLine::TAction::kError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                   line.text.toLocal8Bit().constData(), kProgram);
      return 2;
  }
  // Reached only for a value outside the enumerators, which is treated as an error.
  return 2;
}

}  // namespace probar
