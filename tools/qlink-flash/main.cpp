// qlink-flash: scans the bus for the devices' versions and downloads firmware images through
// their boot loaders, from the command line.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "flash_options.h"
#include "flash_tool.h"
#include "platform/version_info.h"

using namespace probar::flash;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TParseResult parsed = ParseFlashOptions(args);
  if (parsed.options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (parsed.options.version) {
    std::printf("qlink-flash %s\n", probar::ProgramVersionText().c_str());
    return kExitOk;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "qlink-flash: %s\n\n%s", parsed.error.c_str(), kUsage);
    return kExitBadArguments;
  }
  QCoreApplication app(argc, argv);
  try {
    TFlashTool tool(parsed.options);
    return tool.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qlink-flash: %s\n", e.what());
    return kExitUnexpected;
  }
}
