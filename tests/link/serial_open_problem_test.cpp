/*
 * Checks that each set of facts about a failed serial open maps to one reason and one advice text.
 * A facts value gives the port path, the error number and the system's message. It may also give a
 * group name, three flags, and a text naming the program that holds the port. The table lists both
 * expected results for each case.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "link/serial_open_problem.h"

namespace probar {
namespace {

TEST(SerialOpenAdvice, NamesTheReasonAndTheFix) {
  struct TCase {
    const char* what;
    TSerialOpenFacts facts;
    TSerialOpenReason reason;
    const char* advice;
  };
  // ENOENT and ENXIO give the same missing-device advice. For EACCES the three flags choose the
  // text. true, false, false asks the user to join the named group. true, true, false asks only
  // for a new login. true, true, true points to the device's owner or mode. With the first flag
  // false, the advice names dialout in place of the group tty.
  const TCase cases[] = {
      {"missing device", {"/dev/ttyUSB0", ENOENT, "No such file or directory"}, TSerialOpenReason::NoSuchDevice,
       "/dev/ttyUSB0 does not exist: is the adapter plugged in, and is the name right?"},
      {"unplugged while listed", {"/dev/ttyUSB0", ENXIO, "No such device or address"}, TSerialOpenReason::NoSuchDevice,
       "/dev/ttyUSB0 does not exist: is the adapter plugged in, and is the name right?"},
      {"not in the group", {"/dev/ttyUSB0", EACCES, "Permission denied", "dialout", true, false, false},
       TSerialOpenReason::PermissionDenied,
       "Permission denied on /dev/ttyUSB0. Add your user to the group \"dialout\" (sudo usermod -aG dialout $USER), "
       "then log out and in again."},
      {"another distribution's group", {"/dev/ttyUSB0", EACCES, "Permission denied", "uucp", true, false, false},
       TSerialOpenReason::PermissionDenied,
       "Permission denied on /dev/ttyUSB0. Add your user to the group \"uucp\" (sudo usermod -aG uucp $USER), "
       "then log out and in again."},
      {"added but not logged in again", {"/dev/ttyUSB0", EACCES, "Permission denied", "dialout", true, true, false},
       TSerialOpenReason::PermissionDenied,
       "Permission denied on /dev/ttyUSB0. Your user is in the group \"dialout\", but this session began before it "
       "was added: log out and in again."},
      {"group without access", {"/dev/pts/3", EACCES, "Permission denied", "tty", false, true, true},
       TSerialOpenReason::PermissionDenied,
       "Permission denied on /dev/pts/3. Add your user to the group \"dialout\" (sudo usermod -aG dialout $USER), "
       "then log out and in again."},
      {"in the group, mode narrowed", {"/dev/ttyS0", EACCES, "Permission denied", "dialout", true, true, true},
       TSerialOpenReason::PermissionDenied,
       "Permission denied on /dev/ttyS0. Your user is in its group \"dialout\" already, so the device's owner or "
       "mode keeps it out: see ls -l /dev/ttyS0."},
      {"held by another program", {"/dev/ttyACM0", EBUSY, "Device or resource busy"}, TSerialOpenReason::Busy,
       "/dev/ttyACM0 is busy: another program holds it. Close that program; ModemManager takes USB ACM devices "
       "(ttyACM) as they appear: stop it (sudo systemctl stop ModemManager) or tell it to leave the device alone."},
      {"held by a program that can be seen",
       {"/dev/ttyUSB0", EBUSY, "Device or resource busy", "", false, false, false, "minicom, pid 4242"},
       TSerialOpenReason::Busy,
       "/dev/ttyUSB0 is busy: another program holds it (minicom, pid 4242). Close that program; ModemManager takes "
       "USB ACM devices (ttyACM) as they appear: stop it (sudo systemctl stop ModemManager) or tell it to leave the "
       "device alone."},
      {"anything else", {"/dev/ttyUSB0", EIO, "Input/output error"}, TSerialOpenReason::Other,
       "/dev/ttyUSB0 could not be opened: Input/output error."},
      {"the port's own words", {"/tmp/file", 0, "Unsupported open mode"}, TSerialOpenReason::Other,
       "/tmp/file could not be opened: Unsupported open mode."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // EIO gives Other, and so does 0 with the port's own message. The advice for Other quotes that
    // message.
    EXPECT_EQ(SerialOpenReason(c.facts), c.reason);
    // For EBUSY, a holder text goes in parentheses after "holds it". Without one, that clause ends
    // there.
    EXPECT_EQ(SerialOpenAdvice(c.facts), c.advice);
  }
}

}  // namespace
}  // namespace probar
