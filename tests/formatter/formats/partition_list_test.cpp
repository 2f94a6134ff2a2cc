// The partition list and the free-extent list: cylinder rounding and best fit when space
// is taken, joining of extents when a row is deleted, the list's 61 places, and what a
// stored or deleted row keeps.
#include "formatter/formats/partition_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formatter/core/status.h"
#include "formatter/formats/partition_test_lists.h"
#include "formatter/shell/main_flow.h"

namespace {
PartitionInfo Row(int16_t number, uint32_t start, uint32_t size, uint8_t isNew, const char* label = "NEW        ") {
  PartitionInfo record{};
  record.number = number;
  record.diskNumber = 77;  // never copied into the list
  std::memcpy(record.label, label, sizeof record.label);
  std::memcpy(record.osName, "DOS", 4);
  record.start = start;
  record.size = size;
  record.isNew = isNew;
  return record;
}

class PartitionListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPartitions();
    SetFree({});
    heads = 64;
    sectorsPerTrack = 32;
  }
};

TEST_F(PartitionListTest, ClearedRowsAreEmptyAndUnchanged) {
  std::memset(partitions, 0x5A, sizeof partitions);
  ClearPartitions();
  for (uint16_t row = 0; row < kPartitionRows; ++row) {
    PartitionInfo record;
    GetPartition(row, &record);
    EXPECT_EQ(record.number, -1);
    EXPECT_EQ(record.diskNumber, -1);
    EXPECT_EQ(record.size, 0u);
    EXPECT_EQ(record.start, 0u);
    EXPECT_EQ(record.isNew, 0);
    EXPECT_EQ(std::string(record.label, sizeof record.label), std::string(12, '\0'));
    EXPECT_EQ(std::string(record.osName, sizeof record.osName), std::string(11, '\0'));
  }
  EXPECT_EQ(HasChanges(), 0);
}

TEST_F(PartitionListTest, StoringKeepsTheRowsDiskNumber) {
  partitions[3].diskNumber = 3;
  PartitionInfo record = Row(3, 4096, 2048, 1, "DATA       ");
  EXPECT_EQ(PutPartition(3, &record), kStatusOk);
  PartitionInfo stored;
  GetPartition(3, &stored);
  EXPECT_EQ(stored.number, 3);
  EXPECT_EQ(stored.diskNumber, 3);
  EXPECT_STREQ(stored.label, "DATA       ");
  EXPECT_STREQ(stored.osName, "DOS");
  EXPECT_EQ(stored.start, 4096u);
  EXPECT_EQ(stored.size, 2048u);
  EXPECT_EQ(stored.isNew, 1);
  EXPECT_EQ(HasChanges(), 1);
  EXPECT_TRUE(Free().empty()) << "storing takes no space of the free list";
}

TEST_F(PartitionListTest, LargestAndTotalFree) {
  struct Case {
    Extents free;
    uint32_t largest;
    uint32_t total;
  } cases[] = {
      {{}, 0, 0},
      {{{100, 0}}, 100, 100},
      {{{100, 0}, {50, 200}, {160, 300}, {160, 600}}, 160, 470},
  };
  for (const Case& c : cases) {
    SetFree(c.free);
    uint32_t largest = 1;
    uint32_t total = 1;
    LargestFreeExtent(&largest);
    TotalFree(&total);
    EXPECT_EQ(largest, c.largest) << Show(c.free);
    EXPECT_EQ(total, c.total) << Show(c.free);
  }
}

// AT mode: whole cylinders from the front of the last extent.
TEST_F(PartitionListTest, AtModeTakesWholeCylindersFromTheLastExtent) {
  struct Case {
    uint16_t heads;
    uint16_t sectors;
    Extents free;
    uint32_t asked;
    uint16_t status;
    uint32_t size;  // as it comes back
    uint32_t start;
    Extents after;
  } cases[] = {
      // 10 MB of 512-byte blocks: 21 cylinders of 1008, and exactly 10 of 2048.
      {16, 63, {{1000944, 0}}, 20480, kStatusOk, 21168, 0, {{979776, 21168}}},
      {64, 32, {{1000448, 0}}, 20480, kStatusOk, 20480, 0, {{979968, 20480}}},
      {64, 32, {{8192, 4096}}, 2049, kStatusOk, 4096, 4096, {{4096, 8192}}},
      // The space after the last partition is the last extent; others are not looked at.
      {64, 32, {{8192, 2048}, {2048, 20480}}, 2048, kStatusOk, 2048, 20480, {{8192, 2048}}},
      {64, 32, {{8192, 2048}, {2048, 20480}}, 4096, kStatusNoFreeSpace, 4096, 0, {{8192, 2048}, {2048, 20480}}},
      // The rounding counts: 1 block more than the extent once rounded.
      {16, 63, {{20160, 0}}, 20161, kStatusNoFreeSpace, 21168, 0, {{20160, 0}}},
      {16, 63, {}, 1, kStatusNoFreeSpace, 1008, 0, {}},
  };
  for (const Case& c : cases) {
    heads = c.heads;
    sectorsPerTrack = c.sectors;
    SetFree(c.free);
    uint32_t size = c.asked;
    uint32_t start = 0;
    EXPECT_EQ(AllocateExtent(kEditorModeAt, &size, &start), c.status) << c.asked << " of " << Show(c.free);
    EXPECT_EQ(size, c.size) << c.asked << " of " << Show(c.free);
    EXPECT_EQ(start, c.start) << c.asked << " of " << Show(c.free);
    EXPECT_EQ(Free(), c.after) << c.asked << " of " << Show(c.free) << "leaves " << Show(Free());
  }
}

TEST_F(PartitionListTest, NsrModeTakesTheBestFit) {
  struct Case {
    Extents free;
    uint32_t asked;
    uint16_t status;
    uint32_t start;
    Extents after;
  } cases[] = {
      // The 50-block extent fits exactly and leaves the list; the last one takes its place.
      {{{100, 512}, {50, 700}, {60, 900}}, 50, kStatusOk, 700, {{100, 512}, {60, 900}}},
      {{{100, 512}, {50, 700}, {60, 900}}, 55, kStatusOk, 900, {{100, 512}, {50, 700}, {5, 955}}},
      // On a tie the first one is used.
      {{{60, 512}, {60, 700}}, 40, kStatusOk, 512, {{20, 552}, {60, 700}}},
      {{{100, 512}, {50, 700}}, 101, kStatusNoFreeSpace, 0, {{100, 512}, {50, 700}}},
      {{}, 1, kStatusNoFreeSpace, 0, {}},
      // The last extent used up.
      {{{10, 512}, {30, 700}}, 30, kStatusOk, 700, {{10, 512}}},
  };
  for (const Case& c : cases) {
    SetFree(c.free);
    uint32_t size = c.asked;
    uint32_t start = 0;
    EXPECT_EQ(AllocateExtent(kEditorModeNsr, &size, &start), c.status) << c.asked << " of " << Show(c.free);
    EXPECT_EQ(size, c.asked) << "NSR mode does not round";
    EXPECT_EQ(start, c.start) << c.asked << " of " << Show(c.free);
    EXPECT_EQ(Free(), c.after) << c.asked << " of " << Show(c.free) << "leaves " << Show(Free());
    // A vacated place is zeroed.
    for (uint16_t i = freeCount; i < c.free.size(); ++i) {
      EXPECT_EQ(freeExtents[i].size, 0u);
      EXPECT_EQ(freeExtents[i].start, 0u);
    }
  }
}

// A deleted row's region {1000, 500} joined to the extents around it.
TEST_F(PartitionListTest, DeletingJoinsTheRegionToItsNeighbours) {
  struct Case {
    const char* name;
    Extents free;
    Extents after;
  } cases[] = {
      {"neither", {{100, 0}, {200, 3000}}, {{100, 0}, {200, 3000}, {500, 1000}}},
      {"only the one before", {{200, 3000}, {800, 200}}, {{200, 3000}, {1300, 200}}},
      {"only the one after", {{100, 0}, {700, 1500}}, {{100, 0}, {1200, 1000}}},
      // One extent in place of the two, one fewer in the list; the last moves into the gap.
      {"both", {{700, 1500}, {100, 0}, {800, 200}, {64, 9000}}, {{64, 9000}, {100, 0}, {2000, 200}}},
      {"both, the one after last", {{800, 200}, {700, 1500}}, {{2000, 200}}},
      {"an empty list", {}, {{500, 1000}}},
  };
  for (const Case& c : cases) {
    ClearPartitions();
    SetFree(c.free);
    PartitionInfo record = Row(4, 1000, 500, 1);
    PutPartition(4, &record);
    record.number = -1;
    EXPECT_EQ(PutPartition(4, &record), kStatusOk) << c.name;
    EXPECT_EQ(Free(), c.after) << c.name << ": " << Show(Free());
    if (c.after.size() < c.free.size()) {
      EXPECT_EQ(freeExtents[freeCount].size, 0u) << c.name << ": the vacated place is zeroed";
      EXPECT_EQ(freeExtents[freeCount].start, 0u) << c.name;
    }
    EXPECT_EQ(partitions[4].number, -1) << c.name;
    EXPECT_EQ(partitions[4].size, 0u) << c.name;
    EXPECT_EQ(partitions[4].start, 0u) << c.name;
    EXPECT_EQ(std::string(partitions[4].label, 12), std::string(12, '\0')) << c.name;
    // Created since the list was filled and deleted again: nothing changed on the medium.
    EXPECT_EQ(partitions[4].isNew, 0) << c.name;
    EXPECT_EQ(HasChanges(), 0) << c.name;
  }
}

TEST_F(PartitionListTest, DeletingARowOfTheMediumMarksItChanged) {
  partitions[0] = Row(0, 0, 2048, 0, "KEPT       ");
  partitions[0].diskNumber = 0;
  partitions[1] = Row(1, 2048, 4096, 0, "LAST       ");
  partitions[1].diskNumber = 1;
  SetFree({{10240, 6144}});
  EXPECT_EQ(HasChanges(), 0);
  PartitionInfo record;
  GetPartition(1, &record);
  record.number = -1;
  EXPECT_EQ(PutPartition(1, &record), kStatusOk);
  EXPECT_EQ(partitions[1].number, -1);
  EXPECT_EQ(partitions[1].diskNumber, 1);
  EXPECT_EQ(partitions[1].isNew, 1);
  EXPECT_EQ(HasChanges(), 1);
  EXPECT_EQ(Free(), (Extents{{14336, 2048}}));

  // A new partition in its place stays a changed row of the medium.
  uint32_t size = 2048;
  uint32_t start = 0;
  ASSERT_EQ(AllocateExtent(kEditorModeAt, &size, &start), kStatusOk);
  PartitionInfo created = Row(1, start, size, 1);
  PutPartition(1, &created);
  EXPECT_EQ(partitions[1].diskNumber, 1);
  EXPECT_EQ(partitions[1].start, 2048u);
  EXPECT_EQ(partitions[1].isNew, 1);
}

TEST_F(PartitionListTest, AnEmptyRowGivesNothingBack) {
  SetFree({{100, 0}});
  PartitionInfo record;
  GetPartition(2, &record);
  EXPECT_EQ(PutPartition(2, &record), kStatusOk);
  EXPECT_EQ(Free(), (Extents{{100, 0}}));
  EXPECT_EQ(HasChanges(), 0);
}

// The list never grows past its places: a region that would need a 62nd extent is not
// given back, and its row stays as it was.
TEST_F(PartitionListTest, AFullListRefusesARegionThatTouchesNoExtent) {
  Extents full;
  for (uint32_t i = 0; i < kFreeExtentPlaces; ++i) full.emplace_back(10, 100000 + 20 * i);
  SetFree(full);
  partitions[6] = Row(6, 5000, 500, 0, "OLD        ");
  partitions[6].diskNumber = 6;
  PartitionInfo record;
  GetPartition(6, &record);
  record.number = -1;
  EXPECT_EQ(PutPartition(6, &record), kStatusNoFreeSpace);
  EXPECT_EQ(Free(), full);
  EXPECT_EQ(partitions[6].number, 6);
  EXPECT_EQ(partitions[6].size, 500u);
  EXPECT_EQ(partitions[6].isNew, 0);

  // A region that joins an extent still goes back.
  partitions[7] = Row(7, 100010, 10, 0);
  GetPartition(7, &record);
  record.number = -1;
  EXPECT_EQ(PutPartition(7, &record), kStatusOk);
  EXPECT_EQ(freeCount, kFreeExtentPlaces - 1);
  EXPECT_EQ(freeExtents[0].size, 30u);
}
// The builder makes FAT volumes below 1024 MB; the region is judged as it will be taken.
TEST_F(PartitionListTest, RegionsWhoseVolumeTheBuilderMakes) {
  struct Case {
    uint16_t mode;
    uint16_t heads;
    uint16_t sectors;
    uint32_t blockLength;
    uint32_t size;
    uint16_t fits;
  } cases[] = {
      {kEditorModeNsr, 64, 32, 512, 1023u << 11, 1},
      {kEditorModeNsr, 64, 32, 512, (1024u << 11) - 1, 1},
      {kEditorModeNsr, 64, 32, 512, 1024u << 11, 0},
      {kEditorModeNsr, 64, 32, 2048, 1024u << 9, 0},
      // 1023 MB: 256 cylinders of 2048 less a track stay below 1024 MB ...
      {kEditorModeAt, 64, 32, 2048, 1023u << 9, 1},
      // ... 131 cylinders of 16065 less a track do not.
      {kEditorModeAt, 255, 63, 512, 1023u << 11, 0},
      // The first track is not part of the volume.
      {kEditorModeAt, 64, 32, 512, 1024u << 11, 1},
      {kEditorModeAt, 64, 32, 512, (1024u << 11) + 1, 0},
      // 4 GB of blocks and more is no small figure.
      {kEditorModeNsr, 64, 32, 2048, 0x200000, 0},
      {kEditorModeAt, 0, 0, 512, 2048, 0},
  };
  UnitRecord saved = CurrentUnit;
  for (const Case& c : cases) {
    heads = c.heads;
    sectorsPerTrack = c.sectors;
    CurrentUnit.blockLength = c.blockLength;
    EXPECT_EQ(RegionFitsFatVolume(c.mode, c.size), c.fits)
        << c.size << " blocks of " << c.blockLength << " in mode " << c.mode << " with " << c.heads << " x "
        << c.sectors;
  }
  CurrentUnit = saved;
}
}  // namespace
