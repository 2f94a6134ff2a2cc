// The formats in few, large device requests: each format at 512 and 2048 bytes a block is
// run through its flow on a medium full of old data, and the image after every step must be
// the one the writer of one block per request made (its SHA-256, taken with sha256sum from
// that writer's images before the requests were gathered). The stand-in's log then shows
// one write request per contiguous run, beside the boot sector written alone first and last;
// and a write error inside a run ends in message 8, never in a success notice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/block_io.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/nsr_volume.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/message_boxes.h"
#include "formatter/shell/main_flow.h"
#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/status.h"
#include "nsr_test_support.h"
#include "pc/modrv/modrv_unit.h"
#include "support/fat_check.h"
#include "support/host_tools.h"

namespace {
constexpr uint32_t kMediumBytes = 48u << 20;

// One step of the chain every block length runs: each starts from the image the one
// before it left.
struct Step {
  const char* name;
  uint16_t (*flow)(uint16_t drive, uint16_t existing);
  uint16_t existing;  // what detection must find first
  const char* keys;
  int rows;      // partitions in use after it (the partitioned flows)
  size_t writes;  // the write requests it sends
};

// NSR with three partitions over old data; the same volume re-edited with a fourth; an AT
// layout of three partitions over it (the NSR marks erased); that layout re-edited with a
// fourth; a labelled Super Floppy over it all. The write requests of each: NSR block 0, the
// recognition sequence, the first anchor to the terminator, the second anchor, and three for
// each FAT volume (its boot sector cleared, its FATs and root directory, its boot sector);
// the re-edit the sequence from block 258 and one volume; AT the NSR erase (its area, the
// first anchor), the second anchor that the search for old marks then finds, the MBR, two
// EBRs, three volumes and the primary's boot code; its re-edit the links grown to the medium's end (in
// the first EBR and the MBR), the last EBR with its new link, the new EBR and one volume; the
// Super Floppy its volume and, in the label pass, the boot sector cleared, the label entry and
// the labelled boot sector.
const Step kSteps[] = {
    {"nsr", NsrFormat, 0,
     "Enter 8 Enter \"one\" Enter Down Enter 4 Enter Enter Down Enter 6 Enter \"three\" Enter Esc Enter Enter Enter",
     3, 13},
    {"nsr-re-edit", NsrFormat, 2, "Down Down Down Enter 3 Enter \"four\" Enter Esc Enter Enter", 4, 4},
    {"at", AtHddFormat, 2,
     "Enter \"8\" Enter \"ONE\" Enter Down Enter \"4\" Enter Enter Down Enter \"6\" Enter \"THREE\" Enter "
     "Down Down Down Down Down Down Down Down Enter Enter Enter Enter",
     3, 16},
    {"at-re-edit", AtHddFormat, 4,
     "Down Down Down Enter \"3\" Enter \"FOUR\" Enter Down Down Down Down Down Down Down Enter Enter Enter", 4, 7},
    {"super-floppy", SuperFloppyFormat, 4, "Enter \"SUPER\" Enter Enter", 0, 6},
};

struct Golden {
  uint32_t blockLength;
  const char* step;
  const char* sha256;
};

// The images the one-block-per-request writer made, step by step.
const Golden kGolden[] = {
    {512, "nsr", "727561f362fb5a3f81a9f0e76c8748142c7d8d0668e21f7dd1ddd93e1fa5fa6b"},
    {512, "nsr-re-edit", "6a2b47e76635a7f35fcc5eea9ec52d676775cdd5208cf1609271988025a423d0"},
    {512, "at", "e73bd5beaa12279f8e59b99c0a66a2545b2584a461891e6b214cd58e815cf6da"},
    {512, "at-re-edit", "5c3b22dc987a914fb59bb176a3310ec28adff0a6496a057725f0d2345caee441"},
    {512, "super-floppy", "ae6b15fcf135acc3a41d6911fbefa301bb7134bd92e77c41cde0990e9d547795"},
    {2048, "nsr", "91ac1e5d7d4bd8484ad6c98baaae0a6965718dd538fecf4ea7da05ed0e34dff9"},
    {2048, "nsr-re-edit", "4765077ef24af72927089847c182ed7977247220852e4b91601212bcbfe4f8a5"},
    {2048, "at", "4099171b4c48a6419d3552123ef94938038f12550adb6c5c24566f5fc5c14dc7"},
    {2048, "at-re-edit", "076ca81562a88f10433025b920ab015a5c94f0a803ff6486a7c0ed7fdb10fdb7"},
    {2048, "super-floppy", "44bc961031401687d0dcca7bd6bf55c10fc0e6afa667da1ba956091f34a9ffc0"},
};

std::string GoldenFor(uint32_t blockLength, const std::string& step) {
  for (const Golden& g : kGolden) {
    if (g.blockLength == blockLength && step == g.step) return g.sha256;
  }
  return "";
}

// Successive write requests never continue one another, but for a volume's boot sector: it
// is cleared alone before the run of the FATs that follows it, and written alone again last.
void ExpectOneRequestPerRun(const std::vector<SectorRun>& runs) {
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    if (runs[i].sector + runs[i].count != runs[i + 1].sector) continue;
    const bool bootSector = std::find(runs.begin() + i + 2, runs.end(), runs[i]) != runs.end();
    EXPECT_TRUE(bootSector) << "request " << i + 1 << " " << runs[i] << " is continued by " << runs[i + 1];
  }
}

class RequestRuns : public NsrTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void ServeOldData() {
    Serve(kMediumBytes / GetParam(), GetParam(), "scsi", 0xE5);
    bootDrive = 3;  // C:, whose boot code the AT layout's primary partition gets
  }
  void TearDown() override {
    bootDrive = 0;
    NsrTest::TearDown();
  }

  uint16_t Detected() {
    uint16_t existing = 0xEEEE;
    EXPECT_EQ(DetectExistingFormat(kDriveD, &existing), kStatusOk);
    return existing;
  }

  // Runs `step` from a fresh screen and an empty log; false when it did not end as done.
  bool Run(const Step& step) {
    StartScreenTest();
    EXPECT_EQ(Detected(), step.existing) << step.name;
    ModrvUnitForDrive(kDriveD)->log.clear();
    ScriptKeys(step.keys);
    uint16_t result = step.flow(kDriveD, step.existing);
    EXPECT_EQ(KeysLeft(), 0u) << step.name;
    EXPECT_EQ(result, kFlowDone) << step.name;
    if (step.flow != SuperFloppyFormat) {
      int rows = 0;
      for (const PartitionInfo& record : partitions) rows += record.number != -1;
      EXPECT_EQ(rows, step.rows) << step.name;
    }
    return result == kFlowDone && KeysLeft() == 0;
  }

  // The image's SHA-256 as the one-block writer would have it: that writer left 11 blanks
  // in the label field of a volume made without a label, where the formats now write
  // "NO NAME    " (fsck.fat refuses the blanks), so each boot sector of ours saying so is
  // hashed with the blanks back in.
  std::string Sha256() {
    const uint32_t length = GetParam();
    std::vector<uint8_t> image = FileBytes(path_, 0, kMediumBytes);
    for (size_t at = 0; at + length <= image.size(); at += length) {
      uint8_t* block = image.data() + at;
      if (std::memcmp(block + 3, "KORVANE ", 8) == 0 && std::memcmp(block + 0x2B, "NO NAME    ", 11) == 0) {
        std::memset(block + 0x2B, ' ', 11);
      }
    }
    const std::string copy = path_ + ".blanks";
    FILE* out = std::fopen(copy.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(image.data(), 1, image.size(), out), image.size());
    std::fclose(out);
    CommandResult sum = RunCommand("sha256sum " + ShellQuoted(copy));
    std::remove(copy.c_str());
    EXPECT_EQ(sum.status, 0) << sum.output;
    return sum.output.substr(0, 64);
  }
};

TEST_P(RequestRuns, EveryStepWritesTheImageOfOneBlockPerRequest) {
  ServeOldData();
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(Run(step));
    std::string sum = Sha256();
    EXPECT_EQ(sum, GoldenFor(GetParam(), step.name)) << "the image differs from the one-block writer's";
    std::vector<SectorRun> runs = BlockWriteRuns(kDriveD);
    EXPECT_EQ(runs.size(), step.writes);
    ExpectOneRequestPerRun(runs);
  }
  // The last image as the real tools read it: one labelled FAT volume over the medium.
  ModrvStop(false);
  FatToolReport tools = CheckFatTools(path_, 0, kMediumBytes / GetParam() / 25 * 25 * GetParam());
  EXPECT_TRUE(FsckAccepts(tools)) << tools.fsck;
  EXPECT_NE(tools.mdir.find("Volume in drive : is SUPER"), std::string::npos) << tools.mdir;
}

// Write errors inside a run: the whole request fails, the flow shows message 8 and never a
// success; the blocks are those of a new NSR volume over old data (the recognition run, the
// run from the first anchor, the FAT runs of its volumes), of an AT layout over it
// (the erase of its recognition area, a volume's run) and of a Super Floppy (its run).
TEST_P(RequestRuns, AWriteErrorInsideARunShowsMessage8NeverSuccess) {
  const uint32_t length = GetParam();
  const uint32_t f = length / 512;
  const uint32_t recognition = 32768 / length;
  const uint32_t mb = (1u << 20) / length;
  const uint32_t firstRootEnd = 32 + (f == 1 ? 44u : 12u);  // the AT layout's first volume: its run's last block
  struct Case {
    const Step& step;
    uint32_t first, last;  // the blocks that fail
  };
  const Case cases[] = {
      {kSteps[0], recognition + 4 / f, recognition + 4 / f},  // NSR02 at 512 bytes, TEA01's middle block at 2048
      {kSteps[0], 259, 260},                                  // partition descriptors
      {kSteps[0], 262, 262},                                  // the terminator
      {kSteps[0], 512 + 8 * mb + 2, 512 + 8 * mb + 3},        // the second volume's FATs
      {kSteps[2], recognition + 20 / f, recognition + 20 / f},
      {kSteps[2], firstRootEnd, firstRootEnd},
      {kSteps[4], 100 / f, 110 / f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step.name << " write-error=" << c.first << "-" << c.last);
    ServeOldData();
    if (c.step.existing == 2) {
      ASSERT_TRUE(Run(kSteps[0]));
    }
    if (c.step.existing == 4) {
      ASSERT_TRUE(Run(kSteps[0]));
      ASSERT_TRUE(Run(kSteps[2]));
    }
    SetFault(("write-error=" + std::to_string(c.first) + "-" + std::to_string(c.last)).c_str());
    StartScreenTest();
    ModrvUnitForDrive(kDriveD)->log.clear();
    ScriptKeys(c.step.keys);
    EXPECT_EQ(c.step.flow(kDriveD, c.step.existing), kStatusWriteError);
    EXPECT_TRUE(BoxShownAtAnyWait(kMessage8, kAttrMessage));
    EXPECT_FALSE(ShownAtAnyWait("successful"));
    bool failedRun = false;
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) {
      failedRun = failedRun || (entry.send && entry.code == 5 && entry.result != 0 && entry.count > f);
    }
    EXPECT_TRUE(failedRun) << "the request that failed was a run of several blocks";
    ModrvStop(false);
  }
}

// fail-request=N at every block request of a clean run of the NSR and Super Floppy flows:
// a write ends in message 8 (in the Super Floppy's label pass, its own message) and a read
// in a failure too, never in a success; only a read of the stale-signature scan (after its
// probe, before the first write) is none, and its block is written with zeros.
TEST_P(RequestRuns, AFailedRequestAnywhereNeverEndsInSuccess) {
  for (const Step* step : {&kSteps[0], &kSteps[4]}) {
    SCOPED_TRACE(step->name);
    ServeOldData();
    StartScreenTest();
    ScriptKeys(step->keys);
    ASSERT_EQ(step->flow(kDriveD, 0), kFlowDone);
    const std::vector<ModrvLogEntry> log(ModrvUnitForDrive(kDriveD)->log.begin(),
                                         ModrvUnitForDrive(kDriveD)->log.end());
    ASSERT_EQ(log.size(), ModrvUnitForDrive(kDriveD)->requestCount);
    size_t writesLeft = BlockWriteRuns(kDriveD).size();
    ModrvStop(false);
    size_t lastProbe = 0, firstWrite = log.size() + 1;
    for (size_t n = 1; n <= log.size(); ++n) {
      if (!log[n - 1].send && log[n - 1].code == 32) lastProbe = n;
      if (log[n - 1].send && log[n - 1].code == 5 && firstWrite > log.size()) firstWrite = n;
    }
    for (size_t n = 1; n <= log.size(); ++n) {
      const bool write = log[n - 1].send && log[n - 1].code == 5;
      const bool read = !log[n - 1].send && log[n - 1].code == 10;
      if (!write && !read) continue;
      SCOPED_TRACE(testing::Message() << "request " << n << (write ? " (write)" : " (read)"));
      ServeOldData();
      SetFault(("fail-request=" + std::to_string(n)).c_str());
      StartScreenTest();
      ScriptKeys(step->keys);
      uint16_t result = step->flow(kDriveD, 0);
      if (read && n > lastProbe && n < firstWrite) {
        EXPECT_EQ(result, kFlowDone);
        const uint32_t sector = log[n - 1].sector;
        bool written = false;
        for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) {
          written = written || (entry.send && entry.code == 5 && entry.sector <= sector && entry.sector + entry.count > sector);
        }
        EXPECT_TRUE(written) << "the unreadable sector " << sector << " was not written";
        ModrvStop(false);
        continue;
      }
      EXPECT_NE(result, kFlowDone);
      EXPECT_FALSE(ShownAtAnyWait("successful"));
      if (write) {
        const bool labelPass = step->flow == SuperFloppyFormat && writesLeft <= 3;
        EXPECT_EQ(result, kStatusWriteError);
        EXPECT_TRUE(BoxShownAtAnyWait(labelPass ? std::vector<std::string>{"Faled writing the Volume Label.",
                                                                           "Push any key."}
                                                : kMessage8,
                                      kAttrMessage));
        --writesLeft;
      }
      ModrvStop(false);
    }
  }
}

// A kept row whose descriptor is missing leaves its block of the sequence unwritten: the run
// of the unallocated space descriptor and the first partition ends before it, the next one
// starts after it, and the old bytes there stay.
TEST_P(RequestRuns, AGapInTheSequenceSplitsItsRun) {
  const uint32_t f = GetParam() / 512;
  ServeOldData();
  NewNsrLayout();
  ClearPartitions();
  PutNewRow(0, 512, 1000, "A          ");
  PutNewRow(1, 1512, 1000, "B          ");
  partitions[1].isNew = 0;
  partitions[1].diskNumber = 1;
  PutNewRow(2, 2512, 1000, "C          ");
  nsrPartitionCount = 0;
  ASSERT_EQ(WriteNsrVolume(kDriveD, 2), kStatusOk);
  // The new rows' boot sector places are cleared before the sequence leads there.
  EXPECT_EQ(BlockWriteRuns(kDriveD), (std::vector<SectorRun>{{512 * f, f}, {2512 * f, f}, {258 * f, 2 * f}, {261 * f, 2 * f}}));
  EXPECT_EQ(Block(260), std::vector<uint8_t>(GetParam(), 0xE5));
  EXPECT_EQ(ReadLe16(Block(261).data()), 5) << "the third row's partition descriptor";
  EXPECT_EQ(ReadLe16(Block(262).data()), 8) << "the terminator";
}

// A run longer than one request carries is cut at the last whole block that fits in 65535
// sectors, the rest sent after it; the image holds the buffer block for block. A write error
// in the second request fails the run after the first one was written.
TEST_P(RequestRuns, ARunBeyondTheSectorCountGoesInTwoRequests) {
  const uint32_t length = GetParam();
  const uint32_t f = length / 512;
  const uint32_t most = 65535 / f;
  const uint32_t blocks = most + 7;
  Serve(blocks + 10, length);
  const std::vector<uint8_t> data = Pattern(size_t{blocks} * length, 0x5A);
  std::vector<uint8_t> buffer = data;
  ASSERT_EQ(WriteBlockRun(kDriveD, 3, blocks, buffer.data()), kStatusOk);
  EXPECT_EQ(BlockWriteRuns(kDriveD), (std::vector<SectorRun>{{3 * f, most * f}, {(3 + most) * f, 7 * f}}));
  EXPECT_EQ(FileBytes(path_, off_t{3} * length, data.size()), data);

  ModrvUnitForDrive(kDriveD)->log.clear();
  SetFault(("write-error=" + std::to_string(3 + most + 2)).c_str());
  EXPECT_EQ(WriteBlockRun(kDriveD, 3, blocks, buffer.data()), kStatusWriteError);
  EXPECT_EQ(BlockWriteRuns(kDriveD).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, RequestRuns, ::testing::Values(512u, 2048u),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });
}  // namespace
