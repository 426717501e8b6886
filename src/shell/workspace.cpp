#include "shell/workspace.h"

#include "base/name_index.h"

namespace probar {

bool IsRestorablePanelType(std::string_view typeName) {
  for (std::string_view name : {"TLoggerForm", "TRemoteForm", "TTerminalForm", "TBootManagerForm"})
    if (SameTextAscii(typeName, name)) return true;
  return false;
}

}  // namespace probar
