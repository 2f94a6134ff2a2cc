// The FAT volume builder on real images through the driver stand-in: every size class at
// each block length checked by fsck.fat and mtools, the boot sector byte by byte against its
// layout, the label in both passes, the refusals, write failures and the boot code copy.
#include <set>
#include <string>
#include <vector>

#include "fat_fixture.h"
#include "formatter/core/heap.h"
#include "formatter/formats/fat_layout.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/volume_boot.h"
#include "pc/bytes/fat_boot_sector.h"
#include "pc/bytes/fat_dir_entry.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/absolute_disk.h"
#include "pc/dos/boot_volume.h"

namespace {
using FatVolume = FormatsTest;

constexpr char kBlank[] = "           ";
constexpr char kLabel[] = "TESTVOL    ";

struct SizeCase {
  uint32_t blockLength;
  uint32_t blocks;
  uint16_t fatBits;
  uint8_t sectorsPerCluster;
};

// Each size class (MB counted after the reserved block) and the volume just below the next
// class, at 512, 1024 and 2048 bytes. Just below 16 MB the FAT12 row would give more than
// 4084 clusters; those volumes are FAT16 with 2048-byte clusters.
const SizeCase kSizeCases[] = {
    {512, 20000, 12, 8},     {512, 32750, 16, 4},     {512, 32768, 16, 4},     {512, 32769, 16, 4},
    {512, 262144, 16, 4},    {512, 262145, 16, 8},    {512, 524288, 16, 8},    {512, 524289, 16, 16},
    {512, 1048576, 16, 16},  {512, 1048577, 16, 32},  {512, 2097152, 16, 32},  {1024, 10000, 12, 4},
    {1024, 16384, 16, 2},    {1024, 16385, 16, 2},    {1024, 131072, 16, 2},   {1024, 131073, 16, 4},
    {1024, 262144, 16, 4},   {1024, 262145, 16, 8},   {1024, 524288, 16, 8},   {1024, 524289, 16, 16},
    {1024, 1048576, 16, 16}, {2048, 5000, 12, 2},     {2048, 8000, 12, 2},     {2048, 8192, 16, 1},
    {2048, 8193, 16, 1},     {2048, 65536, 16, 1},    {2048, 65537, 16, 2},    {2048, 131072, 16, 2},
    {2048, 131073, 16, 4},   {2048, 262144, 16, 4},   {2048, 262145, 16, 8},   {2048, 524288, 16, 8},
};

std::string Number(const std::string& text, const std::string& before) {
  size_t at = text.find(before);
  if (at == std::string::npos) return "";
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  std::string line = text.substr(start, at - start);
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

TEST_F(FatVolume, EverySizeClassPassesFsckAndMtools) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks of " + std::to_string(c.blockLength));
    Unit("v.img", c.blocks, c.blockLength);
    uint16_t freeMegabytes = 0xEEEE;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, c.blocks, 1, 1, kLabel, &freeMegabytes, 7, 9), 0);

    FatToolReport tools = CheckFatTools(Path("v.img"), 0, uint64_t{c.blocks} * c.blockLength);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_NE(tools.fsck.find(std::to_string(c.fatBits) + " bit entries"), std::string::npos) << tools.fsck;
    EXPECT_EQ(Number(tools.fsck, " bytes per cluster"), std::to_string(c.sectorsPerCluster * c.blockLength));
    EXPECT_EQ(Number(tools.fsck, " sectors total"), std::to_string(c.blocks));
    uint32_t clusters = std::stoul(Number(tools.fsck, " data clusters"));
    EXPECT_EQ(clusters < 4085, c.fatBits == 12) << clusters << " clusters";

    ASSERT_EQ(tools.minfoStatus, 0) << tools.minfo;
    EXPECT_EQ(MinfoField(tools.minfo, "sector size"), std::to_string(c.blockLength) + " bytes");
    EXPECT_EQ(MinfoField(tools.minfo, "cluster size"), std::to_string(c.sectorsPerCluster) + " sectors");
    EXPECT_EQ(MinfoField(tools.minfo, "small size"), std::to_string(c.blocks < 65536 ? c.blocks : 0) + " sectors");
    if (c.blocks >= 65536) {
      EXPECT_EQ(MinfoField(tools.minfo, "big size"), std::to_string(c.blocks) + " sectors");
    }
    EXPECT_EQ(MinfoField(tools.minfo, "disk label"), "\"TESTVOL    \"");
    EXPECT_EQ(MinfoField(tools.minfo, "disk type"), c.fatBits == 12 ? "\"FAT12   \"" : "\"FAT16   \"");
    EXPECT_EQ(MinfoField(tools.minfo, "sectors per track"), "25");
    EXPECT_EQ(MinfoField(tools.minfo, "heads"), "1");
    EXPECT_NE(tools.mdir.find("Volume in drive : is TESTVOL"), std::string::npos) << tools.mdir;

    // The free megabytes are the data area: the volume less the boot sector, both FATs and
    // the root directory, rounded down.
    uint32_t spf = std::stoul(MinfoField(tools.minfo, "sectors per fat"));
    uint64_t data = uint64_t{c.blocks} - 1 - 2 * spf - 16384 / c.blockLength;
    EXPECT_EQ(freeMegabytes, data * c.blockLength >> 20);
    ModrvStop(false);
    std::remove(Path("v.img").c_str());
  }
}

// The boot sector field by field, FAT first blocks and the root directory, for a 16-bit and
// a 32-bit total, a volume inside a partition (hidden sectors, its own geometry) and 2048-
// and 1024-byte blocks (zero after 0x1FF).
TEST_F(FatVolume, BootSectorFatsAndRootFollowTheLayout) {
  struct Case {
    uint32_t blockLength, mediumBlocks, start, blocks;
    uint16_t formatType, heads, sectorsPerTrack;
  };
  const Case cases[] = {
      {512, 30000, 0, 30000, 1, 9, 9},
      {2048, 310352, 0, 310350, 1, 64, 32},
      {512, 200000, 63, 150000, 4, 16, 63},
      {1024, 70000, 32, 65535, 2, 2, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks of " + std::to_string(c.blockLength));
    Unit("b.img", c.mediumBlocks, c.blockLength);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, c.start, c.blocks, 1, c.formatType, kBlank, &freeMegabytes, c.heads,
                             c.sectorsPerTrack),
              0);
    std::vector<uint8_t> boot = Block("b.img", c.start, c.blockLength);
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    EXPECT_EQ(std::vector<uint8_t>(boot.begin(), boot.begin() + 3), std::vector<uint8_t>(jump, jump + 3));
    EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 11), "KORVANE ");
    EXPECT_EQ(ReadLe16(&boot[0x0B]), c.blockLength);
    EXPECT_EQ(ReadLe16(&boot[0x0E]), 1);
    EXPECT_EQ(boot[0x10], 2);
    EXPECT_EQ(ReadLe16(&boot[0x11]), 512);
    EXPECT_EQ(ReadLe16(&boot[0x13]), c.blocks < 65536 ? c.blocks : 0);
    EXPECT_EQ(boot[0x15], 0xF8);
    bool superFloppy = c.formatType == 1;
    EXPECT_EQ(ReadLe16(&boot[0x18]), superFloppy ? 25 : c.sectorsPerTrack);
    EXPECT_EQ(ReadLe16(&boot[0x1A]), superFloppy ? 1 : c.heads);
    EXPECT_EQ(ReadLe32(&boot[0x1C]), c.start);
    EXPECT_EQ(ReadLe32(&boot[0x20]), c.blocks < 65536 ? 0 : c.blocks);
    EXPECT_EQ(boot[0x24], 0);
    EXPECT_EQ(boot[0x25], 0);
    EXPECT_EQ(boot[0x26], 0x29);
    // Two 15-bit numbers make the serial.
    uint32_t serial = ReadLe32(&boot[0x27]);
    EXPECT_EQ(serial & 0x80008000u, 0u);
    // Made without a label: "NO NAME    ", as DOS's FORMAT and mkfs.fat leave it.
    EXPECT_EQ(std::string(boot.begin() + 0x2B, boot.begin() + 0x36), "NO NAME    ");
    std::string type(boot.begin() + 0x36, boot.begin() + 0x3E);
    EXPECT_TRUE(type == "FAT12   " || type == "FAT16   ") << type;
    // The boot program at 0x3E, where the jump leads, and zero after it.
    EXPECT_EQ(std::vector<uint8_t>(boot.begin() + 0x3E, boot.begin() + 0x3E + sizeof VolumeBootProgram),
              std::vector<uint8_t>(VolumeBootProgram, VolumeBootProgram + sizeof VolumeBootProgram));
    for (size_t i = 0x3E + sizeof VolumeBootProgram; i < 0x1FE; ++i) ASSERT_EQ(boot[i], 0) << "offset " << i;
    EXPECT_EQ(boot[0x1FE], 0x55);
    EXPECT_EQ(boot[0x1FF], 0xAA);
    for (size_t i = 0x200; i < boot.size(); ++i) ASSERT_EQ(boot[i], 0) << "offset " << i;

    uint16_t spf = ReadLe16(&boot[0x16]);
    std::vector<uint8_t> first(c.blockLength, 0);
    first[0] = 0xF8;
    first[1] = first[2] = 0xFF;
    if (type == "FAT16   ") first[3] = 0xFF;
    EXPECT_EQ(Block("b.img", c.start + 1, c.blockLength), first) << "FAT 1";
    EXPECT_EQ(Block("b.img", c.start + 1 + spf, c.blockLength), first) << "FAT 2";
    const std::vector<uint8_t> zero(c.blockLength, 0);
    EXPECT_EQ(Block("b.img", c.start + 2, c.blockLength), zero);
    EXPECT_EQ(Block("b.img", c.start + spf, c.blockLength), zero);
    EXPECT_EQ(Block("b.img", c.start + 2 + spf, c.blockLength), zero);
    EXPECT_EQ(Block("b.img", c.start + 2 * spf, c.blockLength), zero);
    uint32_t root = c.start + 1 + 2 * spf;
    EXPECT_EQ(Block("b.img", root, c.blockLength), zero) << "a blank label writes no entry";

    FatToolReport tools = CheckFatTools(Path("b.img"), uint64_t{c.start} * c.blockLength,
                                        uint64_t{c.blocks} * c.blockLength);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_EQ(MinfoField(tools.minfo, "hidden sectors"), std::to_string(c.start));
    ModrvStop(false);
    std::remove(Path("b.img").c_str());
  }
}

// The requests the builder sends, in order: a zero block over the old boot sector, both FATs
// and the root directory (their first blocks with their first bytes, a label entry in the
// first root block) as one run, and the new boot sector last. Nothing beyond, and the run
// holds what one block per request would have written.
TEST_F(FatVolume, WritesTheBootSectorAloneAndTheFatsAndRootInOneRun) {
  for (uint32_t length : {512u, 2048u}) {
    SCOPED_TRACE(length);
    const uint32_t blocks = 1241400 / (length / 512) / 25 * 25;  // 606 MB
    Unit("w.img", blocks + 2, length);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, blocks, 1, 1, kLabel, &freeMegabytes, 0, 0), 0);
    EXPECT_EQ(freeMegabytes, 605);
    const uint32_t f = length / 512;
    const uint32_t spf = ReadLe16(&Block("w.img", 0, length)[0x16]);
    const uint32_t root = 16384 / length;
    const std::vector<SectorRun> expected = {{0, f}, {f, (2 * spf + root) * f}, {0, f}};
    EXPECT_EQ(BlockWriteRuns(kDriveD), expected);
    FatToolReport tools = CheckFatTools(Path("w.img"), 0, uint64_t{blocks} * length);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_NE(tools.mdir.find("Volume in drive : is TESTVOL"), std::string::npos) << tools.mdir;
    ModrvStop(false);
    std::remove(Path("w.img").c_str());
  }
}

// The label entry's time and date come from the DOS clock: 13:45:08 on 14 March 2026.
TEST_F(FatVolume, LabelEntryCarriesTheClockTimeAndDate) {
  Unit("l.img", 40000, 1024);
  uint16_t freeMegabytes = 0;
  ASSERT_EQ(BuildFatVolume(kDriveD, 0, 40000, 1, 1, "MO DISK 01_", &freeMegabytes, 0, 0), 0);
  std::vector<uint8_t> boot = Block("l.img", 0, 1024);
  uint32_t root = 1 + 2u * ReadLe16(&boot[0x16]);
  std::vector<uint8_t> entry = Block("l.img", root, 1024);
  EXPECT_EQ(std::string(entry.begin(), entry.begin() + 11), "MO DISK 01_");
  EXPECT_EQ(entry[11], 0x08);
  for (size_t i = 12; i < 22; ++i) EXPECT_EQ(entry[i], 0) << i;
  EXPECT_EQ(ReadLe16(&entry[22]), 13 * 2048 + 45 * 32 + 4);
  EXPECT_EQ(ReadLe16(&entry[24]), (2026 - 1980) * 512 + 3 * 32 + 14);
  EXPECT_EQ(ReadLe16(&entry[26]), 0);
  EXPECT_EQ(ReadLe32(&entry[28]), 0u);
  for (size_t i = 32; i < entry.size(); ++i) ASSERT_EQ(entry[i], 0) << i;
  FatToolReport tools = CheckFatTools(Path("l.img"), 0, 40000ull * 1024);
  EXPECT_TRUE(FsckAccepts(tools));
  EXPECT_NE(tools.mdir.find("Volume in drive : is MO DISK 01_"), std::string::npos) << tools.mdir;
}

// The serial comes from the clock read once per run, with the volume's place in the run and
// its start block mixed in: every volume of a run differs, even two at the same block in the
// same second; a new run at the same clock makes the same serials again (so images are
// reproducible), and another second or another day makes others.
TEST_F(FatVolume, SerialsDifferWithinARunAndFollowTheInjectedClock) {
  Unit("s.img", 20000, 512);
  uint16_t freeMegabytes = 0;
  auto serialAt = [&](uint32_t start) {
    EXPECT_EQ(BuildFatVolume(kDriveD, start, 5000, 1, 4, kBlank, &freeMegabytes, 64, 32), 0);
    return ReadLe32(&Block("s.img", start, 512)[0x27]);
  };
  const uint32_t first = serialAt(0);
  std::set<uint32_t> seen{first};
  for (uint32_t start : {0u, 0u, 5000u, 10000u, 15000u}) {
    uint32_t serial = serialAt(start);
    EXPECT_TRUE(seen.insert(serial).second) << "serial " << std::hex << serial << " repeated at block " << start;
    EXPECT_EQ(serial & 0x80008000u, 0u) << "two 15-bit halves";
  }
  StartVolumeSerialRun();
  EXPECT_EQ(serialAt(0), first) << "the same clock in a new run";
  StartVolumeSerialRun();
  DosSetClockSource([] { return DosTime{13, 45, 9, 0}; });
  EXPECT_NE(serialAt(0), first) << "another second";
  StartVolumeSerialRun();
  DosSetClockSource(FixedTime);
  DosSetDateSource([] { return DosDate{2026, 3, 15}; });
  EXPECT_NE(serialAt(0), first) << "another day";
}

// Volumes the size table has no row for, and volumes too small to hold one cluster, are
// refused before anything is written.
TEST_F(FatVolume, OutOfRangeVolumesAreRefusedUnwritten) {
  struct Case {
    uint32_t blockLength, blocks;
    uint16_t status;
  };
  const Case cases[] = {
      {512, 2097153, 0xF006},   // 1024 MB after the reserved block
      {2048, 524289, 0xF006},   // the same in 2048-byte blocks
      {2048, 2500000, 0xF006},  // 4.7 GB, which a 32-bit product would take for 786 MB
      {2048, 0xFFFFFFF0u, 0xF006},
      {512, 25, 0xF007},
      {512, 1, 0xF007},
      {2048, 11, 0xF007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks of " + std::to_string(c.blockLength));
    Unit("r.img", 64, c.blockLength);
    uint16_t freeMegabytes = 0xEEEE;
    EXPECT_EQ(BuildFatVolume(kDriveD, 0, c.blocks, 1, 1, kBlank, &freeMegabytes, 0, 0), c.status);
    EXPECT_EQ(freeMegabytes, 0xEEEE);
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) EXPECT_FALSE(entry.send && entry.code == 5);
    ModrvStop(false);
    std::remove(Path("r.img").c_str());
  }
  // The smallest volume that holds one cluster is built, and fsck.fat accepts it.
  FatLayout layout{};
  uint32_t smallest = 2;
  while (PlanFatVolume(smallest, 1, 512, &layout) != 0) ++smallest;
  EXPECT_EQ(layout.clusters, 1u);
  Unit("t.img", smallest, 512);
  uint16_t freeMegabytes = 0;
  ASSERT_EQ(BuildFatVolume(kDriveD, 0, smallest, 1, 1, kLabel, &freeMegabytes, 0, 0), 0);
  EXPECT_EQ(freeMegabytes, 0);
  EXPECT_TRUE(FsckAccepts(CheckFatTools(Path("t.img"), 0, uint64_t{smallest} * 512)));
}

// Over the whole range of the table at each block length: the FAT holds an entry for every
// cluster (and the two first ones), and the cluster count is one every reader takes for the
// type the boot sector names.
TEST(FatLayoutSweep, EveryPlannedFatHoldsItsClustersAndMatchesItsType) {
  for (uint32_t length : {512u, 1024u, 2048u}) {
    uint32_t limit = static_cast<uint32_t>((1024ull << 20) / length);
    for (uint32_t blocks = 2; blocks <= limit + 1; blocks += blocks < 70000 ? 1 : 97) {
      FatLayout layout{};
      if (PlanFatVolume(blocks, 1, length, &layout) != 0) continue;
      uint64_t entries = layout.fatBits == 12 ? uint64_t{layout.sectorsPerFat} * length * 2 / 3
                                              : uint64_t{layout.sectorsPerFat} * length / 2;
      ASSERT_GE(entries, layout.clusters + 2) << blocks << " blocks of " << length;
      ASSERT_EQ(layout.clusters < 4085, layout.fatBits == 12) << blocks << " blocks of " << length;
      ASSERT_LT(layout.clusters, 65525u) << blocks << " blocks of " << length;
    }
  }
}

// A write failure part-way stops the builder with 0xF003; what was written stays. The new
// boot sector is written last and the old one is cleared first, so a volume cut anywhere
// after the first write is no volume: no 0x55AA, not a FAT boot sector, nothing for blkid.
TEST_F(FatVolume, WriteFailuresStopWithWriteErrorAndLeaveNoVolume) {
  // Block 0 is the first request; blocks 5 and 30 and the second request lie in the run of
  // the FATs and the root directory.
  for (const char* fault : {",write-error=0", ",write-error=5", ",write-error=30", ",fail-request=2:5"}) {
    SCOPED_TRACE(fault);
    Unit("f.img", 20000, 512);
    uint16_t freeMegabytes = 0xEEEE;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, 20000, 1, 1, kLabel, &freeMegabytes, 0, 0), 0);  // a good old volume
    ModrvStop(false);
    Unit("f.img", 20000, 512, fault);
    freeMegabytes = 0xEEEE;
    EXPECT_EQ(BuildFatVolume(kDriveD, 0, 20000, 1, 1, kLabel, &freeMegabytes, 0, 0), 0xF003);
    EXPECT_EQ(freeMegabytes, 0xEEEE);
    ModrvStop(false);
    std::vector<uint8_t> boot = Block("f.img", 0, 512);
    if (std::string(fault) == ",write-error=0") {
      EXPECT_EQ(boot[0x1FE], 0x55) << "nothing was written: the old volume stays whole";
    } else {
      EXPECT_FALSE(boot[0x1FE] == 0x55 && boot[0x1FF] == 0xAA) << "the cut volume keeps a boot sector";
      EXPECT_EQ(IsFatBootSector(boot.data()), 0);
      EXPECT_EQ(RunCommand("blkid -p -o value -s TYPE " + ShellQuoted(Path("f.img"))).output, "");
    }
    std::remove(Path("f.img").c_str());
  }
}

TEST_F(FatVolume, NoMemoryWritesNothing) {
  Unit("m.img", 20000, 512);
  HeapSetFault(1, false);
  uint16_t freeMegabytes = 0;
  EXPECT_EQ(BuildFatVolume(kDriveD, 0, 20000, 1, 1, kLabel, &freeMegabytes, 0, 0), 0xF001);
  HeapSetFault(1, false);
  EXPECT_EQ(WriteVolumeLabel(kDriveD, 0, kLabel), 0xF001);
  HeapSetFault(0, false);
  EXPECT_TRUE(ModrvUnitForDrive(kDriveD)->log.empty());
}

// The second pass: the label into the boot sector and an entry into the first root block;
// fsck.fat and mtools see it. A blank label is no second pass.
TEST_F(FatVolume, WriteVolumeLabelAfterTheBuild) {
  for (uint32_t length : {512u, 2048u}) {
    Unit("p.img", 100000, length);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 0, 100000, 1, 1, kBlank, &freeMegabytes, 0, 0), 0);
    ASSERT_EQ(WriteVolumeLabel(kDriveD, 0, "MYDISK     "), 0);
    FatToolReport tools = CheckFatTools(Path("p.img"), 0, 100000ull * length);
    EXPECT_TRUE(FsckAccepts(tools));
    EXPECT_EQ(MinfoField(tools.minfo, "disk label"), "\"MYDISK     \"");
    EXPECT_NE(tools.mdir.find("Volume in drive : is MYDISK"), std::string::npos) << tools.mdir;

    // A blank label changes nothing: nothing is read or written.
    ModrvUnitForDrive(kDriveD)->log.clear();
    ASSERT_EQ(WriteVolumeLabel(kDriveD, 0, kBlank), 0);
    EXPECT_TRUE(ModrvUnitForDrive(kDriveD)->log.empty());
    std::vector<uint8_t> boot = Block("p.img", 0, length);
    EXPECT_EQ(std::string(boot.begin() + 0x2B, boot.begin() + 0x36), "MYDISK     ");
    ModrvStop(false);
    std::remove(Path("p.img").c_str());
  }
  Unit("q.img", 20000, 512, ",read-error=0");
  EXPECT_EQ(WriteVolumeLabel(kDriveD, 0, kLabel), 0xF002);
  ModrvStop(false);
  Unit("u.img", 20000, 512, ",write-error=0");
  EXPECT_EQ(WriteVolumeLabel(kDriveD, 0, kLabel), 0xF003);
}

TEST(FatBootSectorTest, IsFatBootSectorLooksAtSectorSizeClusterAndFatCount) {
  struct Case {
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster, fats;
    bool signature;
    uint16_t expected;
  };
  const Case cases[] = {
      {512, 8, 2, true, 1},  {2048, 1, 2, true, 1}, {1024, 64, 2, false, 1}, {512, 3, 2, true, 0},
      {512, 8, 1, true, 0},  {513, 8, 2, true, 0},  {0x0300, 4, 2, true, 1}, {512, 0, 2, true, 1},
  };
  for (const Case& c : cases) {
    uint8_t block[512] = {};
    WriteLe16(block + 0x0B, c.bytesPerSector);
    block[0x0D] = c.sectorsPerCluster;
    block[0x10] = c.fats;
    if (c.signature) {
      block[0x1FE] = 0x55;
      block[0x1FF] = 0xAA;
    }
    EXPECT_EQ(IsFatBootSector(block), c.expected)
        << c.bytesPerSector << " " << int(c.sectorsPerCluster) << " " << int(c.fats);
  }
}

class BootCodeCopy : public FormatsTest {
 protected:
  void TearDown() override {
    DosSetBootDriveNotReady(0);
    std::string ignored;
    DosSetBootImage(nullptr, &ignored);
    bootDrive = 0;
    FormatsTest::TearDown();
  }
  // A fresh FAT16 volume at block 63 of a 512-byte medium, as the first AT partition.
  // With `faults`, the unit is started again over the built image with those settings.
  void Volume(const std::string& faults = "") {
    Unit("c.img", 100000, 512);
    uint16_t freeMegabytes = 0;
    ASSERT_EQ(BuildFatVolume(kDriveD, 63, 90000, 1, 4, kLabel, &freeMegabytes, 16, 63), 0);
    bootDrive = 3;
    if (faults.empty()) return;
    ModrvStop(false);
    Unit("c.img", 100000, 512, faults);
  }
};

// The built-in boot drive's code lands at 0x3E..0x1FD and the jump then leads to it; the
// parameter block and the signature stay as the builder wrote them.
TEST_F(BootCodeCopy, CopiesTheBootDriveCodeAndJumpsToIt) {
  Volume();
  std::vector<uint8_t> before = Block("c.img", 63, 512);
  ASSERT_EQ(CopyBootCode(kDriveD, 63), 0);
  std::vector<uint8_t> after = Block("c.img", 63, 512);
  uint8_t source[512];
  ASSERT_TRUE(BootVolumeSector(0, source));
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 0x3E, after.begin() + 0x1FE),
            std::vector<uint8_t>(source + 0x3E, source + 0x1FE));
  EXPECT_EQ(after[0], 0xEB);
  EXPECT_EQ(after[1], 0x3C);
  EXPECT_EQ(after[2], 0x90);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 3, after.begin() + 0x3E),
            std::vector<uint8_t>(before.begin() + 3, before.begin() + 0x3E));
  EXPECT_EQ(after[0x1FE], 0x55);
  EXPECT_EQ(after[0x1FF], 0xAA);
  EXPECT_TRUE(FsckAccepts(CheckFatTools(Path("c.img"), 63 * 512, 90000ull * 512)));
}

// A boot drive that is not a FAT12/FAT16 volume (a FAT32 one) has code for another
// parameter block: nothing is copied, and the result is success, as for Esc.
TEST_F(BootCodeCopy, SkipsCodeOfABootDriveThatIsNotFat12OrFat16) {
  Volume();
  std::string fat32 = Path("fat32.img");
  ASSERT_EQ(RunCommand("truncate -s 64M '" + fat32 + "' && mkfs.fat -F 32 '" + fat32 + "'").status, 0);
  std::string error;
  ASSERT_TRUE(DosSetBootImage(fat32.c_str(), &error)) << error;
  std::vector<uint8_t> before = Block("c.img", 63, 512);
  EXPECT_EQ(CopyBootCode(kDriveD, 63), 0);
  EXPECT_EQ(Block("c.img", 63, 512), before);
}

// Not ready: the retry window names the boot drive; Esc leaves the medium untouched with
// success, Enter tries again and copies once the drive answers.
TEST_F(BootCodeCopy, NotReadyAsksRetryOrCancel) {
  Volume();
  std::vector<uint8_t> before = Block("c.img", 63, 512);
  DosSetBootDriveNotReady(100);
  ScriptKeys("x Esc");
  EXPECT_EQ(CopyBootCode(kDriveD, 63), 0);
  EXPECT_EQ(Block("c.img", 63, 512), before);
  ASSERT_GE(WaitCount(), 1u);
  EXPECT_TRUE(BoxIsShown(screen_test::pagesAtWait[0],
                         {"     Not ready reading     ", "         Drive  C:         ", " <Enter>Retry  <ESC>Cansel "},
                         0x4E));

  DosSetBootDriveNotReady(2);
  ScriptKeys("Enter Enter");
  EXPECT_EQ(CopyBootCode(kDriveD, 63), 0);
  uint8_t source[512];
  ASSERT_TRUE(BootVolumeSector(0, source));
  std::vector<uint8_t> after = Block("c.img", 63, 512);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 0x3E, after.begin() + 0x1FE),
            std::vector<uint8_t>(source + 0x3E, source + 0x1FE))
      << "copied once the drive answered";
}

// Any other failure of the boot drive's read is a read error: no retry window, nothing
// skipped silently, the medium untouched.
TEST_F(BootCodeCopy, OtherBootDriveReadFailuresAreReadErrors) {
  Volume();
  std::vector<uint8_t> before = Block("c.img", 63, 512);
  for (uint8_t code : {0x04, 0x08, 0x0B, 0x0C}) {
    SCOPED_TRACE(int(code));
    StartScreenTest();
    DosSetBootDriveFault(1, code);
    EXPECT_EQ(CopyBootCode(kDriveD, 63), 0xF002);
    EXPECT_EQ(WaitCount(), 0u) << "no window waits for a key";
    EXPECT_EQ(Block("c.img", 63, 512), before);
  }
}

// The jump of the copy: the boot drive's own when it leads into the code area (the program
// of EB 3E 90 begins two bytes into it), else EB 3C 90 to its start.
TEST_F(BootCodeCopy, KeepsTheBootDrivesJumpWhenItLeadsIntoTheCode) {
  struct Case {
    uint8_t source[3];
    uint8_t expected[3];
  };
  const Case cases[] = {
      {{0xEB, 0x3E, 0x90}, {0xEB, 0x3E, 0x90}},
      {{0xEB, 0x3C, 0x90}, {0xEB, 0x3C, 0x90}},
      {{0xEB, 0x7F, 0x90}, {0xEB, 0x7F, 0x90}},  // 0x81, the farthest a short jump reaches
      {{0xEB, 0x50, 0x00}, {0xEB, 0x50, 0x90}},  // the byte after a short jump is never run
      {{0xE9, 0x3F, 0x00}, {0xE9, 0x3F, 0x00}},  // a near jump to 0x42
      {{0xE9, 0xFA, 0x01}, {0xE9, 0xFA, 0x01}},  // to 0x1FD, the last byte of the area
      {{0xEB, 0x00, 0x90}, {0xEB, 0x3C, 0x90}},  // into the OEM name
      {{0xEB, 0x3A, 0x90}, {0xEB, 0x3C, 0x90}},  // into the file system type
      {{0xEB, 0xFE, 0x90}, {0xEB, 0x3C, 0x90}},  // backwards, to itself
      {{0xE9, 0xFB, 0x01}, {0xEB, 0x3C, 0x90}},  // to the signature
      {{0xE9, 0xF0, 0xFF}, {0xEB, 0x3C, 0x90}},  // backwards, out of the sector
      {{0x90, 0x90, 0x90}, {0xEB, 0x3C, 0x90}},  // no jump at all
  };
  std::string own = Path("own.img");
  CommandResult mkfs = RunCommand("truncate -s 20M '" + own + "' && mkfs.fat -F 16 '" + own + "'");
  ASSERT_EQ(mkfs.status, 0) << mkfs.output;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source[0]) + " " + std::to_string(c.source[1]) + " " + std::to_string(c.source[2]));
    Put("own.img", 0, std::vector<uint8_t>(c.source, c.source + 3));
    std::string error;
    ASSERT_TRUE(DosSetBootImage(own.c_str(), &error)) << error;
    Volume();
    ASSERT_EQ(CopyBootCode(kDriveD, 63), 0);
    std::vector<uint8_t> after = Block("c.img", 63, 512);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 3), std::vector<uint8_t>(c.expected, c.expected + 3));
    ModrvStop(false);
  }
}

TEST_F(BootCodeCopy, MediumFaultsAreReadAndWriteErrors) {
  Volume(",read-error=63");
  EXPECT_EQ(CopyBootCode(kDriveD, 63), 0xF002);
  ModrvStop(false);
  std::vector<uint8_t> before = Block("c.img", 63, 512);
  Unit("c.img", 100000, 512, ",write-error=63");
  EXPECT_EQ(CopyBootCode(kDriveD, 63), 0xF003);
  EXPECT_EQ(Block("c.img", 63, 512), before);
}
}  // namespace
