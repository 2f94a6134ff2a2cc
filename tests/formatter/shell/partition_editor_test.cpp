// The "[ PARTITION TABLE ]" screen through scripted keys: what it shows, the edits each
// mode allows, the capacity window, and the questions on leaving; the lists are checked
// after each script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formatter/core/heap.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/partition_test_lists.h"
#include "formatter/message_boxes.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/partition_editor.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "support/window_check.h"

namespace {
// The editor's window: 78 columns at (1, 1); partition row i on screen row 5 + i.
constexpr int kRowScreenRow = 5;
constexpr int kDoneScreenRow = 15;

// Window text of partition row i: number at column 6, label 13, OS name 33, size 69.
std::string EditorRow(int i, const std::string& label = "", const std::string& osName = "",
                      const std::string& megabytes = "") {
  std::string row(76, ' ');
  row[5] = static_cast<char>('0' + i);
  if (!osName.empty()) {
    row.replace(12, label.size(), label);
    row.replace(32, osName.size(), osName);
    row.replace(68, megabytes.size(), megabytes);
  }
  return row;
}

struct ShownRow {
  int row;
  std::string label;
  std::string osName;
  std::string megabytes;
};

// The editor as it stands on `page` with the bar on item `bar` (0..9, 10 for the end item).
::testing::AssertionResult EditorIsShown(const TextPage& page, const std::vector<ShownRow>& used, int bar,
                                         const std::string& endItem = "   Done") {
  std::vector<std::string> rows = {
      "                             [ PARTITION TABLE ]                            ",
      "    NO      Volume Label         OS Name                          Size(MB)  ",
      " ",
  };
  for (int i = 0; i < kPartitionRows; ++i) rows.push_back(EditorRow(i));
  for (const ShownRow& r : used) rows[3 + r.row] = EditorRow(r.row, r.label, r.osName, r.megabytes);
  rows.push_back(endItem);
  ExpectedWindow window{1, 1, rows, 0x30, false, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
  ::testing::AssertionResult shown = WindowIsShown(page, window);
  if (!shown) return shown;
  for (int i = 0; i <= kPartitionRows; ++i) {
    std::string expected = Repeat(76, '\x30');
    if (i < kPartitionRows) expected[5] = '\x3F';
    if (i == bar) expected.replace(0, 7, Repeat(7, '\xF0'));
    if (CellAttributes(page, 2, kRowScreenRow + i, 76) != expected) {
      return ::testing::AssertionFailure() << "item " << i << " has other attributes" << ShowPage(page);
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether any row of the page holds `text`.
bool Shows(const TextPage& page, const std::string& text) {
  for (int row = 0; row < kPageRows; ++row) {
    if (CellText(page, 0, row, kPageColumns).find(text) != std::string::npos) return true;
  }
  return false;
}

// A box with shadow centred at row 10 (dialogs, messages); `barRows` as in ExpectedWindow.
::testing::AssertionResult BoxIsShown(const TextPage& page, const std::vector<std::string>& lines, uint8_t attribute,
                                      std::vector<int> barRows = {}) {
  ExpectedWindow window{0, 10, lines, attribute, true, barRows};
  window.x = (80 - WindowWidth(window)) / 2;
  return WindowIsShown(page, window);
}

const std::vector<std::string> kMessage28 = {"Cannot change the selected partition.", "Push any Key."};
const std::vector<std::string> kDeleteQuestion = {" Delete the partition? ", kSeparatorRow, Repeat(9, ' ') + " Yes ",
                                                  Repeat(9, ' ') + " No  "};

class PartitionEditorTest : public PaintedScreenTest {
 protected:
  void SetUp() override {
    PaintedScreenTest::SetUp();
    savedUnit_ = CurrentUnit;
    CurrentUnit.blockLength = 512;
    heads = 16;
    sectorsPerTrack = 63;
    ClearPartitions();
    SetFree({});
    heapInUse_ = HeapBlocksInUse();
  }
  void TearDown() override {
    EXPECT_EQ(HeapBlocksInUse(), heapInUse_) << "every window is given back";
    EXPECT_EQ(highlightPattern, nullptr);
    EXPECT_EQ(KeysLeft(), 0u) << "the script was not used up";
    CurrentUnit = savedUnit_;
    heads = 64;
    sectorsPerTrack = 32;
  }
  // Two partitions read from a medium of 64 x 32 geometry: 10 MB and 20 MB, 60 MB free after them.
  void TwoAtPartitions() {
    heads = 64;
    sectorsPerTrack = 32;
    PutMediumRow(0, 0, 20480, "SYSTEM     ");
    PutMediumRow(1, 20480, 40960, "DATA       ");
    SetFree({{122880, 61440}});
  }
  UnitRecord savedUnit_;
  size_t heapInUse_ = 0;
};

TEST_F(PartitionEditorTest, ShowsTheRowsAndAsksBeforeQuittingUnchanged) {
  PutMediumRow(0, 0, 20480, "SYSTEM     ");
  PutMediumRow(3, 40960, 4096, "           ", "UNKOWN");
  ScriptKeys("Esc Down Enter Down Down Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 1);
  EXPECT_EQ(WaitCount(), 7u);

  std::vector<ShownRow> used = {{0, "SYSTEM     ", "DOS", "10"}, {3, "           ", "UNKOWN", "2"}};
  EXPECT_TRUE(EditorIsShown(PageAtWait(0), used, 0));
  // Esc with nothing changed: the question to quit, whose " No  " goes back to the list.
  EXPECT_TRUE(BoxIsShown(PageAtWait(1),
                         {"Partition Information is not chenged.", "  Do you quit editting partitions?   ",
                          kSeparatorRow, Repeat(16, ' ') + " Yes ", Repeat(16, ' ') + " No  "},
                         kAttrWindow, {3}));
  EXPECT_TRUE(EditorIsShown(PageAtWait(3), used, 0));
  EXPECT_TRUE(EditorIsShown(PageAtWait(5), used, 2));
  // The editor's own window is not taken off: the flow paints over it.
  EXPECT_TRUE(EditorIsShown(BiosPage(), used, 2));
  EXPECT_EQ(HasChanges(), 0);
}

TEST_F(PartitionEditorTest, DoneAndEscLeaveTheSameWay) {
  // Enter on "   Done" (Up from row 0 wraps to it), then " Yes ".
  ScriptKeys("Up Enter Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 1);
  EXPECT_TRUE(EditorIsShown(PageAtWait(1), {}, 10));
  EXPECT_TRUE(Shows(PageAtWait(2), "  Do you quit editting partitions?   "));
}

// AT mode with rows 0 and 1 in use: only the last may go, and only the row after it may be made.
TEST_F(PartitionEditorTest, AtModeAllowsOnlyTheLastRowAndTheOneAfterIt) {
  struct Case {
    const char* keys;  // from the list to the box, its answer, then Esc and " Yes " to quit
    size_t boxWait;    // the wait at which the box stands
    std::vector<std::string> box;
    uint8_t attribute;
    std::vector<int> barRows;
  } cases[] = {
      {"Del Enter Esc Enter", 1, kMessage28, kAttrMessage, {}},
      {"Enter Enter Esc Enter", 1, kMessage28, kAttrMessage, {}},
      {"Down Down Down Enter Enter Esc Enter", 4, kMessage28, kAttrMessage, {}},
      {"Down Del Down Enter Esc Enter", 2, kDeleteQuestion, kAttrWindow, {2}},
      {"Down Enter Esc Esc Enter", 2, kDeleteQuestion, kAttrWindow, {2}},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ClearPartitions();
    TwoAtPartitions();
    ScriptKeys(c.keys);
    EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 1) << c.keys;
    EXPECT_TRUE(BoxIsShown(PageAtWait(c.boxWait), c.box, c.attribute, c.barRows)) << c.keys;
    EXPECT_EQ(HasChanges(), 0) << c.keys;
    EXPECT_EQ(partitions[0].number, 0) << c.keys;
    EXPECT_EQ(partitions[1].number, 1) << c.keys;
    EXPECT_EQ(Free(), (Extents{{122880, 61440}})) << c.keys;
  }
}

TEST_F(PartitionEditorTest, AtModeEnterOnTheRowAfterTheLastAsksForACapacity) {
  TwoAtPartitions();
  ScriptKeys("Down Down Enter Esc Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 1);
  // 122880 blocks of 512 bytes are 60 MB, the largest extent and the whole.
  EXPECT_TRUE(WindowIsShown(PageAtWait(3), {20, 13,
                                            {" Input the Capacity (MB).            ",
                                             "      ESC: Quit                      ",
                                             "      'A': Select all available area ", kSeparatorRow,
                                             " [          ]    Allocatable : 60 MB ",
                                             "         Totally Allocatable : 60 MB "},
                                            kAttrWindow, true}));
  EXPECT_TRUE(BiosCursorVisible(PageAtWait(3)));
  EXPECT_EQ(PageAtWait(3).cursorColumn, 23);
  EXPECT_EQ(PageAtWait(3).cursorRow, 18);
  EXPECT_TRUE(EditorIsShown(PageAtWait(4), {{0, "SYSTEM     ", "DOS", "10"}, {1, "DATA       ", "DOS", "20"}}, 2));
  EXPECT_EQ(HasChanges(), 0);
}

TEST_F(PartitionEditorTest, DeletingTheLastAtPartitionGivesItsSpaceBack) {
  TwoAtPartitions();
  ScriptKeys("Down Del Enter Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 0);
  EXPECT_TRUE(EditorIsShown(PageAtWait(3), {{0, "SYSTEM     ", "DOS", "10"}}, 1));
  EXPECT_TRUE(BoxIsShown(PageAtWait(4),
                         {" Do you change to the new? ", kSeparatorRow, Repeat(9, ' ') + " Register ",
                          Repeat(9, ' ') + " Abort    "},
                         kAttrWindow, {2}));
  EXPECT_EQ(partitions[1].number, -1);
  EXPECT_EQ(partitions[1].diskNumber, 1);
  EXPECT_EQ(partitions[1].isNew, 1);
  EXPECT_EQ(Free(), (Extents{{163840, 20480}}));
}

// 10 MB of 512-byte blocks is 20480 blocks: 21 cylinders of 16 x 63, or 10 of 64 x 32.
TEST_F(PartitionEditorTest, AtModeCreatesWholeCylinders) {
  struct Case {
    uint16_t heads;
    uint16_t sectors;
    uint32_t cylinders;
    uint32_t size;
  } cases[] = {{16, 63, 993, 21168}, {64, 32, 488, 20480}};
  for (const Case& c : cases) {
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ClearPartitions();
    heads = c.heads;
    sectorsPerTrack = c.sectors;
    uint32_t capacity = c.cylinders * c.heads * c.sectors;
    SetFree({{capacity, 0}});
    ScriptKeys("Enter 1 0 Enter d a t a Enter Esc Enter");
    EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 0) << c.heads;
    EXPECT_EQ(WaitCount(), 11u);
    // Before the label is asked, the row already shows "DOS" and its megabytes in the bar's colours.
    const TextPage& label = PageAtWait(4);
    EXPECT_TRUE(Shows(label, "Input volume label (11 characters, ENTER for none)?"));
    EXPECT_EQ(CellText(label, 34, kRowScreenRow, 3), "DOS");
    EXPECT_EQ(CellAttributes(label, 34, kRowScreenRow, 3), Repeat(3, '\xF0'));
    EXPECT_EQ(CellText(label, 70, kRowScreenRow, 2), "10");
    EXPECT_EQ(CellAttributes(label, 70, kRowScreenRow, 2), Repeat(2, '\xF0'));
    EXPECT_TRUE(EditorIsShown(PageAtWait(9), {{0, "DATA       ", "DOS", "10"}}, 0));

    const PartitionInfo& row = partitions[0];
    EXPECT_EQ(row.number, 0);
    EXPECT_EQ(row.diskNumber, -1);
    EXPECT_STREQ(row.label, "DATA       ");
    EXPECT_STREQ(row.osName, "DOS");
    EXPECT_EQ(row.start, 0u);
    EXPECT_EQ(row.size, c.size) << c.heads << " x " << c.sectors;
    EXPECT_EQ(row.isNew, 1);
    EXPECT_EQ(Free(), (Extents{{capacity - c.size, c.size}}));
  }
}

TEST_F(PartitionEditorTest, NsrModeCreatesRowFiveWithTheRowsBeforeItEmpty) {
  SetFree({{400000, 512}});
  ScriptKeys("Down Down Down Down Down Enter 5 Enter Enter Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 0);
  EXPECT_TRUE(EditorIsShown(PageAtWait(9), {{5, "           ", "DOS", "5"}}, 5));
  EXPECT_EQ(partitions[5].number, 5);
  EXPECT_STREQ(partitions[5].label, "           ");
  EXPECT_EQ(partitions[5].start, 512u);
  EXPECT_EQ(partitions[5].size, 10240u);
  EXPECT_EQ(partitions[5].isNew, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(partitions[i].number, -1);
  EXPECT_EQ(Free(), (Extents{{389760, 10752}}));
}

// Free extents of 100, 50 and 60 MB (2048-byte blocks) and a request of 50 MB.
TEST_F(PartitionEditorTest, NsrModeUsesTheBestFit) {
  CurrentUnit.blockLength = 2048;
  SetFree({{51200, 512}, {25600, 60000}, {30720, 90000}});
  ScriptKeys("Enter 5 0 Enter Enter Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 0);
  // The figures of the capacity window: the largest extent and the sum.
  EXPECT_EQ(CellText(PageAtWait(1), 52, 18, 3), "100");
  EXPECT_EQ(CellText(PageAtWait(1), 52, 19, 3), "210");
  EXPECT_EQ(partitions[0].start, 60000u);
  EXPECT_EQ(partitions[0].size, 25600u);
  EXPECT_EQ(Free(), (Extents{{51200, 512}, {30720, 90000}}));
}

TEST_F(PartitionEditorTest, DeletingARegionBetweenTwoFreeExtentsJoinsThem) {
  PutMediumRow(2, 1000, 500, "MIDDLE     ");
  PutMediumRow(4, 3000, 700, "LAST       ");
  SetFree({{500, 500}, {300, 3700}, {1500, 1500}});
  ScriptKeys("Down Down Del Enter Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 0);
  EXPECT_EQ(partitions[2].number, -1);
  EXPECT_EQ(partitions[2].isNew, 1);
  EXPECT_EQ(partitions[4].number, 4);
  EXPECT_EQ(Free(), (Extents{{2500, 500}, {300, 3700}}));
}

TEST_F(PartitionEditorTest, DelOnAnEmptyRowDoesNothing) {
  SetFree({{400000, 512}});
  ScriptKeys("Down Del Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 1);
  EXPECT_EQ(WaitCount(), 4u);
  EXPECT_TRUE(SamePage(PageAtWait(2), PageAtWait(1)));
  EXPECT_EQ(HasChanges(), 0);
  EXPECT_EQ(Free(), (Extents{{400000, 512}}));
}

TEST_F(PartitionEditorTest, ViewOnlyOffersQuit) {
  TwoAtPartitions();
  ScriptKeys("Down Del");
  EXPECT_EQ(PartitionEditor(kEditorModeAt, 1), 1);
  EXPECT_EQ(WaitCount(), 2u);
  EXPECT_TRUE(EditorIsShown(PageAtWait(0), {{0, "SYSTEM     ", "DOS", "10"}, {1, "DATA       ", "DOS", "20"}}, 10,
                            "   Quit"));
  EXPECT_EQ(HasChanges(), 0);
}

TEST_F(PartitionEditorTest, AbortKeepsTheEditsButEndsWithOne) {
  TwoAtPartitions();
  ScriptKeys("Down Del Enter Esc Down Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeAt, 0), 1);
  EXPECT_EQ(partitions[1].number, -1);
  EXPECT_EQ(HasChanges(), 1);
}

// A region that touches no extent of a full list cannot go back: the row stays.
TEST_F(PartitionEditorTest, AFullFreeListKeepsTheRow) {
  Extents full;
  for (uint32_t i = 0; i < kFreeExtentPlaces; ++i) full.emplace_back(10, 100000 + 20 * i);
  SetFree(full);
  PutMediumRow(0, 5000, 500, "KEEP       ");
  ScriptKeys("Del Enter Enter Esc Enter");
  EXPECT_EQ(PartitionEditor(kEditorModeNsr, 0), 1);
  EXPECT_TRUE(BoxIsShown(PageAtWait(2), kMessage28, kAttrMessage));
  EXPECT_EQ(partitions[0].number, 0);
  EXPECT_EQ(Free(), full);
}

// The capacity window alone, over 488 MB free as one extent (16 x 63, 512-byte blocks).
class CapacityTest : public PartitionEditorTest {
 protected:
  void SetUp() override {
    PartitionEditorTest::SetUp();
    SetFree({{1000944, 0}});
  }
};

TEST_F(CapacityTest, ZeroAndEnterLeaveTheWindowOpenWithAnEmptyField) {
  ScriptKeys("0 Enter Enter Esc");
  uint32_t size = 0;
  uint32_t start = 0;
  EXPECT_EQ(AskCapacity(kEditorModeAt, &size, &start), kKeyEsc);
  EXPECT_EQ(CellText(PageAtWait(1), 22, 18, 12), "[0         ]");
  EXPECT_EQ(CellText(PageAtWait(2), 22, 18, 12), "[          ]");
  EXPECT_EQ(PageAtWait(2).cursorColumn, 23);
  // Enter on the empty field does nothing either.
  EXPECT_EQ(CellText(PageAtWait(3), 22, 18, 12), "[          ]");
  EXPECT_EQ(CellText(PageAtWait(3), 21, 14, 24), " Input the Capacity (MB)");
  EXPECT_EQ(Free(), (Extents{{1000944, 0}}));
  EXPECT_TRUE(SamePage(BiosPage(), background));
}

TEST_F(CapacityTest, KeysOfTheField) {
  struct Case {
    const char* keys;
    uint16_t result;
    uint32_t size;
    std::vector<std::string> fields;  // the field at each wait
  } cases[] = {
      // 'A' on an empty field: the largest extent in whole megabytes, 488 MB = 999424 blocks,
      // then taken as 992 whole cylinders.
      {"A Enter", kKeyEnter, 999936, {"          ", "488       "}},
      // Typing goes on after the figure 'A' showed.
      {"a Bksp 7 Enter", kKeyEnter, 997920, {"          ", "488       ", "48        ", "487       "}},
      // 'A' on a typed figure writes its value back.
      {"0 0 7 a Enter", kKeyEnter, 15120, {"          ", "0         ", "00        ", "007       ", "7         "}},
      {"l 1 Esc", kKeyEsc, 0, {"          ", "          ", "1         "}},
  };
  for (const Case& c : cases) {
    StartScreenTest();
    SetFree({{1000944, 0}});
    ScriptKeys(c.keys);
    uint32_t size = 0;
    uint32_t start = 99;
    EXPECT_EQ(AskCapacity(kEditorModeAt, &size, &start), c.result) << c.keys;
    EXPECT_EQ(size, c.size) << c.keys;
    ASSERT_EQ(WaitCount(), c.fields.size()) << c.keys;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(CellText(PageAtWait(i), 23, 18, 10), c.fields[i]) << c.keys << " wait " << i;
    }
    if (c.result == kKeyEnter) {
      EXPECT_EQ(start, 0u) << c.keys;
      EXPECT_EQ(Free(), (Extents{{1000944 - c.size, c.size}})) << c.keys;
    } else {
      EXPECT_EQ(start, 99u) << c.keys;
      EXPECT_EQ(Free(), (Extents{{1000944, 0}})) << c.keys;
    }
  }
}

// Figures of one to three digits start at window column 32, as "60 MB" and "488MB" do.
TEST_F(CapacityTest, SmallFiguresStartAtColumn32) {
  struct Case {
    uint32_t blocks;
    const char* shown;
  } cases[] = {{2047, "Allocatable : 0  MB "}, {20480, "Allocatable : 10 MB "}, {1000944, "Allocatable : 488MB "}};
  for (const Case& c : cases) {
    StartScreenTest();
    SetFree({{c.blocks, 0}});
    ScriptKeys("Esc");
    uint32_t size = 0;
    uint32_t start = 0;
    EXPECT_EQ(AskCapacity(kEditorModeNsr, &size, &start), kKeyEsc);
    EXPECT_EQ(CellText(PageAtWait(0), 38, 18, 20), c.shown) << c.blocks;
  }
}

TEST_F(CapacityTest, MoreThanIsFreeShowsMessage13AndAsksAgain) {
  ScriptKeys("4 8 9 Enter Enter 4 8 8 Enter");
  uint32_t size = 0;
  uint32_t start = 0;
  EXPECT_EQ(AskCapacity(kEditorModeAt, &size, &start), kKeyEnter);
  EXPECT_TRUE(BoxIsShown(PageAtWait(4), kMessage13, kAttrMessage));
  EXPECT_EQ(CellText(PageAtWait(5), 23, 18, 10), "          ");
  EXPECT_EQ(size, 999936u);
}

// A figure of 1024 MB or more is refused with its reason (message 31), not "Not enough space
// to allocate" beside a larger free figure; a figure whose whole cylinders rounded up would
// reach 1024 MB is rounded down instead, so that the row never shows a figure Enter refuses.
// Only a region the free space cannot give gets message 13.
TEST_F(CapacityTest, AVolumeOf1024MegabytesOrMoreIsRefused) {
  const std::vector<std::string> kMessage31 = {"A partition must be smaller than 1024MB.", "Push any Key."};
  struct Case {
    uint16_t mode;
    uint32_t blockLength;
    uint16_t heads;
    uint16_t sectors;
    uint32_t free;
    const char* figure;
    uint32_t size;  // 0: refused
    const std::vector<std::string>* message;
  } cases[] = {
      {kEditorModeNsr, 512, 64, 32, 8000000, "1023", 1023u * 2048, nullptr},
      {kEditorModeNsr, 512, 64, 32, 8000000, "1024", 0, &kMessage31},
      {kEditorModeNsr, 512, 64, 32, 8000000, "9999999999", 0, &kMessage31},
      {kEditorModeAt, 512, 64, 32, 8000000, "1023", 1023u * 2048, nullptr},
      {kEditorModeAt, 512, 64, 32, 8000000, "1024", 0, &kMessage31},
      // 131 cylinders of 255 x 63 would be 1027 MB: 130 (1019 MB).
      {kEditorModeAt, 512, 255, 63, 8000000, "1023", 130u * 16065, nullptr},
      // 256 cylinders of 64 x 32 at 2048 bytes would be 1024 MB: 255 (1020 MB).
      {kEditorModeAt, 2048, 64, 32, 2000000, "1023", 255u * 2048, nullptr},
      {kEditorModeAt, 512, 64, 32, 100000, "100", 0, &kMessage13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.figure << " MB, mode " << c.mode << ", " << c.blockLength << " bytes, "
                                    << c.heads << " x " << c.sectors);
    StartScreenTest();
    CurrentUnit.blockLength = c.blockLength;
    heads = c.heads;
    sectorsPerTrack = c.sectors;
    SetFree({{c.free, 0}});
    ScriptKeys(("\"" + std::string(c.figure) + "\"").c_str());
    ScriptKeys(c.size != 0 ? "Enter" : "Enter Enter Esc");
    uint32_t size = 0;
    uint32_t start = 0;
    EXPECT_EQ(AskCapacity(c.mode, &size, &start), c.size != 0 ? kKeyEnter : kKeyEsc);
    if (c.size != 0) {
      EXPECT_EQ(size, c.size);
      EXPECT_LT(BlocksToMegabytes(size), 1024u) << "the row's figure";
    } else {
      EXPECT_TRUE(BoxIsShown(PageAtWait(std::string(c.figure).size() + 1), *c.message, kAttrMessage));
      EXPECT_EQ(Free(), (Extents{{c.free, 0}}));
    }
  }
}

// 5 GB free in one extent of 2048-byte blocks: the figures are not cut to 32 bits, and a
// four-digit figure ends where three digits end and leaves "MB" standing; 'A' offers the
// largest partition that can be made of it, which Enter then takes.
TEST_F(CapacityTest, FiguresOfALargeMedium) {
  CurrentUnit.blockLength = 2048;
  SetFree({{2621440, 512}});
  ScriptKeys("A Enter");
  uint32_t size = 0;
  uint32_t start = 0;
  EXPECT_EQ(AskCapacity(kEditorModeNsr, &size, &start), kKeyEnter);
  EXPECT_EQ(CellText(PageAtWait(0), 21, 18, 37), " [          ]    Allocatable :5120MB ");
  EXPECT_EQ(CellText(PageAtWait(0), 21, 19, 37), "         Totally Allocatable :5120MB ");
  EXPECT_EQ(CellText(PageAtWait(1), 23, 18, 10), "1023      ");
  EXPECT_EQ(size, 523776u);
  EXPECT_EQ(start, 512u);
  EXPECT_EQ(Free(), (Extents{{2621440 - 523776, 512 + 523776}}));
}

// 'A' on an empty field over one free extent: below the limit of one FAT partition the
// extent's whole megabytes, as ever; past it the largest figure whose region still holds a
// volume the builder makes. Enter takes the figure offered, and one megabyte more is refused.
TEST_F(CapacityTest, SelectAllOffersTheLargestPartitionThatCanBeMade) {
  struct Case {
    uint16_t mode;
    uint32_t blockLength;
    uint16_t heads;
    uint16_t sectors;
    uint32_t extent;  // blocks, from block 0
    const char* offered;
    uint32_t size;  // the region Enter takes for it
  } cases[] = {
      // Below the limit: the extent's megabytes (its part megabyte left over).
      {kEditorModeNsr, 2048, 64, 32, 307300, "600", 307200},
      {kEditorModeAt, 512, 64, 32, 2048000, "1000", 2048000},
      {kEditorModeNsr, 512, 64, 32, 2095105, "1023", 2095104},
      // At and far past it (1024 MB exactly, 1.3 GB and 2.3 GB media, 3 GB).
      {kEditorModeNsr, 512, 64, 32, 2097152, "1023", 2095104},
      {kEditorModeNsr, 512, 64, 32, 6291456, "1023", 2095104},
      {kEditorModeNsr, 2048, 64, 32, 635000, "1023", 523776},
      {kEditorModeNsr, 2048, 64, 32, 1200000, "1023", 523776},
      // 1023 MB is 1023 whole cylinders of 64 x 32 at 512 bytes; at 2048 it would be 256
      // cylinders rounded up, a row of 1024 MB that typed would be refused, so 255 (1020 MB).
      {kEditorModeAt, 512, 64, 32, 6291456, "1023", 2095104},
      {kEditorModeAt, 2048, 64, 32, 635000, "1023", 522240},
      // Rounded up to whole cylinders of 16 x 63: 2079 at 512 bytes, 520 at 2048.
      {kEditorModeAt, 512, 16, 63, 4500000, "1023", 2095632},
      {kEditorModeAt, 2048, 16, 63, 1200000, "1023", 524160},
      // Cylinders of 255 x 63 (7.8 MB): 1023 MB rounded up would take 131 of them and a
      // volume of 1027 MB, so it is rounded down to 130 (1019 MB).
      {kEditorModeAt, 512, 255, 63, 6291456, "1023", 2088450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.blockLength << " bytes, " << c.heads << " x "
                                    << c.sectors << ", " << c.extent << " blocks");
    CurrentUnit.blockLength = c.blockLength;
    heads = c.heads;
    sectorsPerTrack = c.sectors;

    StartScreenTest();
    SetFree({{c.extent, 0}});
    ScriptKeys("a Enter");
    uint32_t size = 0;
    uint32_t start = 99;
    ASSERT_EQ(AskCapacity(c.mode, &size, &start), kKeyEnter);
    ASSERT_EQ(WaitCount(), 2u);
    EXPECT_EQ(CellText(PageAtWait(1), 23, 18, 10), (c.offered + std::string(10, ' ')).substr(0, 10));
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(start, 0u);
    if (c.size < c.extent) {
      EXPECT_EQ(Free(), (Extents{{c.extent - c.size, c.size}}));
    } else {
      EXPECT_EQ(Free(), Extents{});
    }
    EXPECT_EQ(RegionFitsFatVolume(c.mode, size), 1);

    StartScreenTest();
    SetFree({{c.extent, 0}});
    const std::string more = std::to_string(std::stoul(c.offered) + 1);
    ScriptKeys(("\"" + more + "\" Enter Enter Esc").c_str());
    EXPECT_EQ(AskCapacity(c.mode, &size, &start), kKeyEsc) << more;
    // One more is past the space (message 13) or, at 1024, past what a FAT volume can be (31).
    const std::vector<std::string> kMessage31 = {"A partition must be smaller than 1024MB.", "Push any Key."};
    EXPECT_TRUE(BoxIsShown(PageAtWait(more.size() + 1), more == "1024" ? kMessage31 : kMessage13, kAttrMessage))
        << more;
    EXPECT_EQ(Free(), (Extents{{c.extent, 0}})) << more;
  }
}
}  // namespace
