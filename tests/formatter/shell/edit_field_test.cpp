// The one-line input field: which characters each flag lets in, the full field, the
// Backspace rule, the kept text, and what the screen and cursor show.
#include <gtest/gtest.h>

#include <cstring>

#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/window_check.h"

namespace {
constexpr uint16_t kX = 30;
constexpr uint16_t kY = 12;

class EditFieldTest : public ScreenTest {
 protected:
  // Types `keys` (ended by Enter) into a field of `width` with `flags`; returns the buffer.
  std::string Type(uint16_t flags, uint16_t width, const char* keys, const char* start = "") {
    std::strcpy(buffer, start);
    ScriptKeys(keys);
    ScriptKeys("Enter");
    EXPECT_EQ(EditField(flags, buffer, kX, kY, width, 1, kAttrWindow), kKeyEnter);
    EXPECT_EQ(KeysLeft(), 0u);
    return buffer;
  }
  char buffer[32];
};

TEST_F(EditFieldTest, FlagsDecideWhatIsTaken) {
  struct Case {
    uint16_t flags;
    const char* keys;
    const char* text;
  } cases[] = {
      {0, "a b _ 9", "AB_9       "},
      {1, "a b _ 9", "AB_9       "},
      {2, "a b _ 9", "_9         "},
      {4, "a b _ 9", "AB_        "},
      {8, "a b _ 9", "AB9        "},
      {2 | 4 | 8, "a Z _ 0", "           "},
      // The blank, punctuation and keys without a character are ignored.
      {0, "\"x y\" - . Up Del F1 Esc z", "XYZ        "},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    EXPECT_EQ(Type(c.flags, 11, c.keys), c.text) << "flags " << c.flags << ": " << c.keys;
    EXPECT_EQ(CellText(BiosPage(), kX, kY, 11), c.text);
    EXPECT_EQ(CellAttributes(BiosPage(), kX, kY, 11), Repeat(11, '\x70'));
  }
}

TEST_F(EditFieldTest, FullFieldReplacesTheLastCharacter) {
  EXPECT_EQ(Type(0, 11, "\"ABCDEFGHIJKL\""), "ABCDEFGHIJL");
  EXPECT_EQ(CellText(BiosPage(), kX, kY, 12), "ABCDEFGHIJL ");
}

TEST_F(EditFieldTest, BackspaceRule) {
  struct Case {
    const char* keys;
    const char* text;
    uint16_t cursor;  // column of the cursor before the final Enter, from the field's start
  } cases[] = {
      {"Bksp", "     ", 0},                 // nothing to take back
      {"a b c Bksp", "AB   ", 2},           // the last typed goes, typing goes on there
      {"a b c Bksp Bksp d", "AD   ", 2},
      {"\"abcde\" Bksp", "ABCD ", 4},       // full: the last character is cleared in place
      {"\"abcde\" Bksp Bksp", "ABC  ", 3},  // then Backspace goes back as usual
      {"\"abcde\" Bksp x", "ABCDX", 4},
      {"\"abcd\" Bksp", "ABC  ", 3},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    EXPECT_EQ(Type(0, 5, c.keys), c.text) << c.keys;
    EXPECT_EQ(CellText(BiosPage(), kX, kY, 5), c.text) << c.keys;
    const TextPage& last = PageAtWait(WaitCount() - 1);
    EXPECT_EQ(last.cursorColumn, kX + c.cursor) << c.keys;
    EXPECT_EQ(last.cursorRow, kY);
  }
}

TEST_F(EditFieldTest, KeptTextIsPaddedAndTypingGoesOnAfterIt) {
  EXPECT_EQ(Type(kFieldKeepText, 8, "x", "AB"), "ABX     ");
  EXPECT_EQ(PageAtWait(0).cursorColumn, kX + 2);
  EXPECT_EQ(CellText(PageAtWait(0), kX, kY, 8), "AB      ");
  StartScreenTest();
  EXPECT_EQ(Type(0, 8, "", "AB"), "        ");
}

TEST_F(EditFieldTest, CursorIsShownWhileTypingAndHiddenAfter) {
  HideCursor();
  Type(0, 4, "a");
  EXPECT_TRUE(BiosCursorVisible(PageAtWait(0)));
  EXPECT_EQ(PageAtWait(0).cursorColumn, kX);
  EXPECT_EQ(PageAtWait(1).cursorColumn, kX + 1);
  EXPECT_FALSE(BiosCursorVisible(BiosPage()));
}

TEST_F(EditFieldTest, TheKeyOfTheSetIsReturned) {
  std::strcpy(buffer, "");
  ScriptKeys("a Enter");
  EXPECT_EQ(EditField(0, buffer, kCentre, 3, 10, 4, kAttrWindow), kKeyEnter);
  EXPECT_EQ(CellText(BiosPage(), 35, 3, 10), "A         ");
  ScriptKeys("b Del");
  EXPECT_EQ(EditField(0, buffer, kCentre, 3, 10, 4, kAttrWindow), kKeyDel);
  EXPECT_STREQ(buffer, "B         ");
  ScriptKeys("Esc");
  EXPECT_EQ(EditField(0, buffer, kCentre, 3, 10, 0, kAttrWindow), kKeyEsc);
}
}  // namespace
