#include "shell/workspace.h"

namespace probar {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool IsRestorablePanelType(std::string_view typeName) {
  for (std::string_view name : {"TLoggerForm", "TRemoteForm", "TTerminalForm", "TBootManagerForm"})
    if (SameText(typeName, name)) return true;
  return false;
}

}  // namespace probar
