/*
 * Pins down the grammar ParseDataString accepts and the cases where it returns nullopt. Hex bytes
 * are separated by spaces and must fit in a byte. Decimal bytes go in parentheses, from 0 to 255.
 * In double-quoted text each character gives one byte. The whole string may give at most 256
 * bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bustools/data_string.h"

using namespace probar;

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  std::string text;
  // nullopt marks text the parser must refuse.
  std::optional<Bytes> bytes;  // nullopt: "Error in data string."
};

}  // namespace

TEST(ParseDataString, Grammar) {
  // Tokens may touch without a space, as in 0A(11)"B". A tab is no separator. Leading zeros are
  // allowed in both number forms, and a quote left open runs to the end of the text.
  const std::vector<Case> cases = {
      {"55 01 02", Bytes{0x55, 0x01, 0x02}},
      {"550102", std::nullopt},
      {"(16)", Bytes{0x10}},
      {"\"AB\" 0d (10)", Bytes{0x41, 0x42, 0x0D, 0x0A}},
      {"0A(11)\"B\"", Bytes{0x0A, 0x0B, 0x42}},
      {"00FF", Bytes{0xFF}},
      {"1FF", std::nullopt},
      {"(256)", std::nullopt},
      {"( 1)", std::nullopt},
      {"0x12", std::nullopt},
      {"", Bytes{}},
      {"  ", Bytes{}},
      {"\"\"", Bytes{}},
      {"\"abc", Bytes{0x61, 0x62, 0x63}},
      {"ff", Bytes{0xFF}},
      {"FG", std::nullopt},
      {"(255)", Bytes{0xFF}},
      {"(2556)", std::nullopt},
      {"(12", std::nullopt},
      {"(", std::nullopt},
      {"()", std::nullopt},
      {"(1a)", std::nullopt},
      {"100000000", std::nullopt},
      {"(4294967296)", std::nullopt},
      {"000000000000000000000000000001", Bytes{0x01}},
      {"(000000000000000000000000255)", Bytes{0xFF}},
      {"12\t34", std::nullopt},
      {"\"a b\"\"\"(0)", Bytes{0x61, 0x20, 0x62, 0x00}},
      {"\"x\"7", Bytes{0x78, 0x07}},
      {"\"\xE9\"", Bytes{0xE9}},  // a Latin-1 character is its own byte
      {"G", std::nullopt},
      {")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDataString(c.text), c.bytes) << "data string [" << c.text << "]";
  }
}

TEST(ParseDataString, RefusesMoreThan256Bytes) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += "01 ";
  auto bytes = ParseDataString(text);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 256u);

  EXPECT_FALSE(ParseDataString(text + "02"));
  EXPECT_FALSE(ParseDataString(text + "(2)"));
  EXPECT_FALSE(ParseDataString(text + "\"x\""));
  // At exactly 256 bytes an empty quote still parses, since it adds no byte.
  EXPECT_TRUE(ParseDataString(text + "\"\""));  // adds no byte
  EXPECT_FALSE(ParseDataString("\"" + std::string(257, 'a') + "\""));
}
