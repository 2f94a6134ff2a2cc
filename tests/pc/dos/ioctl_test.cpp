// DOS IOCTL dispatch: which driver answers a drive, drive 0 as the boot drive, drives nobody
// serves, and critical errors passed to the int 24h vector, answered retry, ignore or fail.
#include <gtest/gtest.h>

#include <vector>

#include "pc/dos/block_driver.h"
#include "pc/dos/critical.h"
#include "pc/dos/dos_system.h"
#include "pc/dos/ioctl.h"
#include "support/modrv_fixture.h"

namespace {

// A driver that answers every request with the next outcome of its script and records what
// DOS handed it.
struct ScriptedDriver {
  // Needs at least one entry before the driver is called. The last entry repeats once the script
  // is used up: with two outcomes, calls 0 and 1 take them in order and call 2 takes the second
  // again.
  std::vector<DosDriverStatus> outcomes;
  size_t calls = 0;
  uint8_t lastDrive = 0;
  uint16_t lastLength = 0;
};

// Serves as both transfer entries of kScripted. It changes the buffer and reports 7 bytes whatever
// the outcome, so tests can see whether a failed call leaks that count to the caller. The buffer
// must hold at least 2 bytes.
DosDriverStatus Scripted(void* context, uint8_t drive, uint8_t* buffer, uint16_t length, uint16_t* transferred) {
  auto* driver = static_cast<ScriptedDriver*>(context);
  driver->lastDrive = drive;
  driver->lastLength = length;
  DosDriverStatus status = driver->outcomes[std::min(driver->calls, driver->outcomes.size() - 1)];
  ++driver->calls;
  buffer[1] = 0x5A;
  *transferred = 7;
  return status;
}

// Sets a count and fails as well, so a test can check that the count survives the error. The count
// is derived from the function, which shows that the function arrived.
DosDriverStatus ScriptedLock(void* context, uint8_t drive, uint8_t function, uint8_t* count) {
  auto* driver = static_cast<ScriptedDriver*>(context);
  driver->lastDrive = drive;
  *count = static_cast<uint8_t>(function + 40);
  return DriverFailed(0xB0);
}

// Tests compare this by address, to show that the vector receives the header of the driver that
// failed.
const char kHeader[] = "header";
const DosBlockDriver kScripted = {Scripted, Scripted, ScriptedLock, kHeader};
const DosBlockDriver kNoIoctl = {nullptr, nullptr, nullptr, kHeader};

struct CriticalCall {
  uint16_t ax;
  uint16_t di;
  const void* header;
};
// Global because the vector is a plain function without a context argument.
std::vector<CriticalCall> criticalCalls;
std::vector<uint8_t> criticalAnswers;

// Answers in script order and then repeats the last answer. The call is recorded first, so the
// first call has size 1 and takes index 0. The answers must not be empty.
uint8_t TestVector(uint16_t ax, uint16_t di, const void* header) {
  criticalCalls.push_back(CriticalCall{ax, di, header});
  return criticalAnswers[std::min(criticalCalls.size(), criticalAnswers.size()) - 1];
}

class DosIoctl : public ::testing::Test {
 protected:
  void SetUp() override {
    DosSetBootDrive(3);
    criticalCalls.clear();
    DosSetCriticalErrorVector(TestVector);
  }
  // The registry outlives the fixture and holds a pointer to driver_, so each drive still using it
  // is released here. Other drivers are left alone.
  void TearDown() override {
    for (uint8_t drive = 1; drive <= 26; ++drive) {
      if (DosBlockDriverFor(drive).context == &driver_) DosUnregisterBlockDriver(drive);
    }
    DosSetCriticalErrorVector(nullptr);
    DosSetBootDrive(3);
  }
  ScriptedDriver driver_;
};

TEST_F(DosIoctl, RequestsReachTheDriverOfTheirDrive) {
  driver_.outcomes = {DriverDone()};
  ASSERT_TRUE(DosRegisterBlockDriver(kDriveE, &kScripted, &driver_));
  EXPECT_FALSE(DosRegisterBlockDriver(kDriveE, &kScripted, &driver_)) << "one driver per drive";
  EXPECT_FALSE(DosRegisterBlockDriver(27, &kScripted, &driver_));
  uint8_t buffer[64] = {1};
  uint16_t length = 64;
  EXPECT_EQ(DosIoctlReceive(kDriveE, buffer, &length), 0);
  EXPECT_EQ(length, 7) << "AX is what the driver transferred";
  EXPECT_EQ(buffer[1], 0x5A);
  EXPECT_EQ(driver_.lastLength, 64);
  length = 10;
  EXPECT_EQ(DosIoctlSend(kDriveE, buffer, &length), 0);
  EXPECT_EQ(driver_.calls, 2u);

  // Drive 0 fails here too, because the boot drive is still 3 and nothing is registered there.
  for (uint8_t drive : {uint8_t{0}, uint8_t{1}, kDriveD, uint8_t{26}, uint8_t{27}, uint8_t{200}}) {
    length = 64;
    EXPECT_EQ(DosIoctlReceive(drive, buffer, &length), 1) << "drive " << int(drive);
    EXPECT_EQ(length, 64) << "the length stays when the call fails";
  }
  DosSetBootDrive(kDriveE);
  length = 64;
  EXPECT_EQ(DosIoctlReceive(0, buffer, &length), 0) << "drive 0 is the boot drive";
  EXPECT_EQ(driver_.lastDrive, kDriveE) << "the driver sees the drive DOS resolved";
}

TEST_F(DosIoctl, ADriverWithoutIoctlFailsWithError1) {
  // A registered driver with null entries gives the same error 1 as a drive with no driver.
  ASSERT_TRUE(DosRegisterBlockDriver(kDriveD, &kNoIoctl, &driver_));
  uint8_t buffer[16] = {};
  uint16_t length = 16;
  EXPECT_EQ(DosIoctlReceive(kDriveD, buffer, &length), 1);
  EXPECT_EQ(DosIoctlSend(kDriveD, buffer, &length), 1);
  EXPECT_EQ(DosLockMedium(kDriveD, buffer), 1);
}

TEST_F(DosIoctl, ADriverErrorIsTheCallsError) {
  driver_.outcomes = {DriverFailed(5)};
  ASSERT_TRUE(DosRegisterBlockDriver(kDriveD, &kScripted, &driver_));
  uint8_t buffer[16] = {};
  uint16_t length = 16;
  EXPECT_EQ(DosIoctlReceive(kDriveD, buffer, &length), 5);
  // The driver stored 7 as its count, but a failed call leaves the caller's length alone.
  EXPECT_EQ(length, 16);
  EXPECT_TRUE(criticalCalls.empty()) << "a plain error asks nobody";
}

TEST_F(DosIoctl, TheLockCountComesBackAlsoWhenTheDriverRefuses) {
  ASSERT_TRUE(DosRegisterBlockDriver(kDriveD, &kScripted, &driver_));
  // The first byte carries the function and the second receives the count: 1 + 40 = 41.
  uint8_t parameters[2] = {1, 0};
  EXPECT_EQ(DosLockMedium(kDriveD, parameters), 0xB0);
  EXPECT_EQ(parameters[1], 41);
}

// Each answer of the int 24h vector and what the call then returns.
TEST_F(DosIoctl, CriticalErrorsAskTheVectorAndActOnItsAnswer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answers;
    uint8_t deviceError;
    bool send;
    // An ignored error returns 19 plus the device error: 0x0B gives 30 and 0x02 gives 21. Fail and
    // terminate both return 83, whatever the device error.
    uint16_t result;
    // One call, plus one more for each retry.
    size_t driverCalls;
  };
  const Case cases[] = {
      {"retry then done", {kCriticalRetry}, 0x02, false, 0, 2},
      {"retry, retry, ignore", {kCriticalRetry, kCriticalRetry, kCriticalIgnore}, 0x0B, false, 30, 3},
      {"ignore a not-ready write", {kCriticalIgnore}, 0x02, true, 21, 1},
      {"fail", {kCriticalFail}, 0x0B, false, 83, 1},
      {"terminate", {kCriticalTerminate}, 0x02, false, 83, 1},
  };
  for (const Case& c : cases) {
    ScriptedDriver driver;
    // The driver reports the error as often as the vector answers retry, then succeeds.
    for (uint8_t answer : c.answers) {
      (void)answer;
      driver.outcomes.push_back(DriverCritical(c.deviceError));
    }
    driver.outcomes.push_back(DriverDone());
    criticalCalls.clear();
    criticalAnswers = c.answers;
    ASSERT_TRUE(DosRegisterBlockDriver(kDriveF, &kScripted, &driver));
    uint8_t buffer[16] = {};
    uint16_t length = 16;
    uint16_t result = c.send ? DosIoctlSend(kDriveF, buffer, &length) : DosIoctlReceive(kDriveF, buffer, &length);
    // The driver is local to this pass and TearDown looks only for driver_, so it must be released
    // here, before any ASSERT can leave the loop.
    DosUnregisterBlockDriver(kDriveF);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(driver.calls, c.driverCalls) << c.what;
    ASSERT_EQ(criticalCalls.size(), c.answers.size()) << c.what;
    for (const CriticalCall& call : criticalCalls) {
      // The driver calls count drives from 1 and the vector from 0, hence the subtraction.
      EXPECT_EQ(call.ax & 0xFF, kDriveF - 1) << c.what << ": AL is the drive, 0 = A:";
      EXPECT_EQ(call.ax >> 8, c.send ? 0x3F : 0x3E) << c.what << ": a disk error in the data area, all answers allowed";
      EXPECT_EQ(call.di, c.deviceError) << c.what;
      EXPECT_EQ(call.header, kHeader) << c.what;
    }
  }
}

TEST_F(DosIoctl, WithoutAVectorACriticalErrorFails) {
  DosSetCriticalErrorVector(nullptr);
  driver_.outcomes = {DriverCritical(0x02)};
  ASSERT_TRUE(DosRegisterBlockDriver(kDriveD, &kScripted, &driver_));
  uint8_t buffer[16] = {};
  uint16_t length = 16;
  // With nobody to ask, the result is the same 83 as an answer of fail, and the driver is not
  // tried again.
  EXPECT_EQ(DosIoctlReceive(kDriveD, buffer, &length), 83);
  EXPECT_EQ(driver_.calls, 1u);
}

}  // namespace
