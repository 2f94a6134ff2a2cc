// Terminal keys to BIOS key codes.
#include "pc/term/key_map.h"

#include "pc/bios/cp437.h"
#include "pc/bios/key_codes.h"

#include <curses.h>

namespace {
constexpr char32_t kEsc = 0x1B;
constexpr char32_t kDel = 0x7F;  // what most terminals send for the Backspace key

struct CodeKey {
  int code;
  uint16_t key;
};

const CodeKey kFunctionKeys[] = {
    {KEY_UP, kBiosKeyUp},          {KEY_DOWN, kBiosKeyDown},      {KEY_LEFT, kBiosKeyLeft},
    {KEY_RIGHT, kBiosKeyRight},    {KEY_HOME, kBiosKeyHome},      {KEY_END, kBiosKeyEnd},
    {KEY_PPAGE, kBiosKeyPageUp},   {KEY_NPAGE, kBiosKeyPageDown}, {KEY_IC, kBiosKeyInsert},
    {KEY_DC, kBiosKeyDel},         {KEY_BACKSPACE, kBiosKeyBackspace}, {KEY_ENTER, kBiosKeyEnter},
};
}  // namespace

uint16_t TermCharacterKey(char32_t character) {
  switch (character) {
    case '\r':
    case '\n': return kBiosKeyEnter;
    case '\t': return kBiosKeyTab;
    case '\b':
    case kDel: return kBiosKeyBackspace;
    case kEsc: return kBiosKeyEsc;
    default: break;
  }
  if (character >= 0x20 && character < 0x7F) return BiosKeyForCharacter(static_cast<uint8_t>(character));
  // A character typed beyond ASCII gives its code page 437 byte, as a DOS keyboard
  // driver for that layout would, with no scan code of its own.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (Cp437ToUnicode(static_cast<uint8_t>(byte)) == character) return static_cast<uint16_t>(byte);
  }
  return 0;
}

uint16_t TermFunctionKey(int keyCode) {
  for (const CodeKey& entry : kFunctionKeys) {
    if (entry.code == keyCode) return entry.key;
  }
  for (int n = 1; n <= 10; ++n) {
    if (keyCode == KEY_F(n)) return BiosFunctionKey(n);
  }
  return 0;
}
