#pragma once

// The frame codec lives with the rest of the bus protocol; this path stays for its callers.
#include "qlink/frame_codec.h"
