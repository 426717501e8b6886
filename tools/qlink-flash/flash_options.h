#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probar::flash {

// The usage text, exit codes included.
extern const char* const kUsage;

enum class TLinkKind { kNone, kSerial, kTcp, kSimulator };
enum class TCommand { kNone, kScan, kUpdate, kUpdateOutdated };

struct TFlashOptions {
  bool help = false;
  bool version = false;
  TLinkKind link = TLinkKind::kNone;
  std::string port;        // --port
  std::string host;        // --tcp
  int tcpPort = 0;
  std::string firmwareDir; // --firmware; empty: the "Firmware" folders of the program
  bool json = false;
  int scanMs = 1000;       // how long the devices get to answer the version query
  int retryMs = 2000;      // how long the boot loader gets before a request is repeated
  TCommand command = TCommand::kNone;
  uint8_t slot = 0;
  std::string file;        // update SLOT FILE
};

struct TParseResult {
  TFlashOptions options;
  std::string error;  // empty when the command line is good
};

// args: the command line without the program's name.
TParseResult ParseFlashOptions(const std::vector<std::string>& args);

// A slot as scan shows it or as typed: "02", "$02", "0x02" (hexadecimal, 00 to FF).
bool ParseSlotArgument(const std::string& text, uint8_t& slot);

}  // namespace probar::flash
