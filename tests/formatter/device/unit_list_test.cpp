// The unit list lines: attachment labels, names, drive letters and the grouping of a
// unit's drives, built from scan results laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formatter/device/unit_list.h"

namespace {
// One scan entry written by hand. How the address reads depends on the kind: for SCSI the high
// byte is the host adapter and the low byte the ID, so 0x0103 is HA#1, ID 3; for IDE it is the
// position from 0 for PM to 3 for SS; for a slot it is the slot number.
struct Drive {
  uint16_t drive;
  uint16_t kind;
  uint16_t address;
  const char* name;
};

// Entries keep the order given, which matters because only neighbouring drives are grouped into a
// line. There is no bounds check, so the caller must not pass more drives than a scan holds.
UnitScan MakeScan(const std::vector<Drive>& drives) {
  UnitScan scan{};
  for (const Drive& d : drives) {
    // UnitEntry takes the address before the kind, the reverse of Drive. Both are 16-bit numbers
    // here, so swapping them could go unnoticed by the compiler.
    scan.entries[scan.count] = UnitEntry{d.drive, d.address, d.kind};
    std::strncpy(reinterpret_cast<char*>(scan.idents[scan.count]) + 3, d.name,
                 kUnitIdentSize - 3);
    ++scan.count;
  }
  return scan;
}

// The expected 63-character line from its three fields.
std::string Line(const std::string& label, const std::string& name, const std::string& letters) {
  // Each replace overwrites as many characters as it inserts, so the length stays 63 as long as
  // the fields fit. The letters start at column 57 and have six columns, enough for "D:,E:" or
  // "D:~G:".
  std::string line(kListLineLength, ' ');
  line.replace(1, label.size(), label);
  line.replace(20, name.size(), name);
  line.replace(57, letters.size(), letters);
  return line;
}

// The last two vectors run in parallel: for each expected line, firstEntries gives the index of
// the scan entry that opened it.
struct LineCase {
  const char* what;
  std::vector<Drive> drives;
  std::vector<std::string> lines;
  std::vector<uint16_t> firstEntries;
};

// GoogleTest finds this by its name and parameter type and prints the case's title in failure
// messages instead of its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class UnitLines : public testing::TestWithParam<LineCase> {};

TEST_P(UnitLines, MatchesTheListLayout) {
  const LineCase& c = GetParam();
  UnitScan scan = MakeScan(c.drives);
  UnitList list{};
  BuildUnitLines(scan, &list);
  // A wrong count must end the test here, because the loop indexes the built lines by the expected
  // number.
  ASSERT_EQ(list.count, c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(std::string(list.lines[i]), c.lines[i]) << "line " << i;
    EXPECT_EQ(std::strlen(list.lines[i]), kListLineLength);
    EXPECT_EQ(list.firstEntry[i], c.firstEntries[i]) << "line " << i;
  }
}

// The first 24 characters end with the blank after INTERNAL, so the cut case must lose "DRIVE REV
// 9".
const char kLong[] = "KORVANE MO-640 INTERNAL DRIVE REV 9";  // 35 characters

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnitLines,
    testing::Values(
        LineCase{"scsi", {{4, kKindScsi, 0x0103, "KORVANE MO"}},
                 {Line("HA#1 - SCSI ID 3:", "KORVANE MO", "D:")}, {0}},
        LineCase{"scsi adapter 0 id 5", {{4, kKindScsi, 0x0005, "X"}},
                 {Line("HA#0 - SCSI ID 5:", "X", "D:")}, {0}},
        LineCase{"ide positions",
                 {{4, kKindIde, 0, "A"}, {5, kKindIde, 1, "B"}, {6, kKindIde, 2, "C"},
                  {7, kKindIde, 3, "D"}},
                 {Line("PM              :", "A", "D:"), Line("PS              :", "B", "E:"),
                  Line("SM              :", "C", "F:"), Line("SS              :", "D", "G:")},
                 {0, 1, 2, 3}},
        LineCase{"slot", {{8, kKindSlot, 2, "CARD"}},
                 {Line("Slot 2          :", "CARD", "H:")}, {0}},
        LineCase{"name cut at 24", {{4, kKindScsi, 5, kLong}},
                 {Line("HA#0 - SCSI ID 5:", std::string(kLong, 24), "D:")}, {0}},
        LineCase{"two letters", {{4, kKindIde, 0, "M"}, {5, kKindIde, 0, "M"}},
                 {Line("PM              :", "M", "D:,E:")}, {0}},
        LineCase{"four letters",
                 {{4, kKindScsi, 6, "M"}, {5, kKindScsi, 6, "M"}, {6, kKindScsi, 6, "M"},
                  {7, kKindScsi, 6, "M"}},
                 {Line("HA#0 - SCSI ID 6:", "M", "D:~G:")}, {0}},
        LineCase{"one unit split by another",
                 {{4, kKindScsi, 5, "ONE"}, {5, kKindScsi, 6, "TWO"}, {6, kKindScsi, 5, "ONE"}},
                 {Line("HA#0 - SCSI ID 5:", "ONE", "D:"), Line("HA#0 - SCSI ID 6:", "TWO", "E:"),
                  Line("HA#0 - SCSI ID 5:", "ONE", "F:")},
                 {0, 1, 2}},
        // Same address, other kind: a SCSI ID 2 and the IDE secondary master are two units.
        LineCase{"same address other kind", {{4, kKindScsi, 2, "S"}, {5, kKindIde, 2, "I"}},
                 {Line("HA#0 - SCSI ID 2:", "S", "D:"), Line("SM              :", "I", "E:")},
                 {0, 1}},
        LineCase{"beyond the label tables",
                 {{4, kKindScsi, 0x000C, "W"}, {5, kKindIde, 7, "I"}, {6, kKindSlot, 40, "S"}},
                 {Line("HA#0 - SCSI ID C:", "W", "D:"), Line("IDE 7           :", "I", "E:"),
                  Line("Slot ?          :", "S", "F:")},
                 {0, 1, 2}}),
    [](const testing::TestParamInfo<LineCase>& info) {
      // Test names may not contain blanks, so "two letters" becomes "two_letters". Titles must
      // still differ after this replacement.
      std::string name = info.param.what;
      for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(UnitLines, NameWithoutTerminatorStaysInItsField) {
  UnitScan scan = MakeScan({{4, kKindScsi, 5, ""}});
  // This overwrites the whole identification, including any zero after the name, so only the
  // field's width of 24 can stop the copy.
  std::memset(scan.idents[0], 'Z', kUnitIdentSize);
  UnitList list{};
  BuildUnitLines(scan, &list);
  EXPECT_EQ(std::string(list.lines[0]), Line("HA#0 - SCSI ID 5:", std::string(24, 'Z'), "D:"));
}

// Eleven units: only ten lines are kept, but all are counted so that the list can refuse.
TEST(UnitLines, LinesBeyondTheTenthAreCountedNotKept) {
  std::vector<Drive> drives;
  // Every drive gets a different slot number, so none are grouped and eleven drives make eleven
  // units. The tenth, i = 9, is drive 13, which is M:.
  for (uint16_t i = 0; i < 11; ++i) drives.push_back({static_cast<uint16_t>(4 + i), kKindSlot, i, "S"});
  UnitScan scan = MakeScan(drives);
  UnitList list{};
  // The list starts as garbage, so the count and the end of each line must be set by
  // BuildUnitLines and cannot come from a zeroed structure.
  std::memset(&list, 0x5A, sizeof list);
  BuildUnitLines(scan, &list);
  EXPECT_EQ(list.count, 11);
  EXPECT_EQ(std::string(list.lines[9]), Line("Slot 9          :", "S", "M:"));
}
}  // namespace
