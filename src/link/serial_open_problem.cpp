/*
 * Turns what is known about a serial port that would not open into one reason and a sentence or
 * two of advice. SerialOpenReason sorts the error number into four kinds, and SerialOpenAdvice
 * picks its text by that kind. Permission problems are refined further by what is known of the
 * device's group and of the running session.
 */
#include "link/serial_open_problem.h"

#include <cerrno>

namespace probar {

// Several error numbers share one reason; any number not listed here, zero included, gives Other.
TSerialOpenReason SerialOpenReason(const TSerialOpenFacts& facts) {
  switch (facts.error) {
    case EACCES:
    case EPERM:
      return TSerialOpenReason::PermissionDenied;
    case EBUSY:
      return TSerialOpenReason::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return TSerialOpenReason::NoSuchDevice;
    default:
      return TSerialOpenReason::Other;
  }
}

namespace {

// Serial ports on Debian and its kin belong to "dialout"; a device of another group that
// members may use names its own.
std::string PermissionAdvice(const TSerialOpenFacts& facts) {
  const std::string denied = "Permission denied on " + facts.device + ". ";
  // Example: groupMayUse with group "uucp", userInGroup set and sessionHasGroup clear gives the
  // log-out-and-in text naming "uucp"; without groupMayUse the name is always "dialout".
  const std::string group = facts.groupMayUse && !facts.group.empty() ? facts.group : "dialout";
  if (facts.groupMayUse && facts.userInGroup && !facts.sessionHasGroup)
    return denied + "Your user is in the group \"" + group +
           "\", but this session began before it was added: log out and in again.";
  if (facts.groupMayUse && facts.sessionHasGroup)
    return denied + "Your user is in its group \"" + group +
           "\" already, so the device's owner or mode keeps it out: see ls -l " + facts.device + ".";
  return denied + "Add your user to the group \"" + group + "\" (sudo usermod -aG " + group +
         " $USER), then log out and in again.";
}

}  // namespace

std::string SerialOpenAdvice(const TSerialOpenFacts& facts) {
  switch (SerialOpenReason(facts)) {
    case TSerialOpenReason::PermissionDenied:
      return PermissionAdvice(facts);
    case TSerialOpenReason::Busy:
      // The holder is added in parentheses only when it is known.
      return facts.device + " is busy: another program holds it" +
             (facts.holder.empty() ? std::string() : " (" + facts.holder + ")") +
             ". Close that program; ModemManager takes USB ACM devices (ttyACM) as they appear: stop it "
             "(sudo systemctl stop ModemManager) or tell it to leave the device alone.";
    case TSerialOpenReason::NoSuchDevice:
      return facts.device + " does not exist: is the adapter plugged in, and is the name right?";
    case TSerialOpenReason::Other:
      break;
  }
  // Reached only for Other; an empty system text reads as "unknown error".
  const std::string why = facts.systemText.empty() ? "unknown error" : facts.systemText;
  return facts.device + " could not be opened: " + why + ".";
}

}  // namespace probar
