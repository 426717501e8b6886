#pragma once

#include <QString>
#include <QStringList>

namespace probar {

// What the command line asks the program to do.
struct TCommandLine {
  enum class TAction { kRun, kHelp, kVersion, kError };
  TAction action = TAction::kRun;
  QString text;  // the help or version text, or the error message
};

// The arguments as the system handed them over, before any application object exists.
QStringList ArgumentList(int argc, char** argv);

// Read before the application object is made, so that --help and --version work without a
// display. Qt's own options (-platform NAME, -style NAME, ...) are not known here: they are
// left for QApplication, which takes them out of the list.
TCommandLine ReadCommandLine(const QStringList& arguments);

// Read after QApplication took its own options out: anything left that is not ours is an error.
TCommandLine CheckLeftoverArguments(const QStringList& arguments);

// Prints the help or version text on stdout, an error on stderr, and gives the exit status:
// 0, or 2 for an error.
int FinishCommandLine(const TCommandLine& line);

}  // namespace probar
