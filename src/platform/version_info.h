#pragma once

#include <string>

#include "platform/version_number.h"

namespace probar {

// The program's version: the project version and the build number.
struct TVersionInfo {
  int major, minor, release, build;
};

constexpr TVersionInfo ProgramVersion() {
  return {PROBAR_VERSION_MAJOR, PROBAR_VERSION_MINOR, PROBAR_VERSION_PATCH, PROBAR_BUILD_NUMBER};
}

// "1.0.0.104": the four numbers as the programs' --version prints them after their name.
inline std::string ProgramVersionText() {
  const TVersionInfo v = ProgramVersion();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) + "." +
         std::to_string(v.build);
}

}  // namespace probar
