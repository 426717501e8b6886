/*
 * Case-blind name comparison, and the hashing and slot placement behind the open-addressing table
 * of TNameIndex.
 */
#include "base/name_index.h"

namespace probar {

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

size_t TNameIndex::Hash(std::string_view name) {
  // FNV-1a over the lower-case bytes.
  uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(LowerAscii(c));
    h *= 1099511628211ull;
  }
  // The mask keeps only the low bits, so the high bits are folded into them.
  return static_cast<size_t>(h ^ (h >> 29));
}

void TNameIndex::Insert(size_t position, std::string_view name) {
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(name) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = static_cast<uint32_t>(position + 1);
}

}  // namespace probar
