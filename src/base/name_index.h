#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace probar {

// ASCII letters compared without regard to case; other bytes (Latin-1 included) exactly.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool SameTextAscii(std::string_view a, std::string_view b);

// A hash index over the names of the elements of a vector that the caller owns, compared
// without regard to letter case. It stores positions only, so the elements may move (as the
// vector grows) without the index noticing. nameOf(position) gives the name of an element.
class TNameIndex {
 public:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  template <typename NameOf>
  size_t Find(std::string_view name, NameOf nameOf) const {
    if (slots_.empty()) return kNotFound;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return kNotFound;
      if (SameTextAscii(nameOf(slot - 1), name)) return slot - 1;
    }
  }

  // Indexes the element at position (the newest one); its name must not be indexed yet.
  template <typename NameOf>
  void Add(size_t position, NameOf nameOf) {
    if ((count_ + 1) * 2 > slots_.size()) Rebuild(count_, nameOf, slots_.empty() ? 8 : slots_.size() * 2);
    Insert(position, nameOf(position));
    ++count_;
  }

  // Indexes the elements 0 .. count-1 anew (after elements were removed).
  template <typename NameOf>
  void Rebuild(size_t count, NameOf nameOf) {
    size_t size = 8;
    while (count * 2 > size) size *= 2;
    Rebuild(count, nameOf, size);
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  static size_t Hash(std::string_view name);
  void Insert(size_t position, std::string_view name);

  template <typename NameOf>
  void Rebuild(size_t count, NameOf nameOf, size_t size) {
    slots_.assign(size, 0);
    for (size_t i = 0; i < count; ++i) Insert(i, nameOf(i));
    count_ = count;
  }

  std::vector<uint32_t> slots_;  // position + 1, 0 for a free slot; the size a power of two
  size_t count_ = 0;
};

}  // namespace probar
