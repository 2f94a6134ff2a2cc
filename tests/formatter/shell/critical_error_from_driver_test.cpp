// A device error that needs the user's answer, from the driver stand-in's fault setting to
// the formatter's own window and back: block transfers on real images, the Ignore/Retry
// window naming the drive that failed, "R" repeating the request and "I" failing it.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formatter/device/requests.h"
#include "formatter/served_unit_fixture.h"
#include "formatter/shell/critical_error.h"
#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"

namespace {
class CriticalError : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    background_ = BiosPage();
    bootDrive = 3;
    InstallCriticalErrorHandler();
  }
  void TearDown() override {
    DosSetCriticalErrorVector(nullptr);
    ServedUnitTest::TearDown();
  }

  // Block transfers the unit on D: was asked for, failed ones included.
  size_t Transfers(bool send) const {
    size_t n = 0;
    for (const ModrvLogEntry& entry : ModrvUnitForDrive(kDriveD)->log) {
      n += entry.send == send && entry.code == (send ? 5 : 10);
    }
    return n;
  }

  TextPage background_;
};

// The unit is on D:, the boot drive C:: the window names the unit's drive.
const std::vector<std::string> kReadFault = {"  File is not found. ", "      Drive  D:      ", " <I>Ignore  <R>Retry "};
const std::vector<std::string> kNotReady = {"  Not ready reading  ", "      Drive  D:      ", " <I>Ignore  <R>Retry "};

struct CriticalCase {
  const char* what;
  const char* fault;       // the unit key that raises the error
  bool write;
  const char* keys;        // every key the windows take
  uint16_t status;         // what the transfer returns
  size_t windows;          // how often the window opened
  const std::vector<std::string>* window;
};

// Block 2 of a 2048-byte medium carries a pattern before the fault is set; a read that gets
// through returns it, a write that gets through replaces it.
TEST_F(CriticalError, TheDriversErrorIsAnsweredInTheFormattersWindow) {
  const CriticalCase cases[] = {
      // Esc, Enter and other keys leave the window standing; "r" repeats the read, which
      // fails again and asks again; "i" fails it.
      {"read fault, retried then ignored", "critical=read-fault", false, "Esc Enter x r i", 0xFFFF, 2, &kReadFault},
      {"not ready once, retried", "critical=not-ready:1", false, "R", 0, 1, &kNotReady},
      {"not ready on a write, ignored", "critical=not-ready", true, "I", 0xFFFF, 1, &kNotReady},
      {"not ready twice on a write, retried", "critical=not-ready:2", true, "r R", 0, 2, &kNotReady},
  };
  const std::vector<uint8_t> before = Pattern(2048, 0x21);
  const std::vector<uint8_t> after = Pattern(2048, 0x43);
  for (const CriticalCase& c : cases) {
    Start({"path=a.img,blocks=64"});
    uint16_t transferred = 0;
    std::vector<uint8_t> data = before;
    ASSERT_EQ(WriteBlocks(kDriveD, 2, 1, data.data(), 2048, &transferred), 0) << c.what;
    std::string error;
    ASSERT_TRUE(ModrvSetUnitKey(ModrvUnitForDrive(kDriveD), c.fault, &error)) << error;
    size_t transfersBefore = Transfers(c.write);
    StartScreenTest();
    FillScreen(kBackgroundCharacter, kAttrBackground);
    ScriptKeys(c.keys);

    data = c.write ? after : std::vector<uint8_t>(2048, 0);
    uint16_t status = c.write ? WriteBlocks(kDriveD, 2, 1, data.data(), 2048, &transferred)
                              : ReadBlocks(kDriveD, 2, 1, data.data(), 2048, &transferred);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(KeysLeft(), 0u) << c.what;
    for (size_t wait = 0; wait < WaitCount(); ++wait) {
      EXPECT_TRUE(WindowIsShown(PageAtWait(wait), {28, 9, *c.window, kAttrCritical, true})) << c.what << ", wait " << wait;
    }
    // The unit was asked once for every window, and once more when the last "R" got through.
    bool passed = c.status == 0;
    EXPECT_EQ(Transfers(c.write) - transfersBefore, c.windows + (passed ? 1 : 0)) << c.what;
    EXPECT_TRUE(SamePage(BiosPage(), background_)) << c.what << ": the window is gone";

    std::vector<uint8_t> onImage = FileBytes(Path("a.img"), 2 * 2048, 2048);
    if (c.write) {
      EXPECT_EQ(onImage, passed ? after : before) << c.what;
    } else {
      EXPECT_EQ(data, passed ? before : std::vector<uint8_t>(2048, 0)) << c.what;
    }
    ModrvStop(false);
  }
}

// With units on D: and F:, a read fault on F: names F:, and a not-ready error on D: right
// after names D: again: the letter follows the failing drive, never the boot drive.
TEST_F(CriticalError, TheWindowNamesTheDriveThatFailed) {
  Start({"path=d.img,blocks=64", "path=f.img,blocks=64,letters=F,critical=read-fault:1"});
  std::string error;
  ASSERT_TRUE(ModrvSetUnitKey(ModrvUnitForDrive(kDriveD), "critical=not-ready:1", &error)) << error;
  ScriptKeys("r r");
  std::vector<uint8_t> data(2048, 0);
  uint16_t transferred = 0;
  EXPECT_EQ(ReadBlocks(kDriveF, 0, 1, data.data(), 2048, &transferred), 0);
  EXPECT_EQ(ReadBlocks(kDriveD, 0, 1, data.data(), 2048, &transferred), 0);
  ASSERT_EQ(WaitCount(), 2u);
  EXPECT_TRUE(WindowIsShown(PageAtWait(0), {28, 9, {"  File is not found. ", "      Drive  F:      ", " <I>Ignore  <R>Retry "},
                                            kAttrCritical, true}));
  EXPECT_TRUE(WindowIsShown(PageAtWait(1), {28, 9, kNotReady, kAttrCritical, true}));
}
}  // namespace
