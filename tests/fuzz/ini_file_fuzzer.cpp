// Workspace files: the INI reader, every value read back as text, number and switch, a change
// and the text written again and read once more.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  probar::TIniFile ini;
  ini.LoadFromText(text);
  for (const std::string& section : ini.SectionNames()) {
    (void)ini.SectionExists(section);
    for (const char* key : {"LEFT", "TOP", "WIDTH", "HEIGHT", "STATE", "MARK", "COM", "TCPPort"}) {
      (void)ini.ReadString(section, key, "");
      (void)ini.ReadInteger(section, key, -1);
      (void)ini.ReadBool(section, key, true);
    }
  }
  // Every value as a number, whatever its key.
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const size_t eq = line.find('=');
    int value = 0;
    if (eq != std::string_view::npos) (void)probar::ParseIniInteger(line.substr(eq + 1), value);
    (void)probar::ParseIniInteger(line, value);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  ini.WriteInteger("MAIN", "WIDTH", ini.ReadInteger("MAIN", "WIDTH", 0));
  const std::vector<std::string> names = ini.SectionNames();
  if (!names.empty()) ini.EraseSection(names.front());
  probar::TIniFile again;
  again.LoadFromText(ini.ToText());
  (void)again.ToText();
  return 0;
}
