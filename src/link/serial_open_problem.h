#pragma once

#include <string>

namespace probar {

// What the system says about a serial port that would not open, gathered by the serial link.
struct TSerialOpenFacts {
  std::string device;        // "/dev/ttyUSB0"
  int error = 0;             // the system's error number (EACCES, EBUSY, ENOENT, ...)
  std::string systemText;    // the system's own words for it
  std::string group;         // the group that owns the device; empty when unknown
  bool groupMayUse = false;  // members of that group may read and write the device
  bool userInGroup = false;  // the user's account lists that group
  bool sessionHasGroup = false;  // this program runs with that group already
  std::string holder;        // who holds a busy device ("minicom, pid 4242"), when it can be seen
};

enum class TSerialOpenReason { PermissionDenied, Busy, NoSuchDevice, Other };

TSerialOpenReason SerialOpenReason(const TSerialOpenFacts& facts);

// One or two sentences for the user: the reason, and what to do about it.
std::string SerialOpenAdvice(const TSerialOpenFacts& facts);

}  // namespace probar
