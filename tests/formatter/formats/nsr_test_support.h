// What the NSR tests share: one unit served from a real image by the driver stand-in, the
// selected unit as the main flow sets it, a fixed clock, and hand-made descriptors for
// hostile media, built here from the standard's layout and not with the formatter's code.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formatter/formats/partition_list.h"
#include "formatter/served_unit_fixture.h"
#include "formatter/shell/main_flow.h"
#include "pc/bytes/le_bytes.h"
#include "pc/dos/dos_system.h"
#include "support/ecma167_reader.h"
#include "support/host_tools.h"

namespace nsr_test {
// 2026-12-22 13:45:07, the clock of every NSR test.
inline DosDate FixedDate() { return DosDate{2026, 12, 22}; }
inline DosTime FixedTime() { return DosTime{13, 45, 7, 0}; }
// A partition descriptor body: number, first block and length.
inline std::vector<uint8_t> PartitionBody(uint32_t sequence, uint16_t number, uint32_t start, uint32_t length) {
  std::vector<uint8_t> body(496, 0);
  WriteLe32(&body[0], sequence);
  WriteLe16(&body[4], 1);
  WriteLe16(&body[6], number);
  body[8] = 3;
  std::memcpy(&body[9], "+FDC01", 6);
  WriteLe32(&body[168], 3);
  WriteLe32(&body[172], start);
  WriteLe32(&body[176], length);
  return body;
}

}  // namespace nsr_test

class NsrTest : public ServedUnitTest {
 protected:
  void SetUp() override {
    ServedUnitTest::SetUp();
    DosSetDateSource(nsr_test::FixedDate);
    DosSetClockSource(nsr_test::FixedTime);
  }
  void TearDown() override {
    DosSetDateSource(nullptr);
    ServedUnitTest::TearDown();
  }

  // One unit on D: served from `name` of `blocks` blocks of `blockLength`, every byte
  // `fill`, selected as the main flow selects it. `kind` is the --unit kind.
  void Serve(uint32_t blocks, uint32_t blockLength, const std::string& kind = "scsi", uint8_t fill = 0,
             const std::string& name = "nsr.img") {
    path_ = Path(name);
    int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{blocks} * blockLength), 0);
    if (fill != 0) {
      std::vector<uint8_t> bytes(size_t{blocks} * blockLength, fill);
      ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    close(fd);
    spec_ = "path=" + name + ",kind=" + kind + ",block=" + std::to_string(blockLength) + ",blocks=" +
            std::to_string(blocks);
    Start({spec_});
    CurrentUnit = UnitRecord{kDriveD, 5, static_cast<uint16_t>(kind == "ide" ? 2 : 1), blocks, blockLength, 1, 1};
    blockLength_ = blockLength;
  }

  // Stops the driver, so that other programs may open the image, and runs `command` (sh)
  // on it; then serves the same image again. The command's exit status.
  int WhileStopped(const std::string& command) {
    ModrvStop(false);
    int status = RunCommand(command).status;
    Start({spec_});
    return status;
  }

  // A fault setting of the unit ("write-error=258", "read-error=256", ...).
  void SetFault(const char* keyValue) {
    std::string error;
    ASSERT_TRUE(ModrvSetUnitKey(ModrvUnitForDrive(kDriveD), keyValue, &error)) << error;
  }

  ecma167::Volume ReadBack() const { return ecma167::Read(path_, blockLength_); }

  std::vector<uint8_t> Block(uint32_t block) const { return FileBytes(path_, off_t{block} * blockLength_, blockLength_); }
  std::vector<uint8_t> Image() const { return FileBytes(path_, 0, static_cast<size_t>(FileSize(path_))); }

  // The hand-made media of the tests that spoil a volume use these from their case tables.
 public:
  void PutBlock(uint32_t block, const std::vector<uint8_t>& bytes) const {
    int fd = open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t{block} * blockLength_), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  // A descriptor block made by hand: tag `identifier` standing at `block`, the body bytes
  // from offset 16, a checksum that fits.
  std::vector<uint8_t> Descriptor(uint16_t identifier, uint32_t block, const std::vector<uint8_t>& body = {}) const {
    std::vector<uint8_t> d(blockLength_, 0);
    WriteLe16(&d[0], identifier);
    WriteLe16(&d[2], 2);
    WriteLe16(&d[6], 1);
    WriteLe32(&d[12], block);
    std::copy(body.begin(), body.end(), d.begin() + 16);
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) sum = static_cast<uint8_t>(sum + (i == 4 ? 0 : d[i]));
    d[4] = sum;
    return d;
  }

  // An unallocated space descriptor body with the extents {blocks, first block}.
  std::vector<uint8_t> UnallocatedBody(const std::vector<std::pair<uint32_t, uint32_t>>& extents) const {
    std::vector<uint8_t> body(8 + 8 * extents.size(), 0);
    WriteLe32(&body[0], 2);
    WriteLe32(&body[4], static_cast<uint32_t>(extents.size()));
    for (size_t i = 0; i < extents.size(); ++i) {
      WriteLe32(&body[8 + 8 * i], extents[i].first * blockLength_);
      WriteLe32(&body[12 + 8 * i], extents[i].second);
    }
    return body;
  }

 protected:
  // Lays out a row as the editor leaves a created one.
  static void PutNewRow(int16_t row, uint32_t start, uint32_t size, const char* label) {
    PartitionInfo& record = partitions[row];
    std::memset(&record, 0, sizeof record);
    record.number = row;
    record.diskNumber = -1;
    std::memcpy(record.label, label, 11);
    std::strcpy(record.osName, "DOS");
    record.start = start;
    record.size = size;
    record.isNew = 1;
  }

  std::string path_;
  std::string spec_;
  uint32_t blockLength_ = 512;
};
