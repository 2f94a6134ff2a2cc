// Which device nodes the driver serves and as what: a medium beyond 32-bit block counts
// refused with its true size, a partition of a disk served over its own extent only, a disk
// and a partition of it given together refused as one drive, and the holders of a device in
// use named. Partitions are those of a loop device with partition scanning, as the kernel
// makes them for any disk; SCSI drives, dm volumes and virtio disks are tried in a QEMU
// guest (tests/e2e/formatter_real_drive_test.sh).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "pc/modrv/modrv_host.h"
#include "support/host_tools.h"
#include "support/modrv_fixture.h"

namespace {
using ModrvHugeMedium = ModrvTest;

// Sparse images: the medium info carries a 32-bit count whose all-ones value reads as
// "unknown", and the requests address 2^32 sectors of 512 bytes.
TEST_F(ModrvHugeMedium, AMediumBeyondWhatTheRequestsAddressIsRefusedWithItsTrueSize) {
  struct Case {
    uint64_t bytes;
    const char* keys;
    const char* refusal;  // nullptr: served with `served` blocks
    uint32_t served;
  };
  const Case cases[] = {
      {0xFFFFFFFEull * 512, ",block=512", nullptr, 0xFFFFFFFE},
      {0xFFFFFFFFull * 512, ",block=512",
       "big.img: the medium has 4294967295 blocks of 512 bytes (2048 GiB), more than the formats can lay out (at most "
       "4294967294 blocks and 2 TiB); blocks= serves a part of it",
       0},
      {3ull << 40, ",block=512", "the medium has 6442450944 blocks of 512 bytes (3072 GiB)", 0},
      {3ull << 40, ",block=2048", "the medium has 1610612736 blocks of 2048 bytes (3072 GiB)", 0},
      {(1ull << 41) + 2048, ",block=2048", "the medium has 1073741825 blocks of 2048 bytes", 0},
      {3ull << 40, ",block=512,blocks=1000", nullptr, 1000},
  };
  std::string image = Path("big.img");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + c.keys);
    ASSERT_EQ(truncate((std::ofstream(image), image.c_str()), static_cast<off_t>(c.bytes)), 0);
    if (c.refusal != nullptr) {
      std::string error = StartRefused({std::string("path=big.img") + c.keys});
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      Start({std::string("path=big.img") + c.keys});
      EXPECT_EQ(ReadLe32(&Receive(kDriveD, 7, 16).bytes[8]), c.served);
    }
    ModrvStop(false);
    EXPECT_EQ(static_cast<uint64_t>(FileSize(image)), c.bytes) << "the image keeps its size";
  }
}

// An image of 512-byte sectors with two partitions, on a loop device that the kernel scans
// for them: /dev/loopN, /dev/loopNp1 and /dev/loopNp2.
class ModrvPartitions : public ModrvTest {
 protected:
  static constexpr uint32_t kFirst = 2048, kFirstSize = 4096, kSecond = 6144, kSecondSize = 8192;

  void SetUp() override {
    ModrvTest::SetUp();
    if (getuid() != 0 || !HaveTool("losetup") || !HaveTool("sfdisk")) GTEST_SKIP() << "needs root, losetup, sfdisk";
    backing_ = Path("disk.img");
    ASSERT_EQ(truncate((std::ofstream(backing_), backing_.c_str()), 16 << 20), 0);
    CommandResult table = RunCommand("printf 'label: dos\\n" + std::to_string(kFirst) + "," + std::to_string(kFirstSize) +
                                     ",c\\n" + std::to_string(kSecond) + "," + std::to_string(kSecondSize) +
                                     ",83\\n' | sfdisk -q " + ShellQuoted(backing_));
    ASSERT_EQ(table.status, 0) << table.output;
    CommandResult attach = RunCommand("losetup -P -f --show " + ShellQuoted(backing_));
    if (attach.status != 0) GTEST_SKIP() << "losetup is not usable here: " << attach.output;
    device_ = attach.output.substr(0, attach.output.find('\n'));
    // A kernel without the DOS partition parser makes none itself: partx reads the table
    // and adds them (BLKPG), as real partitions of the disk all the same.
    for (int i = 0; i < 25 && !Exists(device_ + "p2"); ++i) usleep(20000);
    if (!Exists(device_ + "p2") && HaveTool("partx")) RunCommand("partx -a " + device_);
    for (int i = 0; i < 100 && !(Exists(device_ + "p1") && Exists(device_ + "p2")); ++i) usleep(20000);
    if (!Exists(device_ + "p2")) GTEST_SKIP() << "the kernel made no partition nodes for " << device_;
  }
  void TearDown() override {
    ModrvStop(false);
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
    if (!device_.empty()) RunCommand("losetup -d " + device_);
    ModrvTest::TearDown();
  }

  // Another process that holds `node` open (exclusively or not) until the test ends.
  void HoldInAnotherProcess(const std::string& node, bool exclusive) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    holder_ = fork();
    ASSERT_GE(holder_, 0);
    if (holder_ == 0) {
      int fd = open(node.c_str(), O_RDONLY | (exclusive ? O_EXCL : 0));
      char done = fd >= 0 ? 'y' : 'n';
      if (write(ready[1], &done, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    ASSERT_EQ(done, 'y') << "the other process could not open " << node;
  }

  std::string backing_;
  std::string device_;
  pid_t holder_ = 0;
};

// The partition is the medium: its size, its sector 0 at its start on the disk, and its
// low-level format (a clear) ends at its end, the disk's table and the other partition kept.
TEST_F(ModrvPartitions, APartitionIsServedOverItsOwnExtentOnly) {
  std::vector<uint8_t> table = FileBytes(backing_, 0, 512);
  std::vector<uint8_t> second = Pattern(512, 0x21);
  {
    int fd = open(backing_.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, second.data(), 512, off_t{kSecond} * 512), 512);
    close(fd);
  }
  Start({"path=" + device_ + "p1,type=0x81,format-seconds=0"});
  Reply medium = Receive(kDriveD, 7, 16);
  EXPECT_EQ(ReadLe32(&medium.bytes[8]), kFirstSize);
  EXPECT_EQ(ReadLe32(&medium.bytes[12]), 512u);
  std::vector<uint8_t> data = Pattern(1024, 0x44);
  ASSERT_EQ(WriteSectors(kDriveD, 0, data), 0);
  ASSERT_EQ(WriteSectors(kDriveD, kFirstSize - 2, data), 0);
  std::vector<uint8_t> back;
  EXPECT_EQ(ReadSectors(kDriveD, kFirstSize, 1, &back), 27) << "past the partition's end";
  ModrvStop(false);
  EXPECT_EQ(FileBytes(backing_, off_t{kFirst} * 512, 1024), data);
  EXPECT_EQ(FileBytes(backing_, off_t{kFirst + kFirstSize - 2} * 512, 1024), data);
  EXPECT_EQ(FileBytes(backing_, 0, 512), table) << "the disk's table was written";

  Start({"path=" + device_ + "p1,type=0x81,format-seconds=0"});
  ASSERT_EQ(Send(kDriveD, 2), 0);
  EXPECT_EQ(Receive(kDriveD, 9, 256).bytes[6], 1);
  ModrvStop(false);
  EXPECT_EQ(FileBytes(backing_, off_t{kFirst} * 512, 1024), std::vector<uint8_t>(1024, 0));
  EXPECT_EQ(FileBytes(backing_, off_t{kSecond} * 512, 512), second) << "the clear went past the partition";
  EXPECT_EQ(FileBytes(backing_, 0, 512), table);
  CommandResult dump = RunCommand("sfdisk -d " + ShellQuoted(backing_));
  EXPECT_NE(dump.output.find("start=        2048, size=        4096, type=c"), std::string::npos) << dump.output;
}

// Nodes that reach the same blocks are one medium: a disk and a partition of it. Two
// partitions of one disk are two media.
TEST_F(ModrvPartitions, ADiskAndAPartitionOfItAreOneDrive) {
  std::string error = StartRefused({"path=" + device_, "path=" + device_ + "p2"});
  EXPECT_EQ(error, device_ + "p2 is a partition on the same drive as " + device_ + ", given for two units");
  ModrvStop(false);
  error = StartRefused({"path=" + device_ + "p1", "path=" + device_});
  EXPECT_EQ(error, device_ + " is the whole disk of " + device_ + "p1, given for two units");
  ModrvStop(false);
  Start({"path=" + device_ + "p1", "path=" + device_ + "p2"});
  EXPECT_EQ(ReadLe32(&Receive(kDriveE, 7, 16).bytes[8]), kSecondSize);
}

// A device in use is refused naming what holds it; one that another program has open without
// holding it exclusively is served, and the start says who else has it.
TEST_F(ModrvPartitions, WhoHoldsADeviceIsNamed) {
  HoldInAnotherProcess(device_ + "p1", true);
  std::string process = "open in process " + std::to_string(holder_) + " (";
  std::string error = StartRefused({"path=" + device_});
  EXPECT_EQ(error.rfind(device_ + ": the device is in use (" + process, 0), 0u) << error;
  ModrvStop(false);
  error = StartRefused({"path=" + device_ + "p1"});
  EXPECT_NE(error.find(process), std::string::npos) << error;
  ModrvStop(false);
  Start({"path=" + device_ + "p2"});
  EXPECT_EQ(ModrvStartText(), "") << "the other partition's holder is none of its business";
  ModrvStop(false);
  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);

  HoldInAnotherProcess(device_, false);
  Start({"path=" + device_});
  EXPECT_NE(ModrvStartText().find("MO unit D: " + device_ + " is also open in process " + std::to_string(holder_)),
            std::string::npos)
      << ModrvStartText();
}
}  // namespace
