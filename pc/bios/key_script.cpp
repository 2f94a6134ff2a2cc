// Parsing of key scripts.
#include "pc/bios/key_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "pc/bios/key_codes.h"

namespace {
struct NamedKey {
  const char* name;
  uint16_t key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", kBiosKeyEnter}, {"Esc", kBiosKeyEsc},         {"Up", kBiosKeyUp},
    {"Down", kBiosKeyDown},   {"Del", kBiosKeyDel},         {"Bksp", kBiosKeyBackspace},
    {"F1", BiosFunctionKey(1)}, {"F2", BiosFunctionKey(2)}, {"F3", BiosFunctionKey(3)},
    {"F4", BiosFunctionKey(4)}, {"F5", BiosFunctionKey(5)}, {"F6", BiosFunctionKey(6)},
    {"F7", BiosFunctionKey(7)}, {"F8", BiosFunctionKey(8)}, {"F9", BiosFunctionKey(9)},
    {"F10", BiosFunctionKey(10)},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Converts one byte through BiosKeyForCharacter, whose 0 means that no key gives it. The casts to
// uint8_t keep bytes from 0x80 up from turning negative, so 0xE9 is named as 0xE9 in the message.
bool AppendCharacter(char c, std::vector<uint16_t>* keys, std::string* error) {
  uint16_t key = BiosKeyForCharacter(static_cast<uint8_t>(c));
  if (key == 0) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<uint8_t>(c));
    *error = std::string("key script: the byte ") + hex +
             " is not a key (only printable ASCII characters and key names)";
    return false;
  }
  keys->push_back(key);
  return true;
}

// The order of the checks decides the meaning: one character is always a key of its own, and a
// longer token must be a key name. So hello without quotes fails as an unknown name, not as five
// keys.
bool AppendToken(const std::string& token, std::vector<uint16_t>* keys, std::string* error) {
  if (token.size() == 1) return AppendCharacter(token[0], keys, error);
  for (char c : token) {
    // A byte no key gives is the fault to name, not the token as a whole.
    if (BiosKeyForCharacter(static_cast<uint8_t>(c)) == 0) return AppendCharacter(c, keys, error);
  }
  for (const NamedKey& named : kNamedKeys) {
    // The whole token has to match, so f1 finds F1 and never F10.
    if (strcasecmp(token.c_str(), named.name) == 0) {
      keys->push_back(named.key);
      return true;
    }
  }
  *error = "key script: unknown key name \"" + token + "\"";
  return false;
}
}  // namespace

// Keys are appended as they are parsed, so after a failure those before the fault are still in the
// list. An empty or all-blank script succeeds and adds nothing.
bool ParseKeyScript(const std::string& script, std::vector<uint16_t>* keys, std::string* error) {
  size_t i = 0;
  while (i < script.size()) {
    if (IsBlank(script[i])) {
      ++i;
      continue;
    }
    size_t closing = script[i] == '"' ? script.find('"', i + 1) : std::string::npos;
    // Only matters when no closing quote was found: a quote followed by a blank or the end of the
    // script is then the character itself.
    bool loneQuote = script[i] == '"' && (i + 1 == script.size() || IsBlank(script[i + 1]));
    if (script[i] == '"' && closing == std::string::npos && !loneQuote) {
      *error = "key script: text opened with \" is not closed";
      return false;
    }
    // A closing quote wins over the lone-quote reading, so a quoted single space gives the space
    // key.
    if (closing != std::string::npos) {
      size_t end = closing;
      for (size_t j = i + 1; j < end; ++j) {
        // Blanks are not skipped inside quotes: a space becomes a key, while a tab or line end
        // fails because it is not printable.
        if (!AppendCharacter(script[j], keys, error)) return false;
      }
      // Parsing resumes right after the closing quote with no blank required, so quoted text can
      // be followed directly by Enter.
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < script.size() && !IsBlank(script[end])) ++end;
    if (!AppendToken(script.substr(i, end - i), keys, error)) return false;
    i = end;
  }
  return true;
}

bool LoadKeyScript(const char* argument, std::vector<uint16_t>* keys, std::string* error) {
  // A bare @ is the key for that character; with anything after it the rest is a file name.
  if (argument[0] != '@' || argument[1] == '\0') return ParseKeyScript(argument, keys, error);
  std::ifstream file(argument + 1, std::ios::binary);
  if (!file) {
    *error = std::string("cannot read the key script ") + (argument + 1) + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseKeyScript(text.str(), keys, error);
}
