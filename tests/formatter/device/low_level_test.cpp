// The low-level format on the text page, with an injected clock and real images served by
// the driver stand-in: the confirmation, the time window, the result boxes, and keys typed
// while the unit formats.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formatter/device/low_level.h"
#include "formatter/device/requests.h"
#include "formatter/served_unit_fixture.h"
#include "pc/bios/keyboard.h"

namespace {
// The clock the formatter reads: the first reading is the start, every later one `now`.
// Each reading after the second keeps the page as it stands, which shows what the poll
// before wrote; with `keyDuringFormat` a key is typed at the third reading.
struct FakeClock {
  DosTime start;
  DosTime now;
  int readings = 0;
  std::vector<TextPage> pages;
  uint16_t keyDuringFormat = 0;
};
FakeClock clock;

DosTime ReadFakeClock() {
  ++clock.readings;
  if (clock.readings > 2) clock.pages.push_back(BiosPage());
  if (clock.readings == 3 && clock.keyDuringFormat != 0) BiosQueueKey(clock.keyDuringFormat);
  return clock.readings == 1 ? clock.start : clock.now;
}

class LowLevel : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    clock = FakeClock{};
    DosSetClockSource(ReadFakeClock);
  }

  void SetClock(DosTime start, DosTime now) {
    clock.start = start;
    clock.now = now;
  }

  size_t Requests(bool send, uint8_t code) const {
    size_t n = 0;
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) n += entry.send == send && entry.code == code;
    return n;
  }
};

const std::vector<std::string> kDialog = {"About to low level format disk in drive      ",
                                          "All the existing data on disk will be lost.  ",
                                          "This will take approximately 8 to 12 minutes."};
const std::vector<std::string> kFormatUnitError = {"Error at FORMAT UNIT", "This disk is not available.",
                                                   "Push any Key, and Quit."};
const std::vector<std::string> kDone = {" Low level format was successful! ", " Push any Key.                    "};

// The confirmation: the dialog's three lines, then " Execute " highlighted and " Abort   "
// centred below the separator.
void ExpectDialog(const TextPage& page) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CellText(page, 17, 11 + i, 45), kDialog[i]) << ShowPage(page);
  }
  EXPECT_EQ(CellText(page, 16, 14, 47), "\xCC" + Repeat(45, '\xCD') + "\xB9");
  EXPECT_EQ(CellText(page, 35, 15, 9), " Execute ");
  EXPECT_EQ(CellAttributes(page, 35, 15, 9), Repeat(9, '\x07'));
  EXPECT_EQ(CellText(page, 35, 16, 9), " Abort   ");
  EXPECT_EQ(CellAttributes(page, 35, 16, 9), Repeat(9, '\x70'));
}

// The low-level window at column 27, row 10, with both times written into it.
void ExpectTimeWindow(const TextPage& page, const std::string& start, const std::string& elapsed) {
  const std::string rows[] = {"  Low Level Formatting Now  ", std::string(28, ' '),
                              "  Start Time:   " + start + "    ", "  Now   Time:   " + elapsed + "    "};
  EXPECT_EQ(CellText(page, 27, 10, 30), "\xC9" + Repeat(28, '\xCD') + "\xBB") << ShowPage(page);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CellText(page, 27, 11 + i, 30), "\xBA" + rows[i] + "\xBA") << "row " << 11 + i << ShowPage(page);
    EXPECT_EQ(CellAttributes(page, 27, 11 + i, 30), std::string(30, '\x70'));
  }
  EXPECT_EQ(CellText(page, 27, 15, 30), "\xC8" + Repeat(28, '\xCD') + "\xBC");
}

struct TimeCase {
  DosTime start;
  DosTime now;
  const char* startText;
  const char* elapsedText;
};

TEST_F(LowLevel, FormatShowsStartAndElapsedTimeThenNotice3) {
  const TimeCase cases[] = {
      {{23, 58, 30, 0}, {0, 3, 10, 0}, "23:58:30", "00:04:40"},
      {{22, 0, 0, 0}, {1, 0, 0, 0}, "22:00:00", "03:00:00"},
      {{9, 5, 7, 0}, {9, 5, 9, 0}, "09:05:07", "00:00:02"},
  };
  for (const TimeCase& c : cases) {
    Start({"path=a.img,blocks=64,type=0x81,format-seconds=0.2"});
    StartScreenTest();
    clock = FakeClock{};
    SetClock(c.start, c.now);
    ScriptKeys("Enter Enter");
    EXPECT_EQ(LowLevelFormat(kDriveD), 0) << c.startText;
    ExpectDialog(PageAtWait(0));
    ASSERT_FALSE(clock.pages.empty());
    ExpectTimeWindow(clock.pages.back(), c.startText, c.elapsedText);
    EXPECT_TRUE(BoxIsShown(PageAtWait(1), kDone, 0x70));
    // The window is closed before the notice: what was under it is back.
    EXPECT_EQ(CellText(PageAtWait(1), 27, 14, 30), Repeat(30, ' '));
    EXPECT_EQ(Requests(true, 2), 1u);
    ModrvStop(false);
  }
}

// The unit has really formatted: the medium that needed it is now of type 1, and what was
// written before is gone.
TEST_F(LowLevel, FinishedFormatLeavesAFreshMedium) {
  Start({"path=a.img,blocks=64,type=0x81,format-seconds=0.1"});
  std::vector<uint8_t> data(2048, 0x5A);
  uint16_t transferred = 0;
  ASSERT_EQ(WriteBlocks(kDriveD, 3, 1, data.data(), 2048, &transferred), 0);
  SetClock({12, 0, 0, 0}, {12, 0, 1, 0});
  ScriptKeys("Enter Enter");
  ASSERT_EQ(LowLevelFormat(kDriveD), 0);
  uint16_t type = 0;
  uint32_t blocks = 0, length = 0;
  ASSERT_EQ(GetMediumInfo(kDriveD, &type, &blocks, &length), 0);
  EXPECT_EQ(type, 1);
  ASSERT_EQ(ReadBlocks(kDriveD, 3, 1, data.data(), 2048, &transferred), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(2048, 0));
}

TEST_F(LowLevel, AbortOrEscDoesNothing) {
  Start({"path=a.img,blocks=64"});
  struct Case {
    const char* keys;
    size_t waits;
  };
  // Down twice wraps back to " Execute ", where Esc still aborts.
  const Case cases[] = {{"Esc", 1}, {"Down Enter", 2}, {"Down Down Esc", 3}};
  for (const Case& c : cases) {
    StartScreenTest();
    ScriptKeys(c.keys);
    EXPECT_EQ(LowLevelFormat(kDriveD), 1) << c.keys;
    EXPECT_EQ(WaitCount(), c.waits) << c.keys;
    EXPECT_EQ(Requests(true, 2), 0u) << c.keys;
    EXPECT_EQ(clock.readings, 0) << c.keys;
  }
}

struct FailureCase {
  const char* what;
  const char* spec;
  uint16_t result;
};

TEST_F(LowLevel, FailuresShowMessage11AndReturnTheirStatus) {
  const FailureCase cases[] = {
      {"format state 2", "format-state=2", 0xFFFF},
      {"format state 0xFE", "format-state=0xFE", 0xFFFF},
      {"start refused", "dos-error=s2:5", 0xF402},
      {"start not ready", "not-ready", 0xFFFF},
      {"poll fails", "dos-error=r9:31", 0xFFFF},
  };
  for (const FailureCase& c : cases) {
    Start({std::string("path=a.img,blocks=64,format-seconds=0.1,") + c.spec});
    StartScreenTest();
    clock = FakeClock{};
    SetClock({10, 0, 0, 0}, {10, 0, 5, 0});
    ScriptKeys("Enter Enter");
    EXPECT_EQ(LowLevelFormat(kDriveD), c.result) << c.what;
    EXPECT_EQ(WaitCount(), 2u) << c.what;
    EXPECT_TRUE(BoxIsShown(PageAtWait(1), kFormatUnitError, 0x4E));
    EXPECT_EQ(CellText(PageAtWait(1), 27, 15, 30), Repeat(30, ' ')) << c.what << ": the window is closed";
    ModrvStop(false);
  }
}

// Keys typed while the unit formats stay in the keyboard buffer: the notice takes the key
// at once and waits for no other.
TEST_F(LowLevel, KeyTypedDuringTheFormatReachesTheNextBox) {
  Start({"path=a.img,blocks=64,format-seconds=0.2"});
  SetClock({10, 0, 0, 0}, {10, 0, 5, 0});
  clock.keyDuringFormat = 'x';
  ScriptKeys("Enter");
  EXPECT_EQ(LowLevelFormat(kDriveD), 0);
  EXPECT_EQ(WaitCount(), 1u);
  uint16_t key = 0;
  EXPECT_FALSE(BiosKeyWaiting(&key)) << "the notice took the key";
}

// The unit takes its time: the formatter polls until the state says finished, and the
// stand-in's pause keeps that from spinning.
TEST_F(LowLevel, PollingGoesOnUntilTheUnitFinishes) {
  Start({"path=a.img,blocks=64,format-seconds=0.3"});
  SetClock({10, 0, 0, 0}, {10, 0, 5, 0});
  ScriptKeys("Enter Enter");
  ASSERT_EQ(LowLevelFormat(kDriveD), 0);
  EXPECT_GE(Requests(false, 9), 2u);
  EXPECT_EQ(static_cast<size_t>(clock.readings), 1 + Requests(false, 9));
}
}  // namespace
