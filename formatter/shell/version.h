// The formatter's program version, shown in its title bar and by "--version".
#pragma once
#include <cstdint>

constexpr uint8_t kProgramVersionMajor = 2;
constexpr uint8_t kProgramVersionMinor = 3;  // shown as two digits: 2.03
