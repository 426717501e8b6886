#include <gtest/gtest.h>

#include <string>

#include "base/text_encoding.h"

using namespace probar;

namespace {

struct StoredCase {
  const char* what;
  std::string typed;   // UTF-8, as a widget hands it over
  std::string stored;  // the bytes in the file
};

const StoredCase kStoredCases[] = {
    {"plain ASCII", "Kitchen 2", "Kitchen 2"},
    {"Latin-1 letters stay single bytes", "K\xC3\xBC" "che \xC3\x9F", "K\xFC" "che \xDF"},
    {"a euro sign needs UTF-8", "5 \xE2\x82\xAC", "5 \xE2\x82\xAC"},
    {"Latin-1 beside a euro sign: all UTF-8", "\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC"},
    {"empty", "", ""},
};

}  // namespace

TEST(StoredText, StoresLatin1WhereItFitsAndComesBackAsTyped) {
  for (const StoredCase& c : kStoredCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StoredText(c.typed), c.stored);
    EXPECT_EQ(TextFromStored(c.stored), c.typed);
  }
}

TEST(StoredText, OldLatin1FilesReadAsLatin1EvenWhenTheBytesLookLikeUtf8) {
  // "Ã¼" written by a Latin-1 program is two characters, not a "ü" in UTF-8: only text with
  // a character beyond Latin-1 was ever stored as UTF-8.
  EXPECT_EQ(TextFromStored("\xC3\xBC"), "\xC3\x83\xC2\xBC");
  // Bytes that are no UTF-8 at all.
  EXPECT_EQ(TextFromStored("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

TEST(Latin1, ConvertsBothWaysAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(Latin1ToUtf8("\xA9 \xFF"), "\xC2\xA9 \xC3\xBF");
  EXPECT_EQ(Utf8ToLatin1("\xC2\xA9 \xC3\xBF"), std::string("\xA9 \xFF"));
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), std::nullopt);      // euro sign
  EXPECT_EQ(Utf8ToLatin1("\xC3"), std::nullopt);              // cut off
  EXPECT_EQ(Utf8ToLatin1("\xC1\xBF"), std::nullopt);          // overlong
  EXPECT_EQ(Utf8ToLatin1("\xED\xA0\x80"), std::nullopt);      // a lone surrogate
}
