/*
 * Checks the version report read from an image file, the listing of image files in a folder, the
 * lookup of one image file by name, and the version line text. Report gives GetFirmwareVersions a
 * scratch buffer of kImageCapacity bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "firmware/firmware_folder.h"
#include "firmware/hex_image.h"
#include "firmware_test_util.h"

namespace probar {
namespace {

using test::HexText;
using test::PutBytes;
using test::TTempFolder;

std::string Report(const std::string& path) {
  std::unique_ptr<uint8_t[]> image(new uint8_t[kImageCapacity]);
  return GetFirmwareVersions(path, image.get());
}

struct TReportCase {
  const char* name;
  std::vector<std::pair<int, std::string>> texts;  // address, NUL-terminated text
  std::string line;
};

// Texts with kind '+' or '-' are applications and '*' is the boot loader. A later application
// replaces an earlier one, and a boot loader text found before the application text is dropped.
TEST(FirmwareVersions, ReportLineFollowsTheTextsInAddressOrder) {
  const TReportCase cases[] = {
      {"application below boot loader", {{0x100, "K12+4 1.05"}, {0x800, "K12*4 0.90"}},
       "App: K12+4 1.05  Boot: K12*4 0.90"},
      {"only a boot loader", {{0x100, "K12*4 0.90"}}, "  Boot: K12*4 0.90"},
      {"two applications keep the later", {{0x100, "K12+4 1.00"}, {0x200, "K12-4 1.05"}, {0x300, "K12*4 0.9"}},
       "App: K12-4 1.05  Boot: K12*4 0.9"},
      {"boot loader below the application is lost", {{0x100, "K12*4 0.90"}, {0x200, "K12+4 1.05"}},
       "App: K12+4 1.05"},
      {"no version text", {{0x100, "hello world"}}, ""},
      {"other kind character", {{0x100, "K12#4 1.05"}}, ""},
  };
  for (const TReportCase& c : cases) {
    TTempFolder folder;
    std::map<int, uint8_t> bytes;
    // Each text is written with its NUL, which ends the version text.
    for (auto& [address, text] : c.texts) PutBytes(bytes, address, text, true);
    EXPECT_EQ(Report(folder.Write("x.a90", HexText(bytes))), c.line) << c.name;
  }
}

TEST(FirmwareVersions, MissingFileFolderAndUnreadableFile) {
  TTempFolder folder;
  // This message differs in case from the loader's "File Not Found".
  EXPECT_EQ(Report(folder.File("none.a90")), "File not found");
  std::filesystem::create_directory(folder.File("dir.a90"));
  EXPECT_EQ(Report(folder.File("dir.a90")), "File not found");
  std::map<int, uint8_t> bytes;
  PutBytes(bytes, 0, "K12+4 1.05", true);
  std::string text = HexText(bytes);
  // find('\n') − 1 is the last checksum digit of the first record, the segment record that HexText
  // writes first. Flipping its low bit breaks the record, and a file that fails to load yields an
  // empty line.
  text[text.find('\n') - 1] ^= 1;  // break the first record's checksum
  EXPECT_EQ(Report(folder.Write("bad.a90", text)), "");
}

TEST(FirmwareFolder, ListsImageEntriesWithoutRegardToCase) {
  TTempFolder folder;
  folder.Write("a.a90", "");
  folder.Write("B.A90", "");
  folder.Write("c.a90.bak", "");
  folder.Write("d.hex", "");
  std::filesystem::create_directory(folder.File("e.a90"));
  std::vector<std::string> entries = FirmwareImageEntries(folder.Path());
  std::sort(entries.begin(), entries.end());
  // Extension matching ignores case, and folders are listed too; sorting puts "B.A90" before
  // "a.a90" because upper-case letters sort first.
  EXPECT_EQ(entries, (std::vector<std::string>{folder.File("B.A90"), folder.File("a.a90"), folder.File("e.a90")}));
  EXPECT_TRUE(FirmwareImageEntries(folder.File("missing")).empty());
}

TEST(FirmwareFolder, FindImageFilePrefersTheExactNameAndSkipsFolders) {
  TTempFolder folder;
  EXPECT_EQ(FindImageFile(folder.Path(), "K12-4.a90"), "");
  std::filesystem::create_directory(folder.File("k12-4.a90"));
  EXPECT_EQ(FindImageFile(folder.Path(), "K12-4.a90"), "");
  folder.Write("K12-4.A90", "");
  // With no exact name, a file whose name differs only in case is found, and the folder of that
  // name is passed over.
  EXPECT_EQ(FindImageFile(folder.Path(), "K12-4.a90"), folder.File("K12-4.A90"));
  folder.Write("K12-4.a90", "");
  // Once the exact name exists, it wins over the match by case.
  EXPECT_EQ(FindImageFile(folder.Path(), "K12-4.a90"), folder.File("K12-4.a90"));
  // A trailing separator on the folder still gives a path with a single separator.
  EXPECT_EQ(FindImageFile(folder.Path() + "/", "k12-4.A90"), folder.File("K12-4.A90"));
}

TEST(FirmwareFolder, VersionLine) {
  EXPECT_EQ(FormatVersionText(1, 1, 0, 104), "Version 1.1.0, Build 104");
}

}  // namespace
}  // namespace probar
