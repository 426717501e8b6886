#pragma once

#include "platform/version_number.h"

namespace probar {

// The program's version: the project version and the build number.
struct TVersionInfo {
  int major, minor, release, build;
};

constexpr TVersionInfo ProgramVersion() {
  return {PROBAR_VERSION_MAJOR, PROBAR_VERSION_MINOR, PROBAR_VERSION_PATCH, PROBAR_BUILD_NUMBER};
}

}  // namespace probar
