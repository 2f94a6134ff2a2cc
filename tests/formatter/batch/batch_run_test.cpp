// A batch run over real images served by the driver stand-in, seen through the driver's own
// request log: after each flow that wrote, the medium-changed notice follows the last write,
// so that DOS reads the new layout rather than what it cached of the old one; a run that
// wrote nothing sends none.
#include "formatter/batch/batch_run.h"

#include <gtest/gtest.h>

#include "formatter/core/format_codes.h"
#include "pc/modrv/modrv_unit.h"
#include "pc/modrv/requests.h"
#include "support/modrv_fixture.h"

namespace {
class BatchRunTest : public ModrvTest {};

// The place in the unit's log of the last entry that is a send of `code`; -1 for none.
int LastSend(const ModrvUnit& unit, uint8_t code) {
  int last = -1;
  for (size_t i = 0; i < unit.log.size(); ++i) {
    if (unit.log[i].send && unit.log[i].code == code) last = static_cast<int>(i);
  }
  return last;
}

TEST_F(BatchRunTest, TheMediumChangedNoticeFollowsTheLastWrite) {
  struct Case {
    uint16_t format;
    bool yes;
    const char* spec;
    int status;
    bool notified;
  } cases[] = {
      {kFormatNsr, false, "path=n.img,block=2048,blocks=16384", kBatchDone, true},
      {kFormatAtHdd, false, "path=a.img,block=512,blocks=65536", kBatchDone, true},
      {kFormatSuperFloppy, false, "path=s.img,block=512,blocks=16384", kBatchDone, true},
      // Refused before anything was written: no notice.
      {kFormatSuperFloppy, true, "path=r.img,block=512,blocks=16384,type=0x81", kBatchRefused, false},
  };
  for (const Case& c : cases) {
    Start({c.spec});
    BatchOptions options;
    options.format = c.format;
    options.yes = c.yes;
    const uint16_t drive = 4;
    EXPECT_EQ(RunBatch(options, &drive, 1), c.status) << c.spec;
    const ModrvUnit& unit = *ModrvUnitAt(0);
    int notice = LastSend(unit, kSendMediumChanged);
    int write = LastSend(unit, kSendWriteBlocks);
    if (c.notified) {
      EXPECT_GE(unit.mediumChanges, 1u) << c.spec;
      EXPECT_GT(write, -1) << c.spec;
      EXPECT_GT(notice, write) << c.spec << ": the notice comes after the last write";
    } else {
      EXPECT_EQ(unit.mediumChanges, 0u) << c.spec;
      EXPECT_EQ(write, -1) << c.spec << ": nothing is written";
    }
    ModrvStop(false);
  }
}
}  // namespace
