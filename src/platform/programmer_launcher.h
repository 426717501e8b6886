#pragma once

#include <QString>
#include <string>

namespace probar {

// The separate programmer application that updates devices of the second kind.
// kProgrammerServer: the local socket a running programmer listens on.
// kProgrammerSettings: the settings application whose value "App" holds its program path.
inline const QString kProgrammerServer = QStringLiteral("VELTRA Q-Series Programmer");
inline const QString kProgrammerSettings = QStringLiteral("Q20-Programmer");

enum class TProgrammerLaunch { Sent, Started, None };

// Hands a device's version text (8-bit bytes) to the programmer: to a running one the text and
// its NUL over the local socket; otherwise starts the stored program with the text as its
// argument. Nothing is reported when neither works; the result says what happened.
TProgrammerLaunch LaunchProgrammer(const std::string& text, const QString& serverName = kProgrammerServer,
                                   const QString& settingsApplication = kProgrammerSettings);

}  // namespace probar
