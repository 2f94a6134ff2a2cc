// The check and the report of a drive that answers SCSI commands, a drive of the test's own
// behind the transport: the runs verified by the drive, a medium error named with its sense
// bytes, the reads a drive without VERIFY gets, a medium changed under the check, and the
// defect counts both show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formatter/check/run_check.h"
#include "formatter/report/run_report.h"
#include "support/modrv_fixture.h"
#include "support/scripted_drive.h"

namespace {
using namespace scripted;

// Runs the check and the report against the global scripted drive. A test sets the drive's faults
// first, then calls Start and Run, and reads the text kept in out_ and err_ or the commands the
// drive recorded.
class DriveCheck : public ModrvTest {
 protected:
  void SetUp() override {
    ModrvTest::SetUp();
    // The drive is a global shared by the tests, so a fresh one keeps bad blocks and recorded
    // commands of an earlier test out of this one.
    drive = TestDrive{};
    ScsiSetTransport(&kTransport);
  }
  void TearDown() override {
    // The base class goes first, while the transport is still in place, so a command sent during
    // its teardown still reaches the test's drive.
    ModrvTest::TearDown();
    ScsiSetTransport(nullptr);
  }
  // Checks (or reports) drive D:; stdout and stderr as text.
  int Run(bool report) {
    // The check and the report write to a FILE they are handed, so a temporary file collects that
    // output, while stderr is captured separately. Closing the file also deletes it.
    FILE* out = std::tmpfile();
    testing::internal::CaptureStderr();
    int status = 0;
    if (report) {
      ReportUnit unit{kDriveD, "/dev/null", nullptr};
      status = RunReport(&unit, 1, false, out);
    } else {
      CheckUnit unit{kDriveD, "/dev/null"};
      status = RunCheck(&unit, 1, CheckOptions{false, true, false}, out);
    }
    err_ = testing::internal::GetCapturedStderr();
    // Going back to the start is also what allows reading a stream that was just written.
    std::rewind(out);
    out_.clear();
    // The character is held as an int so that a byte 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(out)) != EOF;) out_ += static_cast<char>(c);
    std::fclose(out);
    return status;
  }
  // Counts the commands whose first byte, the operation code, matches; each comparison adds 0 or
  // 1.
  static size_t Count(uint8_t opcode) {
    size_t n = 0;
    for (const std::vector<uint8_t>& cdb : drive.commands) n += cdb[0] == opcode;
    return n;
  }
  bool Has(const std::string& text, const std::string& what) const { return text.find(what) != std::string::npos; }
  std::string out_;
  std::string err_;
};

TEST_F(DriveCheck, TheDriveVerifiesAndAMediumErrorIsNamedWithItsSense) {
  drive.badBlocks = {37};
  // The last two bytes are the length of the defect list, high byte first, and the low bits of the
  // second byte give the entry format. Here 40 bytes of 4-byte entries make 10 defects; below,
  // format 5 has 8-byte entries, so 96 bytes make 12.
  drive.primaryHeader = {0, 0x10, 0, 40};
  drive.grownHeader = {0, 0x0D, 0, 96};
  Start({"path=/dev/null"});
  EXPECT_EQ(Run(false), kCheckExitUnreadable);
  EXPECT_TRUE(Has(out_, "  primary defects: 10, grown defects: 12\n")) << out_;
  EXPECT_TRUE(Has(out_, "  64 of 64 blocks verified by the unit in ")) << out_;
  EXPECT_TRUE(Has(out_, ": 1 unreadable block in 1 range\n")) << out_;
  // Block 37 is 0x25, the address in the sense bytes; 03/11/00 is taken from the same bytes.
  EXPECT_TRUE(Has(err_, "D: block 37 unreadable: medium error 03/11/00 (F0 00 03 00 00 00 25 0A 00 00 00 00 11 00 00 00 00 00)\n"))
      << err_;
  // VERIFY(10) from block 0, with the count 64 in bytes 7 and 8, high byte first.
  std::vector<uint8_t> whole = {0x2F, 0, 0, 0, 0, 0, 0, 0, 64, 0};
  EXPECT_NE(std::find(drive.commands.begin(), drive.commands.end(), whole), drive.commands.end())
      << "the whole medium in one VERIFY";
  size_t reads = Count(kScsiRead10);
  EXPECT_LE(reads, 8u) << "only the layout's few blocks are read";
}

TEST_F(DriveCheck, ADriveWithoutVerifyIsRead) {
  drive.verifies = false;
  drive.badBlocks = {63};
  Start({"path=/dev/null"});
  EXPECT_EQ(Run(false), kCheckExitUnreadable);
  // One refused VERIFY is enough: the check turns to reading and does not try it again.
  EXPECT_EQ(Count(kScsiVerify10), 1u);
  EXPECT_TRUE(Has(out_, "  64 of 64 blocks read in ")) << out_;
  EXPECT_TRUE(Has(out_, "  defect lists: not given by the drive\n")) << out_;
  EXPECT_TRUE(Has(err_, "D: block 63 unreadable: medium error 03/11/00 (")) << err_;
}

// The change meets the first VERIFY, so no block counts as checked, and the exit status is the one
// for an unusable unit, not for unreadable blocks.
TEST_F(DriveCheck, AMediumChangedUnderTheCheckEndsIt) {
  drive.changeAtVerify = true;
  Start({"path=/dev/null"});
  EXPECT_EQ(Run(false), kCheckExitUnusable);
  EXPECT_TRUE(Has(out_, "  stopped: the medium was changed\n")) << out_;
  EXPECT_TRUE(Has(err_, "D: stopped after 0 of 64 blocks: the medium was changed\n")) << err_;
}

TEST_F(DriveCheck, TheReportNamesTheDefectCounts) {
  // Only the grown list is set: 48 bytes of 4-byte entries make 12, and the primary list must be
  // reported as not given, not as 0.
  drive.grownHeader = {0, 0x08, 0, 48};
  Start({"path=/dev/null"});
  Run(true);
  EXPECT_TRUE(Has(out_, "  primary defects: not given by the drive, grown defects: 12\n")) << out_;
}
}  // namespace
