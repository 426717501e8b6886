#pragma once

#include <QString>

#include "link/serial_open_problem.h"

namespace probar {

// The device path of a port name: "ttyUSB0" is "/dev/ttyUSB0", a path stays as it is.
QString SerialDevicePath(const QString& name);

// Asks the system why the port could not be opened: opens the device once more by itself (and
// closes it at once) for the error number, reads the device's group and the user's groups, and
// for a busy device looks for the process that holds it.
// lockRefused: the serial port refused with a permission error; when the device itself opens,
// that was the lock another program holds, and the port counts as busy.
// otherText: the serial port's own words, for a failure the system does not explain.
TSerialOpenFacts ProbeSerialOpen(const QString& name, bool lockRefused, const QString& otherText);

}  // namespace probar
