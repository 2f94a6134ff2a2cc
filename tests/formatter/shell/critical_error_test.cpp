// The critical-error handler as DOS calls it through the vector: which window, the failing
// drive's letter, the keys it takes, the action codes, and the screen afterwards.
#include "formatter/shell/critical_error.h"

#include <gtest/gtest.h>

#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/dos/critical.h"
#include "support/window_check.h"

namespace {
// Installs the handler in the DOS critical-error vector for each case, so that
// DosRaiseCriticalError reaches it as a real error would. Some cases call CriticalErrorHandler
// directly instead, to see the letter it returns before that becomes an action code.
class CriticalErrorTest : public PaintedScreenTest {
 protected:
  void SetUp() override {
    PaintedScreenTest::SetUp();
    // Counted from 1, so 3 is C:, while AL in the cases below counts from 0 and 2 is C:.
    bootDrive = 3;
    InstallCriticalErrorHandler();
  }
  void TearDown() override { DosSetCriticalErrorVector(nullptr); }
};

const std::vector<std::string> kReadFault = {"  File is not found. ", "      Drive  C:      ", " <I>Ignore  <R>Retry "};
const std::vector<std::string> kNotReady = {"  Not ready reading  ", "      Drive  C:      ", " <I>Ignore  <R>Retry "};

TEST_F(CriticalErrorTest, ReadFaultNamesTheDriveDosReports) {
  ScriptKeys("x Esc Enter F1 r");
  // AL names drive E:, AH the flags of a read: the window names E:, not the boot drive C:.
  EXPECT_EQ(DosRaiseCriticalError(0x0004, 0x000B, nullptr), kCriticalRetry);
  // One wait for each key: the first four leave the window standing and "r" ends it. The loop
  // below reads five pages, so a wrong count has to stop the case here.
  ASSERT_EQ(WaitCount(), 5u);
  const std::vector<std::string> onE = {"  File is not found. ", "      Drive  E:      ", " <I>Ignore  <R>Retry "};
  for (size_t wait = 0; wait < 5; ++wait) {
    EXPECT_TRUE(WindowIsShown(PageAtWait(wait), {28, 9, onE, kAttrCritical, true})) << wait;
  }
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

// The letter by AL, and the boot drive where AH bit 7 says AL names no disk.
TEST_F(CriticalErrorTest, TheDriveLetterComesFromAL) {
  // 0x3819 has AL = 25, the last letter, Z:. 0x001A has AL = 26, past Z:, and falls back to the
  // boot drive although AH bit 7 is clear.
  struct Case {
    uint16_t ax;
    const char* line;
  } cases[] = {
      {0x0000, "      Drive  A:      "}, {0x0605, "      Drive  F:      "}, {0x3819, "      Drive  Z:      "},
      {0x8005, "      Drive  C:      "}, {0x001A, "      Drive  C:      "},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys("i");
    EXPECT_EQ(CriticalErrorHandler(c.ax, 0x0002, nullptr), 'I');
    // The window's corner is at column 28, row 9, so inside the frame its second text row starts
    // at column 29, row 11.
    EXPECT_EQ(CellText(PageAtWait(0), 29, 11, 21), c.line) << std::hex << c.ax;
  }
}

// Only the low byte of DI picks the text: 0xFF0B still gives the read-fault window, while 0x00,
// 0x02 and 0x0C give the not-ready one. AL = 2 fits the C: in both constants.
TEST_F(CriticalErrorTest, AnswersAndWindows) {
  struct Case {
    uint16_t di;
    const char* key;
    uint8_t action;
    const std::vector<std::string>* window;
  } cases[] = {
      {0x0002, "i", kCriticalIgnore, &kNotReady},  {0x0002, "I", kCriticalIgnore, &kNotReady},
      {0x0002, "R", kCriticalRetry, &kNotReady},   {0xFF0B, "i", kCriticalIgnore, &kReadFault},
      {0x000C, "r", kCriticalRetry, &kNotReady},   {0x0000, "R", kCriticalRetry, &kNotReady},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys(c.key);
    EXPECT_EQ(DosRaiseCriticalError(0x0002, c.di, nullptr), c.action) << std::hex << c.di << " " << c.key;
    EXPECT_TRUE(WindowIsShown(PageAtWait(0), {28, 9, *c.window, kAttrCritical, true})) << std::hex << c.di;
  }
}

TEST_F(CriticalErrorTest, HandlerGivesTheAnswerAsACapital) {
  bootDrive = 1;
  ScriptKeys("q i");
  // The direct call gives the letter 'I' even for a small "i"; "q" is passed over.
  EXPECT_EQ(CriticalErrorHandler(0x0000, 0x0002, nullptr), 'I');
  EXPECT_EQ(CellText(PageAtWait(0), 29, 11, 21), "      Drive  A:      ");
}

// The handler doesn't loop on "R": each raise opens one window, takes one answer and returns, and
// repeating the request is left to the caller.
TEST_F(CriticalErrorTest, EveryRetryOpensTheWindowAgain) {
  ScriptKeys("r r i");
  EXPECT_EQ(DosRaiseCriticalError(0x0002, 0x0002, nullptr), kCriticalRetry);
  EXPECT_TRUE(SamePage(BiosPage(), background));
  EXPECT_EQ(DosRaiseCriticalError(0x0002, 0x0002, nullptr), kCriticalRetry);
  EXPECT_EQ(DosRaiseCriticalError(0x0002, 0x0002, nullptr), kCriticalIgnore);
  ASSERT_EQ(WaitCount(), 3u);
  for (size_t wait = 0; wait < 3; ++wait) {
    EXPECT_TRUE(WindowIsShown(PageAtWait(wait), {28, 9, kNotReady, kAttrCritical, true})) << wait;
  }
}
}  // namespace
