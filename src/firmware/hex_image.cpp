#include "firmware/hex_image.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace probar {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::array<int8_t, 256> MakeHexTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  return table;
}

constexpr std::array<int8_t, 256> kHexTable = MakeHexTable();

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the file's text in blocks and hands out record fields: white space, then exactly two
// hexadecimal digits. A field fails when the text ends first or it is not two digits; nothing
// is then taken from it.
class TFieldReader {
 public:
  explicit TFieldReader(std::FILE* file) : file_(file) {}

  // Reads the first block; false when the file cannot be read at all (a folder, for one).
  bool Open() {
    Fill();
    return !std::ferror(file_);
  }

  // Skips to just past the next colon; false at the end of the text.
  bool NextRecord() {
    for (;;) {
      if (const void* colon = std::memchr(buffer_ + pos_, ':', length_ - pos_)) {
        pos_ = static_cast<size_t>(static_cast<const char*>(colon) - buffer_) + 1;
        return true;
      }
      if (!Fill()) return false;
    }
  }

  bool Byte(unsigned& value) {
    int c = Get();
    while (c >= 0 && IsBlank(c)) c = Get();
    if (c < 0) return false;
    const int hi = kHexTable[c];
    const int next = Get();
    if (hi < 0 || next < 0) return false;
    const int lo = kHexTable[next];
    if (lo < 0) return false;
    value = static_cast<unsigned>(hi * 16 + lo);
    return true;
  }

 private:
  bool Fill() {
    pos_ = 0;
    length_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    return length_ > 0;
  }
  int Get() {
    if (pos_ == length_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

  std::FILE* file_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t length_ = 0;
};

}  // namespace

std::string LoadHexFile(const std::string& path, uint8_t* image, int& size) {
  const int capacity = size > 0 ? size : 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  auto reader = std::make_unique<TFieldReader>(file.get());
  if (!file || !reader->Open()) {
    size = 0;
    return "File Not Found";
  }
  std::memset(image, 0xFF, static_cast<size_t>(capacity));

  uint32_t segment = 0;
  int64_t highest = 0;  // one past the highest address written
  int record = 0;
  auto fail = [&](std::string message) {
    size = 0;
    return message;
  };
  auto checksumError = [&] { return fail("CRC Error (" + std::to_string(record) + ")"); };

  while (reader->NextRecord()) {
    ++record;
    unsigned count, high, low, type;
    if (!reader->Byte(count) || !reader->Byte(high) || !reader->Byte(low) || !reader->Byte(type))
      return checksumError();
    unsigned sum = count + high + low + type;
    if (type == 0) {
      int64_t address = int64_t{segment} * 16 + high * 256 + low;
      for (unsigned i = 0; i < count; ++i, ++address) {
        unsigned value;
        if (!reader->Byte(value)) return checksumError();
        if (address >= capacity) return fail("File Too Big");
        image[address] = static_cast<uint8_t>(value);
        sum += value;
        if (address + 1 > highest) highest = address + 1;
      }
    } else if (type == 2) {
      unsigned segHigh, segLow;
      if (!reader->Byte(segHigh) || !reader->Byte(segLow)) return checksumError();
      segment = segHigh * 256 + segLow;
      sum += segHigh + segLow;
    } else {
      continue;  // other record types are skipped unchecked
    }
    unsigned checksum;
    if (!reader->Byte(checksum)) return checksumError();
    if (((sum + checksum) & 0xFF) != 0) return checksumError();
  }
  size = static_cast<int>(highest);
  return path;
}

std::string ImageFileName(std::string_view identifier) {
  std::string name(identifier.substr(0, 5));
  if (name.size() > 3 && name[3] == '+') name[3] = '-';
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), 'm');
  return name + ".a90";
}

}  // namespace probar
