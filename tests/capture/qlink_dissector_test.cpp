// The Wireshark dissector tools/wireshark/qlink.lua: its packet kinds against the protocol
// core's, and what tshark shows with it on a capture of known packets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture/pcapng_writer.h"
#include "capture_test_support.h"
#include "qlink/packet_names.h"

using namespace probar;
using namespace capture_test;

namespace {

// Reads the whole script named by PROBAR_QLINK_LUA into one string; a file that cannot be opened
// yields an empty string, which the first test asserts against.
std::string ReadLuaScript() {
  std::ifstream in(PROBAR_QLINK_LUA);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Formats as 0x with at least two uppercase hex digits, e.g. 131 gives "0x83" and 5 gives "0x05";
// the 16-byte buffer holds any int this way.
std::string Hex2(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// A kind as the Lua table writes it.
std::string LuaEntry(const TPacketKind& kind) {
  // Builds a line in the script's own form so a failure message can be pasted in: a negative type
  // is written in decimal, not hex, and when subIndex is 0 the sub field is written as a plain 0,
  // so a kind with type -1 and subIndex 0 starts "{ -1," and has ", 0, 0," before its name.
  return "{ " + (kind.type < 0 ? std::to_string(kind.type) : Hex2(kind.type)) + ", " +
         std::to_string(kind.codeIndex) + ", " + Hex2(kind.code) + ", " + std::to_string(kind.subIndex) + ", " +
         (kind.subIndex ? Hex2(kind.sub) : std::string("0")) + ", \"" + std::string(kind.name) + "\" },";
}

// One parsed entry; the source line is kept so a mismatch can quote the script exactly as written.
struct TLuaKind {
  int type, codeIndex, code, subIndex, sub;
  std::string name;
  std::string line;
};

// The entries of `local kinds = { ... }`; a line in it that is not an entry fails the test.
std::vector<TLuaKind> LuaKinds(const std::string& script) {
  std::vector<TLuaKind> kinds;
  std::istringstream in(script);
  std::string line;
  // rfind with position 0 is a prefix test, so the table opening must begin in column 0 to be
  // found.
  while (std::getline(in, line) && line.rfind("local kinds = {", 0) != 0) {
  }
  // When no opening is found the stream is exhausted, so the loop below reads nothing and an empty
  // list is returned after this failure.
  EXPECT_TRUE(in) << "no \"local kinds = {\" line in " << PROBAR_QLINK_LUA;
  // An entry must sit on one line with six comma-separated fields and an optional trailing comma;
  // numbers may be hex or decimal, only the first may be negative, and the name may hold no quote
  // or backslash.
  const std::regex entry(
      R"re(^\s*\{\s*(-?(?:0x[0-9A-Fa-f]+|\d+))\s*,\s*(\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)\s*,\s*(\d+)\s*,)re"
      R"re(\s*(0x[0-9A-Fa-f]+|\d+)\s*,\s*"([^"\\]*)"\s*\},?\s*$)re");
  // Blank lines and Lua comment lines inside the table are allowed.
  const std::regex skip(R"(^\s*(--.*)?$)");
  // The table ends at the first line whose column 0 is a closing brace; indented braces do not end
  // it.
  while (std::getline(in, line) && line.rfind("}", 0) != 0) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) {
      // Base 0 lets stoi take both 0x-prefixed hex and decimal, matching what the regex accepts.
      kinds.push_back({std::stoi(m[1], nullptr, 0), std::stoi(m[2], nullptr, 0), std::stoi(m[3], nullptr, 0),
                       std::stoi(m[4], nullptr, 0), std::stoi(m[5], nullptr, 0), m[6], line});
    } else {
      // A stray line is a non-fatal failure, so the entries after it are still parsed and
      // compared.
      EXPECT_TRUE(std::regex_match(line, skip)) << "not a kind: " << line;
    }
  }
  return kinds;
}

}  // namespace

// Kinds are compared by position, so the Lua table must list them in the same order as
// PacketKinds.
TEST(QlinkDissector, KindsEqualTheProtocolCore) {
  const std::string script = ReadLuaScript();
  ASSERT_FALSE(script.empty()) << "cannot read " << PROBAR_QLINK_LUA;
  const std::vector<TLuaKind> lua = LuaKinds(script);
  const auto core = PacketKinds();
  ASSERT_FALSE(core.empty());
  for (size_t i = 0; i < core.size(); ++i) {
    const TPacketKind& c = core[i];
    if (i >= lua.size()) {
      ADD_FAILURE() << "qlink.lua lacks kind " << i << ", add:\n  " << LuaEntry(c);
      continue;
    }
    const TLuaKind& l = lua[i];
    // All six fields must match; the message shows the script's line beside the line the core
    // would need.
    EXPECT_TRUE(l.type == c.type && l.codeIndex == c.codeIndex && l.code == c.code && l.subIndex == c.subIndex &&
                l.sub == c.sub && l.name == c.name)
        << "kind " << i << " differs; qlink.lua has\n" << l.line << "\nthe protocol core has\n  " << LuaEntry(c);
  }
  // Each entry past the core's count fails on its own.
  for (size_t i = core.size(); i < lua.size(); ++i)
    ADD_FAILURE() << "qlink.lua has kind " << i << " that the protocol core does not: " << lua[i].line;
}

// Writes a pcapng of known packets, then runs tshark with the script three times: field output,
// display filters and the verbose packet tree.
TEST(QlinkDissector, ShowsFieldsNamesAndCheckVerdicts) {
  // An empty PROBAR_TSHARK means the build found no tshark, so the test is skipped instead of
  // failing.
  if (std::string(PROBAR_TSHARK).empty()) GTEST_SKIP() << "tshark not found (Debian package tshark)";
  using Bytes = std::vector<uint8_t>;
  struct TCase {
    Bytes bytes;
    bool closedByEot;
    // qlink.name|check_ok|type|src|cmd|len|data|check|errors.overrun|errors.overflow|errors.crc
    std::string fields;
  };
  // Each expected string is the eleven fields joined by | in the order the -e options are added
  // below, with empty fields where the dissector adds none; the third case is the second with its
  // last byte changed, so only check_ok and check differ.
  const std::vector<TCase> cases = {
      {{0x56, 0x01, 0x10, 0x00, 'K', '1', '.', '+', 0x00, 0x38}, false,
       "version reply|1|0x56|0x01|0x10|6|004b312e2b00|0x38|||"},
      {{0x7F, 0x20, 0x83, 0x09, 0x00, 'K', 'i', 't', 'c', 'h', 'e', 'n', 0x00, 0x83}, false,
       "room entry|1|0x7f|0x20|0x83|10|0900" "4b69746368656e00|0x83|||"},
      {{0x7F, 0x20, 0x83, 0x09, 0x00, 'K', 'i', 't', 'c', 'h', 'e', 'n', 0x00, 0x82}, false,
       "room entry|0|0x7f|0x20|0x83|10|0900" "4b69746368656e00|0x82|||"},
      {{0xFF, 0x01, 0x02, 0x03, 0xFF}, false, "|1|0xff|0x01|0x02|1|03|0xff|||"},
      {{0x7F, 0x20, 0x83, 0xDC}, false, "room entry|1|0x7f|0x20|0x83|0||0xdc|||"},
      // Short packets: the last byte is still the check byte.
      {{}, false, "||||||||||"},
      {{0x00}, false, "|1||||||0x00|||"},
      {{0x55, 0x01}, false, "|0|0x55|||||0x01|||"},
      {{0x56, 0x01, 0x10}, false, "version reply|0|0x56|0x01||||0x10|||"},
      // Link error counts, whole and short.
      {{0x01, 0x00, 0x02}, true, "||||||||1|0|2"},
      {{0x05}, true, "||||||||5||"},
  };

  // The writer lives in an inner block, so the file is flushed and closed before tshark reads it
  // while the scratch folder still exists.
  TScratchFolder folder;
  const auto path = folder / "known.pcapng";
  {
    TFileSink sink(path);
    TPcapngWriter writer(sink);
    writer.AddInterface("simulator", "simulator");
    uint64_t time = 1700000000000000;
    for (const auto& c : cases) {
      TCapturePacket packet;
      // Frames are spaced 1000 microseconds apart, the first one 1000 after the start value.
      packet.timestampUs = time += 1000;
      packet.bytes = c.bytes;
      packet.closedByEot = c.closedByEot;
      ASSERT_TRUE(writer.WritePacket(packet));
    }
    ASSERT_TRUE(writer.Flush()) << writer.ErrorText();
  }

  // The script is loaded for these runs only, through the -X lua_script option.
  const std::string script = "lua_script:" + std::string(PROBAR_QLINK_LUA);
  // Field output with | as separator, so each output line compares directly with a case's fields
  // string.
  std::vector<std::string> args = {"-X", script, "-r", path.string(), "-T", "fields", "-E", "separator=|"};
  for (const char* field : {"qlink.name", "qlink.check_ok", "qlink.type", "qlink.src", "qlink.cmd", "qlink.len",
                            "qlink.data", "qlink.check", "qlink.errors.overrun", "qlink.errors.overflow",
                            "qlink.errors.crc"}) {
    args.push_back("-e");
    args.push_back(field);
  }
  const TRunResult run = RunProgram(PROBAR_TSHARK, args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), cases.size()) << run.out << run.err;
  // tshark numbers frames from 1, hence i + 1 in the message.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i].fields) << "frame " << i + 1;

  // Filters on the fields.
  const struct {
    const char* filter;
    std::string frames;
  } filters[] = {
      {"qlink.check_ok == 0", "3\n8\n9\n"},
      {"qlink.name == \"room entry\"", "2\n3\n5\n"},
      {"qlink.type == 0x7f && qlink.cmd == 0x83 && qlink.check_ok == 1", "2\n5\n"},
      {"qlink.errors.crc > 0", "10\n"},
  };
  for (const auto& f : filters) {
    // Frame numbers are 1-based positions in cases: check_ok 0 matches cases 3, 8 and 9; the
    // type-and-cmd filter drops case 3 for its bad check byte; only case 10 has a nonzero crc
    // count, 2.
    const TRunResult filtered =
        RunProgram(PROBAR_TSHARK, {"-X", script, "-r", path.string(), "-Y", f.filter, "-T", "fields", "-e", "frame.number"});
    EXPECT_EQ(filtered.exitCode, 0) << f.filter << "\n" << filtered.err;
    EXPECT_EQ(filtered.out, f.frames) << f.filter;
  }

  // A Lua error in a dissector does not stop tshark: it shows up in the packet tree.
  const TRunResult verbose = RunProgram(PROBAR_TSHARK, {"-X", script, "-r", path.string(), "-V"});
  EXPECT_EQ(verbose.exitCode, 0);
  // Lua errors and malformed-packet marks show only in the tree text while tshark still exits 0,
  // so the text is searched for them.
  EXPECT_EQ(verbose.out.find("Lua Error"), std::string::npos) << verbose.out;
  EXPECT_EQ(verbose.out.find("[Malformed Packet"), std::string::npos) << verbose.out;
  // Every stderr line must contain "Running as user"; any other line counts as a complaint.
  for (const auto& line : Lines(verbose.err))
    EXPECT_NE(line.find("Running as user"), std::string::npos) << "tshark complained: " << line;
}
