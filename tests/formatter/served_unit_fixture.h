// What the tests of the formatter's layers over a served unit share: the driver stand-in with
// real images, the text page with scripted keys, the flows answered through the screens, and
// a check of a centred box on the page.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/core/heap.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/shell/screen_format_ui.h"
#include "pc/dos/dos_system.h"
#include "support/modrv_fixture.h"
#include "support/screen_test.h"
#include "support/window_check.h"

class ServedUnitTest : public ModrvTest {
 protected:
  void SetUp() override {
    ModrvTest::SetUp();
    StartScreenTest();
    SetFormatUi(ScreenFormatUi());  // the flows ask and show through the screens, as in the program
    StartVolumeSerialRun();  // each case is a run of its own, whatever ran before it
    heapInUse_ = HeapBlocksInUse();
  }
  void TearDown() override {
    EXPECT_EQ(HeapBlocksInUse(), heapInUse_) << "every window and buffer is given back";
    DosSetClockSource(nullptr);
    SetFormatUi(nullptr);
    ModrvTest::TearDown();
  }
  size_t heapInUse_ = 0;
};

// A box with shadow centred at row 10 (dialogs, messages, notices) showing `lines`.
inline ::testing::AssertionResult BoxIsShown(const TextPage& page, const std::vector<std::string>& lines,
                                             uint8_t attribute) {
  ExpectedWindow window{0, 10, lines, attribute, true};
  window.x = (80 - WindowWidth(window)) / 2;
  return WindowIsShown(page, window);
}

// Whether any page the program waited on showed that box.
inline bool BoxShownAtAnyWait(const std::vector<std::string>& lines, uint8_t attribute) {
  for (size_t wait = 0; wait < WaitCount(); ++wait) {
    if (BoxIsShown(PageAtWait(wait), lines, attribute)) return true;
  }
  return false;
}
