// Key scripts: key names, single characters with their scan codes, quoted text, files,
// and the faults that are reported.
#include "pc/bios/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "pc/bios/key_codes.h"

namespace {
// Runs key scripts through the parser and compares the result key by key: each 16-bit code has the
// scan code in the high byte and the character in the low byte. Good scripts go through Parse,
// which expects success and shows the parser's message otherwise. Faulty ones call ParseKeyScript
// directly, because there the message itself is checked.
std::vector<uint16_t> Parse(const std::string& script) {
  std::vector<uint16_t> keys;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, &keys, &error)) << script << ": " << error;
  return keys;
}

// Letters of either case share a scan code and differ in the low byte: a is 0x1E61, A is 0x1E41. A
// lone quote is the key 0x2822, while an empty quoted pair adds no key.
TEST(KeyScriptTest, TokensGiveBiosKeyCodes) {
  struct Case {
    const char* script;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"Enter Esc Up Down Del Bksp", {0x1C0D, 0x011B, 0x4800, 0x5000, 0x5300, 0x0E08}},
      {"F1 F2 F10", {0x3B00, 0x3C00, 0x4400}},
      {"enter ESC", {0x1C0D, 0x011B}},
      {"a A 1 _ 9 s", {0x1E61, 0x1E41, 0x0231, 0x0C5F, 0x0A39, 0x1F73}},
      {"\"ab c\"", {0x1E61, 0x3062, 0x3920, 0x2E63}},
      {"\"", {0x2822}},
      {"Esc \" \" Enter", {0x011B, 0x3920, 0x1C0D}},
      {"\"\" Enter", {0x1C0D}},
      {"  Down\tDown\nEnter\r\n", {0x5000, 0x5000, 0x1C0D}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.script), c.keys) << c.script;
}

TEST(KeyScriptTest, FaultsAreNamed) {
  struct Case {
    const char* script;
    const char* fault;
  } cases[] = {
      {"Enter Return", "unknown key name \"Return\""},
      {"\"open text", "not closed"},
      {"\xC3\xA9", "0xC3"},
      {"F11", "\"F11\""},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &keys, &error)) << c.script;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.script << ": " << error;
  }
}

TEST(KeyScriptTest, ScriptFromAFile) {
  std::string path = std::string(TEST_BINARY_DIR) + "/key_script_test.keys";
  std::ofstream(path) << "Down \"s\"\nEsc\n";
  std::vector<uint16_t> keys;
  std::string error;
  ASSERT_TRUE(LoadKeyScript(("@" + path).c_str(), &keys, &error)) << error;
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x5000, 0x1F73, 0x011B}));
  std::remove(path.c_str());

  // The script was just removed, so the same path now has to fail, and the message has to name it.
  EXPECT_FALSE(LoadKeyScript(("@" + path).c_str(), &keys, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;

  // "@" alone is the character.
  keys.clear();
  ASSERT_TRUE(LoadKeyScript("@", &keys, &error)) << error;
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x0340}));
}
}  // namespace
