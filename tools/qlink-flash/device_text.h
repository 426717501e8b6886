#pragma once

#include <QString>
#include <string>

namespace probar::flash {

// Version texts and update words are 8-bit texts of the Windows Western code page, as the
// workbench reads them.
QString DeviceText(const std::string& text);

// Locale-aware comparison ignoring case, as the boot manager panel compares versions and words.
int CompareDeviceTexts(const std::string& a, const std::string& b);

}  // namespace probar::flash
