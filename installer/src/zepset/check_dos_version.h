// The DOS version check that opens every installation: the message file's directions
// refuse the installation, or ask before it, on the DOS major versions they name.
#pragma once
#include <cstdint>

// 0 = do not install, anything else = go on.
int16_t CheckDOSVer();
