// The BIOS key codes of the keyboard (int 16h AH=00h): the PC scan code in the high byte,
// the character in the low byte (0 for keys that give none).
#pragma once
#include <cstdint>

enum : uint16_t {
  kBiosKeyEsc = 0x011B,
  kBiosKeyBackspace = 0x0E08,
  kBiosKeyTab = 0x0F09,
  kBiosKeyEnter = 0x1C0D,
  kBiosKeyF1 = 0x3B00,  // F1..F10 are 0x3B00..0x4400
  kBiosKeyF10 = 0x4400,
  kBiosKeyHome = 0x4700,
  kBiosKeyUp = 0x4800,
  kBiosKeyPageUp = 0x4900,
  kBiosKeyLeft = 0x4B00,
  kBiosKeyRight = 0x4D00,
  kBiosKeyEnd = 0x4F00,
  kBiosKeyDown = 0x5000,
  kBiosKeyPageDown = 0x5100,
  kBiosKeyInsert = 0x5200,
  kBiosKeyDel = 0x5300,
};

// Function key n (1..10).
constexpr uint16_t BiosFunctionKey(int n) { return static_cast<uint16_t>((0x3A + n) << 8); }

// The key code of a printable ASCII character (0x20..0x7E) as a US keyboard gives it: the
// scan code of its key in the high byte. 0 for any other byte.
uint16_t BiosKeyForCharacter(uint8_t character);
