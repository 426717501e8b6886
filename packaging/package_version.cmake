# Read by cpack before it packs: the package version is the programs' own, build number
# included (1.0.0.104), as the build stamped it into the version header.
file(STRINGS "${CPACK_PROBAR_VERSION_HEADER}" _probar_build REGEX "^#define PROBAR_BUILD_NUMBER [0-9]+")
if(NOT _probar_build)
  message(FATAL_ERROR "No build number in ${CPACK_PROBAR_VERSION_HEADER}: build the project first")
endif()
string(REGEX REPLACE "^#define PROBAR_BUILD_NUMBER ([0-9]+).*$" "\\1" _probar_build "${_probar_build}")
set(CPACK_PACKAGE_VERSION
    "${CPACK_PACKAGE_VERSION_MAJOR}.${CPACK_PACKAGE_VERSION_MINOR}.${CPACK_PACKAGE_VERSION_PATCH}.${_probar_build}")
