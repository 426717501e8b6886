#pragma once

namespace probar::flash {

// What qlink-flash ends with; scripts rely on these numbers, so they never change meaning.
enum TExitCode : int {
  kExitOk = 0,                // everything asked for is done (and every download verified)
  kExitUnexpected = 1,        // an error the program did not foresee
  kExitBadArguments = 2,      // the command line is wrong, or the device cannot be updated this way
  kExitLinkFailed = 3,        // the link could not be opened, or it was lost
  kExitNoBootLoader = 4,      // no boot loader answered for that slot
  kExitImageUnreadable = 5,   // no image file, or the image file could not be read
  kExitVerifyFailed = 6,      // written, but the device does not run the image's application
  kExitNotAcknowledged = 7,   // the boot loader stopped acknowledging in the middle of a download
  kExitInterrupted = 128,     // plus the signal's number: 130 for Ctrl+C, 143 for SIGTERM
};

}  // namespace probar::flash
