// Filter settings imported from measurement tools (REW, Equalizer APO): the text reader, the plan
// that maps the filters onto the nine bands, and the bands written back as text.
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "equalizer/band_filter.h"
#include "equalizer/filter_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFilterFile file;
  try {
    file = ParseFilterText(text);
  } catch (const std::runtime_error&) {
    return 0;  // shown to the user as the import's error
  }
  const TFilterImport plan = PlanFilterImport(file);
  std::vector<TExportBand> bands;
  for (int i = 0; i < kBandCount; ++i) {
    const auto& band = plan.bands[i];
    if (!band) continue;
    bands.push_back({i == 0 ? btHighPass : btPeaking, band->enabled, FrequencyFromPosition(band->frequencyPosition),
                     QualityFromPosition(band->qualityPosition), GainFromPosition(band->gainPosition)});
  }
  (void)WriteFilterText(TFilterFormat::Rew, bands, "fuzz");
  (void)WriteFilterText(TFilterFormat::EqualizerApo, bands, "fuzz");
  return 0;
}
