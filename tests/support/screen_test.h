// Test support for code that draws on the text page and waits for keys: a front end that
// hands out the keys a test scripted and keeps the page as it stood at every wait, and
// readers of cells. A wait with no scripted key left stops the test at once (the BIOS
// default for a keyboard that has run out).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/bios/cp437.h"
#include "pc/bios/front_end.h"
#include "pc/bios/key_script.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/page_dump.h"
#include "pc/bios/text_page.h"

namespace screen_test {
inline std::vector<uint16_t> keys;
inline size_t nextKey = 0;
inline std::vector<TextPage> pagesAtWait;

inline void Nothing() {}
inline bool NoKey(uint16_t*) { return false; }
inline bool WaitKey(uint16_t* key) {
  pagesAtWait.push_back(BiosPage());
  if (nextKey >= keys.size()) return false;
  *key = keys[nextKey++];
  return true;
}
inline constexpr FrontEnd kFrontEnd{Nothing, WaitKey, NoKey, Nothing, Nothing, Nothing};
}  // namespace screen_test

// Power-on state of the text page with the test front end and no keys.
inline void StartScreenTest() {
  BiosReset();
  screen_test::keys.clear();
  screen_test::nextKey = 0;
  screen_test::pagesAtWait.clear();
  BiosSetFrontEnd(&screen_test::kFrontEnd);
}

// Keys (BIOS codes) for the waits to come, after those already scripted.
inline void ScriptKeys(std::initializer_list<uint16_t> codes) {
  screen_test::keys.insert(screen_test::keys.end(), codes.begin(), codes.end());
}

// The same from a key script ("a b Enter", "\"text\"", ...).
inline void ScriptKeys(const char* script) {
  std::vector<uint16_t> codes;
  std::string error;
  if (!ParseKeyScript(script, &codes, &error)) {
    ADD_FAILURE() << error;
    return;
  }
  screen_test::keys.insert(screen_test::keys.end(), codes.begin(), codes.end());
}

inline size_t WaitCount() { return screen_test::pagesAtWait.size(); }
inline size_t KeysLeft() { return screen_test::keys.size() - screen_test::nextKey; }

// The page as it stood when the program waited for its key number `wait` (from 0).
inline const TextPage& PageAtWait(size_t wait) {
  static const TextPage kNone{};
  if (wait >= screen_test::pagesAtWait.size()) {
    ADD_FAILURE() << "the program waited " << screen_test::pagesAtWait.size() << " times, not " << wait + 1;
    return kNone;
  }
  return screen_test::pagesAtWait[wait];
}

// The characters of `length` cells from (column, row), as code page 437 bytes.
inline std::string CellText(const TextPage& page, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(page.cells[row][column + i].character));
  return text;
}

// Whether `page` shows `text` within one of its rows.
inline bool PageShows(const TextPage& page, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (CellText(page, 0, row, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// Whether any page the program waited on showed `text` within one of its rows.
inline bool ShownAtAnyWait(const std::string& text) {
  for (size_t wait = 0; wait < WaitCount(); ++wait) {
    if (PageShows(PageAtWait(wait), text)) return true;
  }
  return false;
}

// The attributes of the same cells, one byte each.
inline std::string CellAttributes(const TextPage& page, int column, int row, int length) {
  std::string attributes;
  for (int i = 0; i < length; ++i) attributes.push_back(static_cast<char>(page.cells[row][column + i].attribute));
  return attributes;
}

// Code page 437 bytes as UTF-8, for failure messages.
inline std::string Utf8(const std::string& cp437) {
  std::string text;
  for (char c : cp437) AppendCp437AsUtf8(static_cast<uint8_t>(c), &text);
  return text;
}

inline std::string Repeat(int count, char c) { return std::string(static_cast<size_t>(count), c); }

// The whole page in a form a failure message can show.
inline std::string ShowPage(const TextPage& page) {
  return "\n" + PageAsText(page) + PageAttributesAsHex(page);
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreenTest(); }
};
