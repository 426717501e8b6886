/*
 * Turns the command line into TFlashOptions plus an error text, and holds the usage text that main
 * prints for help or after an error. ParseFlashOptions walks the arguments once: it splits
 * "--name=value", fills the options, counts the link choices and collects the words that are not
 * options. Only after that pass does it check for exactly one link and for a valid command with
 * its arguments. Any error returns the options as filled so far, together with a non-empty
 * message.
 */
#include "flash_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace probar::flash {

const char* const kUsage =
    "Usage: qlink-flash LINK [options] scan [--json]\n"
    "  or:  qlink-flash LINK [options] update SLOT [FILE]\n"
    "  or:  qlink-flash LINK [options] update --outdated\n"
    "\n"
    "LINK, exactly one of:\n"
    "  --port DEVICE     serial port (/dev/ttyUSB0, ttyUSB0, a pseudo-terminal), 57600 8N1\n"
    "  --tcp HOST:PORT   TCP bridge to the bus (kept alive by its \"!\" characters)\n"
    "  --sim             the built-in bus simulator\n"
    "\n"
    "Commands:\n"
    "  scan              asks every device for its version: slot, version, image file in the\n"
    "                    firmware folder, the file's version and the Update word (YES, NO,\n"
    "                    PROG, ...), as the boot manager shows them\n"
    "  update SLOT [FILE]  downloads FILE (default: the image file scan picks) through the boot\n"
    "                    loader into the device on SLOT and checks the version it then reports;\n"
    "                    SLOT is hexadecimal as scan shows it: 02, '$02' or 0x02\n"
    "  update --outdated scan, then update every device marked YES, one after another\n"
    "\n"
    "Options:\n"
    "  --firmware DIR    folder of the image files (default: Firmware beside the program; when\n"
    "                    the program's folder is not writable, as for an installed program,\n"
    "                    ~/.local/share/VELTRA/KDX-PROBAR/Firmware first)\n"
    "  --json            scan prints a JSON array, one object per device\n"
    "  --scan-ms MS      how long the devices get to answer the version query (default 1000)\n"
    "  --retry-ms MS     time before an unanswered boot loader request is repeated (default\n"
    "                    2000, as the boot manager; 10 repeats, then the download is given up)\n"
    "  -h, --help        this text\n"
    "  --version         the program's version\n"
    "\n"
    "Exit codes:\n"
    "  0    done: every device asked for was written and reports the image's version\n"
    "  1    unexpected error\n"
    "  2    bad arguments, or a device that is not updated through its boot loader\n"
    "  3    the link could not be opened or was lost (the link's status text says why)\n"
    "  4    no boot loader answered for the slot (is the device in its boot loader?)\n"
    "  5    no image file for the device, or the image file could not be read\n"
    "  6    final version check failed: the device does not report the image's version\n"
    "  7    the boot loader stopped acknowledging during the download\n"
    "  130  stopped by Ctrl+C (143 by SIGTERM); the device being written is named\n"
    "With --outdated the code is that of the first device that failed.\n";

namespace {

// Accepts only plain decimal text within [low, high]. The leading-digit check rejects a sign or
// leading blanks, which strtol would otherwise skip. errno catches overflow of long, and *end must
// reach the terminator, so "12ms" fails. value is written only on success, so a failed call keeps
// the field's default.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

// "HOST:PORT" or "[IPv6]:PORT".
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  // The last colon splits host from port, so "[::1]:8080" gives host "::1" and port 8080. ":80"
  // fails on colon == 0, and "host:" fails in ParseNumber on the empty port.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty() && ParseNumber(text.substr(colon + 1), 1, 65535, port);
}

}  // namespace

// Takes one or two hexadecimal digits after an optional "$" or "0x"/"0X", so the result always
// fits 00 to FF. "$1A" gives 26, and "100" is refused rather than cut. "0x" alone keeps its prefix
// and fails on the 'x'.
bool ParseSlotArgument(const std::string& text, uint8_t& slot) {
  std::string digits = text;
  if (!digits.empty() && digits[0] == '$')
    digits.erase(0, 1);
  else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.erase(0, 2);
  if (digits.empty() || digits.size() > 2) return false;
  int value = 0;
  for (const char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Each digit shifts the value one hex place: for "1A", 0*16+1 = 1, then 1*16+10 = 26.
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  slot = static_cast<uint8_t>(value);
  return true;
}

TParseResult ParseFlashOptions(const std::vector<std::string>& args) {
  TParseResult result;
  TFlashOptions& o = result.options;
  std::vector<std::string> words;
  int links = 0;
  bool outdated = false;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string inlineValue;
    bool hasInline = false;
    // Only arguments starting with "--" are split at the first "=", so "--scan-ms=500" becomes
    // name "--scan-ms" with inline value "500". Words are stored from args[i], so they keep any
    // "=".
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // Uses the inline value, or else consumes the next argument and advances i so the loop skips
    // it. It fails only when no argument is left.
    auto value = [&](std::string& out) {
      if (hasInline) {
        out = inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // Help and version end parsing at once and win over any later error, because main checks them
    // before the error text.
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      return result;
    } else if (arg == "--version") {
      o.version = true;
      return result;
    } else if (arg == "--port") {
      if (!value(v) || v.empty()) return {o, "--port needs a serial device"};
      o.link = TLinkKind::kSerial;
      o.port = v;
      // Each link option counts once, so two --port options also trip the "only one link" check
      // after the loop.
      ++links;
    } else if (arg == "--tcp") {
      if (!value(v) || !ParseHostPort(v, o.host, o.tcpPort))
        return {o, "--tcp needs HOST:PORT with a port from 1 to 65535"};
      o.link = TLinkKind::kTcp;
      ++links;
    } else if (arg == "--sim") {
      if (hasInline) return {o, "--sim takes no value"};
      o.link = TLinkKind::kSimulator;
      ++links;
    } else if (arg == "--firmware") {
      if (!value(v) || v.empty()) return {o, "--firmware needs a folder"};
      o.firmwareDir = v;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--outdated") {
      // Only remembered here, because whether it is allowed depends on the command word, which is
      // checked after the loop.
      outdated = true;
    } else if (arg == "--scan-ms") {
      if (!value(v) || !ParseNumber(v, 1, 600000, o.scanMs)) return {o, "--scan-ms needs milliseconds from 1 to 600000"};
    } else if (arg == "--retry-ms") {
      if (!value(v) || !ParseNumber(v, 1, 600000, o.retryMs))
        return {o, "--retry-ms needs milliseconds from 1 to 600000"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      return {o, "unknown option " + arg};
    } else {
      words.push_back(args[i]);
    }
  }

  // These checks run after all arguments, so options may stand before or after the command, SLOT
  // and FILE.
  if (links == 0) return {o, "give the link: --port DEVICE, --tcp HOST:PORT or --sim"};
  if (links > 1) return {o, "give only one link: --port DEVICE, --tcp HOST:PORT or --sim"};
  if (words.empty()) return {o, "give a command: scan or update"};

  const std::string& command = words[0];
  if (command == "scan") {
    if (words.size() > 1) return {o, "scan takes no arguments, but got '" + words[1] + "'"};
    if (outdated) return {o, "--outdated goes with update, instead of SLOT"};
    o.command = TCommand::kScan;
  } else if (command == "update") {
    if (o.json) return {o, "--json goes with scan"};
    if (outdated) {
      if (words.size() > 1) return {o, "update --outdated takes no SLOT or FILE, but got '" + words[1] + "'"};
      o.command = TCommand::kUpdateOutdated;
    } else {
      if (words.size() < 2) return {o, "update needs a SLOT (or --outdated)"};
      if (!ParseSlotArgument(words[1], o.slot))
        return {o, "'" + words[1] + "' is no slot: give it in hexadecimal as scan shows it (02, '$02' or 0x02)"};
      // For "update 02 a.hex extra", words[3] is "extra" and is named in the error.
      if (words.size() > 3) return {o, "update takes SLOT and FILE only, but got '" + words[3] + "'"};
      if (words.size() == 3) o.file = words[2];
      o.command = TCommand::kUpdate;
    }
  } else {
    return {o, "unknown command '" + command + "': scan or update"};
  }
  // On success error stays empty, which is how main recognises a good command line.
  return result;
}

}  // namespace probar::flash
