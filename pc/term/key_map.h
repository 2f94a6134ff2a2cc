// Terminal keys as BIOS key codes (key_codes.h): what the keyboard BIOS would give for the
// key the terminal reports. 0 for a key the PC keyboard has no code for.
#pragma once
#include <cstdint>

// A character the terminal delivers (curses get_wch returning OK): printable ASCII with
// its scan code, Enter, Tab, Backspace and Esc as their keys, other characters of code
// page 437 as that byte with no scan code.
uint16_t TermCharacterKey(char32_t character);

// A key the terminal delivers as a curses key code (get_wch returning KEY_CODE_YES):
// arrows, Home, End, Page Up and Down, Insert, Del, Backspace, Enter, F1 to F10.
uint16_t TermFunctionKey(int keyCode);
