// What the tests of the disk formats share: the driver stand-in with a real image as unit D:,
// CurrentUnit set from it as the main flow sets it, the text page with scripted keys, and a
// fixed clock, so that serial numbers and label entries are the same on every run.
#pragma once
#include <string>
#include <vector>

#include "formatter/shell/main_flow.h"
#include "pc/dos/dos_system.h"
#include "formatter/device_screen_support.h"
#include "support/fat_check.h"

inline DosTime FixedTime() { return DosTime{13, 45, 8, 0}; }
inline DosDate FixedDate() { return DosDate{2026, 3, 14}; }

class FormatsTest : public DeviceScreenTest {
 protected:
  void SetUp() override {
    DeviceScreenTest::SetUp();
    DosSetClockSource(FixedTime);
    DosSetDateSource(FixedDate);
  }
  void TearDown() override {
    DosSetDateSource(nullptr);
    ResetCurrentUnit();
    DeviceScreenTest::TearDown();
  }

  // Unit D: over IMAGE with `blocks` blocks of `length` bytes (and any further keys), taken
  // into CurrentUnit as the unit selection would.
  void Unit(const std::string& image, uint32_t blocks, uint32_t length, const std::string& more = "") {
    Start({"path=" + image + ",blocks=" + std::to_string(blocks) + ",block=" + std::to_string(length) + more});
    CurrentUnit.drive = kDriveD;
    CurrentUnit.kind = 1;
    CurrentUnit.blockCount = blocks;
    CurrentUnit.blockLength = length;
    CurrentUnit.mediumType = 1;
  }

  std::vector<uint8_t> Block(const std::string& image, uint32_t block, uint32_t length) {
    return FileBytes(Path(image), off_t{block} * length, length);
  }
};
