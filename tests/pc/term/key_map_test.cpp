// Terminal keys as BIOS key codes.
#include "pc/term/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace {
// Checks both translations from terminal input to a 16-bit key, scan code high and character low:
// 'a' is 0x1E61. Accented letters come out as code page 437 bytes with scan code 0, and
// untranslatable input gives 0.
TEST(TermKeyMapTest, Characters) {
  struct Case {
    char32_t character;
    uint16_t key;
  } cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'s', 0x1F73}, {'1', 0x0231}, {'2', 0x0332}, {'_', 0x0C5F}, {' ', 0x3920},
      {'\r', 0x1C0D}, {'\n', 0x1C0D}, {0x1B, 0x011B}, {0x7F, 0x0E08}, {'\b', 0x0E08}, {'\t', 0x0F09},
      {U'\u00E9', 0x0082}, {U'\u00DF', 0x00E1}, {U'\u20AC', 0}, {0x01, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TermCharacterKey(c.character), c.key) << std::hex << static_cast<uint32_t>(c.character);
}

// Keys without a character have a zero low byte; F1 to F10 count up from 0x3B00, so F10 is 0x4400.
// Backspace and Enter match their character forms.
TEST(TermKeyMapTest, FunctionKeys) {
  struct Case {
    int code;
    uint16_t key;
  } cases[] = {
      {KEY_UP, 0x4800},    {KEY_DOWN, 0x5000},  {KEY_DC, 0x5300},    {KEY_LEFT, 0x4B00},  {KEY_RIGHT, 0x4D00},
      {KEY_HOME, 0x4700},  {KEY_END, 0x4F00},   {KEY_PPAGE, 0x4900}, {KEY_NPAGE, 0x5100}, {KEY_IC, 0x5200},
      {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D}, {KEY_F(1), 0x3B00}, {KEY_F(2), 0x3C00}, {KEY_F(10), 0x4400},
      {KEY_F(11), 0},      {KEY_RESIZE, 0},     {KEY_MOUSE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TermFunctionKey(c.code), c.key) << c.code;
}
}  // namespace
