// The main flow over real images served by the driver stand-in, with the text page and
// scripted keys: start-up refusals, unit selection and the unit loop, the two
// FormatFlags (medium-changed notices counted by the driver, the reboot notice at the
// end), and the way back to the same unit after a low-level format. The detection and
// the three medium formats are stood in for by recording routines.
#include "formatter/shell/main_flow.h"

#include <gtest/gtest.h>

#include <deque>

#include "formatter/served_unit_fixture.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/bios/video.h"
#include "pc/dos/critical.h"
#include "pc/modrv/modrv_unit.h"

namespace {
struct FlowCall {
  char flow;
  uint16_t drive;
  uint16_t existing;
  bool backgroundRepainted;  // the title was gone when the flow started
  UnitRecord unit;
};

std::vector<FlowCall> calls;
std::deque<uint16_t> flowResults;  // what the recording flows return in turn (0 once used up)
uint16_t detectStatus = 0;
uint16_t detectResult = 0;
int detections = 0;

uint16_t Detect(uint16_t, uint16_t* existing) {
  ++detections;
  *existing = detectResult;
  return detectStatus;
}

uint16_t Record(char flow, uint16_t drive, uint16_t existing) {
  bool repainted = BiosPage().cells[2][30].character == 0xB1;
  calls.push_back({flow, drive, existing, repainted, CurrentUnit});
  if (flowResults.empty()) return 0;
  uint16_t result = flowResults.front();
  flowResults.pop_front();
  return result;
}
uint16_t SuperFloppy(uint16_t drive, uint16_t existing) { return Record('S', drive, existing); }
uint16_t Nsr(uint16_t drive, uint16_t existing) { return Record('N', drive, existing); }
uint16_t AtHdd(uint16_t drive, uint16_t existing) { return Record('A', drive, existing); }

constexpr FormatRoutines kRecording{Detect, SuperFloppy, Nsr, AtHdd};

const std::vector<std::string> kRebootNotice = {" Have to reboot the system to save the changes ",
                                                "        after quiting all programs.            ",
                                                "              Push any key.                    "};

bool ShowsUnitList(const TextPage& page) { return CellText(page, 30, 11, 19) == "Select a Drive Unit"; }
bool ShowsFormatTypeMenu(const TextPage& page) {
  return CellText(page, 21, 11, 38) == "    Select the Format Type to Make    ";
}

class MainFlowTest : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    calls.clear();
    flowResults.clear();
    detectStatus = 0;
    detectResult = 0;
    detections = 0;
    DosSetVersion(DosVersion{6, 22});
  }
  void TearDown() override {
    DosSetVersion(DosVersion{6, 22});
    ServedUnitTest::TearDown();
  }

  // Runs the whole program with `keys`; every key must be used.
  int Run(const char* keys) {
    ScriptKeys(keys);
    int status = FormatterMain(kRecording);
    EXPECT_EQ(KeysLeft(), 0u) << keys;
    return status;
  }

  uint32_t MediumChanges() { return ModrvUnitAt(0)->mediumChanges; }
};

TEST_F(MainFlowTest, OldDosShowsMessage18OverTheBackgroundAndTitle) {
  DosSetVersion(DosVersion{4, 1});
  BiosSetVideoMode(7);
  EXPECT_EQ(Run("Esc"), 1);
  const TextPage& page = PageAtWait(0);
  for (int row : {0, 5, 9, 24}) {
    EXPECT_EQ(CellText(page, 0, row, 80), Repeat(80, '\xB1')) << row;
    EXPECT_EQ(CellAttributes(page, 0, row, 80), Repeat(80, '\x27')) << row;
  }
  EXPECT_TRUE(WindowIsShown(page, {7, 1, {Repeat(18, ' ') + "Magneto-optical Disk Formatter   Ver2.03" + Repeat(6, ' ')},
                                   kAttrWindow, false}));
  EXPECT_TRUE(BoxIsShown(page,
                         {"Different DOS version.", "More than DOS Ver5.0 is required.", "Push any Key, and Quit."},
                         kAttrMessage));
  EXPECT_FALSE(BiosCursorVisible(page));
  // The box is gone before the screen is given back; then the mode the program found.
  EXPECT_EQ(CellText(BiosPageBeforeModeSet(), 22, 10, 35), Repeat(35, '\xB1'));
  EXPECT_EQ(GetVideoMode(), 7);
  EXPECT_TRUE(BiosCursorVisible(BiosPage()));
  EXPECT_EQ(CellText(BiosPage(), 0, 2, 80), Repeat(80, ' '));
}

TEST_F(MainFlowTest, NoDriverShowsMessage4AndInstallsNoHandler) {
  ModrvSetNoDriver();
  std::string error;
  ASSERT_TRUE(ModrvStart(&error)) << error;
  EXPECT_EQ(Run("F1"), 1);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0),
                         {"Not found the corect Device Driver.", "It is not probably loaded the KORVANE device driver",
                          "or deffernt version of device driver.", "Push any key and quit."},
                         kAttrMessage));
  EXPECT_EQ(DosRaiseCriticalError(0x0003, 0x0002, nullptr), kCriticalFail);
}

TEST_F(MainFlowTest, QuitAtTheFirstListEndsWithoutNotice) {
  Start({"path=a.img,blocks=64"});
  DosSetBootDrive(1);
  EXPECT_EQ(Run("Esc"), 0);
  EXPECT_EQ(WaitCount(), 1u);
  EXPECT_TRUE(ShowsUnitList(PageAtWait(0)));
  EXPECT_EQ(bootDrive, 1);
  EXPECT_EQ(MediumChanges(), 0u);
  // The critical-error handler is in place and names the drive DOS reports (AL 4: E:).
  ScriptKeys("i");
  EXPECT_EQ(DosRaiseCriticalError(0x0004, 0x000B, nullptr), kCriticalIgnore);
  EXPECT_EQ(CellText(PageAtWait(1), 29, 11, 21), "      Drive  E:      ");
}

TEST_F(MainFlowTest, FlowsGetTheUnitAndRepaintTheirWay) {
  Start({"path=a.img,blocks=64,ha=1,id=3,unit-flag=7"});
  detectResult = 4;
  EXPECT_EQ(Run("Enter s Enter n Enter a Esc Enter"), 0);
  ASSERT_EQ(calls.size(), 3u);
  const char flows[] = {'S', 'N', 'A'};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].flow, flows[i]);
    EXPECT_EQ(calls[i].drive, 4);
    EXPECT_EQ(calls[i].existing, 4);
    // Only the NSR and AT flows start on a freshly painted background.
    EXPECT_EQ(calls[i].backgroundRepainted, flows[i] != 'S') << flows[i];
    EXPECT_EQ(calls[i].unit.drive, 4);
    EXPECT_EQ(calls[i].unit.address, 0x0103);
    EXPECT_EQ(calls[i].unit.kind, 1);
    EXPECT_EQ(calls[i].unit.blockCount, 64u);
    EXPECT_EQ(calls[i].unit.blockLength, 2048u);
    EXPECT_EQ(calls[i].unit.mediumType, 1);
    EXPECT_EQ(calls[i].unit.unitFlag, 7);
  }
  EXPECT_EQ(detections, 3);
  // The menu marked the AT hard-disk type that detection reported.
  EXPECT_EQ(CellText(PageAtWait(1), 28, 16, 1), "*");
  EXPECT_EQ(MediumChanges(), 3u);
  EXPECT_EQ(CurrentUnit.drive, 0xFFFF);
}

TEST_F(MainFlowTest, RebootNoticeAndMediumChangedNotices) {
  struct Case {
    const char* keys;
    std::deque<uint16_t> results;
    bool notice;
    uint32_t mediumChanges;
  } cases[] = {
      {"Enter n Esc Enter", {0}, true, 1},
      {"Enter a Esc Enter", {0}, true, 1},
      {"Enter a Enter s Enter s Esc Enter", {0, 0, 1}, true, 2},  // any actions after a success
      {"Enter s Esc", {0}, false, 1},
      {"Enter n Esc", {0xF003}, false, 1},  // a failure changed the medium all the same
      {"Enter a Esc", {1}, false, 0},       // left at the first question
      {"Enter s Enter s Esc", {0, 1}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ModrvStop(false);
    StartScreenTest();
    Start({"path=a.img,blocks=64"});
    flowResults = c.results;
    EXPECT_EQ(Run(c.keys), 0);
    bool noticeShown = BoxIsShown(PageAtWait(WaitCount() - 1), kRebootNotice, kAttrWindow);
    EXPECT_EQ(noticeShown, c.notice);
    EXPECT_TRUE(ShowsUnitList(PageAtWait(WaitCount() - (c.notice ? 2 : 1))));
    EXPECT_EQ(MediumChanges(), c.mediumChanges);
  }
}

TEST_F(MainFlowTest, DriveSelectMenuKeepsTheFlagsButEnterStillNotifies) {
  Start({"path=a.img,blocks=64"});
  EXPECT_EQ(Run("Enter s Enter 2 Enter Esc Esc"), 0);
  EXPECT_EQ(MediumChanges(), 1u);

  ModrvStop(false);
  StartScreenTest();
  calls.clear();
  Start({"path=a.img,blocks=64"});
  // Enter on "Drive Select Menu" after a pass that changed the medium notifies again.
  EXPECT_EQ(Run("Enter s Enter Up Enter Esc"), 0);
  EXPECT_EQ(MediumChanges(), 2u);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MainFlowTest, AbortedLowLevelFormatGoesBackToTheUnitList) {
  Start({"path=a.img,blocks=64,format-seconds=0"});
  EXPECT_EQ(Run("Enter 1 Down Enter Esc"), 0);
  EXPECT_TRUE(ShowsUnitList(PageAtWait(4)));
  EXPECT_EQ(MediumChanges(), 0u);
  EXPECT_EQ(detections, 1);
}

TEST_F(MainFlowTest, LowLevelFormatBringsTheSameUnitBackToTheMenu) {
  struct Case {
    const char* spec;
    const char* keys;  // list, menu "1", Execute, the box after the format, menu again, list
  } cases[] = {
      {"path=a.img,blocks=64,format-seconds=0", "Enter 1 Enter Enter Esc Esc"},
      {"path=a.img,blocks=64,format-seconds=0,format-state=2", "Enter 1 Enter Enter Esc Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    ModrvStop(false);
    StartScreenTest();
    detections = 0;
    Start({c.spec});
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_EQ(CellText(PageAtWait(2), 17, 11, 45), "About to low level format disk in drive D:   ");
    EXPECT_TRUE(ShowsFormatTypeMenu(PageAtWait(4)));
    EXPECT_TRUE(ShowsUnitList(PageAtWait(5)));
    EXPECT_EQ(detections, 2);
    EXPECT_EQ(MediumChanges(), 1u);
    // The title is shown again over the background before the second pass.
    EXPECT_EQ(CellText(PageAtWait(4), 26, 2, 30), "Magneto-optical Disk Formatter");
  }
}

TEST_F(MainFlowTest, MediumThatNeedsALowLevelFormatGetsItFirst) {
  Start({"path=a.img,blocks=64,type=0x81,format-seconds=0"});
  // The list, message 26, the confirmation (Esc), the list again.
  EXPECT_EQ(Run("Enter Enter Esc Esc"), 0);
  EXPECT_TRUE(BoxIsShown(PageAtWait(1), {"This disk needs low level format.", "Push any Key."}, kAttrMessage));
  // The question names the unit, though no format-type menu came before it.
  EXPECT_EQ(CellText(PageAtWait(2), 17, 11, 45), "About to low level format disk in drive D:   ");
  EXPECT_TRUE(ShowsUnitList(PageAtWait(3)));
  EXPECT_EQ(detections, 0);
  EXPECT_EQ(MediumChanges(), 0u);

  ModrvStop(false);
  StartScreenTest();
  Start({"path=a.img,blocks=64,type=0x81,format-seconds=0"});
  // Executed: the notice of the format, then the list again and no medium-changed notice.
  EXPECT_EQ(Run("Enter Enter Enter Enter Esc"), 0);
  EXPECT_TRUE(BoxIsShown(PageAtWait(3), {" Low level format was successful! ", " Push any Key.                    "},
                         kAttrWindow));
  EXPECT_TRUE(ShowsUnitList(PageAtWait(4)));
  EXPECT_EQ(MediumChanges(), 0u);
}

TEST_F(MainFlowTest, DetectionFailures) {
  struct Case {
    uint16_t status;
    std::vector<std::string> message;
    bool menuFollows;
  } cases[] = {
      {0xF001, {"Not enough memory", "Push any Key."}, false},
      {0xF002, {"Error at READ disk.", "This disk needs low level format.", "Push any Key."}, true},
      {0xFFFF, {"Unknown Error!!", "Push any Key."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ModrvStop(false);
    StartScreenTest();
    Start({"path=a.img,blocks=64"});
    detectStatus = c.status;
    detectResult = 2;  // what was found before the failure
    EXPECT_EQ(Run(c.menuFollows ? "Enter Enter Esc Esc" : "Enter Enter Esc"), 0);
    EXPECT_TRUE(BoxIsShown(PageAtWait(1), c.message, kAttrMessage));
    if (c.menuFollows) {
      EXPECT_TRUE(ShowsFormatTypeMenu(PageAtWait(2)));
      EXPECT_EQ(CellText(PageAtWait(2), 28, 15, 1), " ");  // existing became 0: no mark
    } else {
      EXPECT_TRUE(ShowsUnitList(PageAtWait(2)));
    }
  }
}

TEST(FormatFlagsTest, FlagsAfterEachFlow) {
  struct Case {
    uint16_t flags, type, result, expected;
  } cases[] = {
      {0, 1, 0, 1},      {0, 1, 1, 0},         {1, 1, 1, 0},      {0, 1, 0xF003, 1}, {2, 1, 0, 3},
      {0, 2, 0, 3},      {0, 4, 0, 3},         {0, 2, 0xF001, 1}, {0, 4, 0xFFFF, 1}, {3, 2, 1, 2},
      {2, 4, 1, 2},      {0, 0x100, 0, 1},     {0, 0x100, 0xFFFF, 1},                {1, 0x100, 1, 0},
      {3, 0x200, 0, 3},  {1, 0x200, 1, 1},     {0, 0x200, 0, 0},  {1, 3, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlagsAfterFlow(c.flags, c.type, c.result), c.expected)
        << "flags " << c.flags << " type " << c.type << " result " << c.result;
  }
}

TEST_F(MainFlowTest, RoutinesThatAreNotThereRunNothing) {
  Start({"path=a.img,blocks=64"});
  ScriptKeys("Enter s Enter n Enter Esc Esc");
  EXPECT_EQ(FormatterMain(FormatRoutines{nullptr, nullptr, nullptr, nullptr}), 0);
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_EQ(MediumChanges(), 0u);
  EXPECT_EQ(CellText(PageAtWait(1), 28, 14, 3), "  S");  // no mark without detection
}
}  // namespace
