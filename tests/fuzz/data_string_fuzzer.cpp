// The terminal's typed texts, as a workspace or the user gives them: data strings and waits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bustools/data_string.h"
#include "bustools/sequencer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = probar::ParseDataString(text)) {
    if (bytes->size() > static_cast<size_t>(probar::kMaxDataStringBytes)) {
      std::fprintf(stderr, "A data string gave %zu bytes.\n", bytes->size());
      std::abort();
    }
  }
  (void)probar::ParseWait(text);
  return 0;
}
