// Message boxes and notices: every box's width, place, height and attribute, the bell,
// any key dismissing it, and the screen as it was afterwards.
#include "formatter/shell/messages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formatter/core/heap.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/bios/video.h"
#include "support/window_check.h"

namespace {
// Each test starts from a painted screen and scripts its keys before opening a box, since the box
// waits for one. PageAtWait(0) is then the screen with the box up, and BiosPage() the screen after
// the call has returned.
class MessageTest : public PaintedScreenTest {
 protected:
  void SetUp() override {
    // BoxWhoseSaveFailsStaysAfterTheKey leaves its heap fault set, so the setting is put back here
    // before anything else runs.
    HeapSetFault(0, false);
    PaintedScreenTest::SetUp();
  }
};

// A list ends at its first empty string, so a blank row inside a box has to be " ", and a list
// without the "" would be read past its end.
std::vector<std::string> Lines(const char* const* list) {
  std::vector<std::string> lines;
  for (; list[0][0] != '\0'; ++list) lines.push_back(*list);
  return lines;
}

// Width of each message box (frames included), from the longest line of each message.
constexpr int kMessageWidths[kMessageCount] = {
    17, 27, 33, 41, 53, 18, 18, 35, 25, 30, 30, 29, 35, 30, 26, 32,
    36, 41, 35, 40, 52, 21, 36, 27, 47, 47, 35, 35, 39, 39, 19, 42, 45,
};

TEST_F(MessageTest, EveryMessageBoxIsCentredAtRowTenInYellowOnRed) {
  for (uint16_t n = 0; n < kMessageCount; ++n) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ScriptKeys("Enter");
    uint32_t bells = BiosBellCount();
    ShowMessage(n);
    // The bell count runs on from box to box, so only the difference from the count before the
    // call tells anything.
    EXPECT_EQ(BiosBellCount(), bells + 1) << n;
    std::vector<std::string> lines = Lines(kMessages[n]);
    int width = kMessageWidths[n];
    // Message 0, for example: "Unknown Error!!" has 15 characters, the frame makes 17, and the box
    // starts at column (80 - 17) / 2 = 31.
    EXPECT_TRUE(WindowIsShown(PageAtWait(0), {(80 - width) / 2, 10, lines, kAttrMessage, true})) << "message " << n;
    EXPECT_EQ(WindowWidth({0, 0, lines, 0, false}), width) << n;
    EXPECT_TRUE(SamePage(BiosPage(), background)) << n;
  }
}

TEST_F(MessageTest, MessageFourIsTheOnlyFourLineBox) {
  for (uint16_t n = 0; n < kMessageCount; ++n) {
    // Comparing the two conditions fails both when message 4 has another number of lines and when
    // another message has four.
    EXPECT_EQ(Lines(kMessages[n]).size() == 4, n == 4) << n;
  }
  ScriptKeys("x");
  ShowMessage(kMessageNoDriver);
  // The second line has 51 characters, 53 with the frame, which gives column (80 - 53) / 2 = 13.
  EXPECT_TRUE(WindowIsShown(PageAtWait(0), {13, 10,
                                            {"Not found the corect Device Driver.",
                                             "It is not probably loaded the KORVANE device driver",
                                             "or deffernt version of device driver.", "Push any key and quit."},
                                            kAttrMessage, true}));
}

TEST_F(MessageTest, TextsStandAsTheSystemHasThem) {
  struct Case {
    uint16_t number;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"Unknown Error!!", "Push any Key."}},
      {7, {"Error at READ disk.", "This disk needs low level format.", "Push any Key."}},
      {18, {"Different DOS version.", "More than DOS Ver5.0 is required.", "Push any Key, and Quit."}},
      {20, {"The block length is not 512 or 1024 or 2048 bytes.", "Cannot treat the disk.", "Push any Key."}},
      {29, {"Cannot change the selected partition.", "Push any Key."}},
      {30, {"Not enough memory", "Push any Key."}},
  };
  // The wording is spelled out here because a test that takes its expected lines from kMessages
  // would accept a changed text of the same width.
  for (const Case& c : cases) EXPECT_EQ(Lines(kMessages[c.number]), c.lines) << c.number;
}

TEST_F(MessageTest, AnyKeyDismissesABox) {
  for (const char* key : {"Esc", "F1", "Up", "Del", "q", "\" \""}) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ScriptKeys(key);
    ShowMessage(kMessageDosVersion);
    // A key that the box ignored would lead to a second wait.
    EXPECT_EQ(WaitCount(), 1u) << key;
    EXPECT_TRUE(SamePage(BiosPage(), background)) << key;
  }
}

TEST_F(MessageTest, NoticesAreGreyWithoutBell) {
  struct Case {
    uint16_t number;
    int width;
    size_t lines;
  } cases[] = {{kNoticeReboot, 49, 3}, {kNoticeAtHddDone, 38, 2}, {kNoticeNsrDone, 30, 2}, {kNoticeLowLevelDone, 36, 2}};
  for (const Case& c : cases) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ScriptKeys("Enter");
    uint32_t bells = BiosBellCount();
    ShowNotice(c.number);
    EXPECT_EQ(BiosBellCount(), bells) << c.number;
    std::vector<std::string> lines = Lines(kNotices[c.number]);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_TRUE(WindowIsShown(PageAtWait(0), {(80 - c.width) / 2, 10, lines, kAttrWindow, true})) << c.number;
    EXPECT_TRUE(SamePage(BiosPage(), background)) << c.number;
  }
  EXPECT_EQ(Lines(kNotices[kNoticeReboot])[0], " Have to reboot the system to save the changes ");
}

TEST_F(MessageTest, BoxWhoseSaveFailsStaysAfterTheKey) {
  // With the screen under the box not saved, there is nothing to put back, so the box is expected
  // on the final page, after Enter has ended the wait.
  HeapSetFault(1, false);
  ScriptKeys("Enter");
  ShowMessage(kMessageNoMemory);
  EXPECT_TRUE(WindowIsShown(BiosPage(), {30, 10, {"Not enough memory", "Push any Key."}, kAttrMessage, true}));
}
}  // namespace
