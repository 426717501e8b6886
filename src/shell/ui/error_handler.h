#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace probar {

// The program's general error handler: an error that ends a command is shown to the user and
// the program goes on.
using ErrorReporter = std::function<void(const QString& message)>;

// Replaces how errors are shown (tests record them); an empty reporter restores the message box.
void SetErrorReporter(ErrorReporter reporter);

// Shows the message of an error that ended a command: a critical message box by default. A
// message that does not end in a full stop gets one.
void ReportError(const QString& message);
void ReportException(const std::exception& error);
// Tells the user of something a command could not do in full although it went on: a warning
// message box, or the replaced reporter.
void ReportWarning(const QString& message);

// Runs a command; a std::exception it throws ends it and is reported. False when it failed.
bool RunGuarded(const std::function<void()>& command);

}  // namespace probar
