// What the tests of the disk formats share: the driver stand-in with a real image as unit D:,
// CurrentUnit set from it as the main flow sets it, the text page with scripted keys, and a
// fixed clock, so that serial numbers and label entries are the same on every run.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formatter/served_unit_fixture.h"
#include "formatter/shell/main_flow.h"
#include "pc/dos/dos_system.h"
#include "support/fat_check.h"

inline DosTime FixedTime() { return DosTime{13, 45, 8, 0}; }
inline DosDate FixedDate() { return DosDate{2026, 3, 14}; }

class FormatsTest : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    DosSetClockSource(FixedTime);
    DosSetDateSource(FixedDate);
  }
  void TearDown() override {
    DosSetDateSource(nullptr);
    ResetCurrentUnit();
    ServedUnitTest::TearDown();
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

  // Bytes into the image file at a byte offset, before the unit is started.
  void Put(const std::string& image, uint64_t offset, const std::vector<uint8_t>& bytes) {
    int fd = open(Path(image).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  void Size(const std::string& image, uint64_t bytes) {
    int fd = open(Path(image).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    close(fd);
  }

  std::vector<uint8_t> Block(const std::string& image, uint32_t block, uint32_t length) {
    return FileBytes(Path(image), off_t{block} * length, length);
  }
};
