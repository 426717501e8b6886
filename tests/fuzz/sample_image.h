#pragma once

#include <string>

namespace probar::fuzz {

// The version text of the sample image: the identifier "K12+4" and a version.
constexpr const char* kSampleVersion = "K12+4 1.05";

// Writes a small firmware image file (Intel HEX) under name in the scratch folder, once, and
// returns its path: data in the first 48 bytes and around 0x0200, the version text at 0x0100,
// erased blocks between.
const std::string& SampleImageFile(const std::string& name);

}  // namespace probar::fuzz
