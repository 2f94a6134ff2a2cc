// Key scripts ("--keys"): the keys a run is to be given, instead of the keyboard.
//
// A script is a sequence of tokens separated by blanks (spaces, tabs, line ends): the
// key names Enter, Esc, Up, Down, Del, Bksp and F1..F10 (in any letter case), a single
// printable character, or "text" for its characters in turn (a double quote opens the
// text and the next one closes it; a lone double quote with none after it is the
// character itself).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Appends the script's keys to `keys`; false with a line naming the fault.
bool ParseKeyScript(const std::string& script, std::vector<uint16_t>* keys, std::string* error);

// The argument of "--keys": a script, or "@FILE" for the script in FILE.
bool LoadKeyScript(const char* argument, std::vector<uint16_t>* keys, std::string* error);
