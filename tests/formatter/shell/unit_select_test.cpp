// Unit selection on the text page with scripted keys, over real images served by the
// driver stand-in: the list window, the medium checks and their messages, the lock.
#include <string>
#include <vector>

#include "formatter/message_boxes.h"
#include "formatter/served_unit_fixture.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/unit_select.h"

namespace {
// Drives SelectUnit and UnitListScreen with scripted keys and checks the pages captured at each
// wait for a key, the values handed back and the lock counts of the served units. A test calls
// Start with the unit descriptions, scripts its keys, then selects; the keys must be queued
// beforehand because the selection runs to its end within one call. PageAtWait(0) is the page at
// the first wait, and each later message or list redraw is found at the next index.
class UnitSelect : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    // Drives count from 1 for A:, so this is C:, and the units served from D: (4) upwards are not
    // the boot drive.
    bootDrive = 3;
  }

  struct Selected {
    uint16_t result;
    // The 0xEE fill shows whether SelectUnit wrote a value at all; a zero could be mistaken for a
    // real result.
    uint16_t address = 0xEEEE, drive = 0xEEEE, kind = 0xEEEE, type = 0xEEEE;
    uint32_t blocks = 0xEEEEEEEE, length = 0xEEEEEEEE;
  };

  // The drive goes in as the previously selected one and comes out as the new one. The caller owns
  // firstTime, so a test can carry it from one selection to the next.
  Selected Select(uint16_t* firstTime, uint16_t drive = 0xEEEE) {
    Selected s{};
    s.drive = drive;
    s.result = SelectUnit(&s.address, &s.drive, &s.kind, &s.type, &s.blocks, &s.length, firstTime);
    return s;
  }

  Selected SelectOnce() {
    uint16_t firstTime = 1;
    return Select(&firstTime);
  }
};

const std::string kTitle = "                        Select a Drive Unit                         ";

// The list window for `lines` (each as the list line, 63 characters) with the bar on
// `highlighted`.
void ExpectUnitList(const TextPage& page, const std::vector<std::string>& lines, size_t highlighted) {
  // The five extra rows are the top border, title, separator, " Quit" and bottom border. Two units
  // give 7 rows, 10 to 16; ten units give 15 and end on row 24.
  int rows = static_cast<int>(lines.size()) + 5;
  int bottom = 10 + rows - 1;
  EXPECT_EQ(CellText(page, 5, 10, 70), "\xC9" + Repeat(68, '\xCD') + "\xBB") << ShowPage(page);
  EXPECT_EQ(CellText(page, 5, 11, 70), "\xBA" + kTitle + "\xBA");
  EXPECT_EQ(CellText(page, 5, 12, 70), "\xCC" + Repeat(68, '\xCD') + "\xB9");
  // Runs one past the last line on purpose, to cover the " Quit" entry.
  for (size_t i = 0; i <= lines.size(); ++i) {
    int row = 13 + static_cast<int>(i);
    std::string item = i < lines.size() ? lines[i] : " Quit";
    item.resize(68, ' ');
    EXPECT_EQ(CellText(page, 5, row, 70), "\xBA" + item + "\xBA") << "row " << row;
    char bar = i == highlighted ? 0x07 : 0x70;
    EXPECT_EQ(CellAttributes(page, 6, row, 68), std::string(68, bar)) << "row " << row;
    // The window takes columns 5 to 74, so its shadow falls on column 75.
    EXPECT_EQ(CellAttributes(page, 75, row, 1), "\x80") << "shadow, row " << row;
  }
  EXPECT_EQ(CellText(page, 5, bottom, 70), "\xC8" + Repeat(68, '\xCD') + "\xBC");
  // A window ending on row 24 has no row beneath it for the shadow.
  if (bottom + 1 < 25) {
    EXPECT_EQ(CellAttributes(page, 6, bottom + 1, 70), std::string(70, '\x80'));
  }
}

// The texts overwrite blanks at columns 1, 20 and 57, so the line stays 63 long only while the
// letters take at most 6 characters.
std::string ListLine(const std::string& label, const std::string& name, const std::string& letters) {
  std::string line(63, ' ');
  line.replace(1, label.size(), label);
  line.replace(20, name.size(), name);
  line.replace(57, letters.size(), letters);
  return line;
}

// The unit with letters D-E takes a single line, so one Down reaches the second unit, whose letter
// F is drive 6.
TEST_F(UnitSelect, ListShowsEveryUnitAndAcceptsTheChosenOne) {
  Start({"path=a.img,blocks=64,ha=1,id=3,letters=D-E,name=KORVANE MO-640",
         "path=b.img,blocks=5000,block=512,kind=ide,pos=2,letters=F,type=4,name=ATAPI MO"});
  ScriptKeys("Down Enter");
  Selected s = SelectOnce();
  ASSERT_EQ(s.result, 0);
  ExpectUnitList(PageAtWait(0),
                 {ListLine("HA#1 - SCSI ID 3:", "KORVANE MO-640", "D:,E:"),
                  ListLine("SM              :", "ATAPI MO", "F:")},
                 0);
  ExpectUnitList(PageAtWait(1),
                 {ListLine("HA#1 - SCSI ID 3:", "KORVANE MO-640", "D:,E:"),
                  ListLine("SM              :", "ATAPI MO", "F:")},
                 1);
  EXPECT_EQ(s.drive, 6);
  EXPECT_EQ(s.address, 2);
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.type, 4);
  EXPECT_EQ(s.blocks, 5000u);
  EXPECT_EQ(s.length, 512u);
  EXPECT_EQ(ModrvUnitForDrive(6)->lockCount, 1);
  EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 0);
  // The window is gone and the screen under it is back.
  EXPECT_EQ(CellText(BiosPage(), 5, 10, 71), Repeat(71, ' '));
}

TEST_F(UnitSelect, FirstLineOfAUnitIsItsFirstDrive) {
  Start({"path=a.img,blocks=64,block=1024,ha=1,id=3,letters=D-G"});
  ScriptKeys("Enter");
  Selected s = SelectOnce();
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.drive, 4);
  // For a SCSI unit the host adapter is in the high byte and the ID in the low byte: adapter 1, ID
  // 3 gives 0x0103.
  EXPECT_EQ(s.address, 0x0103);
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.length, 1024u);
}

TEST_F(UnitSelect, QuitAndEscLeaveTheOutValuesAlone) {
  Start({"path=a.img,blocks=64"});
  // With one unit listed, " Quit" is the second entry, so Down reaches it directly and Up reaches
  // it by wrapping.
  for (const char* keys : {"Esc", "Down Enter", "Up Enter"}) {
    ScriptKeys(keys);
    Selected s = SelectOnce();
    EXPECT_EQ(s.result, 1) << keys;
    EXPECT_EQ(s.drive, 0xEEEE) << keys;
    EXPECT_EQ(s.blocks, 0xEEEEEEEEu) << keys;
    EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 0) << keys;
  }
}

struct MediumCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* what;
  const char* spec;
  uint32_t reportedLength;  // 0: the unit's own, 2048 unless its --unit text says otherwise
  std::vector<std::string> message;  // empty: none
  uint16_t result;                   // 1: refused, the list comes back
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const MediumCase& c, std::ostream* os) { *os << c.what; }

class MediumChecks : public UnitSelect, public testing::WithParamInterface<MediumCase> {};

TEST_P(MediumChecks, MediumDecidesMessageAndResult) {
  const MediumCase& c = GetParam();
  Start({std::string("path=a.img,blocks=64,") + c.spec});
  // Changed after Start, so the image is served with a normal block length and only the reported
  // length is odd.
  if (c.reportedLength != 0) ModrvUnitForDrive(4)->blockLength = c.reportedLength;
  bool refused = c.result == 1;
  // The list, the message if any, and the list again for a refused medium.
  ScriptKeys("Enter");
  // One key is needed per wait: Enter picks the unit, the first Esc closes the message, and the
  // last Esc leaves the list that returns after a refusal. That last Esc is why a refused medium
  // ends with result 1.
  if (!c.message.empty()) ScriptKeys("Esc");
  if (refused) ScriptKeys("Esc");
  Selected s = SelectOnce();
  EXPECT_EQ(s.result, c.result);
  EXPECT_EQ(KeysLeft(), 0u);
  // Wait 0 was the list. A plain accept ends with a count of 1, an accept after a message with 2,
  // a silent refusal with 2 and a refusal with a message with 3.
  size_t wait = 1;
  if (!c.message.empty()) {
    EXPECT_TRUE(BoxIsShown(PageAtWait(wait++), c.message, 0x4E));
  }
  if (refused) {
    ExpectUnitList(PageAtWait(wait++), {ListLine("HA#0 - SCSI ID 5:", "KORVANE MO DISK UNIT", "D:")}, 0);
    EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 0);
  } else {
    EXPECT_EQ(s.drive, 4);
    uint32_t length = c.reportedLength != 0 ? c.reportedLength : ModrvUnitForDrive(4)->blockLength;
    EXPECT_EQ(s.length, length);
    EXPECT_EQ(s.type, ModrvUnitForDrive(4)->mediumType);
    EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 1);
  }
  EXPECT_EQ(WaitCount(), wait);
}

const std::vector<std::string> kWriteProtected = {"The disk is write protected.", "Push any Key, and Quit."};
const std::vector<std::string> kNeedsLowLevel = {"This disk needs low level format.", "Push any Key."};

// The combined cases pin the order of the checks. Write protection beats the low level notice
// (0x81 with wp), and that notice beats the block length check (0x81 with 4096). Types 0x81 and
// 0x84 are types 1 and 4 with 0x80 added, and are accepted with 0xF100 after the message, while
// 0x80 alone is refused like 0 and 3. In 0x8001 the top bit alone brings the write protect
// message. A failing medium query returns to the list without any message.
INSTANTIATE_TEST_SUITE_P(
    Types, MediumChecks,
    testing::Values(
        MediumCase{"type1", "type=1", 0, {}, 0},
        MediumCase{"type4", "type=4,block=512", 0, {}, 0},
        MediumCase{"writeprotected", "wp", 0, kWriteProtected, 1},
        MediumCase{"type0x8001", "type=0x8001", 0, kWriteProtected, 1},
        MediumCase{"writeprotected0x81", "type=0x81,wp", 0, kWriteProtected, 1},
        MediumCase{"type2", "type=2", 0, {"Can not format this disk.", "Push any key."}, 1},
        MediumCase{"notready", "not-ready", 0, {"Drive Not Ready.", "Push any key."}, 1},
        MediumCase{"type3", "type=3", 0, kMessage17, 1},
        MediumCase{"type0x80", "type=0x80", 0, kMessage17, 1},
        MediumCase{"type0", "type=0", 0, kMessage17, 1},
        // A 4096-byte unit is served; the formatter itself refuses it.
        MediumCase{"block4096", "type=1,block=4096", 0,
                   {"The block length is not 512 or 1024 or 2048 bytes.", "Cannot treat the disk.",
                    "Push any Key."},
                   1},
        MediumCase{"block256", "type=4", 256,
                   {"The block length is not 512 or 1024 or 2048 bytes.", "Cannot treat the disk.",
                    "Push any Key."},
                   1},
        MediumCase{"type0x81", "type=0x81", 0, kNeedsLowLevel, 0xF100},
        MediumCase{"type0x84", "type=0x84,block=512", 0, kNeedsLowLevel, 0xF100},
        MediumCase{"type0x81block4096", "type=0x81,block=4096", 0, kNeedsLowLevel, 0xF100},
        MediumCase{"mediuminfofails", "dos-error=r7:31", 0, {}, 1}),
    [](const testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.what); });

TEST_F(UnitSelect, PreviousUnitIsUnlockedOnlyFromItsOwnLock) {
  Start({"path=d.img,blocks=64", "path=e.img,blocks=64"});
  uint16_t firstTime = 1;
  ScriptKeys("Enter");
  Selected first = Select(&firstTime);
  ASSERT_EQ(first.result, 0);
  // A successful selection clears the flag, which lets the next call release the drive passed in.
  EXPECT_EQ(firstTime, 0);
  EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 1);

  ScriptKeys("Down Enter");
  // Passing drive 4 back in lets SelectUnit drop that lock, so only the newly chosen drive 5 stays
  // locked.
  Selected second = Select(&firstTime, first.drive);
  ASSERT_EQ(second.result, 0);
  EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 0);
  EXPECT_EQ(ModrvUnitForDrive(5)->lockCount, 1);

  // Someone else holds E: as well: the count of 2 is not this program's alone.
  ModrvUnitForDrive(5)->lockCount = 2;
  ScriptKeys("Esc");
  EXPECT_EQ(Select(&firstTime, second.drive).result, 1);
  EXPECT_EQ(ModrvUnitForDrive(5)->lockCount, 2);
}

TEST_F(UnitSelect, FirstSelectionUnlocksNothing) {
  Start({"path=d.img,blocks=64"});
  uint8_t parameters[2] = {0, 0};
  // The lock count is 1, which would be released on a later call; only firstTime still being 1
  // protects it.
  DosLockMedium(4, parameters);
  uint16_t firstTime = 1;
  ScriptKeys("Esc");
  EXPECT_EQ(Select(&firstTime, 4).result, 1);
  EXPECT_EQ(ModrvUnitForDrive(4)->lockCount, 1);
  // Leaving with Esc selects nothing, so the flag must stay set.
  EXPECT_EQ(firstTime, 1);
}

TEST_F(UnitSelect, TenLinesReachTheLastRow) {
  std::vector<std::string> specs, lines;
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    specs.push_back("path=s" + n + ".img,blocks=64,kind=slot,slot=" + n + ",name=CARD " + n);
    // The label is padded to 17 characters, the same width as "HA#1 - SCSI ID 3:", which keeps the
    // colons aligned.
    lines.push_back(ListLine("Slot " + n + "          :", "CARD " + n, std::string(1, char('D' + i)) + ":"));
  }
  Start(specs);
  ScriptKeys("Up Enter");  // Up from the first line wraps to " Quit"
  EXPECT_EQ(SelectOnce().result, 1);
  ExpectUnitList(PageAtWait(0), lines, 0);
  // Index 10 is " Quit", one past the ten units.
  ExpectUnitList(PageAtWait(1), lines, 10);
}

TEST_F(UnitSelect, MoreThanTenLinesGiveMessage19) {
  std::vector<std::string> specs;
  for (int i = 0; i < 11; ++i) specs.push_back("path=s" + std::to_string(i) + ".img,blocks=64,kind=slot");
  Start(specs);
  ScriptKeys("Enter");
  EXPECT_EQ(SelectOnce().result, 1);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), {"Too many drive to display all present.", "Push any Key."}, 0x4E));
  // A single wait proves that the list was never opened after the message.
  EXPECT_EQ(WaitCount(), 1u);
}

TEST_F(UnitSelect, NoUnitGivesMessage21) {
  // The only unit's driver is too old, so nothing is left to list.
  Start({"path=d.img,blocks=64,version=1.22"});
  ScriptKeys("Enter");
  EXPECT_EQ(SelectOnce().result, 1);
  EXPECT_TRUE(BoxIsShown(PageAtWait(0), {"No Drive Connected.", "Push any Key."}, 0x4E));
  EXPECT_EQ(WaitCount(), 1u);
}

// The names are cut where the item ends: 66 characters of the 68 are the line's.
TEST_F(UnitSelect, ListScreenCutsLongLinesAndCountsTheQuitEntry) {
  std::string longLine(80, 'x');
  // Only the first two pointers are set; the count passed to UnitListScreen keeps it off the null
  // ones.
  const char* lines[10] = {longLine.c_str(), "short"};
  uint16_t selection = 0;
  ScriptKeys("Down Down Enter");
  EXPECT_EQ(UnitListScreen(lines, 2, &selection), 0);
  // Choosing " Quit" with Enter still returns 0, with the index equal to the number of lines; only
  // Esc returns 1. The caller has to check for that index before using it to look up a unit.
  EXPECT_EQ(selection, 2);
  ExpectUnitList(PageAtWait(0), {std::string(66, 'x'), "short"}, 0);
  ScriptKeys("Esc");
  EXPECT_EQ(UnitListScreen(lines, 2, &selection), 1);
}
}  // namespace
