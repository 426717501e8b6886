/*
 * Tests TIniFile and ParseIniInteger. The cases cover reading LF, CRLF or BOM-prefixed text,
 * integer, string and bool values with their defaults, and the order in which sections and keys
 * are kept and written. They also look up names across thousands of sections, and read and write
 * real files in a temporary folder per test. Section and key names match regardless of case
 * throughout. The file tests check the error messages, and that a failed save leaves the previous
 * file as it was.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "base/ini_file.h"
#include "ordinary_user.h"

using namespace probar;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Names the folder after the process id and the running test, so no two tests share it, and
// removes it with all its contents when it goes out of scope.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("ini-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(IniFile, ReadsWindowsAndLinuxFilesAlike) {
  const std::string lf =
      "[MAIN]\nSTATE=2\nLEFT=-4\n[0]\nTYPE=TLoggerForm\nNAME=B\xE4nder \xB0" "C\n";
  // Builds the CRLF form by putting a '\r' before each '\n' of the LF text; the third variant also
  // puts the UTF-8 byte order mark in front.
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& text : {lf, crlf, "\xEF\xBB\xBF" + crlf}) {
    TIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(ini.ReadInteger("MAIN", "STATE", 0), 2);
    EXPECT_EQ(ini.ReadInteger("main", "left", 0), -4);
    EXPECT_EQ(ini.ReadString("0", "Type", ""), "TLoggerForm");
    // Latin-1 text passes byte for byte.
    EXPECT_EQ(ini.ReadString("0", "NAME", ""), "B\xE4nder \xB0" "C");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"MAIN", "0"}));
  }
}

TEST(IniFile, ValuesAndDefaults) {
  TIniFile ini;
  // ORPHAN sits before any section and is not found under the empty section name. DUP and dup are
  // one key, and the first value stays. Spaces around a key name are dropped, but a value keeps
  // its own spaces.
  ini.LoadFromText(
      "; comment\n"
      "ORPHAN=1\n"
      "[S]\n"
      "HEX=$1F\n"
      "HEX2=0x10\n"
      "NEG=-2147483648\n"
      "BIG=2147483648\n"
      "BAD=12abc\n"
      "EMPTY=\n"
      "SPACED= a b \n"
      "TRUE=1\n"
      "FALSE=0\n"
      "OTHER=7\n"
      "DUP=first\n"
      "dup=second\n"
      "  KEY  =v\n");
  EXPECT_EQ(ini.ReadInteger("S", "HEX", 0), 31);
  EXPECT_EQ(ini.ReadInteger("S", "HEX2", 0), 16);
  EXPECT_EQ(ini.ReadInteger("S", "NEG", 0), -2147483647 - 1);
  // 2147483648 is one past the int range, so BIG falls back to the default like the malformed BAD,
  // the empty EMPTY and a missing key. ReadString, by contrast, returns an empty value as it is.
  EXPECT_EQ(ini.ReadInteger("S", "BIG", 5), 5) << "out of range reads as the default";
  EXPECT_EQ(ini.ReadInteger("S", "BAD", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "EMPTY", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "MISSING", 5), 5);
  EXPECT_EQ(ini.ReadInteger("NOSECTION", "HEX", 5), 5);
  EXPECT_EQ(ini.ReadString("S", "EMPTY", "d"), "") << "an empty value is a value";
  EXPECT_EQ(ini.ReadString("S", "MISSING", "d"), "d");
  EXPECT_EQ(ini.ReadString("S", "SPACED", ""), " a b ");
  EXPECT_EQ(ini.ReadString("S", "KEY", ""), "v");
  EXPECT_EQ(ini.ReadString("S", "DUP", ""), "first");
  EXPECT_TRUE(ini.ReadBool("S", "TRUE", false));
  EXPECT_FALSE(ini.ReadBool("S", "FALSE", true));
  // ReadBool reads 0 as false and 7, like 1, as true.
  EXPECT_TRUE(ini.ReadBool("S", "OTHER", false));
  EXPECT_TRUE(ini.ReadBool("S", "MISSING", true));
  EXPECT_FALSE(ini.ValueExists("", "ORPHAN"));
  EXPECT_TRUE(ini.SectionExists("s"));
}

TEST(IniFile, WholeNumbers) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},
      {"  42 ", true, 42},
      {"+7", true, 7},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"0X10", true, 16},
      // Hexadecimal names the 32-bit pattern; a minus sign negates that pattern.
      {"$FFFFFFFF", true, -1},
      {"0x80000000", true, -2147483647 - 1},
      {"-$80000000", true, -2147483647 - 1},
      {"-0x80000000", true, -2147483647 - 1},
      {"-$FFFFFFFF", true, 1},
      {"-$7FFFFFFF", true, -2147483647},
      {"$100000000", false, 0},
      {"-0x100000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12abc", false, 0},
      {"$1G", false, 0},
      {"--1", false, 0},
      {"1 2", false, 0},
  };
  // value starts at 12345, so a failing parse must leave it unchanged. Worked through: -$FFFFFFFF
  // is the pattern -1 negated, which gives 1; -$80000000 negates the smallest int and stays
  // -2147483648 in 32 bits; $100000000 needs 33 bits and fails.
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(ParseIniInteger(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
  }
}

TEST(IniFile, KeepsSectionsAndKeysInTheOrderWritten) {
  TIniFile ini;
  // [b] and [B] are one section under its first spelling, so Y=3 joins it, and z=9 repeats Z there
  // and is dropped. Writing to main and C updates MAIN and c under their original spelling, while
  // A is a new section added at the end. In the text, each section but the last is followed by a
  // blank line.
  ini.LoadFromText("[b]\nZ=1\nA=2\n[MAIN]\nK=1\n[B]\nY=3\nz=9\n[c]\n");
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"b", "MAIN", "c"}));
  EXPECT_EQ(ini.ReadString("b", "Z", ""), "1") << "of a key written twice the first value counts";
  ini.WriteString("main", "k", "2");
  ini.WriteString("A", "X", "new");
  ini.WriteString("C", "Q", "q");
  EXPECT_EQ(ini.ToText(), "[b]\nZ=1\nA=2\nY=3\n\n[MAIN]\nK=2\n\n[c]\nQ=q\n\n[A]\nX=new\n");

  // Erasing B removes the section spelled b, and erasing a name that does not exist changes
  // nothing. Writing to b afterwards creates it again, now after A.
  ini.EraseSection("B");
  ini.EraseSection("nothing");
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"MAIN", "c", "A"}));
  EXPECT_FALSE(ini.SectionExists("b"));
  EXPECT_EQ(ini.ReadString("Main", "K", ""), "2");
  EXPECT_EQ(ini.ReadString("c", "q", ""), "q");
  EXPECT_EQ(ini.ReadString("a", "x", ""), "new");
  ini.WriteString("b", "Z", "back");
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"MAIN", "c", "A", "b"}));
  EXPECT_EQ(ini.ReadString("B", "z", ""), "back");
}

TEST(IniFile, ManySectionsAndKeysAreAllFound) {
  // Enough names that the index grows many times; every one found again in another case.
  std::string text;
  // 3000 sections, every seventh with 300 keys and the rest with 3: 429 × 300 + 2571 × 3 = 136413
  // keys.
  for (int s = 0; s < 3000; ++s) {
    text += "[Sec" + std::to_string(s) + "]\n";
    for (int k = 0; k < (s % 7 == 0 ? 300 : 3); ++k)
      text += "Key" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\n";
  }
  TIniFile ini;
  ini.LoadFromText(text);
  ASSERT_EQ(ini.SectionNames().size(), 3000u);
  EXPECT_EQ(ini.SectionNames()[2999], "Sec2999");
  // Each lookup spells the names in another case (SEC, kEY), and the key one past the last one
  // written must not exist.
  for (int s = 0; s < 3000; ++s) {
    const std::string name = "SEC" + std::to_string(s);
    ASSERT_TRUE(ini.SectionExists(name)) << name;
    const int keys = s % 7 == 0 ? 300 : 3;
    for (int k = 0; k < keys; ++k)
      ASSERT_EQ(ini.ReadInteger(name, "kEY" + std::to_string(k), -1), s * 1000 + k) << name << " " << k;
    EXPECT_FALSE(ini.ValueExists(name, "Key" + std::to_string(keys)));
  }
  EXPECT_FALSE(ini.SectionExists("Sec3000"));
  EXPECT_FALSE(ini.SectionExists("Sec"));
  // Removing the first section must not disturb lookups of later ones, and Sec1 becomes the first
  // name.
  ini.EraseSection("sec0");
  EXPECT_EQ(ini.ReadInteger("Sec1500", "Key1", -1), 1500001) << "found after a section before it went";
  EXPECT_EQ(ini.SectionNames().front(), "Sec1");
}

TEST(IniFile, AFileThatExistsButCannotBeReadIsAnError) {
  TempDir dir;
  // A missing file, also below a "folder" that is a file, reads as empty.
  WriteAll(dir.path / "plain", "x");
  // A missing file, and a path below a plain file, both give an empty TIniFile rather than an
  // error.
  EXPECT_TRUE(TIniFile((dir.path / "missing.ini").string()).SectionNames().empty());
  EXPECT_TRUE(TIniFile((dir.path / "plain" / "below.ini").string()).SectionNames().empty());

  const fs::path folder = dir.path / "folder.ini";
  fs::create_directory(folder);
  const fs::path locked = dir.path / "locked.ini";
  WriteAll(locked, "[MAIN]\nSTATE=2\n");
  // With every permission removed the file exists but cannot be read. The expected message names
  // the file in quotes, followed by the system's reason.
  fs::permissions(locked, fs::perms::none);
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder, "Cannot open file \"" + folder.string() + "\". Is a directory"},
      {locked, "Cannot open file \"" + locked.string() + "\". Permission denied"},
  };
  for (const auto& c : cases) {
    shelltest::TOrdinaryUser user;
    try {
      TIniFile ini(c.path.string());
      // Reaching this line means the constructor did not throw.
      ADD_FAILURE() << c.path << " read as " << ini.SectionNames().size() << " sections";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(IniFile, WritesWholeFileInOrder) {
  TempDir dir;
  const fs::path file = dir.path / "w.ini";
  WriteAll(file, "[OLD]\nX=1\n");
  TIniFile ini(file.string());
  EXPECT_TRUE(ini.SectionExists("OLD"));
  // Clear drops the loaded OLD section, so the saved file holds only the values written after it.
  ini.Clear();
  ini.WriteInteger("MAIN", "STATE", 0);
  ini.WriteInteger("MAIN", "LEFT", -8);
  ini.WriteString("0", "TYPE", "TLoggerForm");
  ini.WriteBool("MAIN", "SNAP", true);
  ini.WriteInteger("main", "state", 2);  // the same key: replaced in place
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(file), "[MAIN]\nSTATE=2\nLEFT=-8\nSNAP=1\n\n[0]\nTYPE=TLoggerForm\n");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  TIniFile back(file.string());
  EXPECT_EQ(back.ToText(), ini.ToText());
}

TEST(IniFile, FailedWriteKeepsThePreviousFile) {
  TempDir dir;
  const fs::path file = dir.path / "keep.ini";
  const std::string previous = "[MAIN]\nSTATE=0\n";
  WriteAll(file, previous);

  TIniFile ini;
  // 2000 lines of about 50 bytes make roughly 100 KB of text, far above the 4096-byte limit set
  // below.
  for (int i = 0; i < 2000; ++i) ini.WriteString("S", "KEY" + std::to_string(i), std::string(40, 'x'));

  // The disk "fills up" half-way through the write.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it makes
  // the write fail instead, so SaveToFile can report the failure.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    ini.SaveToFile(file.string());
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  // The old limit and handler are restored before any check runs, so a failed check cannot leave
  // them in force.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(message.find("Cannot create file"), std::string::npos) << message;
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_EQ(ReadAll(file), previous);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  // A folder that does not exist, and a path that is a folder.
  EXPECT_THROW(ini.SaveToFile((dir.path / "no" / "such.ini").string()), std::runtime_error);
  fs::create_directory(dir.path / "folder.ini");
  EXPECT_THROW(ini.SaveToFile((dir.path / "folder.ini").string()), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(dir.path / "folder.ini"));
  // A TIniFile made without a file name has nothing to update and throws.
  EXPECT_THROW(TIniFile().UpdateFile(), std::runtime_error);
}
