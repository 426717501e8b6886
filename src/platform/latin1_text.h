#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace probar {

// The core keeps 8-bit texts as Latin-1 bytes; widgets show them as QString.
inline QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace probar
