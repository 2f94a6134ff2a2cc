// The absolute read of the boot drive through DOS: the boot sector comes back, and the
// device errors come back as their 0xF5xx statuses without a critical-error window.
#include <gtest/gtest.h>

#include <vector>

#include "formatter/core/status.h"
#include "formatter/shell/screen.h"
#include "pc/dos/critical.h"
#include "pc/dos/dos_system.h"

namespace {
int criticalCalls = 0;
uint8_t CountCritical(uint16_t, uint16_t, const void*) {
  ++criticalCalls;
  return kCriticalFail;
}

class AbsoluteReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DosSetBootDrive(3);
    criticalCalls = 0;
    DosSetCriticalErrorVector(CountCritical);
  }
  void TearDown() override { DosSetCriticalErrorVector(nullptr); }
};

TEST_F(AbsoluteReadTest, BootSectorOfTheBootDrive) {
  std::vector<uint8_t> sector(512, 0xEE);
  EXPECT_EQ(AbsoluteRead(3, 0, 1, sector.data()), 0);
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);
}

TEST_F(AbsoluteReadTest, DeviceErrorsBecomeStatuses) {
  std::vector<uint8_t> sectors(2 * 512);
  // D: has nothing behind it for int 25h: not ready.
  EXPECT_EQ(AbsoluteRead(4, 0, 1, sectors.data()), kStatusDriveNotReady);
  EXPECT_EQ(AbsoluteRead(3, 0xFFFFFFF0, 1, sectors.data()), kStatusSectorNotFound);

  // int 25h reports its errors itself; the critical-error handler never hears of them.
  EXPECT_EQ(criticalCalls, 0);
}
}  // namespace
