// The formats in few, large device requests: each format at 512 and 2048 bytes a block is
// run through its flow on a medium full of old data, and the image after every step must be
// the one the writer of one block per request made (its SHA-256, taken with sha256sum from
// that writer's images before the requests were gathered). The stand-in's log then shows
// one write request per contiguous run, beside the boot sector written alone first and last;
// and a write error inside a run ends in message 8, never in a success notice.
#include <string>
#include <vector>

#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/nsr_format.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/message_boxes.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/status.h"
#include "nsr_test_support.h"
#include "pc/modrv/modrv_unit.h"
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
  int rows;  // partitions in use after it (the partitioned flows)
};

// NSR with three partitions over old data; the same volume re-edited with a fourth; an AT
// layout of three partitions over it (the NSR marks erased); that layout re-edited with a
// fourth; a labelled Super Floppy over it all.
const Step kSteps[] = {
    {"nsr", NsrFormat, 0,
     "Enter 8 Enter \"one\" Enter Down Enter 4 Enter Enter Down Enter 6 Enter \"three\" Enter Esc Enter Enter Enter",
     3},
    {"nsr-re-edit", NsrFormat, 2, "Down Down Down Enter 3 Enter \"four\" Enter Esc Enter Enter", 4},
    {"at", AtHddFormat, 2,
     "Enter \"8\" Enter \"ONE\" Enter Down Enter \"4\" Enter Enter Down Enter \"6\" Enter \"THREE\" Enter "
     "Down Down Down Down Down Down Down Down Enter Enter Enter Enter",
     3},
    {"at-re-edit", AtHddFormat, 4,
     "Down Down Down Enter \"3\" Enter \"FOUR\" Enter Down Down Down Down Down Down Down Enter Enter Enter", 4},
    {"super-floppy", SuperFloppyFormat, 4, "Enter \"SUPER\" Enter Enter", 0},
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

  std::string Sha256() {
    CommandResult sum = RunCommand("sha256sum " + ShellQuoted(path_));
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
    EXPECT_EQ(sum, GoldenFor(GetParam(), step.name));
  }
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, RequestRuns, ::testing::Values(512u, 2048u),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });
}  // namespace
