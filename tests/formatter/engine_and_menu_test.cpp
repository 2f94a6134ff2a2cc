// The formats run through their record of questions and notices with no screen at all, and
// through the screens of the whole program by a key script, give the same medium byte for
// byte: a front end that answers from its own arguments (a batch run) writes what the menu
// writes. The engine's run has the recording record of tests/support that answers the
// questions, creates the partitions through the list operations and counts the progress; the images
// are then also checked by fsck.fat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formatter/core/current_unit.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/core/message_texts.h"
#include "formatter/formats/at_hdd_format.h"
#include "formatter/formats/detect_format.h"
#include "formatter/formats/fat_volume.h"
#include "formatter/formats/partition_capacity.h"
#include "formatter/formats/partition_list.h"
#include "formatter/formats/super_floppy.h"
#include "formatter/formats/fat_fixture.h"
#include "formatter/shell/main_flow.h"
#include "support/fat_check.h"
#include "support/recording_format_ui.h"

namespace {
// The engine's run answers through the recording record of tests/support.
using Session = RecordingSession;
RecordingSession& session = recordingSession;
constexpr const FormatUi& kTestUi = kRecordingUi;

struct SeamCase {
  const char* name;
  uint16_t format;
  uint32_t blocks;
  uint32_t blockLength;
  const char* menuKeys;  // the whole program: unit, format type, answers, quit
  std::vector<const char*> labels;
  std::vector<PlannedPartition> partitions;
};

void PrintTo(const SeamCase& c, std::ostream* out) { *out << c.name; }

// Old bytes in block 1: the medium holds something, so the AT flow asks before erasing it.
const std::vector<uint8_t> kOldData(16, 0x5A);

const SeamCase kCases[] = {
    {"SuperFloppy512", kFormatSuperFloppy, 40000, 512, "Enter s Enter \"SEAM\" Enter Enter Esc", {"SEAM"}, {}},
    {"SuperFloppy2048", kFormatSuperFloppy, 16000, 2048, "Enter s Enter Enter Enter Esc", {""}, {}},
    // Row 0 of 5 MB labelled BOOT, row 1 with what 'A' offers labelled DATA, Esc and Register,
    // Execute over the old data, the done notice, Esc at the unit list and the reboot notice.
    {"AtHdd512",
     kFormatAtHdd,
     65536,
     512,
     "Enter a Enter \"5\" Enter \"BOOT\" Enter Down Enter A Enter \"DATA\" Enter Esc Enter Enter Enter Esc Enter",
     {},
     {{0, 5, "BOOT"}, {1, 0, "DATA"}}},
    {"AtHdd2048",
     kFormatAtHdd,
     16384,
     2048,
     "Enter a Enter \"5\" Enter \"BOOT\" Enter Down Enter A Enter \"DATA\" Enter Esc Enter Enter Enter Esc Enter",
     {},
     {{0, 5, "BOOT"}, {1, 0, "DATA"}}},
};

class EngineAndMenu : public FormatsTest, public ::testing::WithParamInterface<SeamCase> {
 protected:
  void TearDown() override {
    SetFormatUi(nullptr);
    FormatsTest::TearDown();
  }

  std::string Spec(const std::string& image) const {
    const SeamCase& c = GetParam();
    return "path=" + image + ",blocks=" + std::to_string(c.blocks) + ",block=" + std::to_string(c.blockLength);
  }

  void PrepareImage(const std::string& image) {
    const SeamCase& c = GetParam();
    Size(image, uint64_t{c.blocks} * c.blockLength);
    if (c.format == kFormatAtHdd) Put(image, c.blockLength, kOldData);
  }

  // The whole program on its unit D:, every key used; the free megabytes of the Super Floppy
  // result window, or -1 when none was shown.
  int RunMenu(const std::string& image) {
    PrepareImage(image);
    Start({Spec(image)});
    ScriptKeys(GetParam().menuKeys);
    EXPECT_EQ(FormatterMain(kFormatRoutines), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    int shown = -1;
    for (size_t wait = 0; wait < WaitCount(); ++wait) {
      for (int row = 0; row < 25; ++row) {
        std::string line = CellText(PageAtWait(wait), 0, row, 80);
        size_t at = line.find("MB free");
        if (at != std::string::npos) shown = std::stoi(line.substr(at - 6, 6));
      }
    }
    ModrvStop(false);
    return shown;
  }

  // The same unit formatted by the flow alone, as the unit loop runs it after selection.
  void RunEngine(const std::string& image) {
    const SeamCase& c = GetParam();
    PrepareImage(image);
    Unit(image, c.blocks, c.blockLength);
    bootDrive = 3;  // C:, as start-up reads it
    StartVolumeSerialRun();
    session = Session{};
    session.labels = c.labels;
    session.partitions = c.partitions;
    SetFormatUi(&kTestUi);
    uint16_t existing = 0xFFFF;
    ASSERT_EQ(DetectExistingFormat(kDriveD, &existing), 0);
    uint16_t result = c.format == kFormatSuperFloppy ? SuperFloppyFormat(kDriveD, existing)
                                                     : AtHddFormat(kDriveD, existing);
    EXPECT_EQ(result, kFlowDone);
  }
};

TEST_P(EngineAndMenu, TheSameAnswersWriteTheSameMedium) {
  const SeamCase& c = GetParam();
  int menuFreeMegabytes = RunMenu("menu.img");
  RunEngine("engine.img");

  const uint64_t bytes = uint64_t{c.blocks} * c.blockLength;
  std::vector<uint8_t> menu = FileBytes(Path("menu.img"), 0, bytes);
  std::vector<uint8_t> engine = FileBytes(Path("engine.img"), 0, bytes);
  ASSERT_EQ(menu.size(), engine.size());
  size_t differ = 0;
  while (differ < menu.size() && menu[differ] == engine[differ]) ++differ;
  EXPECT_EQ(differ, menu.size()) << "the images first differ at byte " << differ << " (block "
                                 << differ / c.blockLength << ")";

  // What the flow asked and told on the way.
  EXPECT_TRUE(session.messages.empty()) << "message " << session.messages.front();
  EXPECT_EQ(session.nextLabel, session.labels.size());
  EXPECT_GT(session.progressSteps, 0);
  EXPECT_EQ(session.progressClosed, 1);
  ASSERT_FALSE(session.progressOpened.empty());
  EXPECT_EQ(session.progressOpened.front(), kProgressWholeMedium);
  EXPECT_EQ(session.questions, std::vector<uint16_t>{kQuestionFormat});
  EXPECT_EQ(session.questionDrives, std::vector<uint16_t>{kDriveD});
  if (c.format == kFormatSuperFloppy) {
    EXPECT_TRUE(session.editorModes.empty());
    EXPECT_EQ(session.progressOpened.size(), 1u);
    EXPECT_EQ(session.freeMegabytes, menuFreeMegabytes);
    EXPECT_TRUE(session.notices.empty());
    FatToolReport report = CheckFatTools(Path("engine.img"), 0, bytes);
    EXPECT_TRUE(FsckAccepts(report));
  } else {
    EXPECT_EQ(session.editorModes, std::vector<uint16_t>{kEditorModeAt});
    EXPECT_EQ(session.progressOpened, (std::vector<uint16_t>{kProgressWholeMedium, 0, 1}));
    EXPECT_EQ(session.notices, std::vector<uint16_t>{kNoticeAtHddDone});
    // Both partitions' volumes, where the rows put them.
    for (const PartitionInfo& row : {partitions[0], partitions[1]}) {
      uint64_t offset = (uint64_t{row.start} + sectorsPerTrack) * c.blockLength;
      uint64_t volume = (uint64_t{row.size} - sectorsPerTrack) * c.blockLength;
      FatToolReport report = CheckFatTools(Path("engine.img"), offset, volume);
      EXPECT_TRUE(FsckAccepts(report)) << row.label;
      EXPECT_EQ(MinfoField(report.minfo, "disk label"), "\"" + std::string(row.label, 11) + "\"") << row.label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EngineAndMenu, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return info.param.name; });

// With no record set, every question is answered as Abort: a flow that nobody answers writes
// nothing.
class UnansweredFlow : public FormatsTest {};

TEST_F(UnansweredFlow, WritesNothing) {
  Unit("quiet.img", 16000, 2048);
  SetFormatUi(nullptr);
  EXPECT_EQ(SuperFloppyFormat(kDriveD, 0), kFlowLeftAtFirstQuestion);
  EXPECT_EQ(AtHddFormat(kDriveD, 0), kFlowLeftAtFirstQuestion);
  EXPECT_TRUE(BlockWriteSectors(kDriveD).empty());
  EXPECT_EQ(WaitCount(), 0u) << "nothing was drawn";
}
}  // namespace
