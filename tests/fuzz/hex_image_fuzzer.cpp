// Firmware image files (Intel HEX) as the boot manager and the boot loader read them, into a
// full-size image and into a small one, then the version text search and the image CRC over
// what was read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "firmware/hex_image.h"
#include "scratch_folder.h"

namespace {

void ReadInto(const std::string& path, int capacity, const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(static_cast<size_t>(capacity));
  int imageSize = capacity;
  (void)probar::LoadHexFile(path, image.data(), imageSize);
  if (imageSize < 0 || imageSize > capacity) {
    std::fprintf(stderr, "Image size %d beyond the capacity %d.\n", imageSize, capacity);
    std::abort();
  }
  // The identifier as the boot manager takes it from a version reply, and one from the file.
  (void)probar::FindVersionText(image.data(), imageSize, "K12+4");
  if (size >= 5) (void)probar::FindVersionText(image.data(), imageSize, std::string_view(reinterpret_cast<const char*>(data), 5));
  for (int p = 0; p < imageSize && p < 64; ++p) {
    if (probar::IsVersionTextAt(image.data(), imageSize, p)) (void)probar::VersionTextAt(image.data(), imageSize, p);
  }
  probar::SetImageCrc(image.data(), imageSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = probar::fuzz::WriteScratchFile("image.a90", data, size);
  ReadInto(path, probar::kImageCapacity, data, size);
  ReadInto(path, 64, data, size);
  return 0;
}
