#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace probar::fuzz {

// A folder of this process's own under $TMPDIR for the readers that take a path; it goes away
// when the process ends.
const std::string& ScratchFolder();

// Writes bytes to name in the scratch folder and returns the file's path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace probar::fuzz
