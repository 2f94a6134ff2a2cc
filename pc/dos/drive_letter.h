// DOS numbers drives from 1 for A: (0 is the current drive in the calls that take one), and
// the critical-error handler's AL and the current-drive call from 0 for A:.
#pragma once
#include <cstdint>

// The letter of drive `drive`, 1 for A:.
inline char DriveLetter(unsigned drive) { return static_cast<char>('A' - 1 + drive); }

// The drive number of capital letter `letter`, 1 for A:.
inline uint8_t DriveNumber(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }
