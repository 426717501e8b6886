#pragma once

#include <QString>
#include <string>

namespace probar {

// Firmware files and devices write their texts in the Windows Western code page: bytes 0x80 to
// 0x9F are characters there (0x80 is the euro sign), not control codes as in Latin-1.
QString FromAnsi(const std::string& text);

}  // namespace probar
