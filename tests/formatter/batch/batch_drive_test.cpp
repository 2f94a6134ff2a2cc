// A batch run over a real drive, the drive being the test's own behind the SCSI command
// transport: the medium's door is let go when the batch lets the unit go, and a medium
// changed under the flow is named as such, with what reached which medium.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formatter/batch/batch_run.h"
#include "formatter/core/format_codes.h"
#include "formatter/core/format_ui.h"
#include "formatter/formats/format_outcome.h"
#include "support/host_tools.h"
#include "support/modrv_fixture.h"
#include "support/scripted_drive.h"

namespace {
using scripted::drive;

class BatchOverDrive : public ModrvTest {
 protected:
  void SetUp() override {
    ModrvTest::SetUp();
    drive = scripted::TestDrive{};
    scripted::PutMedium(8192, 512, 0xE5);  // 4 MB, as an old medium's bytes
    ScsiSetTransport(&scripted::kTransport);
  }
  void TearDown() override {
    ModrvTest::TearDown();
    ScsiSetTransport(nullptr);
    ClearFormatOutcomes();
    SetFormatUi(nullptr);
  }

  // A Super Floppy with --yes over the drive on D:; stderr in `errors`.
  int SuperFloppy(std::string* errors) {
    Start({"path=/dev/null"});
    BatchOptions options;
    options.format = kFormatSuperFloppy;
    options.yes = true;
    std::string error;
    EXPECT_TRUE(ParseBatchLabel("DRIVE", &options, &error)) << error;
    const uint16_t drives[] = {kDriveD};
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = RunBatch(options, drives, 1);
    testing::internal::GetCapturedStdout();
    *errors = testing::internal::GetCapturedStderr();
    return status;
  }

  static bool MediumUnchanged() {
    for (uint8_t byte : drive.data) {
      if (byte != 0xE5) return false;
    }
    return true;
  }
};

TEST_F(BatchOverDrive, TheUnitLetGoAllowsRemovalBeforeTheProgramEnds) {
  std::string errors;
  ASSERT_EQ(SuperFloppy(&errors), kBatchDone) << errors;
  // PREVENT while the unit was taken, ALLOW when it was let go; the driver is still running.
  std::vector<uint8_t> locks;
  for (const std::vector<uint8_t>& cdb : drive.commands) {
    if (cdb[0] == kScsiPreventAllow) locks.push_back(cdb[4]);
  }
  ASSERT_FALSE(locks.empty());
  EXPECT_NE(std::find(locks.begin(), locks.end(), 1), locks.end()) << "the medium was never locked";
  EXPECT_EQ(locks.back(), 0) << "the last PREVENT ALLOW did not allow removal";
  EXPECT_FALSE(drive.prevented);
  // What the drive holds is a FAT volume to the system's checker.
  if (!HaveTool("fsck.fat")) GTEST_SKIP() << "fsck.fat is not installed";
  std::string image = Path("drive.img");
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(drive.data.data()),
                                               static_cast<std::streamsize>(drive.data.size()));
  CommandResult fsck = RunCommand("fsck.fat -n " + ShellQuoted(image));
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  EXPECT_NE(RunCommand("fatlabel " + ShellQuoted(image)).output.find("DRIVE"), std::string::npos);
}

// The medium changes at the flow's first write, or after two of them went to the medium taken
// out: the block request that meets the change and every one after fail, so the medium put
// in gets nothing.
TEST_F(BatchOverDrive, AMediumChangedUnderTheFlowIsNamedAndNotCalledPartlyWrittenWhenNothingReachedIt) {
  struct Case {
    int writesBefore;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {0, kBatchRefused, "D: Super Floppy format failed: The medium was changed while the unit was in use (the driver "
                         "reports an invalid disk change). Nothing was written.\n"},
      {2, kBatchFailedWriting, "The medium taken out may be partly written; the one now in the drive was not written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writesBefore);
    drive = scripted::TestDrive{};
    scripted::PutMedium(8192, 512, 0xE5);
    drive.writesBeforeChange = c.writesBefore;
    std::string errors;
    EXPECT_EQ(SuperFloppy(&errors), c.status) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    if (c.writesBefore == 0) {
      EXPECT_EQ(errors.find("partly written"), std::string::npos) << errors;
      EXPECT_TRUE(MediumUnchanged()) << "a write reached the medium";
    }
    ModrvStop(false);
    ClearFormatOutcomes();
  }
}
}  // namespace
